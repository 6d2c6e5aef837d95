// A need (hunger or thirst): its points within bounds, its rise and its harm timing.
#include "player/vitals/need_meter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Need {
  float points = 0, lastChange = 0, lastHarm = 0;
  NeedMeter meter{points, lastChange, lastHarm};
};

TEST(NeedMeter, AddKeepsThePointsWithinZeroAndTheMaximumAndIgnoresTheDead) {
  struct Case {
    float points, amount, hitPoints;
    float wantPoints, wantStamp;
  };
  for (Case c : std::vector<Case>{
           {50, 1, 100, 51, 9},     // a rise
           {99.5f, 1, 100, 100, 9},  // capped at the maximum
           {3, -5, 100, 0, 9},      // a drink below zero stops at zero
           {40, -10, 1, 30, 9},     // one hit point is alive
           {40, 10, 0.9f, 40, 2},   // dead: no change, no new stamp
       }) {
    Need n;
    n.points = c.points;
    n.lastChange = 2;
    n.meter.Add(c.amount, 100, c.hitPoints, 9);
    EXPECT_FLOAT_EQ(n.points, c.wantPoints) << c.points << " + " << c.amount;
    EXPECT_FLOAT_EQ(n.lastChange, c.wantStamp) << c.points << " + " << c.amount;
  }
}

TEST(NeedMeter, RisesAfterMoreThanTheIntervalAndHurtsOnlyAtTheMaximumWhileAlive) {
  Need n;
  n.lastChange = 10;
  EXPECT_FALSE(n.meter.RiseDue(17, 7));  // exactly the interval is not yet
  EXPECT_TRUE(n.meter.RiseDue(17.01f, 7));

  struct Case {
    float points, hitPoints, now;
    bool want;
  };
  for (Case c : std::vector<Case>{
           {100, 50, 4, true},
           {99.9f, 50, 4, false},  // not full
           {100, 0, 4, false},     // dead
           {100, 0.5f, 4, true},   // still above 0
           {100, 50, 3, false},    // exactly the harm interval since the last harm
       }) {
    Need h;
    h.points = c.points;
    EXPECT_EQ(h.meter.HarmDue(100, c.hitPoints, c.now, 3), c.want)
        << c.points << " points, " << c.hitPoints << " hp at " << c.now;
  }
  Need full;
  full.points = 100;
  full.meter.MarkHarm(4);
  EXPECT_FALSE(full.meter.HarmDue(100, 50, 6, 3));
  EXPECT_TRUE(full.meter.HarmDue(100, 50, 7.5f, 3));
}

}  // namespace
