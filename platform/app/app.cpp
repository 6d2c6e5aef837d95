/*
 * Runs the program from its argument list to its exit status. Arguments are parsed first, then a
 * replay or script is read, because a recording's header can still change the seed, frame time and
 * scene. Only then is the engine built, with its services, script hooks and first scene, in that
 * order. The frame loop lets the script and run tools act before each frame and picks that frame's
 * time step. After the loop come the reports, hash and recording, while the objects still exist,
 * and then the teardown.
 */
#include "platform/app/app.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/core/loop/engine_loop.h"
#include "platform/app/application.h"
#include "platform/app/build_settings.h"
#include "platform/app/sdl/sdl_url.h"
#include "platform/app/timedemo.h"
#include "platform/app/world_hash.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

#ifndef FL_VERSION
#define FL_VERSION "0.0.0"
#endif

namespace fl {
namespace {

// A function-local static is built on first use, so a provider can register during static
// initialisation of another source file without depending on initialisation order.
std::vector<std::function<void(Engine&, ScriptHooks&)>>& HookProviders() {
  static std::vector<std::function<void(Engine&, ScriptHooks&)>> providers;
  return providers;
}

std::vector<RunToolFactory>& RunToolFactories() {
  // Built on first use for the same reason as the hook providers.
  static std::vector<RunToolFactory> factories;
  return factories;
}

// Forwards quit requests to the engine loop and opens addresses for gameplay. It holds the engine
// by reference, so the engine must outlive it; here the engine is handed ownership of it as a
// service.
class AppServices : public Application {
 public:
  AppServices(Engine& engine, bool headless, std::string identifier)
      : engine_(engine), headless_(headless), identifier_(std::move(identifier)),
        platform_(headless ? "headless" : "desktop") {}
  void Quit() override {
    Log("Application quit requested");
    // Only records the request. The frame loop tests it before starting another frame, so the
    // frame in progress still finishes.
    EngineLoop::Of(engine_).RequestQuit(0);
  }
  void QuitWithStatus(int exitStatus) override {
    Log("Application quit requested with status " + std::to_string(exitStatus));
    EngineLoop::Of(engine_).RequestQuit(exitStatus);
  }
  bool OpenURL(std::string_view url) override {
    if (!IsOpenableUrl(url)) {
      LogWarning("Refusing to open \"" + std::string(url) + "\": only http and https addresses are opened");
      return false;
    }
    Log("Opening " + std::string(url));
    // The address check has already run, so a headless run refuses the same addresses as a desktop
    // one but starts no browser.
    if (headless_) return true;
    return OpenUrlInBrowser(std::string(url));
  }
  const std::string& identifier() const override { return identifier_; }
  const std::string& platformName() const override { return platform_; }

 private:
  Engine& engine_;
  bool headless_;
  std::string identifier_;
  std::string platform_;
};

// Reads a script or recording. Only a regular file is opened: a folder is no script, and opening a
// FIFO or device could block or never end.
bool ReadText(const std::string& path, std::string& text, std::string& why) {
  std::error_code ec;
  // The error_code overload reports failure through `ec` instead of throwing. It follows symbolic
  // links, so a link to a regular file is accepted.
  auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return why = "no such file", false;
  if (!std::filesystem::is_regular_file(status)) return why = "not a regular file", false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return why = "cannot be opened", false;
  std::stringstream ss;
  // An empty file inserts nothing and leaves `text` empty, which still counts as a successful
  // read. The script path then rejects it through HasCommand.
  ss << in.rdbuf();
  text = ss.str();
  return true;
}

// A recording is itself a script: the same seed, frame time and first scene, and the flags that
// change the run (ads, and the window size of a windowed run), then every input action at the
// frame it happened, then the frame the run ended at.
std::string RecordingText(const CommandLine& cl, uint32_t seed, const std::vector<std::pair<int64_t, std::string>>& actions,
                          int64_t lastFrame) {
  std::ostringstream out;
  char dt[32];
  // Nine significant digits are enough for a float to come back as exactly the same value, so a
  // replay steps time by the same amount.
  std::snprintf(dt, sizeof dt, "%.9g", static_cast<double>(cl.run.fixedFrameTime));
  out << "# frontline-record seed=" << seed << " dt=" << dt << " scene=" << cl.scene
      << " ads=" << (cl.run.adsEnabled ? "on" : "off");
  if (!cl.run.headless) out << " size=" << cl.run.width << "x" << cl.run.height;
  out << "\n";
  // Frames count from 1 here. Actions at frames 1 and 5 with lastFrame 10 give the first action,
  // "wait-frames 4", the second action, "wait-frames 6" and "quit".
  int64_t frame = 1;
  for (auto& [at, text] : actions) {
    if (at > frame) out << "wait-frames " << (at - frame) << "\n";
    // Keeps the counter from moving backwards, so several actions on one frame are written with no
    // wait between them.
    frame = std::max(frame, at);
    out << text << "\n";
  }
  // The quit belongs to the frame after the last one run, hence the + 1. With no actions and
  // lastFrame 10 the wait is 10.
  if (lastFrame + 1 > frame) out << "wait-frames " << (lastFrame + 1 - frame) << "\n";
  out << "quit\n";
  return out.str();
}

// Reads "seed=", "dt=", "scene=", "ads=" and "size=" from a recording's first line, each checked
// as its command-line flag is. A seed or size given on the command line wins.
bool ApplyRecordingHeader(const std::string& text, CommandLine& cl, std::string& error) {
  std::string first = text.substr(0, text.find('\n'));
  // Text without the marker is left alone and counts as success. The marker is 18 characters long,
  // which is where the words start below.
  if (first.rfind("# frontline-record", 0) != 0) return true;
  std::istringstream words(first.substr(18));
  std::string w;
  while (words >> w) {
    auto eq = w.find('=');
    // Words without "=" are skipped, and so are keys that match none of the branches below.
    if (eq == std::string::npos) continue;
    std::string key = w.substr(0, eq), val = w.substr(eq + 1);
    auto bad = [&](const char* what) {
      error = "the recording's header has a bad " + key + " (" + what + "), got \"" + val + "\"";
      return false;
    };
    int64_t n = 0;
    if (key == "seed") {
      // The upper bound is the largest uint32_t, so the cast below loses nothing.
      if (!ParseWholeNumber(val, 0, 4294967295, n)) return bad("a whole number from 0 to 4294967295");
      if (!cl.run.seedGiven) {
        cl.run.seed = static_cast<uint32_t>(n);
        // Marking the seed as given stops RunFrontline from replacing it with its default of 1.
        cl.run.seedGiven = true;
      }
    } else if (key == "dt") {
      if (!ParseFrameTime(val, cl.run.fixedFrameTime)) return bad("a frame time between 0 and 1 second");
    } else if (key == "scene") {
      if (val.empty()) return bad("a scene name");
      cl.scene = val;
    } else if (key == "ads") {
      if (val != "on" && val != "off") return bad("on or off");
      cl.run.adsEnabled = val == "on";
    } else if (key == "size") {
      int width = 0, height = 0;
      // Parsed into locals first, so a size from the command line stays untouched even though the
      // header's value is still checked.
      if (!ParseWindowSize(val, width, height)) return bad("WIDTHxHEIGHT");
      if (!cl.sizeGiven) {
        cl.run.width = width;
        cl.run.height = height;
      }
    }
  }
  return true;
}

// A preference file given on the command line must be a regular file or not exist yet: a device,
// FIFO or folder there is refused before anything opens, moves or creates it. The store checks
// the same again (and its log and journal beside it).
std::string PrefsFlagProblem(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  // status() follows links, so a link whose target is missing looks like a file that does not
  // exist yet. symlink_status() looks at the link itself, and such a link is refused. A path with
  // nothing at it passes.
  if (fs::exists(st) ? !fs::is_regular_file(st) : fs::is_symlink(fs::symlink_status(path, ec)))
    return "--prefs " + path + " is not a regular file";
  for (const char* sidecar : {"-wal", "-shm", "-journal"}) {
    fs::file_status side = fs::status(path + sidecar, ec);
    // A missing companion file is fine; only one that exists as something other than a regular
    // file is refused.
    if (fs::exists(side) && !fs::is_regular_file(side)) return "--prefs " + path + sidecar + " is not a regular file";
  }
  return {};
}

// True as soon as one line splits into at least one word, so an empty file or one of blank lines
// has no command.
bool HasCommand(const std::string& script) {
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line))
    if (!SplitScriptWords(line).empty()) return true;
  return false;
}

}  // namespace

void RegisterScriptHookProvider(std::function<void(Engine&, ScriptHooks&)> provider) {
  HookProviders().push_back(std::move(provider));
}

void RegisterRunTool(RunToolFactory factory) { RunToolFactories().push_back(std::move(factory)); }

bool IsOpenableUrl(std::string_view url) {
  std::string_view rest;
  if (url.rfind("https://", 0) == 0) rest = url.substr(8);
  else if (url.rfind("http://", 0) == 0) rest = url.substr(7);
  else return false;
  if (rest.empty() || rest.front() == '/') return false;
  // Spaces, control characters, quotes and backslashes are refused anywhere in the address. The
  // cast matters where char is signed: bytes from 0x80 up would be negative and would fail the
  // comparison with 0x20.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '"' || c == '\\') return false;
  return true;
}

// Returns 0 for success, 2 when the arguments, files, content or setup are bad, and 1 when a
// script reports failures. Otherwise a nonzero status requested through the engine is passed on.
int RunFrontline(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string error;
  if (!ParseCommandLine(args, cl, error)) {
    std::fprintf(stderr, "frontline: %s\n\n%s", error.c_str(), UsageText().c_str());
    return 2;
  }
  if (cl.help) {
    std::printf("%s", UsageText().c_str());
    return 0;
  }
  if (cl.version) {
    std::printf("Frontline %s\n", FL_VERSION);
    return 0;
  }
  if (!cl.run.prefsPath.empty()) {
    if (std::string problem = PrefsFlagProblem(cl.run.prefsPath); !problem.empty()) {
      std::fprintf(stderr, "frontline: %s\n", problem.c_str());
      return 2;
    }
  }
  std::string scriptText, scriptName;
  bool deviceReplay = false;
  std::string why;
  // A replay takes precedence: when both a replay and a script file are named, the script file is
  // not read.
  if (!cl.replayFile.empty()) {
    if (!ReadText(cl.replayFile, scriptText, why)) {
      std::fprintf(stderr, "frontline: cannot read the recording %s (%s)\n", cl.replayFile.c_str(), why.c_str());
      return 2;
    }
    // The marker on the first line tells the two kinds of recording apart. A text recording runs
    // through the script runner like any script; anything else is left to the replayDevices hook,
    // which is given the path.
    if (scriptText.rfind("# frontline-record", 0) == 0) {
      if (!ApplyRecordingHeader(scriptText, cl, error)) {
        std::fprintf(stderr, "frontline: %s: %s\n", cl.replayFile.c_str(), error.c_str());
        return 2;
      }
      scriptName = cl.replayFile;
    } else {
      // A whole-frame recording of the input devices (made by a windowed run).
      scriptText.clear();
      deviceReplay = true;
    }
  } else if (!cl.scriptFile.empty()) {
    if (!ReadText(cl.scriptFile, scriptText, why)) {
      std::fprintf(stderr, "frontline: cannot read the script %s (%s)\n", cl.scriptFile.c_str(), why.c_str());
      return 2;
    }
    if (!HasCommand(scriptText)) {
      std::fprintf(stderr, "frontline: %s: the script has no commands\n", cl.scriptFile.c_str());
      return 2;
    }
    scriptName = cl.scriptFile;
  }
  // Declared outside the engine's block, so the file outlives the engine and lines logged during
  // its teardown are still written.
  std::unique_ptr<std::ofstream> logFile;
  int logSink = 0;
  if (!cl.logFile.empty()) {
    logFile = std::make_unique<std::ofstream>(cl.logFile, std::ios::trunc);
    if (!*logFile) {
      std::fprintf(stderr, "frontline: cannot write the log file %s\n", cl.logFile.c_str());
      return 2;
    }
    // The sink refers to the local `logFile`, so it has to be removed before this function
    // returns.
    logSink = AddLogSink([&logFile](LogLevel, std::string_view line) {
      *logFile << line << '\n';
      // Flushing each line keeps the log complete up to the last line if the process dies.
      logFile->flush();
    });
  }
  if (cl.checkContent) cl.run.headless = true;  // checking files needs no window or sound
  // Headless runs, recordings and replays use a fixed seed unless one is given, so that they can
  // be reproduced.
  if ((cl.run.headless || !cl.recordFile.empty() || !cl.replayFile.empty()) && !cl.run.seedGiven) cl.run.seed = 1;
  else if (!cl.run.headless && !cl.run.seedGiven)
    cl.run.seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());

  int result = 0;
  {
    EngineLoop engine;
    Engine::SetCurrent(&engine);
    // Seeding comes before any service or scene is set up, so random numbers drawn during loading
    // also follow the seed.
    engine.random().Seed(cl.run.seed);
    if (!cl.run.contentRoot.empty()) engine.scenes().SetContentRoot(cl.run.contentRoot);
    // Reads the root back so that an unset option becomes the scene system's own default. The
    // build settings path and InstallServices below both use this value.
    cl.run.contentRoot = engine.scenes().contentRoot();
    if (cl.run.generatedRoot.empty()) cl.run.generatedRoot = DefaultGeneratedRoot();
    // Loaded before the Application service, which takes its identifier from these settings or
    // falls back to the default given there.
    auto& settings = engine.AddService<BuildSettings>(
        std::make_unique<BuildSettings>(BuildSettings::Load(cl.run.contentRoot + "/build_settings.json")));
    engine.AddService<Application>(std::make_unique<AppServices>(
        engine, cl.run.headless, settings.GetString("identifier", "com.frontline.fps")));
    InstallServices(engine, cl.run);

    // Checking content skips hooks, tools and the frame loop; each problem goes to stderr and any
    // problem makes the status 2.
    if (cl.checkContent) {
      auto problems = engine.scenes().CheckAll();
      for (auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
      std::printf("%s: %zu scene files checked, %zu problems\n", problems.empty() ? "ok" : "FAILED",
                  engine.scenes().SceneNames().size(), problems.size());
      result = problems.empty() ? 0 : 2;
    } else {
      ScriptHooks hooks;
      // Providers run after InstallServices, so they can look up services in the engine and fill
      // in the hooks that the runner and the loop use.
      for (auto& provider : HookProviders()) provider(engine, hooks);
      std::unique_ptr<ScriptRunner> runner;
      if (!scriptName.empty()) {
        runner = std::make_unique<ScriptRunner>(engine, hooks);
        if (!runner->Parse(scriptText, scriptName, error)) {
          std::fprintf(stderr, "frontline: %s\n", error.c_str());
          result = 2;
        }
      }
      bool deviceRecording = !cl.recordFile.empty() && !cl.run.headless;
      // Device recording or replay starts before the first scene loads. Each later setup step also
      // tests `result`, so one failure skips the rest but still reaches the teardown below.
      if (result == 0 && (deviceRecording || deviceReplay)) {
        auto& hook = deviceReplay ? hooks.replayDevices : hooks.recordDevices;
        const std::string& path = deviceReplay ? cl.replayFile : cl.recordFile;
        if (!hook) error = "no input service in this run";
        // An empty hook is tested first, because calling an empty std::function throws.
        if (!hook || !hook(path, error)) {
          std::fprintf(stderr, "frontline: %s: %s\n", path.c_str(), error.c_str());
          result = 2;
        }
      }
      if (result == 0 && !engine.scenes().LoadNow(cl.scene, &error)) {
        std::fprintf(stderr, "frontline: %s\n", error.c_str());
        result = 2;
      }
      std::vector<std::unique_ptr<RunTool>> tools;
      if (result == 0)
        for (auto& factory : RunToolFactories())
          if (auto tool = factory(engine, cl)) tools.push_back(std::move(tool));
      if (result == 0) {
        // With no screenshot file this starts out true, which switches off the request in the
        // loop.
        bool screenshotTaken = cl.screenshotFile.empty();
        std::string stoppedBy;
        auto last = std::chrono::steady_clock::now();
        FrameTimer frameTimer;
        while (!engine.quitRequested()) {
          if (runner && !runner->BeforeFrame()) break;
          bool toolsGoOn = true;
          // The call stands on the left of && so that each tool gets its BeforeFrame even after
          // another has asked to stop.
          for (auto& tool : tools) toolsGoOn = tool->BeforeFrame() && toolsGoOn;
          if (!toolsGoOn) break;
          float dt = cl.run.fixedFrameTime;
          if (deviceReplay) {
            std::optional<float> replayed = hooks.replayFrameTime ? hooks.replayFrameTime() : std::nullopt;
            if (!replayed) break;  // the recording has run out
            dt = *replayed;
          } else if (!cl.run.headless && cl.replayFile.empty()) {
            // Windowed play follows the wall clock; a replay keeps the recording's frame time.
            auto now = std::chrono::steady_clock::now();
            // Measures from the start of the previous pass, so the step covers the whole of the
            // last frame including the tools and the script.
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
            // The first frame has no earlier frame to measure from, so it takes the fixed step
            // instead.
            if (engine.time().frameCount == 0) dt = cl.run.fixedFrameTime;
          }
          // The renderer captures the frame it presents next: ask before the frame that reaches
          // the screenshot time.
          if (!screenshotTaken && engine.time().unscaledTimeExact + dt + 1e-9 >= cl.screenshotAt) {
            // Set before the attempt, so a failed request is reported once and not repeated each
            // frame.
            screenshotTaken = true;
            std::string note;
            if (!hooks.screenshot || !hooks.screenshot(cl.screenshotFile, note))
              std::fprintf(stderr, "frontline: screenshot ignored (%s)\n", note.empty() ? "no renderer" : note.c_str());
          }
          auto frameStart = std::chrono::steady_clock::now();
          engine.Frame(dt);
          if (!cl.timedemoFile.empty())
            frameTimer.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count());
          // A negative limit means no limit. The test follows the frame, so with --frames 3 the
          // loop ends once the third frame has run.
          if (cl.frames >= 0 && engine.time().frameCount >= cl.frames) {
            stoppedBy = "the run stopped at --frames " + std::to_string(cl.frames);
            break;
          }
          if (cl.seconds >= 0 && engine.time().unscaledTimeExact + 1e-9 >= cl.seconds) {
            char text[64];
            std::snprintf(text, sizeof text, "the run stopped at --seconds %g", cl.seconds);
            stoppedBy = text;
            break;
          }
        }
        // Only the two limits set `stoppedBy`. The report comes before failures() is read, so a
        // failure it adds would count in the exit status.
        if (runner && !stoppedBy.empty()) runner->ReportCutShort(stoppedBy);
        if (runner && runner->failures() > 0) result = 1;
        for (auto& tool : tools) tool->AtEnd(result);
        // End of the run: the timedemo's wall-clock lines, then the hash of the state reached.
        if (!cl.timedemoFile.empty())
          for (const std::string& line : TimingLines(frameTimer.Summary())) std::printf("%s\n", line.c_str());
        // The hash has to be taken before DestroyAllObjects, while the state the run reached still
        // exists.
        if (cl.hash) std::printf("%s\n", WorldHashLine(WorldHash(engine)).c_str());
        std::fflush(stdout);
        if (deviceRecording && hooks.stopRecording) hooks.stopRecording();
        // Covers headless recording, which is written as script text once the last frame is known.
        // Without a runner the action list is empty, and the file holds just the header, one wait
        // and the quit.
        if (!cl.recordFile.empty() && !deviceRecording) {
          std::vector<std::pair<int64_t, std::string>> actions;
          if (runner) actions = runner->actions();
          std::ofstream rec(cl.recordFile, std::ios::trunc);
          rec << RecordingText(cl, cl.run.seed, actions, engine.time().frameCount);
          if (!rec) {
            std::fprintf(stderr, "frontline: cannot write the recording %s\n", cl.recordFile.c_str());
            result = 2;
          }
        }
        // An earlier failure wins: the requested exit status is used only when nothing else has
        // set the result.
        if (engine.exitCode() != 0 && result == 0) result = engine.exitCode();
      }
    }
    // Objects are destroyed while the engine is still current and its services still exist, so
    // their cleanup can reach both. The current pointer is cleared before the engine itself goes
    // out of scope.
    engine.DestroyAllObjects();
    Engine::SetCurrent(nullptr);
  }
  // Zero means no sink was added. Removal comes after the engine is gone and before `logFile` is
  // destroyed.
  if (logSink) RemoveLogSink(logSink);
  return result;
}

}  // namespace fl
