// The level watcher: the countdown, the enemy display, the two outcomes and their timing.
#include <gtest/gtest.h>

#include <string>

#include "mission_fixture.h"

namespace mission_test {
namespace {

// A fixed 60 frames per second, so frame counts convert directly to seconds: 120 frames are two
// seconds.
constexpr float kDt = 1.0f / 60.0f;

// Builds the screens before any level, because a watcher looks up the screens controller while its
// level is being built.
class LevelWatchTest : public MissionTest {
 protected:
  LevelWatchTest() : screens(BuildScreens()) {}
  ScreensRig screens;
};

TEST_F(LevelWatchTest, CountdownShowsHundredFirstAndZeroLastThenLosesTwoSecondsLater) {
  MakeAdsManager();
  LevelRig rig = BuildLevel("Level1", 100, 3);
  Step(1, kDt);
  EXPECT_EQ(rig.timeText->text, "100");
  EXPECT_EQ(rig.enemyText->text, "3");

  std::string lastShown;
  int frames = 1;
  // 100 seconds take about 6000 frames; the cap of 7000 turns a countdown that never ends into a
  // failure instead of a hang.
  while (rig.level->enabled() && frames < 7000) {
    lastShown = rig.timeText->text;
    Step(1, kDt);
    ++frames;
  }
  ASSERT_FALSE(rig.level->enabled()) << "the watcher never stopped";
  EXPECT_EQ(rig.timeText->text, "0") << "the last counting frame shows 0";
  EXPECT_LE(rig.level->time, 0.0f);
  EXPECT_NEAR(frames * kDt, 100.0f, 2 * kDt);
  EXPECT_TRUE(Logged("GameOver"));
  EXPECT_FALSE(Logged("Levelccomplete"));

  // Two seconds after the frame in which the time ran out: the screen, then the sequence.
  Step(118, kDt);
  EXPECT_FALSE(Logged("inside"));
  EXPECT_FALSE(screens.gameOver->activeSelf());
  Step(3, kDt);
  EXPECT_TRUE(Logged("inside"));
  EXPECT_TRUE(screens.gameOver->activeSelf());
  ClearLog();
  // The ads come later than the screen itself; 2.1 s is enough for both, and their order matters.
  StepSeconds(2.1f, kDt);
  EXPECT_EQ(AdMoments(), (std::vector<std::string>{"Show_Banners_Panel", "Show_Interstitial"}));
  // The watcher is done: its display no longer changes.
  rig.level->time = 50;
  Step(5, kDt);
  EXPECT_EQ(rig.timeText->text, "0");
}

TEST_F(LevelWatchTest, SceneValuesThatAlreadyDecideTheOutcomeResolveTwoSecondsAfterTheStart) {
  struct Case {
    float time;
    int enemies;
    bool lost, won;
  };
  // Both at once: the time-out comes first in the watch step and decides the level.
  const Case cases[] = {{0, 3, true, false}, {100, 0, false, true}, {0, 0, true, false}, {-5, -1, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("time " + std::to_string(c.time) + ", enemies " + std::to_string(c.enemies));
    ScreensRig rig = BuildScreens();
    // The new rig's controller must be the first one the watcher finds.
    screens.ui->object().SetActive(false);
    LevelRig level = BuildLevel("Level", c.time, c.enemies);
    Step(1, kDt);
    EXPECT_FALSE(level.level->enabled());
    // With the first step this makes about 1.92 s, just short of the delay; the 0.2 s that follow
    // carry it past two seconds.
    StepSeconds(1.9f, kDt);
    EXPECT_FALSE(rig.gameOver->activeSelf());
    EXPECT_FALSE(rig.complete->activeSelf());
    StepSeconds(0.2f, kDt);
    EXPECT_EQ(rig.gameOver->activeSelf(), c.lost);
    EXPECT_EQ(rig.complete->activeSelf(), c.won);
    // The next round switches off the controller held in screens, so it has to be the one from
    // this round.
    screens = rig;
    level.object->SetActive(false);
  }
}

TEST_F(LevelWatchTest, TheTimeShownRoundsHalvesToEven) {
  // The first frame shows the starting time, not one already lowered by a frame: 3.5 gives 4,
  // whereas 3.5 - 1/60 = 3.48 would give 3.
  const std::pair<float, const char*> cases[] = {
      {2.5f, "2"}, {3.5f, "4"}, {0.5f, "0"}, {1.5f, "2"}, {99.4f, "99"}, {99.6f, "100"}, {0.01f, "0"}};
  for (auto [time, shown] : cases) {
    LevelRig rig = BuildLevel("Level", time, 3);
    Step(1, kDt);
    EXPECT_EQ(rig.timeText->text, shown) << time;
    rig.object->SetActive(false);
  }
}

TEST_F(LevelWatchTest, TheLastEnemyStartsTheCiviliansAndTheDisplayKeepsItsLastValue) {
  LevelRig rig = BuildLevel("Level", 100, 2, 2);
  Step(1, kDt);
  EXPECT_EQ(rig.enemyText->text, "2");
  for (fl::SceneObject* c : rig.civilians) {
    EXPECT_FALSE(c->GetComponent<fl::PathFollower>()->enabled());
    EXPECT_FALSE(c->GetComponent<fl::Animator>()->GetBool("Run"));
  }
  rig.level->enemyleft = 1;
  Step(1, kDt);
  EXPECT_EQ(rig.enemyText->text, "1");
  rig.level->enemyleft = 0;
  // Reaching 0 does three things in this one frame: it logs the win, stops the watcher and
  // releases the civilians. Only the screen waits two seconds.
  Step(1, kDt);
  EXPECT_EQ(rig.enemyText->text, "1") << "at 0 the display keeps the last value";
  EXPECT_TRUE(Logged("Levelccomplete"));
  EXPECT_FALSE(rig.level->enabled());
  for (fl::SceneObject* c : rig.civilians) {
    EXPECT_TRUE(c->GetComponent<fl::PathFollower>()->enabled()) << c->name();
    EXPECT_TRUE(c->GetComponent<fl::Animator>()->GetBool("Run")) << c->name();
  }
  // Scheduled once: later changes do nothing.
  rig.level->enemyleft = -3;
  StepSeconds(2.1f, kDt);
  EXPECT_TRUE(screens.complete->activeSelf());
  int completions = 0;
  // Counted by exact text over the whole test, so a win scheduled a second time would give 2.
  for (auto& l : logLines)
    if (l == "Levelccomplete") ++completions;
  EXPECT_EQ(completions, 1);
}

TEST_F(LevelWatchTest, KillingTheLastEnemyAsTheTimeRunsOutLosesTheLevel) {
  LevelRig rig = BuildLevel("Level", 30, 1);
  Step(1, kDt);
  // Within one frame: the time drops below 0 and the last enemy goes down. The time-out is the
  // first outcome of the watch step, and the first outcome decides the level.
  rig.level->time = 0.01f;
  rig.level->EnemyKilled();
  Step(1, kDt);
  EXPECT_TRUE(Logged("GameOver"));
  EXPECT_FALSE(Logged("Levelccomplete"));
  EXPECT_FALSE(rig.level->enabled());
  StepSeconds(2.1f, kDt);
  EXPECT_TRUE(screens.gameOver->activeSelf());
  EXPECT_FALSE(screens.complete->activeSelf());
}

TEST_F(LevelWatchTest, EachKilledEnemyLowersTheCountAndTheLastOneWins) {
  LevelRig rig = BuildLevel("Level", 30, 2);
  Step(1, kDt);
  // EnemyKilled() only lowers the count; the watch step of the next frame draws it and decides.
  // Here 2 becomes 1 and the level goes on, then 1 becomes 0 and wins.
  rig.level->EnemyKilled();
  Step(1, kDt);
  EXPECT_EQ(rig.level->enemyleft, 1);
  EXPECT_EQ(rig.enemyText->text, "1");
  EXPECT_TRUE(rig.level->enabled());
  rig.level->EnemyKilled();
  Step(1, kDt);
  EXPECT_TRUE(Logged("Levelccomplete"));
  StepSeconds(2.1f, kDt);
  EXPECT_TRUE(screens.complete->activeSelf());
}

TEST_F(LevelWatchTest, TheLastEnemyDownAfterTheTimeRanOutCompletesNothing) {
  LevelRig rig = BuildLevel("Level", 30, 1);
  screens.ui->GameOver();  // the player died: the level is lost, the watcher keeps counting
  Step(1, kDt);
  EXPECT_TRUE(rig.level->enabled());
  rig.level->EnemyKilled();
  Step(1, kDt);
  // Reaching 0 still stops the watcher, but the loss already recorded by the screens controller
  // keeps the win from being logged or shown.
  EXPECT_FALSE(rig.level->enabled());
  EXPECT_FALSE(Logged("Levelccomplete"));
  StepSeconds(2.1f, kDt);
  EXPECT_TRUE(screens.gameOver->activeSelf());
  EXPECT_FALSE(screens.complete->activeSelf());
}

TEST_F(LevelWatchTest, PausingFreezesTheCountdownAndTheScheduledOutcome) {
  LevelRig rig = BuildLevel("Level", 50, 3);
  Step(1, kDt);
  engine.time().timeScale = 0;
  // An exact comparison works below because at time scale 0 nothing at all is subtracted.
  float before = rig.level->time;
  StepSeconds(10, kDt);
  EXPECT_EQ(rig.level->time, before);
  engine.time().timeScale = 1;
  Step(1, kDt);
  EXPECT_LT(rig.level->time, before);

  // Second half: the outcome is now scheduled, and a pause of 5 s, longer than its delay, must not
  // let it through. The delay therefore runs on scaled time.
  rig.level->time = 0.01f;
  Step(1, kDt);
  EXPECT_FALSE(rig.level->enabled());
  engine.time().timeScale = 0;
  StepSeconds(5, kDt);
  EXPECT_FALSE(screens.gameOver->activeSelf());
  engine.time().timeScale = 1;
  StepSeconds(2.1f, kDt);
  EXPECT_TRUE(screens.gameOver->activeSelf());
}

TEST_F(LevelWatchTest, AWatcherWithoutScreensControllerIsASceneErrorButKeepsCounting) {
  // Must come before BuildLevel, since the lookup happens there; the error is logged before the
  // first step. The outcome is still scheduled later, but no screen opens.
  screens.ui->object().SetActive(false);
  LevelRig rig = BuildLevel("Level", 0.01f, 3);
  EXPECT_TRUE(Logged("Error: Level on /Level: the scene has no UIManager"));
  Step(1, kDt);
  StepSeconds(2.1f, kDt);
  EXPECT_TRUE(Logged("inside"));
  EXPECT_FALSE(screens.gameOver->activeSelf());
}

}  // namespace
}  // namespace mission_test
