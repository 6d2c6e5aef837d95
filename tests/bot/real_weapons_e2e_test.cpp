// Level 1 played with the real weapons in scripted headless runs, without the bot: won by shooting
// its soldiers (the script aims by setting the look's yaw and pitch and holds Fire), lost by
// standing in their sight.
//
// A script cannot compute where to aim, so the test builds the winning script step by step: a run
// replays the steps so far (one seed gives the same run every time) and prints where the soldiers
// stand; the next step aims at the first one still alive and fires a short burst.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "tests/bot/game_run_fixture.h"

namespace fl::test {
namespace {

class LevelOneRealWeaponsTest : public GameRunTest {
 protected:
  int Run(const std::string& script) {
    return RunGame({"--scene", "GamePlay", "--level", "1", "--seed", "3", "--log", (dir / "run.log").string()}, script);
  }
  // The printed values of this run, by field path ("path = value").
  std::map<std::string, std::string> Printed() const {
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (auto eq = line.find(" = "); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 3);
    return values;
  }
  static Vector3 ParseVector(const std::string& text) {
    Vector3 v;
    std::sscanf(text.c_str(), "[%f, %f, %f]", &v.x, &v.y, &v.z);
    return v;
  }
};

constexpr int kSoldiers = 3;
const std::string kLevel = "/Levels/Level1";

TEST_F(LevelOneRealWeaponsTest, IsWonByShootingItsSoldiers) {
  std::string steps = "wait 1.5\n";
  std::string report;
  for (int k = 1; k <= kSoldiers; ++k) {
    std::string soldier = kLevel + "/Soldier" + std::to_string(k);
    report += "print " + soldier + ":CharacterDamage.hitPoints\nprint " + soldier + "/Hips/Torso:Transform.position\n" +
              "print " + soldier + "/Hips/Torso/Head:Transform.position\n";
  }
  report += "print /Look:Transform.position\nprint /Look:Transform.eulerAngles\nprint /Look:SmoothMouseLook.rotationX\n"
            "print /Player:FPSPlayer.hitPoints\nprint " + kLevel + ":Level.enemyleft\n";
  std::map<int, int> missed;  // bursts at a soldier that took nothing off it
  std::map<int, float> lastHitPoints;
  bool won = false;
  for (int step = 0; step < 40 && !won; ++step) {
    ASSERT_EQ(Run(steps + report + "quit\n"), 0) << out;
    auto values = Printed();
    ASSERT_TRUE(values.count(kLevel + ":Level.enemyleft")) << out;
    if (std::stoi(values[kLevel + ":Level.enemyleft"]) == 0) {
      won = true;
      break;
    }
    ASSERT_GT(std::stof(values["/Player:FPSPlayer.hitPoints"]), 0) << "the player fell at step " << step;
    // The look's yaw is counted from the heading it started with.
    float headingYaw = ParseVector(values["/Look:Transform.eulerAngles"]).y - std::stof(values["/Look:SmoothMouseLook.rotationX"]);
    Vector3 eye = ParseVector(values["/Look:Transform.position"]);
    for (int k = 1; k <= kSoldiers; ++k) {
      std::string soldier = kLevel + "/Soldier" + std::to_string(k);
      float hp = std::stof(values[soldier + ":CharacterDamage.hitPoints"]);
      if (hp <= 0) continue;
      if (lastHitPoints.count(k) && lastHitPoints[k] <= hp) ++missed[k];
      lastHitPoints[k] = hp;
      // The chest first; the head over cover when bursts at the chest take nothing off.
      Vector3 aim = ParseVector(values[soldier + (missed[k] % 2 ? "/Hips/Torso/Head" : "/Hips/Torso") + ":Transform.position"]);
      Vector3 d = aim - eye;
      float yaw = std::atan2(d.x, d.z) * kRad2Deg - headingYaw;
      float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRad2Deg;
      // Each burst starts from the aim as a player pulls the view back down after the climb.
      steps += "set /Look:SmoothMouseLook.rotationX " + std::to_string(Mathf::DeltaAngle(0, yaw)) + "\n" +
               "set /Look:SmoothMouseLook.rotationY " + std::to_string(pitch) + "\n" +
               "set /Look:SmoothMouseLook.recoilX 0\nset /Look:SmoothMouseLook.recoilY 0\n" +
               "wait 0.15\nhold Fire\nwait 0.3\nrelease Fire\n";
      break;
    }
  }
  ASSERT_TRUE(won) << "level 1's soldiers still stand after 40 bursts\n" << out;
  // The whole run: the last soldier's death completes the level, by the watcher, not the beacon.
  EXPECT_EQ(Run(steps + "expect " + kLevel + ":Level.enemyleft == 0\nwait 2.2\n"
                "expect /GameCanvas/LevelCompleteScreen active\nexpect /GameCanvas/GameOverScreen inactive\n"
                "expect /Player:FPSPlayer.hitPoints > 0\nquit\n"),
            0)
      << out;
  std::ifstream logFile(dir / "run.log");
  std::vector<std::string> log;
  for (std::string line; std::getline(logFile, line);) log.push_back(line);
  EXPECT_NE(std::find(log.begin(), log.end(), "Levelccomplete"), log.end()) << "the level watcher decided it";
  EXPECT_EQ(std::find(log.begin(), log.end(), "Levelcomplete"), log.end()) << "not the beacon";
}

TEST_F(LevelOneRealWeaponsTest, IsLostByStandingInTheSoldiersSight) {
  // At the start point the patrol walks into sight and the soldiers' rifles do the rest.
  EXPECT_EQ(Run("wait 60\nexpect /Player:FPSPlayer.hitPoints < 1\nexpect /GameCanvas/GameOverScreen active\n"
                "expect " + kLevel + ":Level.enemyleft == 3\nquit\n"),
            0)
      << out;
}

}  // namespace
}  // namespace fl::test
