// What a soldier perceives: nothing in its first second, the player's unsilenced shots within the
// hearing window (through walls), a player behind it only when sprinting, and a friendly soldier
// ignores the player until the player has hurt it.
#include "tests/npc/npc_fixture.h"

namespace fl::test {
namespace {

class PerceptionTest : public NpcTest {};

TEST_F(PerceptionTest, IsBlindDuringTheFirstSecondAndThenSeesThePlayerInFront) {
  SpawnArmedPlayer({0, 0, 10});
  AI* ai = SpawnSoldier({0, 0, 0});
  Seconds(0.2f);  // start-up done: spawnTime set
  ASSERT_GT(ai->spawnTime, 0);
  ai->target = ai->playerTransform;
  ai->CanSeeTarget();
  EXPECT_FALSE(ai->targetVisible);
  Seconds(0.9f);
  ai->target = ai->playerTransform;
  ai->CanSeeTarget();
  EXPECT_TRUE(ai->targetVisible);
}

// The player stands behind a wall, out of sight; only the shot tells the soldier where the player is.
TEST_F(PerceptionTest, HearsAnUnsilencedShotWithinTwoSecondsThroughAWall) {
  struct Case {
    const char* what;
    float shotAgo;
    bool silenced;
    bool heard;
  } cases[] = {
      {"a shot just now", 0.1f, false, true},
      {"a shot 1.9 s ago", 1.9f, false, true},
      {"a shot 2.1 s ago", 2.1f, false, false},
      {"a silenced shot", 0.1f, true, false},
  };
  SpawnArmedPlayer({0, 0, 12});
  Wall({0, 1.5f, 6}, {6, 3, 0.5f});
  AI* ai = SpawnSoldier({0, 0, 0});
  PastGrace();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ai->heardPlayer = false;
    ai->target = nullptr;
    weapon->silentShots = c.silenced;
    weapon->shootStartTime = engine.time().time - c.shotAgo;
    ai->CanSeeTarget();
    EXPECT_EQ(ai->heardPlayer, c.heard);
    if (c.heard) {
      EXPECT_EQ(ai->target.get(), body);
      EXPECT_NEAR(ai->timeout, engine.time().time + 6, 1e-3);
    }
  }
  // Seen through the wall? Never: the sight ray stops at it.
  ai->target = ai->playerTransform;
  ai->heardPlayer = true;
  ai->CanSeeTarget();
  EXPECT_FALSE(ai->targetVisible);
}

TEST_F(PerceptionTest, ACalmSoldierMissesAPlayerBehindItUnlessThePlayerSprints) {
  SpawnArmedPlayer({0, 0, -6});
  AI* ai = SpawnSoldier({0, 0, 0}, 0);  // faces +Z, the player is straight behind
  PastGrace();
  ai->transform().SetRotation(Quaternion::Euler(0, 0, 0));
  ai->target = ai->playerTransform;
  ai->CanSeeTarget();
  EXPECT_TRUE(ai->playerIsBehind);
  EXPECT_FALSE(ai->targetVisible);

  walker->sprintActive = true;
  ai->CanSeeTarget();
  EXPECT_FALSE(ai->playerIsBehind);
  EXPECT_TRUE(ai->targetVisible);

  // Hit within the last 6 s, it turns round at once even for a walking player.
  walker->sprintActive = false;
  ai->attackedTime = engine.time().time;
  ai->CanSeeTarget();
  EXPECT_TRUE(ai->targetVisible);
}

TEST_F(PerceptionTest, AFriendlySoldierIgnoresThePlayerUntilHurtByThePlayer) {
  SpawnArmedPlayer({0, 0, 8});
  AI* ai = SpawnSoldier({0, 0, 0}, 0, 1);
  Seconds(3);
  EXPECT_EQ(ai->target.get(), nullptr);
  EXPECT_FALSE(ai->targetVisible);

  // Two hits of 40 from the player: the second comes at 60 % left and turns it.
  CharacterDamage* damage = Damage(ai);
  damage->ApplyDamageFromPlayer(40);
  EXPECT_FALSE(ai->playerAttacked);
  damage->ApplyDamageFromPlayer(40);
  EXPECT_TRUE(ai->playerAttacked);
  EXPECT_EQ(ai->target.get(), body);
  ai->CanSeeTarget();
  EXPECT_TRUE(ai->targetVisible);
}

// Out of sight behind a wall, a target soldier is heard while it fires and within hearing range.
TEST_F(PerceptionTest, HearsItsTargetSoldierFiringBehindAWall) {
  struct Case {
    const char* what;
    float firingFor;  // seconds the target still counts as firing
    float distance;
    bool heard;
  } cases[] = {
      {"firing at 12 m", 1.5f, 12, true},
      {"quiet at 12 m", -0.5f, 12, false},
      {"firing beyond hearing range", 1.5f, 40, false},
  };
  SpawnArmedPlayer({30, 0, -25});
  AI* ai = SpawnSoldier({0, 0, 0}, 0, 1);
  PastGrace();
  ai->StopAllRoutines();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AI* enemy = SpawnSoldier({0, 0, c.distance}, 180, 2, "Enemy");
    SceneObject* wall = Wall({0, 1.5f, 5}, {6, 3, 0.5f});
    PastGrace();
    enemy->StopAllRoutines();
    physics->SyncTransforms();
    ai->heardTarget = false;
    ai->attackRangeAmt = 60;
    ai->target = &enemy->object();
    ai->TargetAIComponent = enemy;
    ai->targetEyeHeight = enemy->eyeHeight;
    enemy->attackTime = engine.time().time + c.firingFor;
    ai->CanSeeTarget();
    EXPECT_FALSE(ai->targetVisible);
    EXPECT_EQ(ai->heardTarget, c.heard);
    engine.Destroy(&enemy->object());
    engine.Destroy(wall);
    Steps(1);
  }
}

TEST_F(PerceptionTest, ATargetBeyondTheSightRangeIsNeverVisible) {
  SpawnArmedPlayer({0, 0, 31});
  AI* ai = SpawnSoldier({0, 0, 0});
  PastGrace();
  ai->attackRangeAmt = 30;
  ai->target = ai->playerTransform;
  ai->CanSeeTarget();
  EXPECT_TRUE(ai->sightBlocked);
  EXPECT_FALSE(ai->targetVisible);
}

}  // namespace
}  // namespace fl::test
