// WaterMovement: what swimming and climbing change in the walker's movement. The water volumes and
// ladders set the walker's swimming and climbing fields; the walker asks this helper how to move.
//
// Contract:
// - Held(): while swimming or climbing the water or the ladder holds the body: it counts as
//   grounded when the ground cast misses, the engine's gravity is off and the walker adds none of
//   its own, the movement force applies off the ground, and a too-steep slope does not stop it.
// - InputLerpSpeed(): the commands are smoothed at 3 per second while swimming (a slow start and
//   stop in water), at the land rate otherwise.
// - SpeedTarget(): the speed ramps toward the swimming speed while swimming, toward the walking
//   speed times the bullet-time factor otherwise (sprinting has its own target).
// - Pure: the state stays in the walker's fields.
#pragma once

class WaterMovement {
 public:
  static constexpr float kSwimInputLerpSpeed = 3;

  static bool Held(bool swimming, bool climbing) { return swimming || climbing; }
  static float InputLerpSpeed(bool swimming, float onLand) { return swimming ? kSwimInputLerpSpeed : onLand; }
  static float SpeedTarget(bool swimming, float swimSpeed, float walkSpeed, float moveSpeedMult) {
    return swimming ? swimSpeed : walkSpeed * moveSpeedMult;
  }
};
