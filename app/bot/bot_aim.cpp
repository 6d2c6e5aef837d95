/*
 * Turns directions into view angles in degrees, and shrinks a wanted turn to what one frame
 * allows.
 */
#include "app/bot/bot_aim.h"

#include <algorithm>
#include <cmath>

namespace fl::bot {

ViewAngles AnglesOf(Vector3 d) {
  float flat = std::sqrt(d.x * d.x + d.z * d.z);
  return {std::atan2(d.x, d.z) * kRad2Deg, std::atan2(d.y, flat) * kRad2Deg};
}

ViewAngles LimitedTurn(ViewAngles current, ViewAngles target, float maxDegrees) {
  float yaw = Mathf::DeltaAngle(current.yaw, target.yaw);
  float pitch = target.pitch - current.pitch;
  float largest = std::max(std::fabs(yaw), std::fabs(pitch));
  if (largest > maxDegrees && largest > 0) {
    // A turn of yaw 30 and pitch 10 with maxDegrees 6 is scaled by 0.2 to 6 and 2; a negative
    // limit counts as 0 and gives no turn.
    float scale = std::max(maxDegrees, 0.0f) / largest;
    yaw *= scale;
    pitch *= scale;
  }
  return {yaw, pitch};
}

float AngleBetween(Vector3 a, Vector3 b) {
  float la = a.Magnitude(), lb = b.Magnitude();
  if (la <= 0 || lb <= 0) return 0;
  float c = std::clamp(Vector3::Dot(a, b) / (la * lb), -1.0f, 1.0f);
  return std::acos(c) * kRad2Deg;
}

}  // namespace fl::bot
