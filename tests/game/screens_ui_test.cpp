// The in-level screens: pause and its two ways back, the delayed game-over sequence, the
// game-over sound, and the level-complete screen's reward, unlock and next-level button.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mission_fixture.h"
#include "platform/core/scene.h"

namespace mission_test {
namespace {

using Calls = std::vector<std::string>;

// Drives the pause, game-over and level-complete screens of one rig through direct calls and
// object messages, then checks what they leave behind: active screens, time scale, stored
// progress, sounds and ad requests. The constructor makes the ads manager and sound controller
// before it builds the screens, and clears the log last, so that ad checks do not count entries
// from setup. Tests that look at a second action clear the log again just before it.
class ScreensTest : public MissionTest {
 protected:
  ScreensTest() {
    MakeAdsManager();
    sound = MakeSoundController();
    screens = BuildScreens();
    ClearLog();
  }
  SoundController* sound = nullptr;
  ScreensRig screens;
};

TEST_F(ScreensTest, TheScreensControllerStartsTheInGameMusic) {
  EXPECT_EQ(Playing(sound->audioLoop.get()), (std::vector<std::string>{"ingame"}));
}

TEST_F(ScreensTest, PauseStopsGameTimeShowsThePauseScreenAndAsksForAds) {
  screens.ui->PauseBtnClicked();
  EXPECT_EQ(engine.time().timeScale, 0);
  EXPECT_TRUE(screens.pause->activeSelf());
  // The whole list is compared, so an extra, missing or reordered ad request fails too.
  EXPECT_EQ(AdMoments(), (Calls{"Show_Banners_Panel", "Show_Video_Skippable"}));
  EXPECT_TRUE(Logged("pause click"));
  EXPECT_EQ(ClicksHeard(), 0) << "the pause button makes no click";
}

TEST_F(ScreensTest, ClosingThePauseScreenAsksForAVideoAndResumingDoesNot) {
  struct Case {
    const char* handler;
    Calls ads;
  };
  const Case cases[] = {{"ClosePopUp", {"Hide_Banners_Panel", "Show_Video_Skippable"}},
                        {"Resme", {"Hide_Banners_Panel"}}};
  for (const Case& c : cases) {
    // Pauses anew for each handler, so both start from an open screen and stopped time. The log is
    // cleared after it, or the pause's own ad requests would show up in the handler's list.
    screens.ui->PauseBtnClicked();
    ClearLog();
    screens.pause->SendMessage(c.handler);
    EXPECT_EQ(engine.time().timeScale, 1) << c.handler;
    EXPECT_FALSE(screens.pause->activeSelf()) << c.handler;
    EXPECT_EQ(AdMoments(), c.ads) << c.handler;
  }
}

TEST_F(ScreensTest, TheGameOverSequenceWaitsTwoSecondsOfGameTime) {
  fl::SceneObject* caller = Make("Caller");
  auto* owner = caller->AddComponent<fl::Component>();
  // The routine runs on an unrelated object's component, so the wait must work whoever starts it.
  owner->StartRoutine(screens.ui->GameOverSequence(), "GameOver");
  StepSeconds(1.0f);
  engine.time().timeScale = 0;  // paused: the wait stands still
  StepSeconds(5.0f);
  EXPECT_FALSE(screens.gameOver->activeSelf());
  engine.time().timeScale = 1;
  // Game time is now 1.0 + 0.9 = 1.9 s, as the five paused seconds do not count. The later 0.15 s
  // brings it to 2.05 s, just past the two-second wait.
  StepSeconds(0.9f);
  EXPECT_FALSE(screens.gameOver->activeSelf());
  EXPECT_TRUE(AdMoments().empty());
  StepSeconds(0.15f);
  EXPECT_TRUE(screens.gameOver->activeSelf());
  EXPECT_EQ(AdMoments(), (Calls{"Show_Banners_Panel", "Show_Interstitial"}));
  EXPECT_EQ(engine.time().timeScale, 1) << "the game-over screen does not pause";
}

TEST_F(ScreensTest, TheGameOverSoundPlaysOnlyTheFirstTimeTheScreenShows) {
  EXPECT_EQ(OneShots("failed"), 0);
  screens.gameOver->SetActive(true);
  EXPECT_EQ(OneShots("failed"), 1);
  screens.gameOver->SetActive(false);
  // A second activation must leave the count at 1, so the sound is tied to the first showing and
  // not to each one.
  screens.gameOver->SetActive(true);
  EXPECT_EQ(OneShots("failed"), 1);
}

TEST_F(ScreensTest, ThePlayersDeathMessageRunsTheSequenceOnTheController) {
  // The player reaches the controller by the message "GameOver" on its object.
  EXPECT_TRUE(screens.ui->object().SendMessage("GameOver"));
  StepSeconds(1.9f);
  EXPECT_FALSE(screens.gameOver->activeSelf());
  StepSeconds(0.2f);
  EXPECT_TRUE(screens.gameOver->activeSelf());
}

TEST_F(ScreensTest, ADeathAfterTheLastEnemyWentDownDoesNotCoverTheWin) {
  LevelRig level = BuildLevel("Level", 100, 0);
  Step();  // the last enemy is down: the level-complete screen is due 2 s later
  StepSeconds(1.0f);
  fl::shooter::GameOverHandler& handler = *screens.ui;
  handler.GameOver();  // the player dies 1 s before it
  // The win is now 2.05 s old and due, while the loss has waited only 1.05 s of its two seconds.
  StepSeconds(1.05f);
  EXPECT_TRUE(screens.complete->activeSelf());
  // Takes the loss to 4.05 s, well past the point where its screen would have covered the win.
  StepSeconds(3.0f);
  EXPECT_FALSE(screens.gameOver->activeSelf()) << "the first outcome decided the level";
  EXPECT_EQ(screens.ui->outcome(), UIManager::Outcome::Won);
}

TEST_F(ScreensTest, OnlyTheFirstLossRunsTheGameOverSequence) {
  screens.ui->GameOver();
  screens.ui->object().SendMessage("GameOver");  // a second death message, as a script may send
  StepSeconds(2.1f);
  // Both losses came at the same moment, so a second sequence would also have ended by 2.1 s and
  // the pair of requests would appear twice.
  EXPECT_EQ(AdMoments(), (Calls{"Show_Banners_Panel", "Show_Interstitial"}));
}

TEST_F(ScreensTest, CompletingALevelPaysAndUnlocksOnlyFromTheHighestUnlockedLevel) {
  struct Case {
    int unlocked, completed, after;
  };
  // Finishing level 4 with 4 unlocked opens 5, while replaying level 2 leaves 4. Level 10 is the
  // last, so its count stays at 10.
  const Case cases[] = {{4, 4, 5}, {4, 2, 4}, {10, 10, 10}, {1, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.completed) + " of " + std::to_string(c.unlocked));
    // A new rig for each case, because a level-complete screen pays only on its first showing.
    ScreensRig rig = BuildScreens();
    prefs().SetInt("TotalLevelsUnlock_1", c.unlocked);
    prefs().SetInt("TotalCash", 1000);
    Constant::SelectedLevel = c.completed;
    // Earlier cases have already played this jingle, so the check below is on the increase.
    int clears = OneShots("clear");
    ClearLog();
    rig.ui->LevelCompleted();
    EXPECT_TRUE(rig.complete->activeSelf());
    EXPECT_EQ(prefs().GetInt("TotalLevelsUnlock_1"), c.after);
    int reward = rig.completeUI->reward();
    EXPECT_GE(reward, 100);
    EXPECT_LE(reward, 299);
    // The reward is paid in all four cases, the replay and the last level included; only the
    // unlock depends on the level. The sum is exact, so the time bonus is shown but not added to
    // the cash.
    EXPECT_EQ(prefs().GetInt("TotalCash"), 1000 + reward);
    EXPECT_EQ(rig.cashBonus->text, std::to_string(reward));
    int bonus = std::stoi(rig.timeBonus->text);
    EXPECT_GE(bonus, 50);
    EXPECT_LE(bonus, 199);
    EXPECT_EQ(OneShots("clear"), clears + 1);
    EXPECT_EQ(AdMoments(), (Calls{"Show_Banners_Panel", "Show_Video_Skippable"}));
  }
}

TEST_F(ScreensTest, ShowingTheLevelCompleteScreenAgainAsksForAdsButPaysNothing) {
  prefs().SetInt("TotalLevelsUnlock_1", 3);
  Constant::SelectedLevel = 3;
  screens.ui->LevelCompleted();
  int cash = Constant::GetTotalCash();
  std::string shown = screens.cashBonus->text;
  // Hidden first, so that the second call really shows the screen again.
  screens.complete->SetActive(false);
  ClearLog();
  screens.ui->LevelCompleted();
  EXPECT_EQ(Constant::GetTotalCash(), cash);
  EXPECT_EQ(prefs().GetInt("TotalLevelsUnlock_1"), 4);
  EXPECT_EQ(screens.cashBonus->text, shown);
  EXPECT_EQ(OneShots("clear"), 1);
  EXPECT_EQ(AdMoments(), (Calls{"Show_Banners_Panel", "Show_Video_Skippable"}));
}

TEST_F(ScreensTest, RewardsAndTimeBonusesCoverTheirRangesAndNeverLeaveThem) {
  int lowReward = 1000, highReward = 0, lowBonus = 1000, highBonus = 0;
  // There are 200 possible rewards and 150 possible bonuses, so 2500 seeds give each end of both
  // ranges many chances to come up. The seeds are fixed, which makes the result the same on each
  // run.
  for (uint32_t seed = 0; seed < 2500; ++seed) {
    engine.random().Seed(seed);
    // Built inactive, so that the time text is in place before activation draws the reward and
    // bonus.
    fl::SceneObject* screen = Make("Complete", nullptr, false);
    auto* ui = screen->AddComponent<LevelCompelteUI>();
    ui->timeBonus = Make("Time", screen)->AddComponent<fl::Text>();
    screen->SetActive(true);
    lowReward = std::min(lowReward, ui->reward());
    highReward = std::max(highReward, ui->reward());
    int bonus = std::stoi(ui->timeBonus->text);
    lowBonus = std::min(lowBonus, bonus);
    highBonus = std::max(highBonus, bonus);
    engine.Destroy(screen);
    Step();
  }
  EXPECT_EQ(lowReward, 100);
  EXPECT_EQ(highReward, 299);
  EXPECT_EQ(lowBonus, 50);
  EXPECT_EQ(highBonus, 199);
}

TEST_F(ScreensTest, NextLevelGoesBackToTheMenusLevelList) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  fs::path root = fs::temp_directory_path() / ("fl_screens_" + std::to_string(::getpid()));
  fs::create_directories(root / "scenes");
  // The unnamed stream closes at the end of this statement, so the scene file is complete before
  // the engine reads it.
  std::ofstream(root / "scenes" / "MainMenuScene.json") << R"({"objects": [{"name": "Menu"}]})";
  engine.scenes().SetContentRoot(root.string());

  screens.ui->LevelCompleted();
  engine.time().timeScale = 0;  // left paused by something else: the button resumes
  ClearLog();
  screens.complete->SendMessage("NextLevel");
  EXPECT_EQ(engine.time().timeScale, 1);
  EXPECT_FALSE(screens.complete->activeSelf());
  EXPECT_TRUE(UIController::levelNext_);
  EXPECT_EQ(AdMoments(), (Calls{"Hide_Banners_Panel", "Show_Video_Skippable"}));
  // The old screen is checked before this step and the new scene after it, since the scene change
  // takes effect during the step.
  Step();
  EXPECT_EQ(engine.scenes().activeScene(), "MainMenuScene");
  EXPECT_NE(engine.FindByPath("/Menu"), nullptr);
  fs::remove_all(root);
}

}  // namespace
}  // namespace mission_test
