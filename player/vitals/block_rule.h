// BlockRule: whether the current weapon's block takes part of a hit, for FPSPlayer's damage.
//
// Contract:
// - A hit is blocked when the weapon blocks while aiming (zoomIsBlock) with a defense above 0, the
//   player is aiming, the hit is a melee hit or the weapon blocks every kind (not onlyBlockMelee),
//   the weapon is not in the middle of a swing (its fire interval since the last shot has passed),
//   and the attacker stands inside the block's cone: the dot product of the player's forward and
//   the direction to the attacker is above the weapon's coverage.
// - A blocked hit keeps (1 - defense) of its damage.
// - Pure: FPSPlayer reads the weapon, plays the block sound and particles and sets blockState.
#pragma once

class BlockRule {
 public:
  struct Guard {
    bool zoomIsBlock = false;
    float defense = 0;
    bool onlyBlockMelee = false;
    float coverage = 0;
    float shootStartTime = 0;
    float fireRate = 0;
  };

  static bool Blocks(const Guard& guard, bool aiming, bool meleeHit, float now, float facingDot);
  static float Remaining(float damage, float defense) { return damage * (1.0f - defense); }
};
