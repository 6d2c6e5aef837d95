/*
 * Steers a straight walk round wires by flat geometry in x and z. WireRows merges neighbouring
 * footprints into bounding rectangles, and WireDetour picks the row in the way and tries its four
 * outer corners. Both the search for a blocking row and the check of the leg to a corner use the
 * same segment test, with a wider margin for the first than for the second.
 */
#include "app/bot/bot_wires.h"

#include <algorithm>
#include <cmath>

namespace fl::bot {
namespace {

constexpr float kCornerStep = 0.7f;  // corners lie this far beyond the keep-off distance

Vector2 Flat(Vector3 p) { return {p.x, p.z}; }

// Both rectangles grow, so a gap of up to twice `grow` still joins: 1.6 at the keep-off distance
// of 0.8.
bool Touch(const WireFootprint& a, const WireFootprint& b, float grow) {
  return a.min.x - grow <= b.max.x + grow && b.min.x - grow <= a.max.x + grow &&
         a.min.y - grow <= b.max.y + grow && b.min.y - grow <= a.max.y + grow;
}

// Slab test of the segment against the grown rectangle.
bool SegmentHitsRect(Vector2 a, Vector2 b, Vector2 lo, Vector2 hi) {
  // t0..t1 is the share of the segment inside the slabs so far. From x 0 to 10, a slab of 4..6
  // leaves 0.4..0.6; the rectangle is missed once the share is empty.
  float t0 = 0, t1 = 1;
  const float start[2] = {a.x, a.y}, delta[2] = {b.x - a.x, b.y - a.y};
  const float low[2] = {lo.x, lo.y}, high[2] = {hi.x, hi.y};
  for (int axis = 0; axis < 2; ++axis) {
    // Nearly parallel to the slab, the division below would blow up, so the start alone decides. A
    // segment of no length thus becomes a point test.
    if (std::fabs(delta[axis]) < 1e-6f) {
      if (start[axis] < low[axis] || start[axis] > high[axis]) return false;
      continue;
    }
    float ta = (low[axis] - start[axis]) / delta[axis], tb = (high[axis] - start[axis]) / delta[axis];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

bool SegmentNearFootprint(Vector2 a, Vector2 b, const WireFootprint& wire, float margin) {
  return SegmentHitsRect(a, b, {wire.min.x - margin, wire.min.y - margin}, {wire.max.x + margin, wire.max.y + margin});
}

std::vector<WireFootprint> WireRows(const std::vector<WireFootprint>& wires) {
  std::vector<WireFootprint> rows;
  for (const WireFootprint& wire : wires) {
    WireFootprint row = wire;
    // Swallow every row this one touches, again until nothing more joins.
    for (bool joined = true; joined;) {
      joined = false;
      for (size_t i = 0; i < rows.size(); ++i)
        if (Touch(row, rows[i], kWireKeepOff)) {
          row.min = {std::min(row.min.x, rows[i].min.x), std::min(row.min.y, rows[i].min.y)};
          row.max = {std::max(row.max.x, rows[i].max.x), std::max(row.max.y, rows[i].max.y)};
          rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
          // The grown row may now touch rows already passed over, and the erase shifted the
          // indices, so the scan starts afresh. Each join removes a row, which ends the loop.
          joined = true;
          break;
        }
    }
    rows.push_back(row);
  }
  return rows;
}

std::optional<Vector3> WireDetour(Vector3 from, Vector3 to, const std::vector<WireFootprint>& rows,
                                  const std::function<bool(Vector3, Vector3)>& walkable) {
  Vector2 a = Flat(from), b = Flat(to);
  const WireFootprint* first = nullptr;
  float firstDistance = INFINITY;
  for (const WireFootprint& row : rows) {
    if (!SegmentNearFootprint(a, b, row, kWireKeepOff)) continue;
    Vector2 centre{(row.min.x + row.max.x) * 0.5f, (row.min.y + row.max.y) * 0.5f};
    // Rows are ranked by the distance to their centre, not to their nearest edge.
    float d = (centre - a).Magnitude();
    if (d < firstDistance) {
      firstDistance = d;
      first = &row;
    }
  }
  if (!first) return std::nullopt;

  // With 0.8 and 0.7 the corners lie 1.5 outside the row: one spanning x 2..6 offers x 0.5 and
  // 7.5.
  float out = kWireKeepOff + kCornerStep;
  std::optional<Vector3> best;
  float bestLength = INFINITY;
  for (float x : {first->min.x - out, first->max.x + out})
    for (float z : {first->min.y - out, first->max.y + out}) {
      Vector3 corner{x, from.y, z};
      Vector2 c{x, z};
      // The walk to a corner needs only the body's room: the walker may already stand within the
      // keep-off distance, and must still step out.
      bool clear = std::none_of(rows.begin(), rows.end(), [&](const WireFootprint& row) {
        return SegmentNearFootprint(a, c, row, kWireBodyRoom);
      });
      if (!clear || !walkable(from, corner)) continue;
      // The second leg counts by its straight length only; it is not tested against the rows.
      float length = (c - a).Magnitude() + (b - c).Magnitude();
      if (length < bestLength) {
        bestLength = length;
        best = corner;
      }
    }
  return best;
}

}  // namespace fl::bot
