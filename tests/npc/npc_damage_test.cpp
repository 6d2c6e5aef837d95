// Damage and death: the head multiplier for the player's hits only, when a soldier turns against
// its attacker, back-stabs by the player's own hand only, one count per hostile death and none
// for a friendly one, a ragdoll on death, and a dead soldier without a body that stops for good.
#include "platform/physics/joint.h"
#include "platform/physics/rigidbody.h"
#include "tests/npc/npc_fixture.h"

namespace fl::test {
namespace {

class DamageTest : public NpcTest {
 protected:
  void SetUp() override { SpawnArmedPlayer({0, 0, -20}); }
};

TEST_F(DamageTest, TheHeadMultiplierAppliesToThePlayersHitsOnly) {
  struct Case {
    const char* part;
    bool fromPlayer;
    float left;
  } cases[] = {
      {"Hips/Torso/Head", true, 60},   // 10 x 4
      {"Hips/Torso/Head", false, 90},  // an NPC's or a zone's hit: plain
      {"Hips/Torso", true, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + (c.fromPlayer ? " by the player" : " by an NPC"));
    AI* ai = SpawnSoldier({0, 0, 0});
    LocationDamage* part = Part(ai, c.part);
    ASSERT_NE(part, nullptr);
    part->ApplyDamage(10, {0, 0, 1}, {0, 1.5f, -20}, nullptr, c.fromPlayer, false);
    EXPECT_FLOAT_EQ(Damage(ai)->hitPoints, c.left);
    engine.Destroy(&ai->object());
    Steps(1);
  }
}

// The check uses the hit points before the hit: 100 -> 70 -> 40 turns it on the third hit.
TEST_F(DamageTest, ASoldierTurnsOnItsAttackerOnlyOnceItHasLostMoreThanAThird) {
  AI* ai = SpawnSoldier({0, 0, 0}, 0, 2);
  AI* other = SpawnSoldier({5, 0, 0}, 0, 3, "Other");
  AI* sameSide = SpawnSoldier({-5, 0, 0}, 0, 2, "SameSide");
  PastGrace();
  ai->StopAllRoutines();
  ai->target = nullptr;
  ai->TargetAIComponent = nullptr;
  CharacterDamage* damage = Damage(ai);
  damage->ApplyDamage(30, {}, other->transform().position(), &other->transform(), false, false, nullptr, 0);
  damage->ApplyDamage(30, {}, other->transform().position(), &other->transform(), false, false, nullptr, 0);
  EXPECT_FALSE(ai->damaged);
  EXPECT_NE(ai->TargetAIComponent.get(), other);
  // A faction-2 shooter never turns a faction-2 soldier; an explosion never turns anyone.
  damage->ApplyDamage(1, {}, sameSide->transform().position(), &sameSide->transform(), false, false, nullptr, 0);
  damage->ApplyDamage(1, {}, other->transform().position(), &other->transform(), false, true, nullptr, 0);
  EXPECT_FALSE(ai->damaged);
  damage->ApplyDamage(1, {}, other->transform().position(), &other->transform(), false, false, nullptr, 0);
  EXPECT_TRUE(ai->damaged);
  EXPECT_EQ(ai->TargetAIComponent.get(), other);
  EXPECT_FLOAT_EQ(damage->hitPoints, 37);
}

TEST_F(DamageTest, ABackstabNeedsThePlayersOwnMeleeHitFromBehind) {
  struct Case {
    const char* what;
    bool fromPlayer;
    bool explosion;
    float left;
  } cases[] = {
      {"the player's knife", true, false, 100 - 3 * 32},
      {"an explosion behind it", false, true, 97},
      {"the player's grenade", true, true, 97},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AI* ai = SpawnSoldier({0, 0, 0});
    PastGrace();
    ai->StopAllRoutines();
    ai->playerIsBehind = true;
    weapon->meleeActive = true;
    Damage(ai)->ApplyDamage(3, {}, {0, 1, -1}, &body->transform(), c.fromPlayer, c.explosion, nullptr, 0);
    EXPECT_FLOAT_EQ(Damage(ai)->hitPoints, c.left);
    engine.Destroy(&ai->object());
    Steps(1);
  }
}

TEST_F(DamageTest, EachHostileDeathLowersTheEnemyCountOnceAndAFriendlyDeathNotAtAll) {
  AI* hostile = SpawnSoldier({0, 0, 0}, 0, 2);
  AI* rogue = SpawnSoldier({4, 0, 0}, 0, 3, "Rogue");
  AI* friendly = SpawnSoldier({-4, 0, 0}, 0, 1, "Friendly");
  PastGrace();
  for (AI* ai : {hostile, rogue, friendly})
    for (int i = 0; i < 4; ++i) Part(ai, "Hips/Torso")->ApplyDamageFromPlayer(60);
  EXPECT_EQ(watcher->killed, 2);
  for (AI* ai : {hostile, rogue, friendly}) {
    EXPECT_TRUE(Damage(ai)->ragdollActive);
    EXPECT_FALSE(ai->enabled());
  }
  EXPECT_TRUE(registry->Npcs.empty());
}

TEST_F(DamageTest, ADeadSoldierFallsAsARagdoll) {
  AI* ai = SpawnSoldier({0, 0, 0});
  PastGrace();
  Transform& head = ai->transform().Find("Hips/Torso/Head")->object().transform();
  float standingHead = head.position().y;
  Damage(ai)->ApplyDamageFromPlayer(500);
  Seconds(3);
  EXPECT_LT(head.position().y, standingHead - 0.8f);
  EXPECT_FALSE(ai->GetComponent<NavMeshAgent>()->enabled());
  for (Rigidbody* b : ai->object().GetComponentsInChildren<Rigidbody>()) EXPECT_FALSE(b->isKinematic);
}

// An NPC with one rigid body and no replacement body dies in place: it must stop for good.
TEST_F(DamageTest, ADeadSoldierWithoutAReplacementBodyStopsThinkingAndIsNoTarget) {
  AI* victim = SpawnSoldier({0, 0, 6}, 180, 1, "Victim");
  for (Joint* j : victim->object().GetComponentsInChildren<Joint>()) engine.Destroy(j);
  for (Rigidbody* b : victim->object().GetComponentsInChildren<Rigidbody>())
    if (&b->object() != &victim->transform().Find("Hips")->object()) engine.Destroy(b);
  Steps(1);
  AI* hunter = SpawnSoldier({0, 0, 0}, 0, 2, "Hunter");
  victim->GetComponent<CharacterDamage>()->OnEnable();  // count its bodies again: one left
  PastGrace();
  ASSERT_EQ(Damage(victim)->bodies.size(), 1u);
  Damage(victim)->ApplyDamage(500, {}, {}, nullptr, false, false, nullptr, 0);
  EXPECT_FALSE(victim->enabled());
  EXPECT_FALSE(Attack(victim)->enabled());
  EXPECT_FALSE(victim->IsRoutineRunning("StandWatch"));
  hunter->target = &victim->object();
  hunter->TargetAIComponent = victim;
  hunter->CanSeeTarget();
  EXPECT_EQ(hunter->target.get(), nullptr);
  EXPECT_EQ(watcher->killed, 0);  // a friendly
}

TEST_F(DamageTest, ABodyPartWithoutItsAIReportsTheSceneErrorAndLosesTheHit) {
  SceneObject* loose = engine.CreateObject("LooseArm");
  loose->AddComponent<LocationDamage>()->ApplyDamage(10, {}, {}, nullptr, true, false);
  EXPECT_TRUE(Logged("LocationDamage"));
  EXPECT_TRUE(Logged("LooseArm"));
}

}  // namespace
}  // namespace fl::test
