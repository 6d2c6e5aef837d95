#pragma once
// `PlayerWeapons`: the player's weapon inventory on the weapon root. Slot i of `weaponOrder` holds
// the weapon whose `weaponNumber` is i; slot 0 is the empty hands. Other parts of the shooter core
// read the public state below directly (the player's camera, NPC hearing): keep these names.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/core/ref.h"

class FPSPlayer;

namespace fl {

class SceneObject;
class WeaponBehavior;

class PlayerWeapons : public Component {
 public:
  std::vector<Ref<SceneObject>> weaponOrder;          // the slots
  int firstWeapon = 1;                                // slot selected when the level starts
  int currentWeapon = 0;                              // active slot
  Ref<WeaponBehavior> CurrentWeaponBehaviorComponent; // component of the active slot
  Ref<::FPSPlayer> FPSPlayerComponent;                // the player state
  float switchTime = 0;                               // game time the last switch began
  bool offhandThrowActive = false;                    // a grenade is being thrown offhand

  static void Describe(TypeBuilder<PlayerWeapons>& t);
};

}  // namespace fl
