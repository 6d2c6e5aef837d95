// AutoplayBot: a player made of code. Every frame it reads the world as a player knows it
// (BotWorld) and presses the player's named inputs through the input service, nothing else: the
// axes "Horizontal" and "Vertical", the look deltas "Mouse X" and "Mouse Y", and the buttons "Fire",
// "Reload", "Jump", "Crouch" and "Zoom".
//
// Contract:
// - Think(dt) runs before the frame's input poll. Its steps, in order: notice the soldiers in
//   sight (a soldier once seen stays known until it dies); choose what to do (take cover when hit
//   below half its starting hit points, else fight the nearest living known hostile, else walk to
//   the finish beacon); move along the navigation mesh's path corners; turn the view toward the
//   aim point no faster than the skill's turn rate (aiming down the sights while it stands to
//   shoot); fire bursts once the target has been in sight
//   for the reaction time and the view is on it; reload when the magazine runs dry or while
//   nothing is in sight.
// - A skill with coverFromCrowds also takes cover when two soldiers close by are in sight, or when
//   hit with two known soldiers near, and waits there (a few seconds more) while they close in
//   unseen; with targetsTheShooter it fights a soldier in sight, the one shooting first, before a
//   nearer one out of sight; with crouchToShoot it crouches while it stands to shoot.
// - Random choices (aim error) come from the bot's own generator, seeded from the run's seed, so
//   the game's generator draws what it would draw for a human player and one seed gives one run.
// - An idle skill presses nothing. When the player is dead or the level decided, every input is
//   let go.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/bot/bot_aim.h"
#include "app/bot/bot_skill.h"
#include "app/bot/bot_world.h"
#include "platform/core/random.h"

namespace fl {
class Input;
}

namespace fl::bot {

class AutoplayBot {
 public:
  enum class Mode { Advance, Fight, Cover };

  AutoplayBot(Engine& engine, BotSkill skill, uint32_t seed);
  void Think(float dt);
  // Lets go of every input (the level is decided).
  void LetGo();

  Mode mode() const { return mode_; }
  const BotSkill& skill() const { return skill_; }

 private:
  void Notice();
  const Soldier* ChooseTarget() const;
  void ChooseMode(const Soldier* target);
  void MoveAlong(Vector3 goal, bool stopHere);
  void TurnToward(Vector3 point, float dt);
  // The target (or nothing) and the point of it in sight; restarts the reaction time when the
  // target changes or goes out of sight.
  std::optional<Vector3> Sight(const Soldier* target);
  void MoveAndTurn(const Soldier* target, std::optional<Vector3> seen, float dt);
  void Shoot(bool onTarget);
  void Reload(bool inSight, bool inCover);
  bool SeenNow(const AI* ai) const;
  void Press(const char* button, bool held);
  // Holds "Zoom" (the sights) while standing to shoot.
  void Zoom(bool aim);
  // The seen point plus the skill's aim error (a fresh random offset every aimErrorInterval).
  Vector3 AimPoint(Vector3 seen);

  BotWorld world_;
  BotSkill skill_;
  Random random_;
  Input* input_ = nullptr;
  Mode mode_ = Mode::Advance;
  float now_ = 0;

  std::vector<const AI*> known_;
  std::vector<const AI*> seenNow_;  // the living soldiers in sight this frame
  int nearKnown_ = 0;               // living known soldiers within reach
  int crowd_ = 0;                   // soldiers in sight and close
  const AI* target_ = nullptr;
  float targetSeenSince_ = -1;
  Vector3 aimOffset_;
  float aimOffsetUntil_ = 0;

  float startHitPoints_ = -1;
  float lastHitPoints_ = -1;
  float lastHitTime_ = -100;
  Vector3 coverSpot_;
  float coverUntil_ = 0;
  float coverAgainAfter_ = 0;
  bool coverForCrowd_ = false;  // taken for the soldiers' number, not for its wounds

  std::vector<Vector3> path_;
  Vector3 pathGoal_;
  float pathAge_ = 100;
  Vector3 lastProgressPlace_;
  float lastProgressTime_ = 0;
  float strafeUntil_ = 0;
  float strafeSide_ = 1;

  float lastReload_ = -100;
  bool fireHeld_ = false;
  float burstEdge_ = 0;  // time the current burst or pause ends
  std::vector<std::string> held_;
  bool zoomHeld_ = false;
  bool lookRests_ = false;  // no look delta this frame (the sights change)
};

}  // namespace fl::bot
