/*
 * Decides from one snapshot of the walker's state whether a jump may start, as four named
 * conditions that must hold together.
 */
#include "player/walker/jump_rule.h"

bool JumpRule::MayJump(const Situation& s) {
  bool standingOnGround = s.grounded && !s.jumping && s.allowJumping;
  bool pressed = s.jumpPress && s.jumpArmed && s.weaponAllows;
  bool stanceAllows = !s.crouched && !s.prone && !s.belowWater && s.canWaterJump && !s.climbing;
  bool footing = s.sinceLanding > s.antiBunnyHop && (!s.tooSteep || s.inWater);
  return standingOnGround && pressed && stanceAllows && footing;
}
