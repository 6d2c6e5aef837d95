// Grenades: the offhand throw from the rifle and its return, the fuse by the time the throw was
// held, and the grenade-type display. A stand-in on every pooled grenade answers the one-number
// "ApplyDamage" message as the explosive beside it does.
#include "projectile_fixture.h"

namespace fl::test {
namespace {

class GrenadeTest : public ProjectileTest {
 protected:
  void SetUp() override {
    ProjectileTest::SetUp();
    for (const Ref<SceneObject>& copy : pool->objRegistry[kGrenadePool].pooledObjs)
      explosives.push_back(copy->AddComponent<DamageReceiver>());
    ASSERT_EQ(inventory->currentWeapon, kRifleSlot);
    ASSERT_EQ(inventory->grenadeWeapon, kGrenadeSlot);
  }

  // Holds "Throw Grenade" for `hold` seconds, lets go, and waits until the grenade is out.
  GrenadeObject* Throw(float hold) {
    WeaponBehavior& grenades = *Weapon(kGrenadeSlot);
    int before = grenades.projectilesLaunched;
    input->Hold("Throw Grenade");
    Seconds(hold);
    input->Release("Throw Grenade");
    for (int i = 0; i < 100 && grenades.projectilesLaunched == before; ++i) Steps(1);
    EXPECT_EQ(grenades.projectilesLaunched, before + 1);
    return grenades.projectile ? grenades.projectile->GetComponent<GrenadeObject>() : nullptr;
  }

  // The stand-in explosive on the grenade's object.
  DamageReceiver* ExplosiveOf(const GrenadeObject& g) const { return g.GetComponent<DamageReceiver>(); }

  std::vector<DamageReceiver*> explosives;
};

TEST_F(GrenadeTest, TheOffhandThrowLeavesTheRifleAndComesBackWithAQuickDraw) {
  WeaponBehavior& rifle = *Weapon(kRifleSlot);
  WeaponBehavior& grenades = *Weapon(kGrenadeSlot);
  int count = grenades.ammo;
  input->Hold("Throw Grenade");
  Seconds(0.5f);
  EXPECT_EQ(inventory->currentWeapon, kGrenadeSlot) << "the grenade comes up at once";
  EXPECT_TRUE(inventory->offhandThrowActive);
  EXPECT_GT(grenades.fireHoldTimer, 0) << "it pulls while the command is held";
  input->Release("Throw Grenade");
  Seconds(1.0f);
  EXPECT_EQ(grenades.ammo, count - 1);
  EXPECT_EQ(grenades.projectilesLaunched, 1);
  EXPECT_EQ(inventory->currentWeapon, kRifleSlot);
  EXPECT_FALSE(inventory->offhandThrowActive);
  EXPECT_FALSE(inventory->pullGrenadeState);
  EXPECT_FLOAT_EQ(rifle.readyTimeAmt, 0.4f * rifle.readyTime) << "the return draws quickly";
  EXPECT_TRUE(inventory->weaponOrder[kRifleSlot]->activeSelf());
  EXPECT_FALSE(inventory->weaponOrder[kGrenadeSlot]->activeSelf());

  // The grenade flew off ahead of the player.
  SceneObject* thrown = grenades.projectile.get();
  ASSERT_NE(thrown, nullptr);
  EXPECT_GT(thrown->transform().position().z, BodyPosition().z + 1.5f);
}

// The fuse counts from the moment the copy leaves the pool: fuseTime x (1 - hold) + 0.2.
TEST_F(GrenadeTest, AHeldThrowLeavesAShortFuseAQuickThrowALongOne) {
  WeaponBehavior& grenades = *Weapon(kGrenadeSlot);
  struct Case {
    const char* name;
    float hold;
  };
  for (const Case& c : {Case{"held for the whole maxHoldTime", 3.6f}, Case{"thrown at once", 0.05f}}) {
    SCOPED_TRACE(c.name);
    Seconds(1.5f);  // back on the rifle
    GrenadeObject* grenade = Throw(c.hold);
    ASSERT_NE(grenade, nullptr);
    if (c.hold > grenades.maxHoldTime) {
      EXPECT_FLOAT_EQ(grenade->fuseTimeAmt, 0.2f);
    } else {
      // The pull lasts at least pullTime, so a quick throw keeps nearly the whole fuse.
      float most = grenades.fuseTime * (1 - grenades.pullTime / grenades.maxHoldTime) + 0.2f;
      EXPECT_GT(grenade->fuseTimeAmt, most - 0.1f);
      EXPECT_LE(grenade->fuseTimeAmt, grenades.fuseTime + 0.2f);
    }
    DamageReceiver* explosive = ExplosiveOf(*grenade);
    Seconds(grenade->fuseTimeAmt + 0.1f);
    ASSERT_EQ(explosive->hits.size(), 1u) << "set off once";
    EXPECT_NEAR(explosive->times[0] - grenade->startTime, grenade->fuseTimeAmt, 0.021f);
    EXPECT_GE(explosive->hits[0], 1e6f) << "more than any explosive's hit points";
    Seconds(1.0f);
    EXPECT_EQ(explosive->hits.size(), 1u) << "later frames do nothing more";
  }
}

TEST_F(GrenadeTest, ACopyTakenFromThePoolAgainStartsAFreshFuse) {
  SceneObject* copy = pool->SpawnPooledObj(kGrenadePool, {0, 1, 5}, Quaternion::Identity());
  auto* grenade = copy->GetComponent<GrenadeObject>();
  grenade->fuseTimeAmt = 0.5f;
  Seconds(0.7f);
  EXPECT_EQ(ExplosiveOf(*grenade)->hits.size(), 1u);
  pool->RecyclePooledObj(kGrenadePool, copy);
  Seconds(2.0f);
  copy->SetActive(true);  // out of the pool once more
  float activated = engine.time().time;
  EXPECT_FLOAT_EQ(grenade->startTime, activated);
  Seconds(0.7f);
  EXPECT_EQ(ExplosiveOf(*grenade)->hits.size(), 2u);
}

TEST_F(GrenadeTest, SelectingTheGrenadeTypeShowsItForASecondThenReturns) {
  input->Press("Select Next Grenade");
  Seconds(0.5f);
  EXPECT_TRUE(inventory->displayingGrenade);
  EXPECT_EQ(inventory->currentWeapon, kGrenadeSlot);
  EXPECT_EQ(inventory->prevWepToGrenIndex, kRifleSlot);
  Seconds(1.0f);
  EXPECT_EQ(inventory->currentWeapon, kRifleSlot);
  Seconds(0.7f);
  EXPECT_FALSE(inventory->displayingGrenade);
  EXPECT_EQ(Weapon(kGrenadeSlot)->projectilesLaunched, 0) << "showing is not throwing";

  // Without grenades neither the display nor the throw happens.
  Weapon(kGrenadeSlot)->ammo = 0;
  input->Press("Select Next Grenade");
  Seconds(0.5f);
  input->Hold("Throw Grenade");
  Seconds(0.5f);
  input->Release("Throw Grenade");
  Seconds(0.5f);
  EXPECT_EQ(inventory->currentWeapon, kRifleSlot);
  EXPECT_FALSE(inventory->displayingGrenade);
}

}  // namespace
}  // namespace fl::test
