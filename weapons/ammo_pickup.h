#pragma once
// `AmmoPickup`: a usable object in the level that fills the reserve of one inventory slot. The
// player's use command sends it "PickUpItem". A full reserve leaves it in place (the full sound
// plays); otherwise the reserve grows by `ammoToAdd` up to the weapon's `maxAmmo`, and with
// `removeOnUse` the pickup goes: back to pool entry `objectPoolIndex` (a stuck arrow), or destroyed
// when that is 0, after the marks and arrows stuck in it are let go. A `weaponNumber` outside the
// inventory's slots is refused with a log line at start and the pickup does nothing.
#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {

class PlayerWeapons;
class WeaponBehavior;

class AmmoPickup : public Component {
 public:
  int weaponNumber = 0;
  int ammoToAdd = 1;
  bool removeOnUse = true;
  int objectPoolIndex = 0;  // 0: destroyed when used; otherwise returned to this pool entry
  Asset<AudioClip> pickupSound, fullSound;
  Ref<SceneObject> weaponObj;
  Ref<WeaponBehavior> WeaponBehaviorComponent;
  Ref<PlayerWeapons> PlayerWeaponsComponent;

  static void Describe(TypeBuilder<AmmoPickup>& t);
  void OnStart() override;
  void PickUpItem();
  // Objects stuck to the pickup before it goes: marks return to the pool, arrows drop free.
  void FreePooledObjects();
};

}  // namespace fl
