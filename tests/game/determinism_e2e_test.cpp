// The whole game is deterministic: the same seed, preference file and script give the same log and
// the same state, through the menu, the background load and a level with physics and input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/app/app.h"
#include "platform/core/log.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

namespace fs = std::filesystem;

const char* const kScript = R"(wait-scene MainMenuScene 10
click /Canvas/Main/Play
wait 2
click /Canvas/LevelSelection/Window/Grid/Level1
wait 0.4
click /Canvas/GunSelection/Window/Play
wait-scene GamePlay 15
set /Levels/Level1/Soldier1:NPCAttack.damage 0
set /Levels/Level1/Soldier2:NPCAttack.damage 0
set /Levels/Level1/Soldier3:NPCAttack.damage 0
axis Vertical 0.6
axis Horizontal 0.3
wait 1.5
press Jump
axis Horizontal -0.5
wait 1
send /Player ApplyDamage 12.5
wait 0.5
print /Player:Transform.position
print /Look:Transform.eulerAngles
print /Player:FPSPlayer.hitPoints
print /Levels/Level1:Level.time
quit
)";

class DeterminismTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("fl_determinism_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "run.script") << kScript;
    // Clears any content override left in the environment, so the run does not use another test's
    // small tree.
    unsetenv("FRONTLINE_CONTENT");
    fl::SetLogToStderr(false);
  }
  void TearDown() override {
    fl::SetLogToStderr(true);
    fs::remove_all(dir);
  }
  struct Result {
    int status = 0;
    std::string out;
    std::string log;  // without the wall-clock "Timing: " lines
  };
  // Each name gets its own log and preference file in a freshly emptied directory. With a shared
  // preference file the second run would start from what the first one saved, and the two could
  // differ for that reason alone.
  Result Run(const std::string& name, const std::string& seed) {
    std::string log = (dir / (name + ".log")).string();
    std::vector<std::string> args = {"--headless", "--seed", seed, "--script", (dir / "run.script").string(),
                                     "--prefs", (dir / (name + ".sqlite")).string(), "--log", log};
    Result r;
    testing::internal::CaptureStdout();
    r.status = fl::RunFrontline(args);
    r.out = testing::internal::GetCapturedStdout();
    std::ifstream in(log);
    // The prefix test drops the timing lines, whose values change from run to run even when the
    // game behaves identically.
    for (std::string line; std::getline(in, line);)
      if (line.rfind("Timing: ", 0) != 0) r.log += line + "\n";
    return r;
  }
  fs::path dir;
};

TEST_F(DeterminismTest, TheSameSeedPreferencesAndScriptGiveTheSameRun) {
  Result a = Run("a", "7");
  Result b = Run("b", "7");
  ASSERT_EQ(a.status, 0) << a.out;
  // Equality alone would also hold for two empty outputs, so these checks first prove that the
  // script reached its prints.
  EXPECT_NE(a.out.find("/Player:Transform.position = ["), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("/Player:FPSPlayer.hitPoints = 87.5"), std::string::npos) << a.out;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.log, b.log);
  // Likewise shows that the compared logs cover the gameplay scene.
  EXPECT_NE(a.log.find("Scene \"GamePlay\" loaded"), std::string::npos);
}

}  // namespace
}  // namespace shell_test
