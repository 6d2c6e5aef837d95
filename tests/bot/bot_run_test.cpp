// The bot in real headless runs of the game: its flags, the turn rate it keeps to, when it takes
// cover, the result line that tells a fight's win from the beacon's, and a run ended first.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "tests/bot/game_run_fixture.h"

namespace fl::test {
namespace {

class BotRunTest : public GameRunTest {
 protected:
  int Run(std::vector<std::string> args, const std::string& script = "") { return RunGame(std::move(args), script); }
};

TEST_F(BotRunTest, FlagsAreCheckedAndTheBotStartsInTheGameplayScene) {
  struct Bad {
    std::vector<std::string> args;
    const char* message;
  } bad[] = {
      {{"--level", "0"}, "--level needs a level number from 1 to 10"},
      {{"--level", "11"}, "--level needs a level number from 1 to 10"},
      {{"--level", "2.5"}, "--level needs a level number from 1 to 10"},
      {{"--level"}, "--level needs a value"},
      {{"--bot", "--bot-skill", "expert"}, "--bot-skill needs easy, normal, hard or idle"},
  };
  for (const Bad& b : bad) {
    CommandLine cl;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(b.args, cl, error)) << b.args[0];
    EXPECT_NE(error.find(b.message), std::string::npos) << error;
  }
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--bot", "--level", "4"}, cl, error)) << error;
  EXPECT_EQ(cl.scene, "GamePlay");
  EXPECT_EQ(cl.level, 4);
  EXPECT_EQ(cl.botSkill, "hard");
  CommandLine menu;
  ASSERT_TRUE(ParseCommandLine({"--scene", "Start", "--bot"}, menu, error)) << error;
  EXPECT_EQ(menu.scene, "Start") << "a scene given stays";
}

TEST_F(BotRunTest, TheViewTurnsNoFasterThanTheSkillsTurnRate) {
  // The easy bot turns at most 90 degrees a second: 1.5 degrees a frame at 60 frames a second.
  // The look's yaw and pitch are sampled every frame while it finds and fights level 1's guards.
  std::string script = "wait-frames 1\n";
  for (int frame = 0; frame < 240; ++frame)
    script += "print /Look:SmoothMouseLook.rotationX\nprint /Look:SmoothMouseLook.rotationY\nwait-frames 1\n";
  script += "quit\n";
  ASSERT_EQ(Run({"--bot", "--bot-skill", "easy", "--level", "1"}, script), 0) << out;
  std::vector<float> yaw, pitch;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    auto eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    float v = std::stof(line.substr(eq + 3));
    (line.find("rotationX") != std::string::npos ? yaw : pitch).push_back(v);
  }
  ASSERT_EQ(yaw.size(), 240u);
  float largest = 0, total = 0;
  for (size_t i = 1; i < yaw.size(); ++i) {
    float step = std::max(std::fabs(Mathf::DeltaAngle(yaw[i - 1], yaw[i])), std::fabs(pitch[i] - pitch[i - 1]));
    largest = std::max(largest, step);
    total += step;
  }
  EXPECT_LE(largest, 90.0f / 60.0f + 0.01f);
  EXPECT_GT(total, 10.0f) << "the bot turned toward the soldiers";
}

TEST_F(BotRunTest, TheResultLineTellsAWinAtTheBeaconFromAWinByFighting) {
  // An idle player put on level 1's finish beacon wins there, with every soldier still standing.
  ASSERT_EQ(Run({"--bot", "--bot-skill", "idle", "--level", "1"},
                "wait 1\nset /Player:Transform.position [0, 1.1, 52]\nwait 10\nquit\n"),
            0)
      << out;
  EXPECT_NE(Line("Bot: ").find("level 1, idle: won at the beacon"), std::string::npos) << out;

  ASSERT_EQ(Run({"--bot", "--level", "1"}), 0) << out;
  EXPECT_NE(Line("Bot: ").find("level 1, hard: won by fighting"), std::string::npos) << out;
}

TEST_F(BotRunTest, AHitBelowHalfItsHitPointsSendsTheBotIntoCover) {
  // Level 2's village has walls to hide behind within a few metres of where the fight starts.
  struct Case {
    int damage;
    bool cover;
  } cases[] = {{60, true}, {30, false}};
  for (const Case& c : cases) {
    std::string log = (dir / "run.log").string();
    ASSERT_EQ(Run({"--bot", "--level", "2", "--log", log},
                  "wait 2\nsend /Player ApplyDamage " + std::to_string(c.damage) + "\nwait 3\nquit\n"),
              0)
        << out;
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("Bot: takes cover at " + std::to_string(100 - c.damage) + " hit points") != std::string::npos,
              c.cover)
        << "damage " << c.damage;
  }
}

TEST_F(BotRunTest, SeveralSoldiersInSightSendTheHardBotIntoCoverUnhurt) {
  // Level 4's guards come into sight two at a time, within duelling range: the hard bot hides
  // from both before either has hit it; the normal bot, without that tactic, fights on (and is
  // not hurt enough in the first 30 s to hide).
  struct Case {
    const char* skill;
    bool cover;
  } cases[] = {{"hard", true}, {"normal", false}};
  for (const Case& c : cases) {
    std::string log = (dir / "run.log").string();
    ASSERT_EQ(Run({"--bot", "--bot-skill", c.skill, "--level", "4", "--seconds", "30", "--log", log}), 0) << out;
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("Bot: takes cover at 100 hit points") != std::string::npos, c.cover) << c.skill;
    if (!c.cover) {
      EXPECT_EQ(text.find("Bot: takes cover"), std::string::npos) << c.skill;
    }
  }
}

TEST_F(BotRunTest, DamageTakenStopsAtTheHitPointsThePlayerHad) {
  // An idle player on level 1 dies in the guards' fire, which goes on into the fallen body until
  // the game-over screen: the report counts the 100 hit points lost, not the rounds after them.
  ASSERT_EQ(Run({"--bot", "--bot-skill", "idle", "--level", "1"}), 0) << out;
  const std::string line = Line("Bot: ");
  EXPECT_NE(line.find("lost by death"), std::string::npos) << line;
  EXPECT_NE(line.find("damage taken 100"), std::string::npos) << line;
}

TEST_F(BotRunTest, ARunThatEndsFirstIsUndecided) {
  ASSERT_EQ(Run({"--bot", "--level", "3", "--seconds", "1"}), 0) << out;
  EXPECT_NE(Line("Bot: ").find("level 3, hard: undecided"), std::string::npos) << out;
}

}  // namespace
}  // namespace fl::test
