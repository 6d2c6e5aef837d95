// The game's main program: command line, service start-up, the main loop, scripted headless runs,
// recording and replay. Only app/main.cpp and tests call this; gameplay never does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/script.h"
#include "platform/core/services.h"

namespace fl {

class Engine;

struct CommandLine {
  RunConfig run;
  std::string scene = "Start";
  int64_t frames = -1;     // stop after this many frames
  double seconds = -1;     // stop after this much unscaled time
  std::string logFile;
  std::string scriptFile;
  std::string recordFile;
  std::string replayFile;
  std::string screenshotFile;
  double screenshotAt = -1;
  bool sizeGiven = false;  // --size was on the command line
  bool checkContent = false;
  bool hash = false;          // print the world-state hash at the end of the run
  std::string timedemoFile;   // replay this recording as fast as possible and time its frames
  bool sceneGiven = false;    // --scene was on the command line
  // The autoplay bot (app/bot): --bot, --level N, --bot-skill NAME.
  bool bot = false;
  int level = 0;              // 1..10: the level the gameplay scene starts; 0: the stored selection
  std::string botSkill = "hard";
  bool help = false;
  bool version = false;
};

// Parses the arguments (argv[0] skipped). Returns false with a message for a bad flag or value.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
std::string UsageText();

// Strict number forms shared by the command line, scripts and recording headers: the whole text
// must be the number, in range.
constexpr int64_t kMaxFrames = int64_t{1} << 40;
bool ParseWholeNumber(std::string_view text, int64_t min, int64_t max, int64_t& out);
bool ParseWindowSize(std::string_view text, int& width, int& height);  // "WxH", 160x120 to 16384x16384
bool ParseFrameTime(const std::string& text, float& seconds);           // above 0, at most 1

// Installs the hooks through which scripts press inputs, click buttons and take screenshots.
// Each platform service library that can serve a hook fills it in at start-up.
void RegisterScriptHookProvider(std::function<void(Engine&, ScriptHooks&)> provider);

// A tool that takes part in a run chosen on the command line (the autoplay bot of app/bot). A
// factory registered at start-up makes it after the first scene is loaded, or returns null when
// the command line does not ask for it.
// - BeforeFrame runs before every frame's input poll, after the script's commands of that frame;
//   false ends the run after the frames so far.
// - AtEnd runs after the last frame, before the hash line; it may raise the exit status.
class RunTool {
 public:
  virtual ~RunTool() = default;
  virtual bool BeforeFrame() = 0;
  virtual void AtEnd(int& /*result*/) {}
};
using RunToolFactory = std::function<std::unique_ptr<RunTool>(Engine&, const CommandLine&)>;
void RegisterRunTool(RunToolFactory factory);

// Runs the game; returns the process exit status (0 ok, 1 a failed expectation, 2 bad input).
int RunFrontline(const std::vector<std::string>& args);

}  // namespace fl
