#pragma once
// `WeaponPickup`: a usable object in the level that gives the weapon of one inventory slot. The
// player's use command sends it "PickUpItem". An owned weapon takes a magazine of rounds into its
// reserve (a full reserve, a pickup that stays, or a melee weapon leaves the pickup and plays the
// full sound); a new one is owned and selected, and at the carrying limit the weapon in hand (or
// the next droppable one) makes room. A `weaponNumber` outside the slots is refused with a log
// line; the search for a droppable slot ends after one round of the slots.
#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {

class PlayerWeapons;
class WeaponBehavior;

class WeaponPickup : public Component {
 public:
  int weaponNumber = 0;
  Ref<SceneObject> weaponObj;
  int weaponToDrop = 0;
  bool removeOnUse = true;
  float removeTime = 30;
  float startTime = 0;
  Asset<AudioClip> pickupSound, fullSound;
  Ref<PlayerWeapons> PlayerWeaponsComponent;

  static void Describe(TypeBuilder<WeaponPickup>& t);
  void OnStart() override;
  void PickUpItem();
  void RemovePickup();
  // Objects stuck to the pickup are released here; the effects and projectiles issues fill it.
  void FreePooledObjects() {}
  // Removes a pickup `waitTime` seconds from now (weapons dropped by NPCs).
  Routine DestroyWeapon(float waitTime);

 private:
  void MakeRoom(PlayerWeapons& inventory, WeaponBehavior& incoming);
};

}  // namespace fl
