#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/app/app.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace fl::test {

// Walks forward at `speed`, jitters by the random generator and by a held input, takes damage by
// message, and logs when its hit points run out: enough state for a script to drive and check.
class Walker : public Component {
 public:
  float speed = 1;
  float hitPoints = 100;
  float distance = 0;
  float jitter = 0;
  static bool jumpHeld;
  static float axisValue;
  void OnFrame() override {
    distance += speed * time().deltaTime * (1 + axisValue);
    jitter += engine().random().Range(0.0f, 1.0f) * (jumpHeld ? 2.0f : 1.0f);
  }
  void ApplyDamage(float d) {
    hitPoints -= d;
    if (hitPoints < 1) Log("Walker down after " + std::to_string(engine().time().frameCount) + " frames");
  }
  static void Describe(TypeBuilder<Walker>& t) {
    t.Field("speed", &Walker::speed);
    t.Field("hitPoints", &Walker::hitPoints);
    t.Field("distance", &Walker::distance);
    t.Field("jitter", &Walker::jitter);
    t.Message("ApplyDamage", &Walker::ApplyDamage);
  }
};
bool Walker::jumpHeld = false;
float Walker::axisValue = 0;
FL_REGISTER_COMPONENT(Walker)

namespace {
namespace fs = std::filesystem;

// Script input hooks that drive the Walker's statics.
const bool kHooks = (RegisterScriptHookProvider([](Engine&, ScriptHooks& h) {
                       Walker::jumpHeld = false;
                       Walker::axisValue = 0;
                       h.press = h.hold = [](const std::string& n, std::string& e) {
                         if (n != "Jump") return e = "unknown input \"" + n + "\"", false;
                         Walker::jumpHeld = true;
                         return true;
                       };
                       h.release = [](const std::string&, std::string&) {
                         Walker::jumpHeld = false;
                         return true;
                       };
                       h.axis = [](const std::string&, float v, std::string&) {
                         Walker::axisValue = v;
                         return true;
                       };
                     }),
                     true);

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("fl_app_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    setenv("FRONTLINE_CONTENT", FL_TEST_DATA, 1);
    SetLogToStderr(false);
  }
  void TearDown() override {
    SetLogToStderr(true);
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
  int Run(std::vector<std::string> args, std::string* out = nullptr) {
    args.insert(args.begin(), {"--headless", "--scene", "Arena"});
    testing::internal::CaptureStdout();
    int rc = RunFrontline(args);
    std::string text = testing::internal::GetCapturedStdout();
    if (out) *out = text;
    return rc;
  }
  fs::path dir;
};

TEST_F(AppTest, ScriptDrivesTheGameAndReportsExpectations) {
  std::string script = Write("ok.script", R"(# a comment
wait 0.5
print /Player:Walker.distance
expect /Player:Walker.distance >= 0.99
expect /Player:Walker.distance <= 1.01
send /Player ApplyDamage 99.5
expect /Player:Walker.hitPoints == 0.5
wait-log "Walker down" 1
set /Crate:Walker.speed 4
wait-frames 15
expect /Crate:Walker.distance == 1
expect /Panel inactive
expect /Player active
quit
)");
  std::string out;
  EXPECT_EQ(Run({"--script", script}, &out), 1) << out;  // wait-log times out: 99.5 leaves 0.5
  EXPECT_NE(out.find("/Player:Walker.distance = 1"), std::string::npos) << out;
  EXPECT_NE(out.find("ok.script:8: FAILED: no log line with \"Walker down\""), std::string::npos) << out;
  size_t failures = 0;
  for (size_t at = out.find("FAILED"); at != std::string::npos; at = out.find("FAILED", at + 1)) ++failures;
  EXPECT_EQ(failures, 1u) << out;
}

TEST_F(AppTest, FailedExpectationsCarryTheirLineNumbers) {
  std::string script = Write("fail.script", "wait-frames 2\nexpect /Player:Walker.hitPoints < 50\nexpect /Panel active\n");
  std::string out;
  EXPECT_EQ(Run({"--script", script}, &out), 1);
  EXPECT_NE(out.find("fail.script:2: FAILED: /Player:Walker.hitPoints = 100, expected < 50"), std::string::npos) << out;
  EXPECT_NE(out.find("fail.script:3: FAILED: /Panel is inactive"), std::string::npos) << out;
}

TEST_F(AppTest, BadFlagsScriptLinesAndFilesExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* script;
  };
  const Case cases[] = {
      {{"--frames", "abc"}, nullptr},
      {{"--dt", "0"}, nullptr},
      {{"--seed", "-4"}, nullptr},
      {{"--whatever"}, nullptr},
      {{"--script", "/nonexistent/file"}, nullptr},
      {{}, "wait soon\n"},
      {{}, "jump /Player\n"},
      {{}, "expect /Player:Walker.hitPoints ~ 3\n"},
      {{"--scene", "NoSuchScene"}, "quit\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    if (c.script) {
      args.push_back("--script");
      args.push_back(Write("bad.script", c.script));
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(args), 2) << (args.empty() ? "" : args[0]);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("frontline: "), std::string::npos) << err;
  }
}

TEST_F(AppTest, SameSeedAndScriptGiveTheSameRunAndAReplayReproducesIt) {
  std::string script = Write("run.script", R"(wait 0.2
hold Jump
axis Horizontal 0.5
wait 0.3
release Jump
send /Player ApplyDamage 30
wait 0.25
print /Player:Walker.jitter
print /Player:Walker.distance
print /Player:Walker.hitPoints
)");
  std::string a, b, c, d;
  std::string rec = (dir / "run.rec").string();
  ASSERT_EQ(Run({"--seed", "7", "--script", script, "--record", rec, "--log", (dir / "a.log").string()}, &a), 0);
  ASSERT_EQ(Run({"--seed", "7", "--script", script, "--log", (dir / "b.log").string()}, &b), 0);
  ASSERT_EQ(Run({"--seed", "8", "--script", script}, &c), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Read((dir / "a.log").string()), Read((dir / "b.log").string()));
  EXPECT_NE(a, c);  // another seed, other jitter
  // The recording replays to the same state: print it with an added script line each.
  std::string recording = Read(rec);
  ASSERT_NE(recording.find("# frontline-record seed=7"), std::string::npos) << recording;
  std::string probe = recording.substr(0, recording.rfind("quit"));
  probe += "print /Player:Walker.jitter\nprint /Player:Walker.distance\nprint /Player:Walker.hitPoints\n";
  std::string replay = Write("probe.rec", probe);
  ASSERT_EQ(Run({"--replay", replay}, &d), 0) << recording;
  EXPECT_EQ(a, d) << recording;
}

TEST_F(AppTest, ScriptsReadAndMoveTransforms) {
  std::string script = Write("pose.script", R"(set /Crate:Transform.position [1, 2, 3]
print /Crate:Transform.position
set /Crate:Transform.localEulerAngles [0, 90, 0]
expect /Crate:Transform.eulerAngles[1] == 90
expect /Crate:Transform.position[2] == 3
print /Crate:Transform.velocity
)");
  std::string out;
  EXPECT_EQ(Run({"--script", script}, &out), 1) << out;  // the last line names no Transform field
  EXPECT_NE(out.find("/Crate:Transform.position = [1, 2, 3]"), std::string::npos) << out;
  EXPECT_NE(out.find("pose.script:6: FAILED: Transform has no field \"velocity\""), std::string::npos) << out;
}

TEST(AppUrls, OnlyWebAddressesAreOpened) {
  EXPECT_TRUE(IsOpenableUrl("https://example.com/app?id=com.frontline.fps"));
  EXPECT_TRUE(IsOpenableUrl("http://example.com"));
  EXPECT_FALSE(IsOpenableUrl("file:///etc/passwd"));
  EXPECT_FALSE(IsOpenableUrl("javascript:alert(1)"));
  EXPECT_FALSE(IsOpenableUrl("https://"));
  EXPECT_FALSE(IsOpenableUrl("https://a.com/x y"));
  EXPECT_FALSE(IsOpenableUrl("https://a.com/\"; rm -rf /"));
}

}  // namespace
}  // namespace fl::test
