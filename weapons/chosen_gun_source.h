#pragma once
// Where the weapon inventory reads the gun chosen in the menu. The game layer implements it (the
// gameplay scene's controller, which reads the menu's `GunNo`); the inventory finds the first one
// in the scene when it maps the choice to its starting slot. A scene without one keeps the
// starting slot it sets.

namespace fl::shooter {

class ChosenGunSource {
 public:
  virtual ~ChosenGunSource() = default;
  // The menu's gun index (0 to 5 for the catalogue's guns; any other value keeps the scene's slot).
  virtual int ChosenGunNo() const = 0;
};

}  // namespace fl::shooter
