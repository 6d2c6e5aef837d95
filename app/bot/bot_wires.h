// Wire avoidance of the autoplay bot. The wires ("Hurdle" objects) end the level on contact and
// are not in the navigation mesh, so the mesh's paths lead straight through them; the bot walks
// round them as a player does, through the gaps the level leaves or past a row's end.
//
// Contract:
// - A wire is its flat footprint (x and z of its collider's world bounds). Footprints that touch
//   once grown by the keep-off distance form one row; a detour goes round a row, not one post.
// - WireDetour(from, to, wires, walkable) gives nothing when the straight walk from `from` to `to`
//   keeps the keep-off distance from every wire; otherwise the corner of the first row in the way
//   (grown by the keep-off distance and a step more) that the bot reaches on a walk that leaves the
//   body's room to every wire (it may have to step out of the keep-off distance first) and that
//   makes the shortest way to `to`. `walkable(a, b)` tells whether the ground lets the bot walk
//   straight from a to b (the navigation mesh); corners it cannot reach are skipped. Nothing when
//   no corner is reachable.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/core/math.h"

namespace fl::bot {

struct WireFootprint {
  Vector2 min;  // x, z
  Vector2 max;
};

constexpr float kWireKeepOff = 0.8f;   // the body's radius and a margin for the walker's lag
constexpr float kWireBodyRoom = 0.55f; // the body's radius and a little: closer is a contact

// Whether the flat segment a..b passes within `margin` of the footprint.
bool SegmentNearFootprint(Vector2 a, Vector2 b, const WireFootprint& wire, float margin);

// The footprints grouped into rows (touching once grown by kWireKeepOff), each row's bounds.
std::vector<WireFootprint> WireRows(const std::vector<WireFootprint>& wires);

std::optional<Vector3> WireDetour(Vector3 from, Vector3 to, const std::vector<WireFootprint>& rows,
                                  const std::function<bool(Vector3, Vector3)>& walkable);

}  // namespace fl::bot
