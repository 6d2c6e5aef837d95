// The bot's wire avoidance: rows of wires and the corner it walks to round the row in its way.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/bot/bot_wires.h"

namespace fl::bot {
namespace {

// A row of 4 m wires along x at z = 30, as the checkpoint level lays them: -32..20 and 24..32,
// one gap of 4 m at x 20..24.
std::vector<WireFootprint> CheckpointWires() {
  std::vector<WireFootprint> wires;
  for (float x : {-30.f, -26.f, -22.f, -18.f, -14.f, -10.f, -6.f, -2.f, 2.f, 6.f, 10.f, 14.f, 18.f, 26.f, 30.f})
    wires.push_back({{x - 2, 29.7f}, {x + 2, 30.3f}});
  return wires;
}

bool AnyGround(Vector3, Vector3) { return true; }

TEST(BotWiresTest, TouchingWiresFormOneRowAndAGapSplitsThem) {
  std::vector<WireFootprint> rows = WireRows(CheckpointWires());
  ASSERT_EQ(rows.size(), 2u);
  std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.min.x < b.min.x; });
  EXPECT_FLOAT_EQ(rows[0].min.x, -32);
  EXPECT_FLOAT_EQ(rows[0].max.x, 20);
  EXPECT_FLOAT_EQ(rows[1].min.x, 24);
  EXPECT_FLOAT_EQ(rows[1].max.x, 32);
}

TEST(BotWiresTest, AWalkAcrossARowGoesRoundItsNearEndTowardTheGap) {
  std::vector<WireFootprint> rows = WireRows(CheckpointWires());
  struct Case {
    Vector3 from, to;
    bool detour;
    float cornerX;  // the detour's corner, when there is one
  } cases[] = {
      {{0, 0, 20}, {0, 0, 40}, true, 20 + kWireKeepOff + 0.7f},   // straight across: to the gap's west edge
      {{28, 0, 20}, {28, 0, 40}, true, 24 - kWireKeepOff - 0.7f}, // east of the gap: its east edge
      {{22, 0, 20}, {22, 0, 40}, false, 0},                       // through the gap: no detour
      {{0, 0, 20}, {10, 0, 28}, false, 0},                        // short of the wire's keep-off
      {{0, 0, 20}, {10, 0, 29.2f}, true, 20 + kWireKeepOff + 0.7f}, // within the keep-off: detour
  };
  for (const Case& c : cases) {
    auto corner = WireDetour(c.from, c.to, rows, AnyGround);
    ASSERT_EQ(corner.has_value(), c.detour) << c.from.x << " -> " << c.to.x << "," << c.to.z;
    if (!corner) continue;
    EXPECT_FLOAT_EQ(corner->x, c.cornerX);
    EXPECT_LT(corner->z, 30) << "the corner is on the walker's side";
    // The walk to the corner keeps off every wire, and from there the gap is straight ahead.
    for (const WireFootprint& row : rows)
      EXPECT_FALSE(SegmentNearFootprint({c.from.x, c.from.z}, {corner->x, corner->z}, row, kWireKeepOff));
    EXPECT_FALSE(WireDetour(*corner, {corner->x, 0, 40}, rows, AnyGround).has_value());
  }
}

TEST(BotWiresTest, CornersTheGroundDoesNotReachAreSkipped) {
  std::vector<WireFootprint> rows = WireRows(CheckpointWires());
  // The ground ends west of x = 15: the gap side is out of reach, so the way is round the west end.
  auto westOnly = [](Vector3, Vector3 b) { return b.x < 15; };
  auto corner = WireDetour({0, 0, 20}, {0, 0, 40}, rows, westOnly);
  ASSERT_TRUE(corner.has_value());
  EXPECT_LT(corner->x, -32);
  // No reachable corner at all: nothing, rather than a walk into the wire.
  EXPECT_FALSE(WireDetour({0, 0, 20}, {0, 0, 40}, rows, [](Vector3, Vector3) { return false; }).has_value());
}

TEST(BotWiresTest, AWalkerAlreadyWithinTheKeepOffStillStepsOutRoundTheWire) {
  // The fortress's gap between two wires at z = 36: the walker stands 0.8 m from the east wire's
  // corner and its path leads along that wire's side; it must not walk on into it.
  std::vector<WireFootprint> rows = WireRows({{{-6, 35.7f}, {-2, 36.3f}}, {{2, 35.7f}, {6, 36.3f}}});
  Vector3 from{2.12f, 0, 34.92f};
  auto corner = WireDetour(from, {1.24f, 0, 36.01f}, rows, AnyGround);
  ASSERT_TRUE(corner.has_value());
  for (const WireFootprint& row : rows)
    EXPECT_FALSE(SegmentNearFootprint({from.x, from.z}, {corner->x, corner->z}, row, kWireBodyRoom));
  // From that corner the way through the gap is clear again.
  EXPECT_FALSE(WireDetour(*corner, {corner->x, 0, 40}, rows, AnyGround).has_value());
}

}  // namespace
}  // namespace fl::bot
