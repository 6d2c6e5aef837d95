// Timedemo frame timing: the wall-clock duration of every replayed frame, summed up as the frame
// count, the average, the 1 % low and the worst frame time.
//
// Contract:
// - Add() takes one frame's wall-clock duration in seconds; negative or non-finite durations count
//   as 0. Nothing here reads a clock: the caller measures.
// - The 1 % low is the average of the slowest 1 % of the frames (at least one frame), the usual
//   measure of stutter that an average hides.
// - TimingLines() starts every line with "Timing: ", the log's prefix for wall-clock lines, so
//   that comparisons of two runs' output leave them out. With no frames the times read 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fl {

struct FrameTimeSummary {
  int64_t frames = 0;
  double averageMs = 0;
  double onePercentLowMs = 0;
  double worstMs = 0;
};

class FrameTimer {
 public:
  void Add(double seconds);
  FrameTimeSummary Summary() const;

 private:
  std::vector<double> seconds_;
};

// "Timing: timedemo frames N", "... average X ms (F fps)", "... 1% low X ms (F fps)",
// "... worst X ms (F fps)".
std::vector<std::string> TimingLines(const FrameTimeSummary& summary);

}  // namespace fl
