/*
 * Builds each line once, prefix included, and hands it to standard error and then to the sinks,
 * all from one shared state behind State(). The public log calls differ only in the level they
 * pass to Emit.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace fl {
namespace {

struct LogState {
  std::vector<std::pair<int, LogSink>> sinks;
  int nextId = 1;
  bool toStderr = true;
};

LogState& State() {
  // Built on first use, so logging from static initialisers works in any order.
  static LogState state;
  return state;
}

void Emit(LogLevel level, std::string_view text) {
  LogState& s = State();
  std::string line;
  if (level == LogLevel::Warning) line = "Warning: ";
  if (level == LogLevel::Error) line = "Error: ";
  if (level == LogLevel::Timing) line = "Timing: ";
  line.append(text);
  if (s.toStderr) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  // Copy: a sink may add or remove sinks while it runs.
  auto sinks = s.sinks;
  // A sink removed during this pass still gets the current line.
  for (auto& [id, sink] : sinks) sink(level, line);
}

}  // namespace

void Log(std::string_view text) { Emit(LogLevel::Info, text); }
void LogWarning(std::string_view text) { Emit(LogLevel::Warning, text); }
void LogError(std::string_view text) { Emit(LogLevel::Error, text); }
void LogTiming(std::string_view text) { Emit(LogLevel::Timing, text); }

int AddLogSink(LogSink sink) {
  LogState& s = State();
  s.sinks.emplace_back(s.nextId, std::move(sink));
  // Ids are not reused, so a stale id removes nothing.
  return s.nextId++;
}

void RemoveLogSink(int id) {
  auto& sinks = State().sinks;
  std::erase_if(sinks, [id](auto& p) { return p.first == id; });
}

void SetLogToStderr(bool on) { State().toStderr = on; }

}  // namespace fl
