// Aim steering of the autoplay bot: view angles of a direction, and the turn of one frame toward a
// target view, limited to a turn rate as a player's hand is.
//
// Contract:
// - Angles are degrees. yaw turns from +Z towards +X (right) and lies in (-180, 180]; pitch is
//   positive up, in [-90, 90].
// - LimitedTurn returns the yaw and pitch changes that bring `current` toward `target` by the
//   shortest way round, scaled together so that the turn is at most maxDegrees (the larger of the
//   two changes; a straight sweep, not an L).
#pragma once

#include "platform/core/math.h"

namespace fl::bot {

struct ViewAngles {
  float yaw = 0;
  float pitch = 0;
};

ViewAngles AnglesOf(Vector3 direction);
ViewAngles LimitedTurn(ViewAngles current, ViewAngles target, float maxDegrees);
// The angle in degrees between two directions (0 for a zero vector).
float AngleBetween(Vector3 a, Vector3 b);

}  // namespace fl::bot
