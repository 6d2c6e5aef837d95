// The ten levels of "GamePlay" as content: the level list, what every level holds, that they grow,
// and that the first level's geometry plays as built (ledges, ramps, stairs) with the real player.
#include <gtest/gtest.h>

#include <string>

#include "game/mission/player_trigger.h"
#include "gameplay_fixture.h"
#include "platform/anim/animator.h"
#include "platform/input/input.h"
#include "platform/paths/path_follower.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/terrain.h"

namespace gameplay_test {
namespace {

// Everything below `root` (itself included) that matches.
template <class F>
int Count(fl::SceneObject& root, F&& match) {
  int n = 0;
  root.VisitTree([&](fl::SceneObject& o) {
    if (match(o)) ++n;
    return true;
  });
  return n;
}

TEST_F(GameplaySceneTest, TheLevelListHoldsTenInactiveLevelsIndexedByNumber) {
  std::string error;
  ASSERT_TRUE(engine.scenes().LoadNow("GamePlay", &error)) << error;
  auto* m = engine.FindObjectOfType<LevelManager>();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->LevelList.size(), 11u);
  EXPECT_FALSE(m->LevelList[0]) << "entry 0 is never chosen";
  for (int n = 1; n <= 10; ++n) {
    fl::SceneObject* o = m->LevelList[static_cast<size_t>(n)].get();
    ASSERT_NE(o, nullptr) << n;
    EXPECT_EQ(o->name(), "Level" + std::to_string(n));
    EXPECT_FALSE(o->activeSelf()) << o->name();
    EXPECT_NE(o->GetComponent<Level>(), nullptr) << o->name();
  }
  EXPECT_NE(engine.FindByPath("/NPC Manager"), nullptr);
}

TEST_F(GameplaySceneTest, EveryLevelIsPlayableAndWinnableAndTheyGrow) {
  float lastTime = 0, lastArea = 0;
  int lastEnemies = 0;
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    LoadLevel(n);
    Level& watcher = level();
    fl::SceneObject& root = watcher.object();
    EXPECT_GT(watcher.time, lastTime);
    EXPECT_GT(watcher.enemyleft, lastEnemies);
    lastTime = watcher.time;
    lastEnemies = watcher.enemyleft;
    auto* ground = root.GetComponentInChildren<fl::Terrain>();
    ASSERT_NE(ground, nullptr);
    float area = ground->size.x * ground->size.z;
    EXPECT_GT(area, lastArea);
    lastArea = area;

    // The player stands on the level's start point, and the HUD counts this level's time.
    ASSERT_TRUE(watcher.PlayerPOS);
    fl::Vector3 start = watcher.PlayerPOS->transform().position();
    EXPECT_LT((manager->playerObj->transform().position() - start).Magnitude(), 0.2f);
    EXPECT_EQ(watcher.Timetext->text, std::to_string(fl::Mathf::RoundToInt(watcher.time)));

    // A finish beacon with the game's spelling, sending the finish-point event.
    int finishes = Count(root, [](fl::SceneObject& o) {
      auto* c = o.GetComponent<fl::Collider>();
      auto* t = o.GetComponent<PlayerTrigger>();
      return o.CompareTag("FinalDestinatin") && c && c->isTrigger && t && t->message == "FinalDestination";
    });
    EXPECT_EQ(finishes, 1);
    // Obstacles from the second level on; each one a body the player can really touch.
    int hurdles = Count(root, [](fl::SceneObject& o) {
      return o.CompareTag("Hurdle") && o.GetComponent<fl::Collider>() && o.GetComponent<fl::Rigidbody>();
    });
    if (n > 1) {
      EXPECT_GT(hurdles, 0);
    }
    // Civilians wait for the win: their movers are off, their animators know "Run".
    EXPECT_FALSE(watcher.Civilians.empty());
    for (const fl::Ref<fl::SceneObject>& c : watcher.Civilians) {
      ASSERT_TRUE(c);
      auto* mover = c->GetComponent<fl::PathFollower>();
      ASSERT_NE(mover, nullptr) << c->Path();
      EXPECT_FALSE(mover->enabled()) << c->Path();
      EXPECT_GE(mover->waypointCount(), 1) << c->Path();
      auto* animator = c->GetComponentInChildren<fl::Animator>();
      ASSERT_NE(animator, nullptr) << c->Path();
      EXPECT_TRUE(animator->HasParameter("Run")) << c->Path();
    }
    engine.DestroyAllObjects();
  }
}

TEST_F(GameplaySceneTest, WinningSendsTheCiviliansOnTheirWay) {
  LoadLevel(2);
  std::vector<fl::Vector3> before;
  for (auto& c : level().Civilians) before.push_back(c->transform().position());
  level().enemyleft = 0;
  StepSeconds(1.5f);
  for (size_t i = 0; i < before.size(); ++i) {
    fl::SceneObject& c = *level().Civilians[i];
    EXPECT_GT((c.transform().position() - before[i]).Magnitude(), 1.0f) << c.Path();
    EXPECT_EQ(c.GetComponent<fl::Animator>()->GetCurrentStateName(), "Run") << c.Path();
  }
}

// The first level's training ground, walked with the real player: the body's height after walking
// forward from a point for a while.
class FirstLevelWalkTest : public GameplaySceneTest {
 protected:
  float HeightAfterWalking(fl::Vector3 from, float seconds) {
    LoadLevel(1);
    fl::SceneObject* player = manager->playerObj.get();
    player->transform().SetPosition(from);
    engine.Get<fl::Input>().SetAxis("Vertical", 0.6f);
    float highest = -100;
    for (float t = 0; t < seconds; t += 0.25f) {
      StepSeconds(0.25f);
      highest = std::max(highest, player->transform().position().y);
    }
    return highest;
  }
};

TEST_F(FirstLevelWalkTest, LedgesOfFourAndSixTenthsAreSteppedOnto) {
  float top = HeightAfterWalking({-6, 1.05f, 0}, 3.5f);
  EXPECT_NEAR(top, 1.0f + 0.6f, 0.1f) << "over the 0.4 m ledge onto the 0.6 m one";
}

TEST_F(FirstLevelWalkTest, TheGentleRampClimbsAndTheSteepOneDoesNot) {
  EXPECT_GT(HeightAfterWalking({-12, 1.05f, 12}, 6), 3.5f);
  engine.DestroyAllObjects();
  EXPECT_LT(HeightAfterWalking({-18, 1.05f, 12}, 6), 2.0f);
}

TEST_F(FirstLevelWalkTest, TheHouseStairsLeadToItsRoof) {
  EXPECT_GT(HeightAfterWalking({5.1f, 1.05f, 16}, 4), 4.1f);
}

}  // namespace
}  // namespace gameplay_test
