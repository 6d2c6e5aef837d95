/*
 * Gives the player ammunition for one weapon slot when the object receives the PickUpItem message.
 * OnStart finds the inventory and caches the weapon of that slot; PickUpItem relies on this cache
 * and does nothing while it is empty. A pickup that is used up first lets go of the decals and
 * arrows attached to it, then returns to its pool or is destroyed.
 */
#include "weapons/ammo_pickup.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "player/fps_rigid_body_walker.h"
#include "player/one_shot_sound.h"
#include "weapons/arrow_object.h"
#include "weapons/fade_out_decals.h"
#include "weapons/orsk_object_pool.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace fl {

void AmmoPickup::Describe(TypeBuilder<AmmoPickup>& t) {
  t.Field("weaponNumber", &AmmoPickup::weaponNumber);
  t.Field("ammoToAdd", &AmmoPickup::ammoToAdd);
  t.Field("removeOnUse", &AmmoPickup::removeOnUse);
  t.Field("objectPoolIndex", &AmmoPickup::objectPoolIndex);
  t.Field("pickupSound", &AmmoPickup::pickupSound);
  t.Field("fullSound", &AmmoPickup::fullSound);
  t.Message("PickUpItem", &AmmoPickup::PickUpItem);
}
FL_REGISTER_COMPONENT(AmmoPickup)

void AmmoPickup::OnStart() {
  PlayerWeaponsComponent = engine().FindObjectOfType<PlayerWeapons>(true);
  PlayerWeapons* inventory = PlayerWeaponsComponent.get();
  if (!inventory) return;
  // The player's capsule walks through the pickup.
  if (inventory->FPSWalkerComponent && inventory->FPSWalkerComponent->capsule)
    if (Collider* mine = GetComponent<Collider>())
      if (Physics* physics = engine().Find<Physics>()) physics->IgnoreCollision(*mine, *inventory->FPSWalkerComponent->capsule);
  // The slot must be checked before it indexes weaponOrder. On a bad slot the weapon reference
  // stays unset, which makes PickUpItem return early.
  if (!inventory->ValidSlot(weaponNumber, "AmmoPickup \"" + object().Path() + "\"")) return;
  WeaponBehaviorComponent = inventory->WeaponAt(weaponNumber);
  weaponObj = inventory->weaponOrder[weaponNumber];
}

void AmmoPickup::PickUpItem() {
  // Messages reach disabled components too; a disabled pickup (an arrow in flight) gives nothing.
  if (!enabled()) return;
  WeaponBehavior* weapon = WeaponBehaviorComponent.get();
  if (!weapon) return;
  Vector3 at = transform().position();
  // With full ammo the pickup stays in the world and can be taken later.
  if (weapon->ammo >= weapon->maxAmmo) {
    if (fullSound) PlayClipAt(engine(), fullSound, at, 0.75f, 1, 1, 1, 500);
    return;
  }
  // The surplus is lost: 25 rounds of 30 plus ammoToAdd 10 gives 30.
  weapon->ammo = std::min(weapon->ammo + ammoToAdd, weapon->maxAmmo);
  if (pickupSound) PlayClipAt(engine(), pickupSound, at, 0.75f, 1, 1, 1, 500);
  // A grenade type the player did not have becomes owned and is selected.
  if (!weapon->doReload && !weapon->haveWeapon && !weapon->nonReloadWeapon) {
    // Set before SelectWeapon starts, so the routine finds the weapon already owned.
    weapon->haveWeapon = true;
    if (PlayerWeapons* inventory = PlayerWeaponsComponent.get())
      inventory->StartRoutine(inventory->SelectWeapon(weaponNumber, false, false), "SelectWeapon");
  }
  if (removeOnUse) {
    // Has to come before the object is recycled or destroyed, while its children can still be
    // reached and detached.
    FreePooledObjects();
    OrskObjectPool* pool = OrskObjectPool::instance;
    // Index 0 means the pickup belongs to no pool, so it is destroyed instead.
    if (objectPoolIndex != 0 && pool)
      pool->RecyclePooledObj(objectPoolIndex, &object());
    else
      engine().Destroy(&object());
  }
}

void AmmoPickup::FreePooledObjects() {
  OrskObjectPool* pool = OrskObjectPool::instance;
  for (FadeOutDecals* decal : object().GetComponentsInChildren<FadeOutDecals>(true)) {
    SceneObject* mark = decal->parentObj.get();
    if (!mark) continue;
    // Moving the mark under the pool's transform keeps it from sharing this object's fate. Without
    // a pool it is only deactivated.
    if (pool && pool->myTransform) mark->transform().SetParent(pool->myTransform);
    mark->SetActive(false);
  }
  // Arrows stuck in the pickup (not the pickup's own arrow) fall free and stay collectable.
  for (ArrowObject* arrow : object().GetComponentsInChildren<ArrowObject>(true))
    if (&arrow->object() != &object() && arrow->hit) arrow->Release();
}

}  // namespace fl
