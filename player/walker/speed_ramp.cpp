/*
 * Steps a speed or a speed factor by a fixed amount per call, testing before it moves and never
 * clamping afterwards.
 */
#include "player/walker/speed_ramp.h"

void SpeedRamp::Ramp(float& value, float target, float rate, float dt) {
  if (value < target - kDeadBand)
    value += rate * dt;
  else if (value > target + kDeadBand)
    value -= rate * dt;
}

void SpeedRamp::Toward(float& factor, bool lower, float bound, float dt) {
  if (lower) {
    if (factor > bound) factor -= dt;
  } else if (factor < 1) {
    factor += dt;
  }
}
