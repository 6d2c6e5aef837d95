// BotSkill: how well the autoplay bot plays. Three presets a player could be (easy, normal, hard)
// and "idle", a player who presses nothing (the proofs that a level can be lost).
//
// Contract:
// - reactionTime: seconds a target must be in sight before the bot fires at it.
// - aimError: degrees of aim error (a random offset of at most this angle, drawn anew every
//   aimErrorInterval seconds), so the bot misses more at a distance as a player does.
// - turnRate: the most degrees per second the bot turns its view (look deltas are limited to it).
// - burstTime / burstPause: Fire is held for burstTime, then released for burstPause.
// - engageRange: the bot stops to shoot within this distance of a visible target.
// - crouchToShoot, targetsTheShooter, coverFromCrowds: the tactics of a practised player (see
//   autoplay_bot.h); the weaker presets play without them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fl::bot {

struct BotSkill {
  std::string name;
  bool plays = true;            // false: the idle player
  float reactionTime = 0.3f;
  float aimError = 1.0f;
  float aimErrorInterval = 0.6f;
  float turnRate = 240;
  float burstTime = 0.35f;
  float burstPause = 0.25f;
  float engageRange = 28;
  bool crouchToShoot = false;    // crouches when stopped to shoot
  bool targetsTheShooter = false;// a soldier in sight, the one shooting first, before the nearest
  bool coverFromCrowds = false;  // hides from several soldiers at once, not only when hurt
};

// The preset of that name (easy, normal, hard, idle), or nothing.
std::optional<BotSkill> BotSkillByName(std::string_view name);

}  // namespace fl::bot
