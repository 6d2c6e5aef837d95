// The engine's one log call.
//
// Contract:
// - Log(text) writes one line; rich-text colour tags such as "<color=red>" pass through as written.
// - Lines go to every sink in the order they were added: by default standard error; the app adds
//   the --log file and the script runner's watcher ("wait-log" looks for text in these lines).
// - The log is run-wide and main-thread only, like the rest of the engine.
// - Warnings and errors are ordinary lines with a "Warning: " or "Error: " prefix, so a run's log
//   reads in one order whatever the severity.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace fl {

enum class LogLevel { Info, Warning, Error, Timing };

void Log(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);
// Lines that carry wall-clock measurements (bake times, cache use). They start with "Timing: " so
// that comparisons of two runs' logs (determinism checks) can leave them out.
void LogTiming(std::string_view text);

using LogSink = std::function<void(LogLevel, std::string_view line)>;

// Adds a sink and returns its id; RemoveLogSink(id) takes it away again.
int AddLogSink(LogSink sink);
void RemoveLogSink(int id);
// Turns the default standard-error sink on or off (tests and quiet runs switch it off).
void SetLogToStderr(bool on);

}  // namespace fl
