// The walker's speed ramp and speed factors, step by step at the 0.02 s physics step.
#include "player/walker/speed_ramp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr float kDt = 0.02f;

TEST(SpeedRamp, WalkingSpeedSettlesInTheDeadBandAroundItsTarget) {
  float speed = 0;
  std::vector<float> seen;
  for (int i = 0; i < 20; ++i) {
    SpeedRamp::Ramp(speed, 4, 16, kDt);
    seen.push_back(speed);
  }
  // 0.32 a step: 12 steps reach 3.84, inside the band of 0.1 only from above.
  EXPECT_NEAR(seen[11], 3.84f, 1e-4f);
  EXPECT_NEAR(seen[12], 4.16f, 1e-4f);
  EXPECT_NEAR(seen[13], 3.84f, 1e-4f);
  EXPECT_NEAR(seen[18], 4.16f, 1e-4f);
  EXPECT_NEAR(seen[19], 3.84f, 1e-4f);

  struct Case {
    float from, target, want;
  };
  for (Case c : std::vector<Case>{
           {4.05f, 4, 4.05f},  // within the band: stays
           {3.95f, 4, 3.95f},
           {4.5f, 4, 4.18f},  // above: falls at the same rate
           {9, 4, 8.68f},     // from sprint down to walking
       }) {
    float v = c.from;
    SpeedRamp::Ramp(v, c.target, 16, kDt);
    EXPECT_NEAR(v, c.want, 1e-4f) << c.from << " toward " << c.target;
  }
}

TEST(SpeedRamp, FactorsFallToTheirBoundWhileTheConditionHoldsAndRiseBackToOne) {
  struct Case {
    float from;
    bool lower;
    float want;
  };
  for (Case c : std::vector<Case>{
           {1, true, 0.98f},      // falls by dt
           {0.6f, true, 0.6f},    // at the bound: stays
           {0.59f, true, 0.59f},  // below it: stays
           {0.6f, false, 0.62f},  // rises by dt
           {1, false, 1},         // at 1: stays
       }) {
    float f = c.from;
    SpeedRamp::Toward(f, c.lower, 0.6f, kDt);
    EXPECT_NEAR(f, c.want, 1e-6f) << c.from << (c.lower ? " lowering" : " rising");
  }
  // From 1 to the 0.6 bound takes 20 steps (21 with the rounding of 20 subtractions), and the
  // last one ends less than a step past the bound.
  float zoom = 1;
  int steps = 0;
  for (; zoom > 0.6f && steps < 100; ++steps) SpeedRamp::Toward(zoom, true, 0.6f, kDt);
  EXPECT_GE(steps, 20);
  EXPECT_LE(steps, 21);
  EXPECT_GT(zoom, 0.6f - kDt);
}

}  // namespace
