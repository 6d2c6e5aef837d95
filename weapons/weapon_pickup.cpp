/*
 * Gives the player a weapon or ammunition from a level object. OnStart must find the inventory and
 * accept the slot first, because PickUpItem does nothing without weaponObj. PickUpItem then either
 * tops up an owned weapon or makes room, grants the new one and selects it. Successful pickups end
 * in RemovePickup, which destroys the object only if removeOnUse is set.
 */
#include "weapons/weapon_pickup.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "player/fps_rigid_body_walker.h"
#include "player/one_shot_sound.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace fl {

void WeaponPickup::Describe(TypeBuilder<WeaponPickup>& t) {
  t.Field("weaponNumber", &WeaponPickup::weaponNumber);
  t.Field("removeOnUse", &WeaponPickup::removeOnUse);
  t.Field("removeTime", &WeaponPickup::removeTime);
  t.Field("pickupSound", &WeaponPickup::pickupSound);
  t.Field("fullSound", &WeaponPickup::fullSound);
  t.Message("PickUpItem", &WeaponPickup::PickUpItem);
}
FL_REGISTER_COMPONENT(WeaponPickup)

void WeaponPickup::OnStart() {
  PlayerWeaponsComponent = engine().FindObjectOfType<PlayerWeapons>(true);
  PlayerWeapons* inventory = PlayerWeaponsComponent.get();
  if (!inventory) return;
  // Lets the player walk through the pickup instead of being blocked or pushing it; it needs a
  // collider on this object and the walker's capsule.
  if (inventory->FPSWalkerComponent && inventory->FPSWalkerComponent->capsule)
    if (Collider* mine = GetComponent<Collider>())
      if (Physics* physics = engine().Find<Physics>()) physics->IgnoreCollision(*mine, *inventory->FPSWalkerComponent->capsule);
  if (inventory->ValidSlot(weaponNumber, "WeaponPickup \"" + object().Path() + "\""))
    weaponObj = inventory->weaponOrder[weaponNumber];
}

void WeaponPickup::PickUpItem() {
  PlayerWeapons* inventory = PlayerWeaponsComponent.get();
  WeaponBehavior* weapon = inventory && weaponObj ? inventory->WeaponAt(weaponNumber) : nullptr;
  if (!weapon) return;
  if (weapon->haveWeapon) {
    // Refused pickups return before RemovePickup, so the object stays.
    if (weapon->ammo >= weapon->maxAmmo || !removeOnUse || weapon->IsMelee()) {
      if (fullSound) PlayClipAt(engine(), fullSound, transform().position(), 0.75f, 1, 1, 1, 500);
      return;
    }
    // Caps the sum: with 80 in reserve, 30 per clip and a maximum of 100, the result is 100 and
    // the surplus 10 rounds are lost.
    weapon->ammo = std::min(weapon->ammo + weapon->bulletsPerClip, weapon->maxAmmo);
    RemovePickup();
    return;
  }
  // Runs before haveWeapon is set, so the incoming weapon cannot be chosen as the one to give up.
  // Weapons that do not count towards the total skip this step.
  if (inventory->totalWeapons >= inventory->maxWeapons && weapon->addsToTotalWeaps) MakeRoom(*inventory, *weapon);
  weapon->haveWeapon = true;
  // A pickup that stays can be used again, so its weapon is flagged here; MakeRoom reads the flag
  // on later exchanges.
  weapon->dropWillDupe = !removeOnUse;
  inventory->StartRoutine(inventory->SelectWeapon(weaponNumber, false, false), "SelectWeapon");
  inventory->UpdateTotalWeapons();
  RemovePickup();
}

// At the carrying limit the weapon in hand goes, or the first droppable one from it upward.
void WeaponPickup::MakeRoom(PlayerWeapons& inventory, WeaponBehavior& incoming) {
  WeaponBehavior* current = inventory.WeaponAt(inventory.currentWeapon);
  if (current && current->droppable) {
    // DropWeapon is called only if this pickup disappears and neither weapon carries the flag.
    // Otherwise the weapon just stops being owned.
    if (removeOnUse && !current->dropWillDupe && !incoming.dropWillDupe) {
      inventory.DropWeapon(inventory.currentWeapon);
    } else {
      current->haveWeapon = false;
      current->dropWillDupe = false;
    }
    return;
  }
  int count = inventory.SlotCount();
  weaponToDrop = -1;
  for (int step = 1; step <= count; ++step) {  // one round of the slots, then give up
    // Wraps past the last slot: with 10 slots and slot 8 in hand, the search visits 9, 0, 1 and so
    // on, ending at 8.
    int slot = (inventory.currentWeapon + step) % count;
    WeaponBehavior* w = inventory.WeaponAt(slot);
    if (w && w->haveWeapon && w->droppable) {
      weaponToDrop = slot;
      break;
    }
  }
  WeaponBehavior* victim = inventory.WeaponAt(weaponToDrop);
  if (!victim) return;
  if (removeOnUse && !incoming.dropWillDupe) {
    inventory.DropWeapon(weaponToDrop);
  } else {
    victim->haveWeapon = false;
    victim->dropWillDupe = false;
  }
}

// The sound plays for both kinds of pickup, and before the object it takes its position from is
// destroyed.
void WeaponPickup::RemovePickup() {
  if (pickupSound) PlayClipAt(engine(), pickupSound, transform().position(), 0.75f, 1, 1, 1, 500);
  if (!removeOnUse) return;
  FreePooledObjects();
  engine().Destroy(&object());
}

// Uses the waitTime passed in, not removeTime, and removes the object whatever removeOnUse says.
Routine WeaponPickup::DestroyWeapon(float waitTime) {
  startTime = engine().time().time;
  co_await WaitSeconds{waitTime};
  FreePooledObjects();
  engine().Destroy(&object());
}

}  // namespace fl
