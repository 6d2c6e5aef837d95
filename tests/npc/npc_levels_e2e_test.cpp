// Every level holds as many hostile soldiers as its enemy count, and each level is played to both
// ends in a scripted headless run of the real game: lost by standing in a soldier's sight, won by
// killing every hostile soldier (by the "ApplyDamage" message the player's shots send).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/mission/level.h"
#include "npc/ai.h"
#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/ui/text.h"
#include "tests/npc/npc_fixture.h"

namespace fl::test {
namespace {

namespace fs = std::filesystem;

// Builds the HUD objects before a test instantiates a level, on top of the world that the base
// fixture sets up.
class LevelContentTest : public NpcTest {
 protected:
  // The two HUD texts every level's watcher points at.
  void SetUp() override {
    // Each pass peels one name off the front of `rest` and steps down into that object, until only
    // the leaf name is left. "HUD/TimePanel/TimeText" goes through HUD and TimePanel and leaves
    // TimeText.
    for (const char* path : {"HUD/TimePanel/TimeText", "HUD/EnemyPanel/EnemyText"}) {
      SceneObject* parent = canvas;
      std::string rest = path;
      for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest = rest.substr(slash + 1)) {
        std::string name = rest.substr(0, slash);
        Transform* existing = parent->transform().Find(name);
        // The second path finds the HUD made by the first and reuses it, so both panels hang under
        // one HUD.
        SceneObject* child = existing ? &existing->object() : engine.CreateObject(name);
        child->transform().SetParent(&parent->transform(), false);
        parent = child;
      }
      SceneObject* leaf = engine.CreateObject(rest);
      leaf->transform().SetParent(&parent->transform(), false);
      leaf->AddComponent<Text>();
    }
  }
  SceneObject* canvas = engine.CreateObject("GameCanvas");
};

TEST_F(LevelContentTest, EveryLevelHoldsAsManyHostileSoldiersAsItsEnemyCount) {
  float previousSight = 0;
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE("Level" + std::to_string(n));
    std::string error;
    SceneObject* level = engine.scenes().InstantiateTemplate("Level" + std::to_string(n), nullptr, &error);
    ASSERT_NE(level, nullptr) << error;
    int hostile = 0;
    float sight = 0;
    for (AI* ai : level->GetComponentsInChildren<AI>(true))
      if (ai->factionNum != 1) {
        // `sight` ends up as the range of the last hostile soldier visited, so one soldier stands
        // for its level. With no hostile soldier it stays 0 and the growth check below fails.
        ++hostile;
        sight = ai->attackRange;
      }
    EXPECT_EQ(hostile, level->GetComponent<Level>()->enemyleft);
    EXPECT_GT(sight, previousSight) << "sight grows from level to level";
    previousSight = sight;
    // Levels are loaded one at a time: this one is destroyed and a frame run before the next is
    // instantiated.
    engine.Destroy(level);
    Steps(1);
  }
}

class LevelRunTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // The process id and level number keep runs in parallel processes from sharing a script or
    // preferences file.
    dir = fs::temp_directory_path() / ("fl_npc_levels_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam()));
    fs::create_directories(dir);
    SetLogToStderr(false);
  }
  void TearDown() override {
    SetLogToStderr(true);
    fs::remove_all(dir);
  }
  std::string LevelPath() const { return "/Levels/Level" + std::to_string(GetParam()); }
  int EnemyCount() const {
    // Indexed by level number, so entry 0 is only a filler: level 1 has 3 enemies, level 10 has
    // 12. A new level needs an entry here as well as a wider range at the end of the file.
    static const int counts[] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    return counts[GetParam()];
  }
  int Run(const std::string& script) {
    // The level is chosen ahead of the caller's script, before its first wait.
    std::string text = "set /LevelManager:LevelManager.isTestMode true\nset /LevelManager:LevelManager.levelno " +
                       std::to_string(GetParam()) + "\n" + script;
    std::string path = (dir / "run.script").string();
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before the game reads it.
    std::ofstream(path) << text;
    std::vector<std::string> args = {"--headless", "--no-ads", "--scene", "GamePlay", "--prefs",
                                     (dir / "prefs.sqlite").string(), "--script", path};
    testing::internal::CaptureStdout();
    int rc = RunFrontline(args);
    out = testing::internal::GetCapturedStdout();
    return rc;
  }
  fs::path dir;
  std::string out;
};

TEST_P(LevelRunTest, IsWonByKillingEveryHostileSoldier) {
  std::string script = "wait 2\nexpect " + LevelPath() + ":Level.enemyleft == " + std::to_string(EnemyCount()) + "\n";
  // Relies on the hostile soldiers being named Soldier1 up to the enemy count, without gaps.
  for (int k = 1; k <= EnemyCount(); ++k) {
    script += "send " + LevelPath() + "/Soldier" + std::to_string(k) + " ApplyDamage 1000\n";
    // A second hit on the dead soldier counts for nothing.
    script += "send " + LevelPath() + "/Soldier" + std::to_string(k) + "/Hips/Torso ApplyDamage 1000\n";
    // No pause follows the last kill, so the wait for the log line starts at once.
    if (k < EnemyCount()) script += "wait 0.1\n";
  }
  script += "wait-log \"Levelccomplete\" 3\nexpect " + LevelPath() +
            ":Level.enemyleft == 0\nwait 2.2\nexpect /GameCanvas/LevelCompleteScreen active\n"
            "expect /GameCanvas/GameOverScreen inactive\nquit\n";
  EXPECT_EQ(Run(script), 0) << out;
}

TEST_P(LevelRunTest, IsLostByStandingInASoldiersSight) {
  // Ten metres in front of the first guard, who faces the start, and wait.
  std::string script = "wait 1.5\nprint " + LevelPath() + "/Soldier1:Transform.position\n";
  // A first run only prints where the guard stands; the second starts the game afresh and uses
  // that position.
  int rc0 = Run(script + "quit\n");
  ASSERT_EQ(rc0, 0) << out;
  size_t at = out.find("Transform.position = [");
  ASSERT_NE(at, std::string::npos) << out;
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "Transform.position = [%f, %f, %f]", &x, &y, &z), 3);
  // Only x and z come from the guard; heights are fixed. A guard at z = 30 puts the player at z =
  // 20.
  std::string place = "[" + std::to_string(x) + ", 1.1, " + std::to_string(z - 10) + "]";
  std::string look = "[" + std::to_string(x) + ", 1.99, " + std::to_string(z - 10) + "]";
  // The unchanged enemy count shows that the player lost without a kill being counted.
  script = "wait 1.5\nset /Player:Transform.position " + place + "\nset /Look:Transform.position " + look +
           "\nwait 45\nexpect /Player:FPSPlayer.hitPoints < 1\nexpect /GameCanvas/GameOverScreen active\n"
           "expect " + LevelPath() + ":Level.enemyleft == " + std::to_string(EnemyCount()) + "\nquit\n";
  EXPECT_EQ(Run(script), 0) << out;
}

// The upper bound is exclusive, giving levels 1 to 10.
INSTANTIATE_TEST_SUITE_P(Levels, LevelRunTest, ::testing::Range(1, 11),
                         [](const ::testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

}  // namespace
}  // namespace fl::test
