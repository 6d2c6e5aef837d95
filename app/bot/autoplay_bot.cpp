#include "app/bot/autoplay_bot.h"

#include <algorithm>
#include <cmath>

#include "npc/ai.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "player/smooth_mouse_look.h"
#include "weapons/weapon_behavior.h"

namespace fl::bot {
namespace {

constexpr float kCornerReached = 0.6f;   // a path corner this close (flat) counts as passed
constexpr float kRepathEvery = 0.5f;     // seconds between path queries toward one goal
constexpr float kStuckAfter = 1.2f;      // seconds without 0.4 m of progress while walking
constexpr float kOnTargetDegrees = 1.5f; // the view is on the aim point within this angle
constexpr float kReloadEvery = 1.0f;     // seconds between two presses of Reload
constexpr float kCoverTime = 5.0f;       // seconds spent reaching and holding cover
constexpr float kCoverAgainAfter = 6.0f; // seconds after leaving cover before taking it again
constexpr float kThreatRange = 45.0f;    // soldiers farther away are no threat to hide from
constexpr float kTargetHysteresis = 2.0f;
constexpr float kSeenTargetHysteresis = 4.0f;
constexpr float kSoldierEyeHeight = 1.55f;
constexpr float kNearRange = 28.0f;       // known soldiers this close can reach it in moments
constexpr float kCrowdRange = 24.0f;      // two soldiers in sight this close: too many to duel
constexpr float kSeenPreference = 14.0f;  // metres a soldier in sight counts nearer as a target
constexpr float kFiringPreference = 10.0f;// and more if it is shooting
constexpr float kCoverHoldLonger = 6.0f;  // most seconds more in cover while soldiers close in unseen
constexpr float kCrowdCoverAgainAfter = 2.5f;
constexpr float kCrouchDrop = 0.45f;      // the eye comes down this far when crouching

float FlatDistance(Vector3 a, Vector3 b) { return Vector2{a.x - b.x, a.z - b.z}.Magnitude(); }

}  // namespace

AutoplayBot::AutoplayBot(Engine& engine, BotSkill skill, uint32_t seed)
    : world_(engine), skill_(std::move(skill)), random_(seed ^ 0x6a09e667u) {}

void AutoplayBot::Think(float dt) {
  now_ += dt;
  pathAge_ += dt;
  if (!skill_.plays) return;
  input_ = world_.engine().Find<Input>();
  if (!input_ || !world_.Refresh()) return;
  float hitPoints = world_.hitPoints();
  if (hitPoints < 1) return LetGo();
  if (startHitPoints_ < 0) {
    startHitPoints_ = lastHitPoints_ = hitPoints;
    lastProgressPlace_ = world_.feet();
    lastProgressTime_ = now_;
  }
  if (hitPoints < lastHitPoints_) lastHitTime_ = now_;
  lastHitPoints_ = hitPoints;

  Notice();
  const Soldier* target = ChooseTarget();
  ChooseMode(target);
  std::optional<Vector3> seen = Sight(target);
  // An axis keeps its value until changed: the view stands still unless turned this frame.
  input_->SetAxis("Mouse X", 0);
  input_->SetAxis("Mouse Y", 0);
  MoveAndTurn(target, seen, dt);
  // Fire once the target has been in sight for the reaction time and the view is on the aim point.
  Shoot(seen && now_ - targetSeenSince_ >= skill_.reactionTime &&
        AngleBetween(world_.viewForward(), AimPoint(*seen) - world_.eye()) <= kOnTargetDegrees);
  Reload(seen.has_value(), mode_ == Mode::Cover);
}

std::optional<Vector3> AutoplayBot::Sight(const Soldier* target) {
  std::optional<Vector3> seen = target ? world_.SeenPoint(*target) : std::nullopt;
  if (target != nullptr && target->ai != target_) {
    target_ = target->ai;
    targetSeenSince_ = -1;
  }
  if (!seen) targetSeenSince_ = -1;
  else if (targetSeenSince_ < 0) targetSeenSince_ = now_;
  return seen;
}

void AutoplayBot::MoveAndTurn(const Soldier* target, std::optional<Vector3> seen, float dt) {
  lookRests_ = false;
  if (mode_ == Mode::Cover) {
    bool there = FlatDistance(world_.feet(), coverSpot_) < kCornerReached;
    MoveAlong(coverSpot_, there);
    Press("Crouch", there);
    Zoom(false);
    if (target) TurnToward(seen ? AimPoint(*seen) : target->chest, dt);
    return;
  }
  if (mode_ != Mode::Fight) {
    Press("Crouch", false);
    Zoom(false);
  }
  if (mode_ == Mode::Fight) {
    float distance = Vector3::Distance(world_.eye(), target->chest);
    bool inRange = seen && distance <= skill_.engageRange;
    MoveAlong(target->feet, inRange);
    // Stopped to shoot, it aims down the sights (a steadier gun, a smaller kick) and crouches, a
    // smaller mark, when the target stays in sight from the lower eye.
    Zoom(inRange);
    bool crouching = std::find(held_.begin(), held_.end(), "Crouch") != held_.end();
    Press("Crouch", skill_.crouchToShoot && inRange &&
                        (crouching || world_.Clear(world_.eye() - Vector3{0, kCrouchDrop, 0}, *seen)));
    TurnToward(seen ? AimPoint(*seen) : target->chest, dt);
    return;
  }
  auto beacon = world_.beacon();
  if (!beacon) return MoveAlong(world_.feet(), true);
  MoveAlong(*beacon, false);
  // Walking, it looks where it goes.
  Vector3 ahead = path_.size() > 1 ? path_[1] : *beacon;
  ahead.y = world_.eye().y;
  if (FlatDistance(ahead, world_.eye()) > 0.5f) TurnToward(ahead, dt);
}

void AutoplayBot::Notice() {
  seenNow_.clear();
  nearKnown_ = 0;
  crowd_ = 0;
  Vector3 feet = world_.feet();
  for (const Soldier& s : world_.hostiles()) {
    if (!s.alive) continue;
    bool seen = world_.SeenPoint(s).has_value();
    bool known = std::find(known_.begin(), known_.end(), s.ai) != known_.end();
    if (seen && !known) known_.push_back(s.ai);
    if (seen) seenNow_.push_back(s.ai);
    if (!seen && !known) continue;
    float distance = Vector3::Distance(feet, s.feet);
    if (distance < kNearRange) ++nearKnown_;
    if (seen && distance < kCrowdRange) ++crowd_;
  }
}

bool AutoplayBot::SeenNow(const AI* ai) const {
  return std::find(seenNow_.begin(), seenNow_.end(), ai) != seenNow_.end();
}

const Soldier* AutoplayBot::ChooseTarget() const {
  const Soldier* nearest = nullptr;
  float best = INFINITY;
  Vector3 feet = world_.feet();
  for (const Soldier& s : world_.hostiles()) {
    if (!s.alive || std::find(known_.begin(), known_.end(), s.ai) == known_.end()) continue;
    // The soldiers in sight come first, the one shooting (its muzzle flashing, its aim up) before
    // them; then the nearest.
    bool seen = skill_.targetsTheShooter && SeenNow(s.ai);
    bool firing = seen && (!s.ai->attackFinished || s.ai->attackTime > world_.engine().time().time);
    // A target in sight is kept more firmly: every swing of the view to another costs the time
    // the camera takes to settle.
    float keep = s.ai != target_ ? 0.0f : seen ? kSeenTargetHysteresis : kTargetHysteresis;
    float d = Vector3::Distance(feet, s.feet) - keep - (seen ? kSeenPreference : 0.0f) -
              (firing ? kFiringPreference : 0.0f);
    if (d < best) {
      best = d;
      nearest = &s;
    }
  }
  return nearest;
}

void AutoplayBot::ChooseMode(const Soldier* target) {
  if (mode_ == Mode::Cover) {
    if (now_ < coverUntil_) return;
    // Out into the open only when nothing is closing in on the spot: while several known soldiers
    // are near and none in sight, it waits for them to come round the corner, for a while.
    if (skill_.coverFromCrowds && nearKnown_ >= 2 && seenNow_.empty() && now_ < coverUntil_ + kCoverHoldLonger)
      return;
    coverAgainAfter_ = now_ + (coverForCrowd_ ? kCrowdCoverAgainAfter : kCoverAgainAfter);
  } else {
    bool hitNow = now_ - lastHitTime_ < 0.5f;
    bool hurt = lastHitPoints_ < 0.5f * startHitPoints_ && hitNow;
    // Several soldiers in sight, or hit in the open with several near: no duel to win there.
    bool crowded = skill_.coverFromCrowds && (crowd_ >= 2 || (hitNow && nearKnown_ >= 2));
    if ((hurt || crowded) && now_ >= coverAgainAfter_) {
      std::vector<Vector3> threatEyes;
      for (const Soldier& s : world_.hostiles())
        if (s.alive && std::find(known_.begin(), known_.end(), s.ai) != known_.end() &&
            Vector3::Distance(s.feet, world_.feet()) < kThreatRange)
          threatEyes.push_back(s.feet + Vector3{0, kSoldierEyeHeight, 0});
      if (auto spot = threatEyes.empty() ? std::nullopt : world_.CoverFrom(threatEyes)) {
        coverSpot_ = *spot;
        coverUntil_ = now_ + kCoverTime;
        coverForCrowd_ = !hurt;
        mode_ = Mode::Cover;
        Log("Bot: takes cover at " + std::to_string(static_cast<int>(lastHitPoints_)) + " hit points");
        return;
      }
    }
  }
  mode_ = target ? Mode::Fight : Mode::Advance;
}

void AutoplayBot::MoveAlong(Vector3 goal, bool stopHere) {
  Vector3 feet = world_.feet();
  if (stopHere) {
    input_->SetAxis("Horizontal", 0);
    input_->SetAxis("Vertical", 0);
    lastProgressPlace_ = feet;
    lastProgressTime_ = now_;
    return;
  }
  if (pathAge_ >= kRepathEvery || FlatDistance(goal, pathGoal_) > 1.5f) {
    path_ = world_.Path(goal);
    pathGoal_ = goal;
    pathAge_ = 0;
  }
  Vector3 next = goal;
  for (size_t i = 1; i < path_.size(); ++i)
    if (FlatDistance(path_[i], feet) > kCornerReached) {
      next = path_[i];
      break;
    }
  // The mesh knows nothing of the wires: walk round the first one in the way.
  if (auto detour = world_.WireDetour(next)) next = *detour;
  Vector2 toward{next.x - feet.x, next.z - feet.z};
  if (toward.Magnitude() < 0.05f) toward = {0, 0};
  else toward = toward.Normalized();

  // Not getting anywhere: jump and sidestep for a moment.
  if (FlatDistance(feet, lastProgressPlace_) > 0.4f) {
    lastProgressPlace_ = feet;
    lastProgressTime_ = now_;
  } else if (now_ - lastProgressTime_ > kStuckAfter) {
    input_->Press("Jump");
    strafeUntil_ = now_ + 0.6f;
    strafeSide_ = random_.Value() < 0.5f ? -1.0f : 1.0f;
    lastProgressTime_ = now_;
  }

  // Into the view's frame: the body walks relative to the look's heading.
  float yaw = AnglesOf(world_.viewForward()).yaw * kDeg2Rad;
  Vector2 forward{std::sin(yaw), std::cos(yaw)};
  Vector2 right{std::cos(yaw), -std::sin(yaw)};
  float h = Vector2::Dot(toward, right), v = Vector2::Dot(toward, forward);
  // A sidestep never leads onto a wire: the other side, or none.
  auto wireBeside = [&](float side) {
    Vector2 step = right * (side * 1.5f);
    return world_.WireDetour(feet + Vector3{step.x, 0, step.y}).has_value();
  };
  if (now_ < strafeUntil_ && wireBeside(strafeSide_)) strafeSide_ = -strafeSide_;
  if (now_ < strafeUntil_ && !wireBeside(strafeSide_)) {
    h += strafeSide_;
    float length = std::sqrt(h * h + v * v);
    if (length > 0) {
      h /= length;
      v /= length;
    }
  }
  input_->SetAxis("Horizontal", h);
  input_->SetAxis("Vertical", v);
}

void AutoplayBot::Zoom(bool aim) {
  // The look's sensitivity changes with the sights in the frame they come up or go down; a look
  // delta reckoned with the old one would turn the view faster than the hand: it rests that frame.
  if (aim != zoomHeld_) lookRests_ = true;
  zoomHeld_ = aim;
  Press("Zoom", aim);
}

void AutoplayBot::TurnToward(Vector3 point, float dt) {
  if (lookRests_) return;
  const SmoothMouseLook& look = *world_.look();
  // The view the look is heading for (the look object follows it with smoothing), the view climb
  // (recoilX, recoilY) in it: the turn pulls the climb back down as a player does. The camera's
  // kick is left out: it returns by itself, and chasing it would overshoot; the fire check waits
  // for the real view (the kicked camera) to be back on the aim point.
  Quaternion heading = look.originalRotation * Quaternion::AngleAxis(look.rotationX + look.recoilX, Vector3::Up()) *
                       Quaternion::AngleAxis(look.rotationY + look.recoilY, Vector3::Left());
  ViewAngles current = AnglesOf(heading * Vector3::Forward());
  ViewAngles turn = LimitedTurn(current, AnglesOf(point - world_.eye()), skill_.turnRate * dt);
  float degreesPerUnit = look.sensitivityAmt > 0 ? look.sensitivityAmt : 1.0f;
  input_->SetAxis("Mouse X", turn.yaw / degreesPerUnit);
  input_->SetAxis("Mouse Y", turn.pitch / degreesPerUnit);
}

Vector3 AutoplayBot::AimPoint(Vector3 seen) {
  if (now_ >= aimOffsetUntil_) {
    aimOffset_ = random_.InsideUnitSphere();
    aimOffsetUntil_ = now_ + skill_.aimErrorInterval;
  }
  float distance = Vector3::Distance(world_.eye(), seen);
  return seen + aimOffset_ * (std::tan(skill_.aimError * kDeg2Rad) * distance);
}

void AutoplayBot::Shoot(bool onTarget) {
  WeaponBehavior* weapon = world_.weapon();
  bool loaded = weapon && weapon->bulletsLeft > 0;
  if (!onTarget || !loaded) {
    Press("Fire", false);
    fireHeld_ = false;
    burstEdge_ = now_;
    return;
  }
  if (now_ >= burstEdge_) {
    fireHeld_ = !fireHeld_;
    burstEdge_ = now_ + (fireHeld_ ? skill_.burstTime : skill_.burstPause);
  }
  Press("Fire", fireHeld_);
}

void AutoplayBot::Reload(bool inSight, bool inCover) {
  WeaponBehavior* weapon = world_.weapon();
  if (!weapon || weapon->ammo <= 0 || weapon->bulletsLeft >= weapon->bulletsPerClip) return;
  bool dry = weapon->bulletsLeft == 0;
  // In a lull below half a magazine; in cover, with nothing in sight, whatever is spent.
  bool lull = !inSight && (inCover || weapon->bulletsLeft < weapon->bulletsPerClip / 2);
  if ((dry || lull) && now_ - lastReload_ >= kReloadEvery) {
    input_->Press("Reload");
    lastReload_ = now_;
  }
}

void AutoplayBot::Press(const char* button, bool held) {
  auto it = std::find(held_.begin(), held_.end(), button);
  if (held && it == held_.end()) {
    input_->Hold(button);
    held_.emplace_back(button);
  } else if (!held && it != held_.end()) {
    input_->Release(button);
    held_.erase(it);
  }
}

void AutoplayBot::LetGo() {
  if (!input_) return;
  for (const std::string& name : held_) input_->Release(name);
  held_.clear();
  zoomHeld_ = false;
  input_->SetAxis("Horizontal", 0);
  input_->SetAxis("Vertical", 0);
  input_->SetAxis("Mouse X", 0);
  input_->SetAxis("Mouse Y", 0);
}

}  // namespace fl::bot
