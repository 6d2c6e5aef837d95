// Scripted headless runs of the real gameplay scene: the countdown and its loss, pausing, the
// joystick's sprint threshold, the player's death, the finish point, an obstacle, and the reward
// and unlock of a completed level, as a player (or a bug report) would drive them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

class GameplayRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("fl_gameplay_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    prefsPath = (dir / "prefs.sqlite").string();
    fl::SetLogToStderr(false);
  }
  void TearDown() override {
    fl::SetLogToStderr(true);
    fs::remove_all(dir);
  }

  // Runs "GamePlay" headless with `script` (test mode on `level` when given); returns the exit
  // status and the printed lines in `out`.
  int Run(const std::string& script, int level = 0, std::vector<std::string> extra = {}) {
    std::string text;
    if (level > 0)
      text = "set /LevelManager:LevelManager.isTestMode true\nset /LevelManager:LevelManager.levelno " +
             std::to_string(level) + "\n";
    text += script;
    std::string path = (dir / "run.script").string();
    std::ofstream(path) << text;
    std::vector<std::string> args = {"--headless", "--scene", "GamePlay", "--prefs", prefsPath, "--script", path};
    if (!withAds) args.push_back("--no-ads");
    args.insert(args.end(), extra.begin(), extra.end());
    testing::internal::CaptureStdout();
    int rc = fl::RunFrontline(args);
    out = testing::internal::GetCapturedStdout();
    return rc;
  }
  bool Printed(const std::string& text) const { return out.find(text) != std::string::npos; }

  fs::path dir;
  std::string prefsPath;
  std::string out;
  bool withAds = false;  // the simulated ad network serves ads (headless: they close by themselves)
};

TEST_F(GameplayRunTest, AHundredSecondLevelShowsHundredFirstAndIsLostTwoSecondsAfterZero) {
  const char* script = R"(wait-frames 1
expect /GameCanvas/HUD/TimePanel/TimeText:Text.text == "100"
expect /GameCanvas/HUD/EnemyPanel/EnemyText:Text.text == "3"
set /Levels/Level1:Level.time 1
wait-log "GameOver" 3
expect /GameCanvas/HUD/TimePanel/TimeText:Text.text == "0"
wait 1.9
expect /GameCanvas/GameOverScreen inactive
wait 0.2
expect /GameCanvas/GameOverScreen active
expect /GameCanvas/LevelCompleteScreen inactive
quit
)";
  EXPECT_EQ(Run(script), 0) << out;
}

TEST_F(GameplayRunTest, PausingForTenSecondsLeavesTheTimeUnchanged) {
  const char* script = R"(wait 0.5
click /GameCanvas/GameplayButtons/PauseButton
set /Levels/Level1:Level.time 50
wait 10
expect /Levels/Level1:Level.time == 50
expect /GameCanvas/PauseScreen active
click /GameCanvas/PauseScreen/Panel/ResumeButton
wait 1
expect /GameCanvas/PauseScreen inactive
expect /Levels/Level1:Level.time < 49.5
quit
)";
  EXPECT_EQ(Run(script), 0) << out;
}

TEST_F(GameplayRunTest, TheJoystickSprintsOnlyBeyondThreeQuarters) {
  const char* script = R"(wait 0.5
axis Vertical 0.75
wait-frames 2
expect /Player:InputControl.sprintHold == false
expect /Player:InputControl.moveY == 0.75
axis Vertical 0.8
wait-frames 2
expect /Player:InputControl.sprintHold == true
axis Vertical -0.9
wait-frames 2
expect /Player:InputControl.sprintHold == true
axis Vertical 0
wait-frames 2
expect /Player:InputControl.sprintHold == false
quit
)";
  EXPECT_EQ(Run(script), 0) << out;
}

TEST_F(GameplayRunTest, DamageBelowOneHitPointKillsAndTheGameOverScreenFollowsTwoSecondsLater) {
  const char* script = R"(wait 0.5
send /Player ApplyDamage 99.5
expect /Player:FPSPlayer.hitPoints == 0.5
wait 1.9
expect /GameCanvas/GameOverScreen inactive
wait 0.2
expect /GameCanvas/GameOverScreen active
quit
)";
  EXPECT_EQ(Run(script), 0) << out;
}

TEST_F(GameplayRunTest, CompletingTheHighestUnlockedLevelUnlocksTheNextAndPays) {
  const char* script = R"(wait 0.5
set /Levels/Level1:Level.enemyleft 0
wait-log "Levelccomplete" 1
wait 1.9
expect /GameCanvas/LevelCompleteScreen inactive
wait 0.2
expect /GameCanvas/LevelCompleteScreen active
print /GameCanvas/LevelCompleteScreen/Panel/CashRow/Amount:Text.text
quit
)";
  ASSERT_EQ(Run(script), 0) << out;
  auto prefs = fl::OpenPrefsFile(prefsPath);
  EXPECT_EQ(prefs->GetInt("TotalLevelsUnlock_1", -1), 2);
  int cash = prefs->GetInt("TotalCash", -1);
  EXPECT_GE(cash, 100);
  EXPECT_LE(cash, 299);
  EXPECT_TRUE(Printed("CashRow/Amount:Text.text = " + std::to_string(cash))) << out;
  EXPECT_FLOAT_EQ(prefs->GetFloat("Sensitivity", -1), 0.9f) << "the first gameplay scene seeds it";

  // Replaying level 1 now that level 2 is open pays again but unlocks nothing.
  ASSERT_EQ(Run(script), 0) << out;
  prefs = fl::OpenPrefsFile(prefsPath);
  EXPECT_EQ(prefs->GetInt("TotalLevelsUnlock_1", -1), 2);
  EXPECT_GE(prefs->GetInt("TotalCash", -1), cash + 100);
}

TEST_F(GameplayRunTest, TheNextLevelButtonOpensTheMenuOnTheLevelList) {
  const char* script = R"(wait 0.5
set /Levels/Level1:Level.enemyleft 0
wait 2.2
expect /GameCanvas/LevelCompleteScreen active
click /GameCanvas/LevelCompleteScreen/Panel/NextButton
wait-scene MainMenuScene 10
wait 0.5
expect /Canvas/LevelSelection active
quit
)";
  EXPECT_EQ(Run(script), 0) << out;
}

TEST_F(GameplayRunTest, WalkingIntoTheWireEndsTheMission) {
  // Level 3: the wire closes the road 36 m ahead of the start.
  const char* script = R"(axis Vertical 0.6
wait-log "i am enter" 25
wait 0.1
expect /GameCanvas/GameOverScreen inactive
wait 2.1
expect /GameCanvas/GameOverScreen active
expect /GameCanvas/LevelCompleteScreen inactive
quit
)";
  EXPECT_EQ(Run(script, 3), 0) << out;
}

TEST_F(GameplayRunTest, WalkingToTheFinishBeaconCompletesTheLevel) {
  // Level 1: straight ahead, past the briefing point (a 3 s stop), to the beacon; the soldiers
  // hold their fire.
  const char* script = R"(set /Levels/Level1/Soldier1:NPCAttack.damage 0
set /Levels/Level1/Soldier2:NPCAttack.damage 0
set /Levels/Level1/Soldier3:NPCAttack.damage 0
axis Vertical 0.6
wait 4
expect /GameCanvas/GameplayButtons inactive
wait 3
expect /GameCanvas/GameplayButtons active
wait-log "Levelcomplete" 30
wait 0.1
expect /Levels/Level1/FinishBeacon/FinishZone inactive
expect /GameCanvas/LevelCompleteScreen inactive
wait 2.1
expect /GameCanvas/LevelCompleteScreen active
quit
)";
  EXPECT_EQ(Run(script), 0) << out;
}

TEST_F(GameplayRunTest, ALostLevelStaysLostAtTheFinishBeacon) {
  // Level 1: the time runs out first, then the player walks on to the beacon, past the soldiers'
  // fire (whether a walk through it survives depends on every random draw of the run).
  const char* script = R"(set /Levels/Level1:Level.time 0.5
wait-log "GameOver" 2
set /Player:FPSPlayer.invulnerable true
axis Vertical 0.6
wait 30
expect /Levels/Level1/FinishBeacon/FinishZone inactive
expect /GameCanvas/GameOverScreen active
expect /GameCanvas/LevelCompleteScreen inactive
quit
)";
  ASSERT_EQ(Run(script), 0) << out;
  auto prefs = fl::OpenPrefsFile(prefsPath);
  EXPECT_EQ(prefs->GetInt("TotalLevelsUnlock_1", 1), 1) << "nothing unlocked";
  EXPECT_EQ(prefs->GetInt("TotalCash", 0), 0) << "nothing paid";
}

TEST_F(GameplayRunTest, AWinIsNotCoveredByALaterDeath) {
  const char* script = R"(wait 0.5
set /Levels/Level1:Level.enemyleft 0
wait 1
send /Player ApplyDamage 200
wait 4
expect /GameCanvas/LevelCompleteScreen active
expect /GameCanvas/GameOverScreen inactive
quit
)";
  EXPECT_EQ(Run(script), 0) << out;
}

TEST_F(GameplayRunTest, TheWireFreezesThePlayerAndEndsTheMissionOnce) {
  std::string log = (dir / "run.log").string();
  const char* script = R"(axis Vertical 0.6
wait-log "i am enter" 25
wait 0.1
print /Player:Transform.position
wait 5
print /Player:Transform.position
expect /GameCanvas/GameOverScreen active
quit
)";
  ASSERT_EQ(Run(script, 3, {"--log", log}), 0) << out;
  std::ifstream in(log);
  std::string line;
  int contacts = 0;
  while (std::getline(in, line)) contacts += line.find("i am enter") != std::string::npos;
  EXPECT_EQ(contacts, 1);
  std::vector<std::string> positions;
  std::istringstream lines(out);
  while (std::getline(lines, line))
    if (line.find("Transform.position = ") != std::string::npos) positions.push_back(line);
  ASSERT_EQ(positions.size(), 2u) << out;
  EXPECT_EQ(positions[0], positions[1]) << "the player stands still at the wire";
}

TEST_F(GameplayRunTest, AStartScreenWhoseSceneFailsEndsTheHeadlessRunWithAFailure) {
  const char* script = R"(set /Canvas:Loading_.SceneName "Nowhere"
wait 20
quit
)";
  EXPECT_EQ(Run(script, 0, {"--scene", "Start"}), 2) << out;
}

TEST_F(GameplayRunTest, TheLevelStandsStillBehindAFullScreenVideo) {
  // The pause button and the pause screen's close button each ask for a skippable video; while the
  // second covers the running game the clock and the keys do nothing, and afterwards the game runs
  // on at the scale it had.
  withAds = true;
  const char* script = R"(wait 1
click /GameCanvas/GameplayButtons/PauseButton
click /GameCanvas/PauseScreen/Panel/CloseButton
wait-log "Ads: video shown" 10
set /Levels/Level1:Level.time 50
print /Player:Transform.position
axis Vertical 1
wait 3
expect /Levels/Level1:Level.time == 50
print /Player:Transform.position
axis Vertical 0
wait-log "Ads: video skipped" 10
wait 1
expect /Levels/Level1:Level.time < 49.5
quit
)";
  ASSERT_EQ(Run(script), 0) << out;
  std::vector<std::string> positions;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.find("Transform.position = ") != std::string::npos) positions.push_back(line);
  ASSERT_EQ(positions.size(), 2u) << out;
  EXPECT_EQ(positions[0], positions[1]) << "the keys did not move the player under the video";
}

TEST_F(GameplayRunTest, APausedGameStaysPausedAfterTheVideoOfThePauseButton) {
  withAds = true;
  const char* script = R"(wait 1
click /GameCanvas/GameplayButtons/PauseButton
set /Levels/Level1:Level.time 50
wait-log "Ads: video skipped" 10
wait 2
expect /GameCanvas/PauseScreen active
expect /Levels/Level1:Level.time == 50
quit
)";
  EXPECT_EQ(Run(script), 0) << out;
}

}  // namespace
