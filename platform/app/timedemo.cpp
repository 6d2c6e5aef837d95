/*
 * Collects frame durations in arrival order and turns them into summary figures when asked, then
 * into log lines; the arithmetic stays in seconds until the results are stored as milliseconds.
 */
#include "platform/app/timedemo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>

namespace fl {

void FrameTimer::Add(double seconds) { seconds_.push_back(std::isfinite(seconds) && seconds > 0 ? seconds : 0.0); }

FrameTimeSummary FrameTimer::Summary() const {
  FrameTimeSummary s;
  s.frames = static_cast<int64_t>(seconds_.size());
  // Leaves the zero defaults in place; the divisions and front() below need at least one frame.
  if (seconds_.empty()) return s;
  std::vector<double> slowestFirst = seconds_;
  std::sort(slowestFirst.begin(), slowestFirst.end(), std::greater<>());
  // Integer division rounds down: 250 frames give the 2 slowest, and anything under 200 gives 1.
  size_t slowCount = std::max<size_t>(1, slowestFirst.size() / 100);
  double total = std::accumulate(slowestFirst.begin(), slowestFirst.end(), 0.0);
  double slowTotal = std::accumulate(slowestFirst.begin(), slowestFirst.begin() + static_cast<std::ptrdiff_t>(slowCount), 0.0);
  s.averageMs = 1000.0 * total / static_cast<double>(slowestFirst.size());
  s.onePercentLowMs = 1000.0 * slowTotal / static_cast<double>(slowCount);
  s.worstMs = 1000.0 * slowestFirst.front();
  return s;
}

namespace {

std::string TimeLine(const char* what, double ms) {
  char line[96];
  // A zero time has no frame rate, so the fps part is dropped instead of dividing by zero.
  if (ms > 0)
    std::snprintf(line, sizeof line, "Timing: timedemo %s %.3f ms (%.1f fps)", what, ms, 1000.0 / ms);
  else
    std::snprintf(line, sizeof line, "Timing: timedemo %s %.3f ms", what, ms);
  return line;
}

}  // namespace

std::vector<std::string> TimingLines(const FrameTimeSummary& summary) {
  return {"Timing: timedemo frames " + std::to_string(summary.frames), TimeLine("average", summary.averageMs),
          TimeLine("1% low", summary.onePercentLowMs), TimeLine("worst", summary.worstMs)};
}

}  // namespace fl
