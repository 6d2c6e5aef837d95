// Firing: the trigger modes, the readiness gate, pellets against real colliders, the hit step's
// push and damage, the water continuation, projectile weapons, and a root with one audio source.
#include <cmath>

#include "tests/weapons/weapon_fixture.h"
#include "weapons/ironsights.h"

namespace fl::test {
// Plays the trigger through simulated input, advances the engine, and reads the effects: rounds
// gone from the magazine, messages collected by a DamageTaker, or hit points lost by an NPC. A
// press needs engine steps after it before its result can be checked. Tests that fire repeatedly
// also leave a pause between shots, so that the weapon's own timing does not swallow the next
// press.
FL_REGISTER_COMPONENT(DamageTaker)

namespace {

class FiringTest : public WeaponTest {
 protected:
  // Shots fired by holding the trigger for `holdSeconds`, `presses` times.
  int ShotsFromPresses(WeaponBehavior& w, int presses, float holdSeconds) {
    // Shots are inferred from the magazine, so a reload during the presses would spoil the count.
    // Callers start with enough rounds to avoid one.
    int before = w.bulletsLeft;
    for (int i = 0; i < presses; ++i) {
      input->Hold("Fire");
      Seconds(holdSeconds);
      input->Release("Fire");
      // The pause lets a burst run on after the release: with shots 0.1 s apart, a burst of 3
      // tapped for 0.04 s is still firing when the button comes up.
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
    // Total over all presses, so two presses of a 3-round burst make 6.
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
    // Refilled for each case, so rounds spent by the previous one cannot cut this one short.
    rifle.bulletsLeft = 30;
    int shots = ShotsFromPresses(rifle, c.presses, c.hold);
    // Single and burst counts do not depend on how long the trigger is held, so they must match
    // exactly. Automatic fire at 0, 0.1 ... 0.5 s gives 6, with the last shot right on the
    // release.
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
  // Rules out the switch itself as the reason the next press fails.
  ASSERT_FALSE(inventory->switching);
  int before = pistol.bulletsLeft;
  input->Press("Fire");
  Steps(2);
  EXPECT_EQ(pistol.bulletsLeft, before) << "fired before readyTime";
  // About 1.8 s have now passed since the switch began, more than the 1.5 s readyTime, so the same
  // press costs a round.
  Seconds(0.6f);
  input->Press("Fire");
  Steps(2);
  EXPECT_EQ(pistol.bulletsLeft, before - 1);
}

TEST_F(FiringTest, EightPelletsCastEightRaysThatPushAndDamage) {
  Select(kShotgun);
  // Two metres wide and high at 4 m, large enough to catch the whole spread.
  DamageTaker* crate = Target(4, {2, 2, 0.5f}, 0, true);
  Steps(1);
  Vector3 start = crate->transform().position();
  input->Press("Fire");
  Steps(2);
  EXPECT_EQ(crate->hits.size(), 8u);
  // Damage arrives per pellet, as eight messages of 12 and not as one of 96.
  for (float d : crate->hits) EXPECT_FLOAT_EQ(d, 12);
  Seconds(0.3f);
  EXPECT_GT((crate->transform().position() - start).Magnitude(), 0.2f) << "the crate did not move";
}

TEST_F(FiringTest, DamageGoesToTheDamageLayersOnly) {
  struct Case {
    int layer;
    size_t hits;
  };
  // Layer 13 takes the typed NPC hit only: a message receiver there gets nothing.
  for (const Case& c : {Case{1, 1}, Case{0, 1}, Case{9, 0}, Case{13, 0}}) {
    SCOPED_TRACE(c.layer);
    DamageTaker* target = Target(5, {1, 1, 1}, c.layer, false);
    Steps(1);
    Current()->semiAuto = true;
    input->Press("Fire");
    Steps(3);
    EXPECT_EQ(target->hits.size(), c.hits);
    // Every case places its target at the same spot, so a leftover one would stand in the way of
    // the next shot.
    engine.Destroy(&target->object());
    Seconds(0.3f);
  }
}

TEST_F(FiringTest, AnNpcBodyPartTakesThePlayersTypedHitOnlyWhileTheNpcThinks) {
  WeaponBehavior& rifle = *Current();
  rifle.semiAuto = true;
  NpcTarget npc = BodyPart(5, {1, 2, 0.3f});
  npc.location->damageMultiplier = 2;  // a player's hit on the part counts double
  Steps(1);
  // A value the game clock cannot produce, so a positive time afterwards proves that this shot set
  // it.
  player->hitTime = -10;
  input->Press("Fire");
  Steps(3);
  EXPECT_FLOAT_EQ(npc.Lost(), 2.0f * static_cast<float>(rifle.damage));
  EXPECT_GT(player->hitTime, 0) << "the hit marker shows";
  // Typed: from the camera, along the shot.
  EXPECT_LT(Vector3::Distance(npc.character->attackerPos2, camera->transform().position()), 0.01f);
  // A dot product above 0.95 allows about 18 degrees between the reported direction and the view,
  // which leaves room for spread.
  EXPECT_GT(Vector3::Dot(npc.character->attackDir2.Normalized(), camera->transform().forward()), 0.95f);

  // A root that carries both entry points on its own collider takes both calls.
  npc.root->SetLayer(13);
  npc.root->AddComponent<BoxCollider>()->size = {1.2f, 2.2f, 0.5f};
  // With the part inactive the shot can only meet the root's own collider. LocationDamage sits on
  // the part, so its multiplier of 2 no longer applies and the expected loss is the plain weapon
  // damage.
  npc.part->SetActive(false);
  Seconds(0.3f);
  float before = npc.Lost();
  input->Press("Fire");
  Steps(3);
  EXPECT_FLOAT_EQ(npc.Lost() - before, static_cast<float>(rifle.damage));

  // An NPC that no longer thinks takes nothing.
  npc.root->GetComponent<AI>()->SetEnabled(false);
  Seconds(0.3f);
  before = npc.Lost();
  input->Press("Fire");
  Steps(3);
  EXPECT_FLOAT_EQ(npc.Lost(), before);
}

TEST_F(FiringTest, AShotIntoWaterGoesOnAndHitsWhatLiesBelow) {
  // A sheet of water across the line of fire with a body part beyond it.
  Transform& cam = camera->transform();
  SceneObject* water = StaticBox("Water", cam.position() + cam.forward() * 3, {6, 6, 0.1f});
  // Turned to face the camera, so the shot crosses the thin sheet squarely whatever the view
  // angle.
  water->transform().SetRotation(cam.rotation());
  water->SetTag("Water");
  water->SetLayer(18);  // the continuation cast leaves layer 18 out
  NpcTarget below = BodyPart(4.5f, {2, 2, 0.3f});
  Steps(1);
  Current()->semiAuto = true;
  float damage = static_cast<float>(Current()->damage);
  input->Press("Fire");
  Steps(3);
  EXPECT_FLOAT_EQ(below.Lost(), damage);
  // Without the water tag the sheet stops the shot.
  water->SetTag("Untagged");
  Seconds(0.3f);
  input->Press("Fire");
  Steps(3);
  // Lost() counts from the start of the test, so an unchanged total means the second shot added
  // nothing.
  EXPECT_FLOAT_EQ(below.Lost(), damage);
}

TEST_F(FiringTest, TheBowLaunchesAProjectileAndNeverAHitscanRay) {
  Select(kBow);
  WeaponBehavior& bow = *Current();
  DamageTaker* target = Target(6, {2, 2, 2}, 13, false);
  int ammo = bow.ammo;
  input->Hold("Fire");
  // Holding the trigger builds up fireHoldMult; the launch and the spent ammo are checked after
  // the release.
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
  // Switching away and back draws the rifle again now that only the first source is left. Its
  // otherfx is then null, and firing has to work without it.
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
  // Zooming cuts the spread to a third (0.3 to 0.1) and crouching to three quarters (0.3 to
  // 0.225).
  for (const Case& c : {Case{false, false, 0.3f}, Case{true, false, 0.1f}, Case{false, true, 0.225f}}) {
    player->zoomed = c.zoomed;
    walker->crouched = c.crouched;
    // Called for its side effect: it leaves the spread it used in shotSpreadAmt, and the returned
    // direction is ignored.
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
    // audioDisabled tells which clock the weapon chose: false at 0.1 s between shots, true at 0.3
    // s.
    EXPECT_EQ(rifle.audioDisabled, c.onGameTime);
    EXPECT_LT(rifle.bulletsLeft, 30);
  }
}

TEST_F(FiringTest, TheKnifeHitsWhatIsWithinReachAfterItsSwingDelay) {
  Select(kKnife);
  WeaponBehavior& knife = *Current();
  NpcTarget near = BodyPart(1.2f, {1, 2, 0.3f});
  Steps(1);
  input->Press("Fire");
  Steps(2);
  EXPECT_FLOAT_EQ(near.Lost(), 0) << "hit before the swing delay";
  Seconds(knife.meleeSwingDelay + 0.05f);
  EXPECT_FLOAT_EQ(near.Lost(), 50);
  EXPECT_TRUE(knife.silentShots) << "a swing makes no shot noise";
  // Moved straight along the view to about 4.2 m, so the target stays in the line of the swing and
  // only the distance changes.
  near.root->transform().SetPosition(near.root->transform().position() + camera->transform().forward() * 3);
  Seconds(1.0f);
  input->Press("Fire");
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(near.Lost(), 50) << "hit beyond the knife's range";
}

TEST_F(FiringTest, TheOffhandStrikeHitsWithItsOwnDamageAndUsesNoRound) {
  WeaponBehavior& rifle = *Current();
  ASSERT_TRUE(rifle.offhandMeleeAttack);
  NpcTarget near = BodyPart(1.0f, {1, 2, 0.3f});
  Steps(1);
  int rounds = rifle.bulletsLeft;
  input->Press("Melee Attack");
  Seconds(0.3f);
  EXPECT_FLOAT_EQ(near.Lost(), rifle.offhandMeleeDamage);
  EXPECT_EQ(rifle.bulletsLeft, rounds);
  // The strike lands within the first 0.3 s, but meleeActive may stay set until the animation time
  // is over.
  Seconds(0.3f);
  EXPECT_FALSE(rifle.meleeActive);
}

TEST_F(FiringTest, TheSprintPoseBlocksFiringAndItsRecoveryDelaysTheFirstShot) {
  WeaponBehavior& rifle = *Current();
  rifle.semiAuto = true;
  int before = rifle.bulletsLeft;
  walker->sprintActive = true;
  // The sprint pose is set up with both the sprint flag and forward input, and both are cleared
  // again to end it.
  walker->inputY = 1;
  Steps(1);
  EXPECT_FALSE(rifle.canShoot);
  walker->sprintActive = false;
  walker->inputY = 0;
  Steps(1);
  // canShoot returns at once when the sprint ends, so from here on the recovery time alone holds
  // back the shot.
  EXPECT_TRUE(rifle.canShoot);
  input->Press("Fire");  // within the 0.4 s recovery
  Steps(3);
  EXPECT_EQ(rifle.bulletsLeft, before);
  Seconds(rifle.recoveryTimeAmt);
  input->Press("Fire");
  Steps(3);
  // One round and not two: the press made during the recovery was dropped, not queued.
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
  // The loop ended on automatic, where a working switch would go to single. Both flags still false
  // therefore means the press was ignored.
  EXPECT_FALSE(smg.semiAuto);
  EXPECT_FALSE(smg.burstFire);
}

}  // namespace
}  // namespace fl::test
