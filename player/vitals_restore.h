// How much a food or drink pickup takes off a need and gives back in health.
#pragma once

#include "player/fps_player.h"

// The amount to remove from a need of `points`: `toRemove`, or all that is left when that is less.
inline float NeedToRemove(float points, float toRemove) { return points - toRemove > 0 ? toRemove : points; }

// The health to give: `toRestore`, or what is missing to the maximum when that would reach it.
inline float HealthToRestore(const FPSPlayer& player, float toRestore) {
  return player.hitPoints + toRestore >= player.maximumHitPoints ? player.maximumHitPoints - player.hitPoints
                                                                 : toRestore;
}
