// Firing: the trigger modes, the readiness gate, pellets against real colliders, the hit step's
// push and damage, the water continuation, projectile weapons, and a root with one audio source.
#include <cmath>

#include "tests/weapons/weapon_fixture.h"
#include "weapons/ironsights.h"

namespace fl::test {
FL_REGISTER_COMPONENT(DamageTaker)

namespace {

class FiringTest : public WeaponTest {
 protected:
  // Shots fired by holding the trigger for `holdSeconds`, `presses` times.
  int ShotsFromPresses(WeaponBehavior& w, int presses, float holdSeconds) {
    int before = w.bulletsLeft;
    for (int i = 0; i < presses; ++i) {
      input->Hold("Fire");
      Seconds(holdSeconds);
      input->Release("Fire");
      Seconds(0.5f);
    }
    return before - w.bulletsLeft;
  }
};

TEST_F(FiringTest, EachTriggerModeFiresItsCountPerPress) {
  struct Case {
    const char* mode;
    bool semiAuto, burstFire;
    int presses;
    float hold;
    int shots;
  };
  // M191 fires every 0.1 s.
  for (const Case& c : {Case{"single, held 1 s", true, false, 2, 1.0f, 2},
                        Case{"burst of 3, held 1 s", false, true, 2, 1.0f, 6},
                        Case{"burst of 3, tapped", false, true, 1, 0.04f, 3},
                        Case{"automatic, held 0.5 s", false, false, 1, 0.5f, 6}}) {
    SCOPED_TRACE(c.mode);
    WeaponBehavior& rifle = *Current();
    ASSERT_EQ(inventory->currentWeapon, kRifle);
    rifle.semiAuto = c.semiAuto;
    rifle.burstFire = c.burstFire;
    rifle.bulletsLeft = 30;
    int shots = ShotsFromPresses(rifle, c.presses, c.hold);
    if (c.semiAuto || c.burstFire)
      EXPECT_EQ(shots, c.shots);
    else
      EXPECT_NEAR(shots, c.shots, 1);  // the frame grid moves the last shot by one
  }
}

TEST_F(FiringTest, ANewlyDrawnWeaponWaitsItsReadyTime) {
  Select(kPistol);
  Select(kRifle);
  Weapon(kPistol)->readyTime = 1.5f;  // longer than the switch, so the draw alone holds the trigger
  inventory->StartRoutine(inventory->SelectWeapon(kPistol, false, false));
  Seconds(0.2f + 1.0f);  // lowered, raised, switch over, still drawing
  WeaponBehavior& pistol = *Current();
  ASSERT_EQ(&pistol, Weapon(kPistol));
  ASSERT_FALSE(inventory->switching);
  int before = pistol.bulletsLeft;
  input->Press("Fire");
  Steps(2);
  EXPECT_EQ(pistol.bulletsLeft, before) << "fired before readyTime";
  Seconds(0.6f);
  input->Press("Fire");
  Steps(2);
  EXPECT_EQ(pistol.bulletsLeft, before - 1);
}

TEST_F(FiringTest, EightPelletsCastEightRaysThatPushAndDamage) {
  Select(kShotgun);
  DamageTaker* crate = Target(4, {2, 2, 0.5f}, 0, true);
  Steps(1);
  Vector3 start = crate->transform().position();
  input->Press("Fire");
  Steps(2);
  EXPECT_EQ(crate->hits.size(), 8u);
  for (float d : crate->hits) EXPECT_FLOAT_EQ(d, 12);
  Seconds(0.3f);
  EXPECT_GT((crate->transform().position() - start).Magnitude(), 0.2f) << "the crate did not move";
}

TEST_F(FiringTest, DamageGoesToTheDamageLayersOnly) {
  struct Case {
    int layer;
    size_t hits;
  };
  for (const Case& c : {Case{13, 1}, Case{1, 1}, Case{0, 1}, Case{9, 0}}) {
    SCOPED_TRACE(c.layer);
    DamageTaker* target = Target(5, {1, 1, 1}, c.layer, false);
    Steps(1);
    Current()->semiAuto = true;
    input->Press("Fire");
    Steps(3);
    EXPECT_EQ(target->hits.size(), c.hits);
    engine.Destroy(&target->object());
    Seconds(0.3f);
  }
}

TEST_F(FiringTest, AShotIntoWaterGoesOnAndHitsWhatLiesBelow) {
  // A sheet of water across the line of fire with a body part beyond it.
  Transform& cam = camera->transform();
  SceneObject* water = StaticBox("Water", cam.position() + cam.forward() * 3, {6, 6, 0.1f});
  water->transform().SetRotation(cam.rotation());
  water->SetTag("Water");
  water->SetLayer(18);  // the continuation cast leaves layer 18 out
  DamageTaker* below = Target(4.5f, {2, 2, 0.3f}, 13, false);
  Steps(1);
  Current()->semiAuto = true;
  input->Press("Fire");
  Steps(3);
  EXPECT_EQ(below->hits.size(), 1u);
  // Without the water tag the sheet stops the shot.
  water->SetTag("Untagged");
  Seconds(0.3f);
  input->Press("Fire");
  Steps(3);
  EXPECT_EQ(below->hits.size(), 1u);
}

TEST_F(FiringTest, TheBowLaunchesAProjectileAndNeverAHitscanRay) {
  Select(kBow);
  WeaponBehavior& bow = *Current();
  DamageTaker* target = Target(6, {2, 2, 2}, 13, false);
  int ammo = bow.ammo;
  input->Hold("Fire");
  Seconds(1.0f);
  EXPECT_GT(bow.fireHoldMult, 0.5f);
  input->Release("Fire");
  Seconds(0.6f);
  EXPECT_EQ(bow.projectilesLaunched, 1);
  EXPECT_EQ(bow.ammo, ammo - 1);
  EXPECT_TRUE(target->hits.empty()) << "a projectile weapon cast a ray";
}

TEST_F(FiringTest, AWeaponRootWithOneAudioSourceStillFires) {
  SceneObject* root = engine.FindByPath("/Look/Weapons");
  auto sources = root->GetComponents<AudioSource>();
  ASSERT_EQ(sources.size(), 3u);
  engine.Destroy(sources[1]);
  engine.Destroy(sources[2]);
  Steps(1);
  Select(kPistol);
  Select(kRifle);
  EXPECT_EQ(Current()->otherfx.get(), nullptr);
  int before = Current()->bulletsLeft;
  input->Hold("Fire");
  Seconds(0.35f);
  input->Release("Fire");
  Steps(2);
  EXPECT_LT(Current()->bulletsLeft, before);
}

TEST_F(FiringTest, SpreadNarrowsWhenZoomedAndCrouched) {
  WeaponBehavior& rifle = *Current();
  rifle.shotSpread = 0.3f;
  struct Case {
    bool zoomed, crouched;
    float spread;
  };
  for (const Case& c : {Case{false, false, 0.3f}, Case{true, false, 0.1f}, Case{false, true, 0.225f}}) {
    player->zoomed = c.zoomed;
    walker->crouched = c.crouched;
    rifle.SprayDirection();
    EXPECT_NEAR(rifle.shotSpreadAmt, c.spread, 1e-5f);
  }
}


TEST_F(FiringTest, FastWeaponsScheduleOnTheAudioClockSlowOnesOnGameTime) {
  struct Case {
    float fireRate;
    bool onGameTime;
  };
  for (const Case& c : {Case{0.1f, false}, Case{0.3f, true}}) {
    SCOPED_TRACE(c.fireRate);
    WeaponBehavior& rifle = *Current();
    rifle.fireRate = c.fireRate;
    rifle.bulletsLeft = 30;
    input->Hold("Fire");
    Seconds(0.5f);
    input->Release("Fire");
    Seconds(0.5f);
    EXPECT_EQ(rifle.audioDisabled, c.onGameTime);
    EXPECT_LT(rifle.bulletsLeft, 30);
  }
}

TEST_F(FiringTest, TheKnifeHitsWhatIsWithinReachAfterItsSwingDelay) {
  Select(kKnife);
  WeaponBehavior& knife = *Current();
  DamageTaker* near = Target(1.2f, {1, 2, 0.3f}, 13, false);
  Steps(1);
  input->Press("Fire");
  Steps(2);
  EXPECT_TRUE(near->hits.empty()) << "hit before the swing delay";
  Seconds(knife.meleeSwingDelay + 0.05f);
  ASSERT_EQ(near->hits.size(), 1u);
  EXPECT_FLOAT_EQ(near->hits[0], 50);
  EXPECT_TRUE(knife.silentShots) << "a swing makes no shot noise";
  near->transform().SetPosition(near->transform().position() + camera->transform().forward() * 3);
  Seconds(1.0f);
  input->Press("Fire");
  Seconds(0.5f);
  EXPECT_EQ(near->hits.size(), 1u) << "hit beyond the knife's range";
}

TEST_F(FiringTest, TheOffhandStrikeHitsWithItsOwnDamageAndUsesNoRound) {
  WeaponBehavior& rifle = *Current();
  ASSERT_TRUE(rifle.offhandMeleeAttack);
  DamageTaker* near = Target(1.0f, {1, 2, 0.3f}, 13, false);
  Steps(1);
  int rounds = rifle.bulletsLeft;
  input->Press("Melee Attack");
  Seconds(0.3f);
  ASSERT_EQ(near->hits.size(), 1u);
  EXPECT_FLOAT_EQ(near->hits[0], rifle.offhandMeleeDamage);
  EXPECT_EQ(rifle.bulletsLeft, rounds);
  Seconds(0.3f);
  EXPECT_FALSE(rifle.meleeActive);
}

TEST_F(FiringTest, TheSprintPoseBlocksFiringAndItsRecoveryDelaysTheFirstShot) {
  WeaponBehavior& rifle = *Current();
  rifle.semiAuto = true;
  int before = rifle.bulletsLeft;
  walker->sprintActive = true;
  walker->inputY = 1;
  Steps(1);
  EXPECT_FALSE(rifle.canShoot);
  walker->sprintActive = false;
  walker->inputY = 0;
  Steps(1);
  EXPECT_TRUE(rifle.canShoot);
  input->Press("Fire");  // within the 0.4 s recovery
  Steps(3);
  EXPECT_EQ(rifle.bulletsLeft, before);
  Seconds(rifle.recoveryTimeAmt);
  input->Press("Fire");
  Steps(3);
  EXPECT_EQ(rifle.bulletsLeft, before - 1);
}

TEST_F(FiringTest, TheFireModeSwitchCyclesSingleBurstAndAutomatic) {
  Select(kSmg);
  WeaponBehavior& smg = *Current();
  struct Mode {
    bool semiAuto, burstFire;
  };
  // Automatic -> single -> burst -> automatic.
  for (const Mode& m : {Mode{true, false}, Mode{false, true}, Mode{false, false}}) {
    input->Press("Fire Mode");
    Seconds(0.2f);
    EXPECT_EQ(smg.semiAuto, m.semiAuto);
    EXPECT_EQ(smg.burstFire, m.burstFire);
  }
  smg.fireModeSelectable = false;  // a weapon without the switch keeps its mode
  input->Press("Fire Mode");
  Seconds(0.2f);
  EXPECT_FALSE(smg.semiAuto);
  EXPECT_FALSE(smg.burstFire);
}

}  // namespace
}  // namespace fl::test
