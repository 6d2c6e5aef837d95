/*
 * Changes a need's points through shared references and tells when a full need does harm.
 */
#include "player/vitals/need_meter.h"

#include <algorithm>

void NeedMeter::Add(float amount, float maxPoints, float hitPoints, float now) {
  if (hitPoints < 1) return;
  points_ = std::max(0.0f, std::min(points_ + amount, maxPoints));
  lastChange_ = now;
}

bool NeedMeter::HarmDue(float maxPoints, float hitPoints, float now, float harmInterval) const {
  // Exact comparison works because Add's clamp stores maxPoints itself.
  return points_ == maxPoints && hitPoints > 0 && now - lastHarm_ > harmInterval;
}
