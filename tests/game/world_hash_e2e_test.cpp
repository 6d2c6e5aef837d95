// The world-state hash through the real game: one seed, preference file and script give one hash;
// one changed field gives another; a recording's replay and its timedemo give the recorded run's
// hash, on the gameplay scene with mouse look and movement.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

namespace fs = std::filesystem;

// Through the menu and the background load into level 1, then movement, a jump and damage.
const char* const kMenuScript = R"(wait-scene MainMenuScene 10
click /Canvas/Main/Play
wait 2
click /Canvas/LevelSelection/Window/Grid/Level1
wait 2
click /Canvas/GunSelection/Window/Play
wait-scene GamePlay 15
axis Vertical 0.6
axis Horizontal 0.3
wait 1
press Jump
send /Player ApplyDamage 12.5
wait 0.5
quit
)";

// Straight into the gameplay scene: walk, look with the mouse both ways, strafe and jump.
const char* const kLookScript = R"(wait-scene GamePlay 15
axis Vertical 0.7
axis "Mouse X" 2
axis "Mouse Y" -1
wait 0.5
axis "Mouse X" 0
axis "Mouse Y" 0
axis Horizontal 0.4
press Jump
wait 0.8
axis "Mouse X" -1.5
wait 0.3
print /Look:Transform.eulerAngles
quit
)";

class WorldHashE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("fl_world_hash_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    unsetenv("FRONTLINE_CONTENT");
    fl::SetLogToStderr(false);
  }
  void TearDown() override {
    fl::SetLogToStderr(true);
    fs::remove_all(dir);
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir / name).string();
    std::ofstream(path) << text;
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  struct Result {
    int status = 0;
    std::string out;
    std::string hash;  // the hash line, empty when none was printed
    std::string withoutTiming;
  };
  Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), "--headless");
    Result r;
    testing::internal::CaptureStdout();
    r.status = fl::RunFrontline(args);
    r.out = testing::internal::GetCapturedStdout();
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("World hash: ", 0) == 0) r.hash = line;
      if (line.rfind("Timing: ", 0) != 0) r.withoutTiming += line + "\n";
    }
    return r;
  }
  fs::path dir;
};

TEST_F(WorldHashE2ETest, OneSeedPreferenceFileAndScriptGiveOneHashAndOneChangedFieldAnother) {
  std::string script = Write("menu.script", kMenuScript);
  // Both runs start from the same stored progress: cash to spend and a second level open.
  auto prefsWithProgress = [&](const std::string& name) {
    std::string path = (dir / name).string();
    auto prefs = fl::OpenPrefsFile(path);
    prefs->SetInt("TotalCash", 700);
    prefs->SetInt("TotalLevelsUnlock_1", 2);
    return path;
  };
  Result a = Run({"--seed", "3", "--script", script, "--prefs", prefsWithProgress("a.sqlite"), "--hash"});
  Result b = Run({"--seed", "3", "--script", script, "--prefs", prefsWithProgress("b.sqlite"), "--hash"});
  ASSERT_EQ(a.status, 0) << a.out;
  ASSERT_EQ(a.hash.size(), std::string("World hash: ").size() + 16) << a.out;
  EXPECT_EQ(a.hash, b.hash);

  std::string oneFieldMore = kMenuScript;
  oneFieldMore.insert(oneFieldMore.rfind("quit"), "set /Levels/Level1:Level.time 41\n");
  Result c = Run({"--seed", "3", "--script", Write("changed.script", oneFieldMore), "--prefs",
                  prefsWithProgress("c.sqlite"), "--hash"});
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_NE(a.hash, c.hash);
  // The stored progress is part of the state: a fresh store gives another hash.
  Result d = Run({"--seed", "3", "--script", script, "--prefs", (dir / "fresh.sqlite").string(), "--hash"});
  EXPECT_NE(a.hash, d.hash);
}

TEST_F(WorldHashE2ETest, AReplayAndATimedemoOfAGamePlayRecordingGiveTheRecordedHash) {
  std::string rec = (dir / "look.rec").string();
  Result recorded =
      Run({"--scene", "GamePlay", "--seed", "11", "--script", Write("look.script", kLookScript), "--record", rec, "--hash"});
  ASSERT_EQ(recorded.status, 0) << recorded.out;
  ASSERT_FALSE(recorded.hash.empty()) << recorded.out;
  // The mouse turned the view: pitch and yaw are not 0 at the end.
  EXPECT_EQ(recorded.out.find("/Look:Transform.eulerAngles = [0, 0, 0]"), std::string::npos) << recorded.out;
  std::string recording = Read(rec);
  ASSERT_NE(recording.find("axis \"Mouse X\" 2"), std::string::npos) << recording;

  Result replayed = Run({"--replay", rec, "--hash"});
  ASSERT_EQ(replayed.status, 0) << replayed.out;
  EXPECT_EQ(replayed.hash, recorded.hash) << recording;

  Result timedemo = Run({"--timedemo", rec});
  ASSERT_EQ(timedemo.status, 0) << timedemo.out;
  EXPECT_EQ(timedemo.hash, recorded.hash);
  for (const char* line : {"Timing: timedemo frames ", "Timing: timedemo average ", "Timing: timedemo 1% low ",
                           "Timing: timedemo worst "})
    EXPECT_NE(timedemo.out.find(line), std::string::npos) << line << "\n" << timedemo.out;
  // Without its wall-clock lines the timedemo's output is the replay's.
  EXPECT_EQ(timedemo.withoutTiming, replayed.withoutTiming);

  // A recording with a little more mouse movement is another run.
  std::string edited = recording;
  edited.replace(edited.find("axis \"Mouse X\" 2"), 16, "axis \"Mouse X\" 2.1");
  Result other = Run({"--replay", Write("edited.rec", edited), "--hash"});
  ASSERT_EQ(other.status, 0) << other.out;
  EXPECT_NE(other.hash, recorded.hash);
}

}  // namespace
}  // namespace shell_test
