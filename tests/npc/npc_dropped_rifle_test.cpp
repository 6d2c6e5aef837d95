// The rifle a soldier drops when the player kills it: where the copy appears, that it stays clear
// of the body that dropped it, that the player takes it with the Use button through the real use
// ray (the rifle itself at the carrying limit, a magazine when the rifle is already carried, nothing
// with a full reserve) and that it is gone after the soldier's gunStayTime.
#include <cmath>

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "weapons/weapon_pickup.h"
#include "tests/npc/npc_fixture.h"

namespace fl::test {
namespace {

constexpr int kRifle = 2, kSmg = 5;

class DroppedRifleTest : public NpcTest {
 protected:
  void SetUp() override { SpawnArmedPlayer({0, 0, -20}); }

  // A soldier facing the player's side, past its start-up; each case gets its own spot.
  void NewSoldier(float x = 0) {
    soldier = SpawnSoldier({x, 0, 0}, 180);
    PastGrace();
  }

  // Kills the soldier with the player's hit to its chest and returns the dropped copy, checking
  // that it appears where the gun was, 0.45 m ahead of the soldier.
  SceneObject* KillAndDrop() {
    CharacterDamage* damage = Damage(soldier);
    Vector3 gunAtDeath = damage->gunObj->transform().position();
    Part(soldier, "Hips/Torso")->ApplyDamage(500, {0, 0, 1}, camera->transform().position(), &body->transform(), true, false);
    Steps(1);
    SceneObject* drop = damage->gunInst.get();
    EXPECT_NE(drop, nullptr);
    if (!drop) return nullptr;
    Vector3 expected = gunAtDeath + soldier->transform().forward() * 0.45f;  // a turn moves nothing
    EXPECT_LT(Vector3::Distance(drop->transform().position(), expected), 0.05f);
    EXPECT_FALSE(damage->gunObj->activeSelf()) << "the gun in the hand is hidden";
    return drop;
  }

  // Stands the player 0.8 m short of the pickup (on the player's side), looks at it and taps Use.
  void UseFromBeside(SceneObject& pickup) {
    Vector3 at = pickup.transform().position();
    PlacePlayer({at.x, 0, at.z - 0.8f});
    for (int settle = 0; settle < 2; ++settle) {  // the camera catches up with the body, then aims
      Seconds(0.5f);
      Vector3 to = at - camera->transform().position();
      look->rotationX = std::atan2(to.x, to.z) * kRad2Deg;
      look->rotationY = std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z)) * kRad2Deg;
    }
    Seconds(0.5f);
    auto seen = physics->Raycast({camera->transform().position(), camera->transform().forward(), 2.1f, player->rayMask.value});
    ASSERT_TRUE(seen.has_value());
    ASSERT_EQ(&seen->collider->object(), &pickup) << "the use ray must find the rifle";
    input->Hold("Use");
    Steps(3);
    input->Release("Use");
    Steps(3);
  }

  AI* soldier = nullptr;
};

TEST_F(DroppedRifleTest, TheDropFallsBesideTheRagdollWithoutTouchingItAndIsAUsableRifle) {
  NewSoldier();
  SceneObject* drop = KillAndDrop();
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->tag(), "Usable");
  EXPECT_TRUE(player->rayMask.Contains(drop->layer())) << "the use ray must see its layer";
  WeaponPickup* pickup = drop->GetComponent<WeaponPickup>();
  ASSERT_NE(pickup, nullptr);
  EXPECT_EQ(weapons->weaponOrder[static_cast<size_t>(pickup->weaponNumber)]->name(), "M191");

  Collider* gunCollider = drop->GetComponent<Collider>();
  ASSERT_NE(gunCollider, nullptr);
  for (Collider* part : soldier->object().GetComponentsInChildren<Collider>())
    EXPECT_TRUE(physics->GetIgnoreCollision(*part, *gunCollider)) << part->object().Path();

  Seconds(3);
  Vector3 rest = drop->transform().position();
  Vector3 hips = soldier->transform().Find("Hips")->position();
  EXPECT_LT(rest.y, 0.3f) << "it lies on the ground";
  EXPECT_LT(std::abs(drop->transform().forward().y), 0.5f) << "flat, not standing on its muzzle";
  EXPECT_LT(Vector3::Distance({rest.x, 0, rest.z}, {hips.x, 0, hips.z}), 2.5f) << "next to the body";
  EXPECT_EQ(Damage(soldier)->bodies.size(), soldier->object().GetComponentsInChildren<Rigidbody>().size())
      << "the inactive template kept in the soldier is not one of its bodies";
}

TEST_F(DroppedRifleTest, UsingItGivesTheRifleOrAMagazineAndAFullReserveLeavesIt) {
  struct Case {
    const char* what;
    bool ownRifle;
    int rifleAmmo;  // reserve before the pickup
    bool consumed;
    int rifleAmmoAfter;
  } cases[] = {
      {"the rifle at the carrying limit, swapped for the gun in hand", false, 40, true, 40},
      {"the rifle already carried: a magazine into the reserve", true, 40, true, 70},
      {"a full reserve: nothing taken", true, -1, false, -1},
  };
  WeaponBehavior* rifle = weapons->WeaponAt(kRifle);
  WeaponBehavior* smg = weapons->WeaponAt(kSmg);
  const int fullReserve = rifle->maxAmmo;
  const int carryingLimit = weapons->maxWeapons;
  float x = -10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewSoldier(x += 10);
    rifle->haveWeapon = smg->haveWeapon = true;
    rifle->ammo = c.rifleAmmo < 0 ? fullReserve : c.rifleAmmo;
    weapons->maxWeapons = carryingLimit;
    weapons->UpdateTotalWeapons();
    int inHand = c.ownRifle ? kRifle : kSmg;
    if (weapons->currentWeapon != inHand) {
      weapons->StartRoutine(weapons->SelectWeapon(inHand, false, false), "SelectWeapon");
      Seconds(1.5f);
    }
    ASSERT_EQ(weapons->currentWeapon, inHand);
    if (!c.ownRifle) {
      rifle->haveWeapon = false;
      weapons->UpdateTotalWeapons();
      weapons->maxWeapons = weapons->totalWeapons;
    }
    int carried = weapons->totalWeapons;
    int pickupSounds = StartsOf("pickup_weapon"), fullSounds = StartsOf("pickup_full");
    SceneObject* drop = KillAndDrop();
    ASSERT_NE(drop, nullptr);
    Seconds(2);
    Ref<SceneObject> dropRef(drop);
    UseFromBeside(*drop);

    EXPECT_EQ(dropRef.get() == nullptr, c.consumed);
    EXPECT_EQ(StartsOf("pickup_weapon") - pickupSounds, c.consumed ? 1 : 0);
    EXPECT_EQ(StartsOf("pickup_full") - fullSounds, c.consumed ? 0 : 1);
    EXPECT_TRUE(rifle->haveWeapon);
    EXPECT_EQ(rifle->ammo, c.rifleAmmoAfter < 0 ? fullReserve : c.rifleAmmoAfter);
    EXPECT_EQ(weapons->totalWeapons, carried);
    if (!c.ownRifle) {
      EXPECT_FALSE(smg->haveWeapon) << "the gun in hand made room";
      Seconds(1.5f);
      EXPECT_EQ(weapons->currentWeapon, kRifle) << "the new rifle is taken in hand";
    }
  }
}

TEST_F(DroppedRifleTest, ItIsRemovedAfterTheStayTimeOrKeptWithoutOne) {
  struct Case {
    float stayTime;
    bool removed;
  } cases[] = {{2.0f, true}, {-1.0f, false}, {0.0f, false}};
  float x = -10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stayTime);
    NewSoldier(x += 10);
    Damage(soldier)->gunStayTime = c.stayTime;
    Ref<SceneObject> drop(KillAndDrop());
    ASSERT_TRUE(drop);
    Seconds(1.9f);
    EXPECT_TRUE(drop) << "still there before its time";
    Seconds(0.3f);
    EXPECT_EQ(!drop, c.removed);
  }
}

}  // namespace
}  // namespace fl::test
