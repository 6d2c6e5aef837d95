// JumpRule: when the walker's jump starts, when it lands, and when the jump button is armed again.
//
// Contract:
// - MayJump(): on the ground, not already in a jump, jumping allowed, the jump pressed this frame
//   with the button armed, the current weapon allowing it (canJumpZoom, or no weapon), neither
//   crouched nor prone, not below the water, canWaterJump set, not climbing, more than the
//   anti-bunny-hop time since the last landing, and the ground not too steep (unless in water).
// - Lands(): a jump ends once the body is on the ground more than 0.1 s after it started.
// - Rearms(): the button is armed again on the ground, out of a jump, with the jump button up and
//   the anti-bunny-hop time over, so holding the button does not hop on.
// - Pure: the walker keeps the state (jumping, jumpBtn, landStartTime, ...) in its fields.
#pragma once

class JumpRule {
 public:
  struct Situation {
    bool grounded = true;
    bool jumping = false;
    bool allowJumping = true;
    bool jumpPress = false;
    bool jumpArmed = true;  // the walker's jumpBtn
    bool weaponAllows = true;
    bool crouched = false;
    bool prone = false;
    bool belowWater = false;
    bool canWaterJump = true;
    bool climbing = false;
    bool tooSteep = false;  // the walker's rayTooSteep
    bool inWater = false;
    float sinceLanding = 10;
    float antiBunnyHop = 0.35f;
  };

  static bool MayJump(const Situation& s);
  static bool Lands(bool grounded, bool jumping, float sinceJump) { return grounded && jumping && sinceJump > 0.1f; }
  static bool Rearms(bool grounded, bool jumping, bool jumpHold, float sinceLanding, float antiBunnyHop) {
    return grounded && !jumping && !jumpHold && sinceLanding > antiBunnyHop;
  }
};
