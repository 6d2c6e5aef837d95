// Timedemo frame timing and the command line that starts a timedemo.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/app/app.h"
#include "platform/app/timedemo.h"

namespace fl::test {
namespace {

// Durations go in as seconds and come out as milliseconds. The 1 % low is the mean of the slowest
// hundredth of the frames, rounded down but at least one frame.
TEST(FrameTimer, SummarisesAverageOnePercentLowAndWorst) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, double>> frames;  // count x seconds
    FrameTimeSummary expected;
  };
  // Worked through for 250 frames: (247 x 1 + 10 + 20 + 30) / 250 = 1.228 ms on average, and (30 +
  // 20) / 2 = 25 ms for the low. Bad durations still count as frames: (0 + 0 + 4 + 4) / 4 = 2 ms.
  const Case cases[] = {
      {"no frames", {}, {0, 0, 0, 0}},
      {"one frame is its own 1 % low", {{1, 0.005}}, {1, 5, 5, 5}},
      {"one hitch in 100 frames", {{99, 0.002}, {1, 0.050}}, {100, 2.48, 50, 50}},
      // 1 % of 250 frames is 2 frames: the two slowest, not the third.
      {"the slowest 1 %, rounded down", {{247, 0.001}, {1, 0.010}, {1, 0.020}, {1, 0.030}}, {250, 1.228, 25, 30}},
      {"bad durations count as 0", {{1, -1}, {1, std::numeric_limits<double>::quiet_NaN()}, {2, 0.004}}, {4, 2, 4, 4}},
  };
  for (const Case& c : cases) {
    FrameTimer timer;
    for (auto& [count, seconds] : c.frames)
      for (int i = 0; i < count; ++i) timer.Add(seconds);
    FrameTimeSummary s = timer.Summary();
    EXPECT_EQ(s.frames, c.expected.frames) << c.what;
    EXPECT_NEAR(s.averageMs, c.expected.averageMs, 1e-9) << c.what;
    EXPECT_NEAR(s.onePercentLowMs, c.expected.onePercentLowMs, 1e-9) << c.what;
    EXPECT_NEAR(s.worstMs, c.expected.worstMs, 1e-9) << c.what;
  }
}

TEST(FrameTimer, EveryTimingLineCarriesTheWallClockPrefix) {
  FrameTimer timer;
  timer.Add(0.004);
  timer.Add(0.010);
  auto lines = TimingLines(timer.Summary());
  ASSERT_EQ(lines.size(), 4u);
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
  for (auto& line : lines) EXPECT_EQ(line.rfind("Timing: ", 0), 0u) << line;
  EXPECT_EQ(lines[0], "Timing: timedemo frames 2");
  // 1000 / 7 = 142.857, rounded to one decimal.
  EXPECT_EQ(lines[1], "Timing: timedemo average 7.000 ms (142.9 fps)");
  EXPECT_EQ(lines[2], "Timing: timedemo 1% low 10.000 ms (100.0 fps)");
  EXPECT_EQ(lines[3], "Timing: timedemo worst 10.000 ms (100.0 fps)");
  // Without frames the average is 0, which has no frame rate, so the bracket is left out.
  EXPECT_EQ(TimingLines(FrameTimer().Summary())[1], "Timing: timedemo average 0.000 ms");
}

TEST(TimedemoCommandLine, ATimedemoIsAnUnthrottledHashedReplay) {
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--timedemo", "run.rec", "--headless"}, cl, error)) << error;
  EXPECT_EQ(cl.replayFile, "run.rec");
  EXPECT_TRUE(cl.hash);
  EXPECT_FALSE(cl.run.vsync);

  CommandLine plain;
  ASSERT_TRUE(ParseCommandLine({"--hash"}, plain, error)) << error;
  EXPECT_TRUE(plain.hash);
  // Hashing alone must leave vsync on; --timedemo is what turns it off.
  EXPECT_TRUE(plain.run.vsync);
  EXPECT_TRUE(plain.replayFile.empty());

  // A flag is not taken as the missing file name, and a second source of input is refused in
  // either order.
  const std::vector<std::string> bad[] = {
      {"--timedemo"},
      {"--timedemo", "--headless"},
      {"--timedemo", "a.rec", "--replay", "b.rec"},
      {"--replay", "b.rec", "--timedemo", "a.rec"},
      {"--timedemo", "a.rec", "--script", "s.script"},
  };
  for (const auto& args : bad) {
    CommandLine out;
    EXPECT_FALSE(ParseCommandLine(args, out, error)) << args.back();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace fl::test
