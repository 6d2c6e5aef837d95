// Scripted runs: a list of lines run in order, each after the one before, while the game runs
// frame by frame.
//
//   # comment
//   wait 0.5                      let 0.5 s of frames run
//   wait-frames 3
//   wait-scene GamePlay 20        until that scene is loaded and running (timeout in seconds)
//   wait-log "Levelccomplete" 30  until a log line containing the text appears (timeout)
//   press Jump                    a named input goes down this frame and up the next
//   hold Fire / release Fire      a named input held until released
//   axis Horizontal 0.8           a named axis keeps this value until changed
//   click /Canvas/Main/Missions   click the UI button at this object path
//   send /Player Die              send a message by name (with one number or string argument)
//   set /Levels/Level3:Level.time 5
//   print /Player:FPSPlayer.hitPoints        prints "path = value"
//   expect /Player:FPSPlayer.hitPoints < 50  ==, !=, <, <=, >, >=
//   expect /Canvas/LevelPanel active         or: inactive
//   screenshot shot.png           with a renderer; ignored with a note when headless
//   quit
//
// Contract:
// - Parse() checks every line before the run starts; a bad line is an error naming its number.
//   A script without a single command is bad. Counts are whole numbers in full ("2.5", "1e3"
//   are bad). An input name that the input service does not know (hook inputKnown) is bad.
// - The value of set, send and expect is the rest of the line ("set /A:T.v [1, 2, 3]").
// - "Transform" names an object's pose in field paths: position, localPosition, eulerAngles,
//   localEulerAngles, localScale (read and written).
// - Commands between two waits run at the start of the same frame, before its input poll.
// - A failed expect is reported with its line number and the run goes on; a wait that times out
//   counts as a failed expectation, and so does a message whose argument its receiver refuses.
//   A run stopped (by --frames or --seconds) before the script ended fails its unfinished wait
//   and every expect that never ran (ReportCutShort). The run's result is 0 when every expectation held, 1 otherwise.
// - Input, clicks and screenshots go through hooks (ScriptHooks) that the app wires to the input,
//   UI and render services, so the runner itself needs only the engine core.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/value.h"

namespace fl {

class Engine;
class SceneObject;

struct ScriptLine {
  int number = 0;
  std::string command;
  std::vector<std::string> args;
  std::string text;  // the command as written (one of a line's "/"-separated commands), for messages
};

struct ScriptHooks {
  std::function<bool(const std::string& name, std::string& error)> press, hold, release;
  std::function<bool(const std::string& name, float value, std::string& error)> axis;
  // Whether an input name is known (bound, or set by a touch control); unset: every name is.
  std::function<bool(const std::string& name)> inputKnown;
  std::function<bool(SceneObject& object, std::string& error)> click;
  // Returns false with a note when there is no renderer.
  std::function<bool(const std::string& path, std::string& note)> screenshot;
  // Whole-frame recording of the input devices (windowed runs) and its replay.
  std::function<bool(const std::string& path, std::string& error)> recordDevices, replayDevices;
  std::function<std::optional<float>()> replayFrameTime;  // frame time of the next replayed frame
  std::function<void()> stopRecording;
};

// Splits a line into words; double quotes group words and allow \" and \\ inside.
std::vector<std::string> SplitScriptWords(const std::string& line);
// The word as a script line must hold it: quoted when it has spaces, quotes, # or \, or is empty.
std::string QuoteScriptWord(const std::string& word);
// Reads "path:Type.field" (with [i] or .name steps into arrays and records) as a Value.
std::optional<Value> ReadFieldByPath(Engine& engine, const std::string& fieldPath, std::string& error);
bool WriteFieldByPath(Engine& engine, const std::string& fieldPath, const Value& value, std::string& error);

class ScriptRunner {
 public:
  ScriptRunner(Engine& engine, ScriptHooks hooks);
  ~ScriptRunner();
  // Parses the whole script; returns false with the first bad line in `error`.
  bool Parse(const std::string& text, const std::string& fileName, std::string& error);
  // Runs commands up to the next wait; call at the start of every frame. Returns false once the
  // script has ended (its last line ran or it quit).
  bool BeforeFrame();
  bool finished() const { return finished_; }
  // The run stopped before the script ended: fails the current wait and the expects not yet run.
  void ReportCutShort(const std::string& why);
  int failures() const { return failures_; }
  // Lines printed by print and the failures, in order (also written to standard output).
  const std::vector<std::string>& output() const { return output_; }
  // Every command that changed input or state, with the frame it ran in (for --record).
  const std::vector<std::pair<int64_t, std::string>>& actions() const { return actions_; }

 private:
  bool Run(const ScriptLine& line);
  void Fail(const ScriptLine& line, const std::string& message);
  void Print(const std::string& text);

  Engine& engine_;
  ScriptHooks hooks_;
  std::string file_;
  std::vector<ScriptLine> lines_;
  size_t next_ = 0;
  bool finished_ = false;
  int failures_ = 0;
  std::vector<std::string> output_;
  std::vector<std::pair<int64_t, std::string>> actions_;
  std::vector<std::string> pressed_;  // released at the start of the next frame
  // Current wait.
  int64_t waitUntilFrame_ = -1;
  double waitUntilTime_ = 0;  // unscaled seconds: end of a wait, or a wait's timeout
  const ScriptLine* waitLine_ = nullptr;
  std::string waitScene_;
  std::string waitLog_;
  bool logSeen_ = false;
  int logSink_ = 0;
};

}  // namespace fl
