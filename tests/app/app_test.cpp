/*
 * Runs the whole application in-process, headless, on small scripts and recordings written to a
 * temporary directory, then judges it by exit code, captured output and the files it leaves. The
 * Walker component supplies state to read, set and message by path, and static input values that
 * the registered script hooks write, so a script's input reaches the simulation through them. A
 * probe in the ads' installer slot copies the configuration a run was started with, which lets
 * tests check what a recording or flag changed. The tests read exit code 0 as passed, 1 as a
 * failed step during the run, and 2 as input refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "platform/app/app.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"

namespace fl::test {

// Walks forward at `speed`, jitters by the random generator and by a held input, takes damage by
// message, and logs when its hit points run out: enough state for a script to drive and check.
class Walker : public Component {
 public:
  // Per second, before the axis is applied; a script or scene may overwrite it by the name given
  // in Describe.
  float speed = 1;
  float hitPoints = 100;
  float distance = 0;
  float jitter = 0;
  // Static because the script hooks have no Walker to write to: all Walkers share one held state
  // and one axis, and the values outlive the engine of a run.
  static bool jumpHeld;
  static float axisValue;
  // The axis scales the step, so 0 keeps the set speed, 0.5 gives 1.5 times it and -1 stands
  // still. One random number is drawn per frame whether or not Jump is held: holding doubles that
  // frame's jitter but leaves the sequence of draws alone, which keeps runs with the same seed
  // comparable.
  void OnFrame() override {
    distance += speed * time().deltaTime * (1 + axisValue);
    jitter += engine().random().Range(0.0f, 1.0f) * (jumpHeld ? 2.0f : 1.0f);
  }
  void ApplyDamage(float d) {
    hitPoints -= d;
    // The limit is below 1, not 0: 99.5 damage from 100 leaves 0.5 and already logs. Further hits
    // below the limit log again.
    if (hitPoints < 1) Log("Walker down after " + std::to_string(engine().time().frameCount) + " frames");
  }
  // These strings are what scripts use, as in "/Player:Walker.speed" or "send /Player ApplyDamage
  // 30", so renaming one breaks the scripts below even though the C++ still compiles.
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
                       // Statics keep what the last run left: run.script ends with the axis still
                       // at 0.5 and multi.script with Jump held. Without this reset, the second of
                       // two equal runs could start from another state than the first.
                       Walker::jumpHeld = false;
                       Walker::axisValue = 0;
                       // Press and hold share one function, so a press also stays down until a
                       // release.
                       h.press = h.hold = [](const std::string& n, std::string& e) {
                         // The comma expression stores the message first and then returns false,
                         // the hook's sign of failure.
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
                       // The release and axis hooks accept any name, so this list is what makes a
                       // misspelt axis such as "Verticl" a bad script line. Add a name here before
                       // using it in a script.
                       h.inputKnown = [](const std::string& n) { return n == "Jump" || n == "Horizontal"; };
                     }),
                     true);

// The configuration the last run started its services with. This program links no ad service, so
// the probe takes the ads' installer slot.
RunConfig lastRun;
// Copies the configuration, so tests can read it after RunFrontline has returned.
FL_SERVICE_INSTALLER(Ads, [](Engine&, const RunConfig& config) { lastRun = config; })

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keep tests that run at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("fl_app_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    setenv("FRONTLINE_CONTENT", FL_TEST_DATA, 1);
    // Some tests capture stderr to look for error messages; log lines would mix with them.
    // TearDown turns this back on.
    SetLogToStderr(false);
  }
  void TearDown() override {
    SetLogToStderr(true);
    fs::remove_all(dir);
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir / name).string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is handed to a run.
    std::ofstream(path) << text;
    return path;
  }
  // A file that cannot be opened reads as an empty string, so searches for expected text in it
  // fail.
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  int Run(std::vector<std::string> args, std::string* out = nullptr) {
    // The defaults go in front, so a test's own flags come later; the "NoSuchScene" case relies on
    // its --scene replacing Arena. The vector is a copy, and the caller's stays as it was.
    args.insert(args.begin(), {"--headless", "--scene", "Arena"});
    // Output is captured even when the caller wants none of it. Each capture must be ended before
    // the next begins, so nothing may return between these two calls.
    testing::internal::CaptureStdout();
    int rc = RunFrontline(args);
    std::string text = testing::internal::GetCapturedStdout();
    if (out) *out = text;
    return rc;
  }
  fs::path dir;
};

// A failed step does not end the script: the lines after wait-log still run, and exactly one
// failure is counted. The Crate check works out as 15 frames x 4 / 60 = 1, which needs frames of
// 1/60 s and a Crate that had not moved before.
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

// Exit code 2 sets input that cannot be used apart from a script that ran and failed, which gives
// 1.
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
      // Whole numbers are read in full, not up to the first odd character.
      {{"--frames", "1e19"}, nullptr},
      {{"--frames", "2.5"}, nullptr},
      {{"--seed", "1e3"}, nullptr},
      {{"--size", "800x600junk"}, nullptr},
      {{"--size", "800x"}, nullptr},
      {{}, "wait-frames 1e10\n"},
      {{}, "wait-frames 2.5\n"},
      {{}, "wait-frames -1\n"},
      // A script must hold a command; a misspelt input name is a bad line, not a silent no-op.
      {{}, ""},
      {{}, "# only a comment\n\n"},
      {{}, "press Jmup\n"},
      {{}, "wait 1\naxis Verticl 0.5\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // A null script means flags alone, while an empty string is still written and passed, as the
    // case of a script without commands.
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

TEST_F(AppTest, BadScriptFilesNameTheFileAndWhy) {
  struct Case {
    std::string path;
    const char* expected;
  };
  std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // opening it would wait for a writer forever
  for (const std::string& prefs : {fifo, dir.string()}) {
    testing::internal::CaptureStderr();
    // Should the path be accepted after all, --frames 1 ends the run at once instead of leaving
    // the test running.
    EXPECT_EQ(Run({"--prefs", prefs, "--frames", "1"}), 2) << prefs;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("--prefs " + prefs + " is not a regular file"), std::string::npos) << err;
  }
  const Case cases[] = {
      {dir.string(), "not a regular file"},
      {fifo, "not a regular file"},
      {Write("blank.script", "\n   \n"), "blank.script: the script has no commands"},
      {Write("typo.script", "wait 1\nhold Jmup / release Jmup\n"), "typo.script:2: no input named \"Jmup\""},
  };
  for (const Case& c : cases) {
    for (const char* flag : {"--script", "--replay"}) {
      // The two .script cases expect messages about script text and go through --script alone. The
      // directory and the fifo are tried with both flags, giving six runs.
      if (std::string(flag) == "--replay" && c.path.find(".script") != std::string::npos) continue;
      testing::internal::CaptureStderr();
      EXPECT_EQ(Run({flag, c.path}), 2) << flag << " " << c.path;
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    }
  }
}

TEST_F(AppTest, ARecordingHeaderIsCheckedLikeTheCommandLine) {
  // NaN compares false with everything, so a plain "dt <= 0" check would let it through, and
  // infinity is above 0; hence both have their own case. The rest of the recording is well formed,
  // leaving the header as the reason for refusal.
  for (const char* header : {"dt=nan", "dt=0", "dt=-1", "dt=inf", "seed=1e3", "size=1x1", "ads=maybe"}) {
    std::string rec = Write("bad.rec", std::string("# frontline-record seed=1 scene=Arena ") + header +
                                           "\nwait-frames 3\nquit\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"--replay", rec}), 2) << header;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("bad.rec: the recording's header has a bad"), std::string::npos) << err;
  }
}

TEST_F(AppTest, ARecordingKeepsTheFlagsThatChangeTheRun) {
  std::string script = Write("short.script", "wait-frames 3\n");
  std::string rec = (dir / "flags.rec").string();
  ASSERT_EQ(Run({"--no-ads", "--script", script, "--record", rec}), 0);
  std::string recording = Read(rec);
  EXPECT_NE(recording.find(" ads=off"), std::string::npos) << recording;
  EXPECT_EQ(recording.find(" size="), std::string::npos) << recording;  // headless: no window size

  // The recording run itself left adsEnabled false here. Clearing it makes the check below depend
  // on what the replay passes on.
  lastRun = {};
  ASSERT_EQ(Run({"--replay", rec}), 0);
  EXPECT_FALSE(lastRun.adsEnabled);

  // A windowed recording's size is applied on replay (here replayed headless); --size still wins.
  std::string sized = Write("sized.rec", "# frontline-record seed=1 dt=0.02 scene=Arena ads=on size=800x600\nquit\n");
  ASSERT_EQ(Run({"--replay", sized}), 0);
  EXPECT_TRUE(lastRun.adsEnabled);
  EXPECT_EQ(lastRun.width, 800);
  EXPECT_EQ(lastRun.height, 600);
  EXPECT_FLOAT_EQ(lastRun.fixedFrameTime, 0.02f);
  // --size stands before --replay, so it wins because it was given, not because it came last.
  ASSERT_EQ(Run({"--size", "1024x768", "--replay", sized}), 0);
  EXPECT_EQ(lastRun.width, 1024);
}

TEST_F(AppTest, ARefusedMessageArgumentAndAScriptCutShortAreFailures) {
  std::string out;
  // The line parses, and the argument is refused when it meets ApplyDamage's float, so this is a
  // failed step (1) and not a bad script (2).
  std::string refused = Write("refused.script", "send /Player ApplyDamage \"abc\"\nwait-frames 1\n");
  EXPECT_EQ(Run({"--script", refused}, &out), 1) << out;
  EXPECT_NE(out.find("refused.script:1: FAILED: ApplyDamage cannot take the argument \"abc\""), std::string::npos) << out;

  std::string longer = Write("long.script",
                             "wait-frames 2\nexpect /Player active\nwait 10\nexpect /Player active\nprint /Player:Walker.speed\n"
                             "expect /Panel inactive\n");
  for (const std::vector<std::string>& stop : {std::vector<std::string>{"--frames", "30"}, {"--seconds", "1"}}) {
    std::vector<std::string> args = stop;
    args.insert(args.end(), {"--script", longer});
    EXPECT_EQ(Run(args, &out), 1) << out;
    EXPECT_NE(out.find("long.script:3: FAILED: never finished: the run stopped at " + stop[0]), std::string::npos) << out;
    EXPECT_NE(out.find("long.script:4: FAILED: never ran"), std::string::npos) << out;
    EXPECT_NE(out.find("long.script:6: FAILED: never ran"), std::string::npos) << out;
    EXPECT_EQ(out.find("long.script:2: FAILED"), std::string::npos) << out;
  }
  // A run that ends with its script passes as before.
  EXPECT_EQ(Run({"--frames", "30", "--script", Write("done.script", "wait-frames 2\nexpect /Player active\n")}), 0);
}

TEST_F(AppTest, EachCommandOfALineIsRecordedOnceWithItsOwnText) {
  // A slash standing alone separates commands; one that begins a path, as in /Crate, does not.
  std::string script = Write("multi.script", "set /Crate:Walker.speed 2 / send /Player ApplyDamage 1 / hold Jump\nwait-frames 2\n");
  std::string rec = (dir / "multi.rec").string();
  ASSERT_EQ(Run({"--script", script, "--record", rec}), 0);
  std::string recording = Read(rec);
  // The line breaks in the search text prove that the commands stand on successive lines of their
  // own, without repeats.
  EXPECT_NE(recording.find("\nset /Crate:Walker.speed 2\nsend /Player ApplyDamage 1\nhold Jump\n"), std::string::npos)
      << recording;

  // A line of many commands is read in memory proportional to its length.
  std::string many;
  // Each "hold Jump / " is 12 characters, so the line is about 240,000 long. If every one of its
  // 20,001 commands kept a copy of the whole line, that would take some 4.8 GB.
  for (int i = 0; i < 20000; ++i) many += "hold Jump / ";
  many += "release Jump\n";
  EXPECT_EQ(Run({"--frames", "2", "--script", Write("many.script", many)}), 0);
}

TEST(ScriptWords, EveryBoundInputNameRoundTripsThroughARecording) {
  std::ifstream in(FL_CONTENT "/input/bindings.json");
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto doc = ParseJson(text.str(), error);
  ASSERT_TRUE(doc) << error;
  std::vector<std::string> names;
  for (const char* group : {"buttons", "axes"})
    for (auto& [name, controls] : doc->Find(group)->AsObject()) names.push_back(name);
  // Guards against a test that passes because it found hardly any names to try.
  ASSERT_GT(names.size(), 20u);
  // Spaces, quotes, a backslash and the comment sign in one name, to try the quoting harder than
  // the bound names do.
  names.push_back(R"(odd "quoted" \ name #1)");

  // Runs a script and lists the input calls it made, in order.
  auto calls = [](const std::string& script, std::vector<std::pair<int64_t, std::string>>* actions) {
    EngineLoop engine;
    std::vector<std::string> seen;
    ScriptHooks h;
    // The list gets the name, and for an axis also its value. inputKnown stays unset, and Parse
    // must then accept even the odd name.
    h.press = h.hold = h.release = [&](const std::string& n, std::string&) { return seen.push_back(n), true; };
    h.axis = [&](const std::string& n, float v, std::string&) { return seen.push_back(n + "=" + std::to_string(v)), true; };
    ScriptRunner runner(engine, h);
    std::string err;
    EXPECT_TRUE(runner.Parse(script, "names", err)) << err;
    while (runner.BeforeFrame()) engine.Frame(1.0f / 60);
    // Copied out here because the runner ends with this function.
    if (actions) *actions = runner.actions();
    return seen;
  };
  std::string script;
  for (auto& n : names) {
    std::string q = QuoteScriptWord(n);
    // Three calls per name: for "Jump" the list gains "Jump", "Jump=0.250000" and "Jump".
    script += "hold " + q + " / axis " + q + " 0.25\nwait-frames 1\nrelease " + q + "\n";
  }
  std::vector<std::pair<int64_t, std::string>> actions;
  std::vector<std::string> first = calls(script, &actions);
  std::string recorded;
  // The frame numbers are dropped, since the comparison is about names and order, not timing.
  for (auto& [frame, line] : actions) recorded += line + "\n";
  EXPECT_EQ(calls(recorded, nullptr), first) << recorded;
  EXPECT_NE(recorded.find("axis \"Mouse X\" 0.25"), std::string::npos) << recorded;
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
  // This run records and the next does not, so equal output also shows that recording leaves the
  // run unchanged.
  ASSERT_EQ(Run({"--seed", "7", "--script", script, "--record", rec, "--log", (dir / "a.log").string()}, &a), 0);
  ASSERT_EQ(Run({"--seed", "7", "--script", script, "--log", (dir / "b.log").string()}, &b), 0);
  ASSERT_EQ(Run({"--seed", "8", "--script", script}, &c), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Read((dir / "a.log").string()), Read((dir / "b.log").string()));
  EXPECT_NE(a, c);  // another seed, other jitter
  // The recording replays to the same state: print it with an added script line each.
  std::string recording = Read(rec);
  ASSERT_NE(recording.find("# frontline-record seed=7"), std::string::npos) << recording;
  // Cuts the closing quit so that the added prints still run. They must land on the same frame as
  // the script's own, because distance and jitter grow every frame; the recording therefore has to
  // keep the last wait. The seed comes from the header, as no --seed is passed.
  std::string probe = recording.substr(0, recording.rfind("quit"));
  probe += "print /Player:Walker.jitter\nprint /Player:Walker.distance\nprint /Player:Walker.hitPoints\n";
  std::string replay = Write("probe.rec", probe);
  ASSERT_EQ(Run({"--replay", replay}, &d), 0) << recording;
  EXPECT_EQ(a, d) << recording;
}

TEST_F(AppTest, ScriptsReadAndMoveTransforms) {
  // Indices count from 0: [1] is y, the 90 degrees just set, and [2] is z, the 3 of the position.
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
