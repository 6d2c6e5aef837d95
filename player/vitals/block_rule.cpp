/*
 * Tests a hit against a weapon's guard; all conditions must hold together, and a facing equal to
 * coverage fails.
 */
#include "player/vitals/block_rule.h"

bool BlockRule::Blocks(const Guard& guard, bool aiming, bool meleeHit, float now, float facingDot) {
  bool swinging = now < guard.shootStartTime + guard.fireRate;
  bool inCone = facingDot > guard.coverage;
  return guard.zoomIsBlock && guard.defense > 0 && aiming && (!guard.onlyBlockMelee || meleeHit) && !swinging &&
         inCone;
}
