/*
 * Turns the stance flags and hit points into one stance, and that stance into the capsule and
 * camera heights for the physics step.
 */
#include "player/walker/stance_heights.h"

#include <algorithm>

StanceHeights::Stance StanceHeights::Of(bool crouched, bool prone, float hitPoints) {
  bool alive = hitPoints >= 1;
  if (!prone && !crouched && alive) return Stance::standing;
  if (crouched && !prone && alive) return Stance::crouching;
  return Stance::lying;
}

StanceHeights::Heights StanceHeights::Step(Stance stance, const Settings& s, float capsuleHeight, bool thirdPerson,
                                           float dt) {
  float f = s.heightMod / 2.24f + 1.0f;
  switch (stance) {
    case Stance::standing: {
      // With heightMod 0, f is 1, so a 0.02 s step grows the capsule by 0.072 in first person and
      // 0.16 in third.
      float k = thirdPerson ? 2.0f * f : 0.9f * f;
      return {std::min(capsuleHeight + k * dt * 4.0f, s.standingCapsule), s.standingCam};
    }
    case Stance::crouching:
      return {std::max(capsuleHeight - f * dt * 4.0f, s.crouchingCapsule), s.crouchingCam};
    case Stance::lying:
      break;
  }
  return {s.crouchingCapsule / 1.15f, s.proneCam};
}
