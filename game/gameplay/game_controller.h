// GameController: the gameplay scene's controller for the player's settings — the stored look
// sensitivity and the weapons the player starts with and cycles through.
//
// Contract:
// - At creation: when "Sensitivity" is absent from the preference store it is seeded with 0.9;
//   then the stored value (0 included) becomes the look component's sensitivity. A value no
//   slider gives (NaN or infinite: the default 0.9; below 0 or above kMaxStoredSensitivity:
//   clamped) is corrected with a log line.
// - CHANGESensitivity(value) stores the value and applies it at once; no range check. A control
//   of the scene (the pause screen's look-sensitivity slider) calls it.
// - sensitivitySlider (optional): after the stored value is applied at creation, the slider is set
//   to it without notifying, so it starts where the player left it.
// - The look component is `smoothMouseLookComponent`, or the first SmoothMouseLook in the scene
//   when the scene leaves it empty; without one the value is only stored.
// - Weapons: at creation the inventory's slot whose object is named after the catalogue's equipped
//   weapon becomes its `firstWeapon` (the last such slot), and the cycle list (`UnlockedWeapons`,
//   `UnlockedWeaponsIndex`) is built: every slot of that name, then the other owned ones ("Purchase"
//   under their name) in slot order. NextWeapon steps through it and starts the inventory's
//   SelectWeapon on the controller; with an empty list it logs and does nothing.
// - The inventory maps the menu's gun (`GunNo`) to its starting slot at its first activation,
//   after this, so the gun chosen in the menu is the gun held; ChosenGunNo() is that one read of
//   the menu's choice.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "weapons/chosen_gun_source.h"

class SmoothMouseLook;
namespace fl {
class PlayerWeapons;
class Slider;
}

class GameController : public fl::Component, public fl::shooter::ChosenGunSource {
 public:
  static constexpr float kDefaultSensitivity = 0.9f;
  // A stored sensitivity is read within 0..kMaxStoredSensitivity (NaN reads as the default).
  static constexpr float kMaxStoredSensitivity = 10.0f;

  fl::Ref<fl::PlayerWeapons> playerWeaponComponent;
  fl::Ref<SmoothMouseLook> smoothMouseLookComponent;
  fl::Ref<fl::Slider> sensitivitySlider;
  std::vector<fl::Ref<fl::SceneObject>> UnlockedWeapons;
  std::vector<int> UnlockedWeaponsIndex;
  int currentWeaponIndex = 0;

  void OnCreate() override;

  void CHANGESensitivity(float value);
  void NextWeapon();
  int ChosenGunNo() const override;

  static void Describe(fl::TypeBuilder<GameController>& t);

 private:
  void ApplySensitivity(float value);
  void LoadEquippedWeapon();
  void AddOwnedWeapons();
};
