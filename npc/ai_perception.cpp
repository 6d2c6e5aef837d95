// AI::CanSeeTarget: the NPC's senses, run once per pass of the guard, patrol and engagement loops.
// It hears the player's gunfire, follows the player's lean, tests the line of sight, notices a
// player standing behind, and hears its target NPC fire. It writes perception fields only.
#include "npc/ai.h"
#include "platform/core/engine.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/collider.h"
#include "player/fps_rigid_body_walker.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

using fl::Vector3;

namespace {

constexpr float kGraceSeconds = 1;
constexpr float kHearingWindow = 2;   // a shot is heard this long after it was fired
constexpr float kPursueSeconds = 6;
constexpr float kBehindDot = -0.45f;  // about 117 degrees off the facing
constexpr float kDropGrace = 2.5f;

bool IsPartOf(const fl::Transform* t, const fl::Transform* root) {
  for (; t; t = t->parent())
    if (t == root) return true;
  return false;
}

}  // namespace

void AI::CanSeeTarget() {
  const float now = Now();
  // 1. Grace period after the start-up.
  if (now < spawnTime + kGraceSeconds) return;

  // 2. A dead target NPC or an inactive target is dropped.
  if ((TargetAIComponent && !TargetAIComponent->enabled()) || (target && !target->activeInHierarchy()) ||
      (!target && TargetAIComponent)) {
    target = nullptr;
    TargetAIComponent = nullptr;
    targetVisible = false;
    heardTarget = false;
    return;
  }

  // 3. The player, unless a friendly NPC has not been attacked by the player.
  bool considerPlayer = (factionNum != 1 || playerAttacked) && FPSWalker && FPSWalker->capsule && playerTransform;
  if (considerPlayer) {
    const float capsuleHeight = FPSWalker->capsule->height;
    Vector3 bodyPoint = playerTransform->transform().position() + upVec * (0.25f * capsuleHeight);
    float playerDist = Vector3::Distance(EyePosition(), bodyPoint);
    fl::SceneObject* lean = LeanObject();
    // a. Hearing the player's gunfire (no carried-object drop time is kept by the player yet).
    const float dropTime = -16;
    fl::WeaponBehavior* weapon =
        PlayerWeaponsComponent ? PlayerWeaponsComponent->CurrentWeaponBehaviorComponent.get() : nullptr;
    bool targetIsPlayerSide = !target || TargetIsPlayer() || TargetIsLeanObject();
    if (!heardPlayer && !huntPlayer && now - dropTime >= kDropGrace && playerDist < listenRange && targetIsPlayerSide &&
        weapon) {
      WeaponBehaviorComponent = weapon;
      if (now < weapon->shootStartTime + kHearingWindow && !weapon->silentShots) {
        if (TargetIsLeanObject()) {
          targetEyeHeight = 0;
          target = lean;
          pursueTarget = true;
        } else {
          targetEyeHeight = 0.25f * capsuleHeight;
          target = playerTransform;
        }
        TargetAIComponent = nullptr;
        timeout = now + kPursueSeconds;
        heardPlayer = true;
        return;
      }
    }
    // c. A hunter always targets the player.
    if (huntPlayer) {
      targetEyeHeight = 0.25f * capsuleHeight;
      target = playerTransform;
      TargetAIComponent = nullptr;
    }
    // d. Leaning: aim at the head that peeks out of cover, and back at the body when it ends.
    if (playerDist < attackRangeAmt && lean) {
      const float leanAmt = std::fabs(FPSWalker->leanAmt);
      if (playerDist > 2 && leanAmt > 0.1f && TargetIsPlayer() && (attackedTime + 6 > now || heardPlayer)) {
        targetEyeHeight = 0;
        target = lean;
      }
      if ((playerDist < 2 || leanAmt < 0.1f) && TargetIsLeanObject()) {
        targetEyeHeight = 0.25f * capsuleHeight;
        target = playerTransform;
      }
    }
  }

  // 4. Line of sight to the player, the lean object or a living NPC.
  bool sightTarget = target && (TargetIsPlayer() || TargetIsLeanObject() || (TargetAIComponent && TargetAIComponent->enabled()));
  if (!sightTarget) {
    targetVisible = false;
    return;
  }
  const Vector3 eye = EyePosition();
  targetPos = target->transform().position() + target->transform().up() * targetEyeHeight;
  targetDistance = Vector3::Distance(eye, targetPos);
  targetDirection = targetDistance > 0 ? (targetPos - eye) / targetDistance : transform().forward();
  if (targetDistance > attackRangeAmt) {
    sightBlocked = true;
    targetVisible = false;
    return;
  }
  hits = engine().Get<fl::Physics>().RaycastAll({eye, targetDirection, targetDistance, searchMask});
  sightBlocked = false;

  // d. A calm NPC does not notice a player behind it, unless the player sprints.
  bool targetIsPlayerSide = TargetIsPlayer() || TargetIsLeanObject();
  bool sprinting = FPSWalker && FPSWalker->sprintActive;
  if (!huntPlayer && timeout < now && attackedTime + 6 < now && targetIsPlayerSide && !heardPlayer && !sprinting) {
    if (Vector3::Dot(targetDirection, transform().forward()) < kBehindDot) {
      sightBlocked = true;
      playerIsBehind = true;
      targetVisible = false;
      return;
    }
  }
  playerIsBehind = false;

  // e. The first hit that is neither the NPC itself nor the target blocks the sight.
  const fl::Transform* targetRoot = &target->transform();
  for (const fl::RaycastHit& hit : hits) {
    const fl::Transform* hitTransform = &hit.collider->object().transform();
    if (IsPartOf(hitTransform, &transform())) continue;
    if (IsPartOf(hitTransform, targetRoot) || (TargetIsLeanObject() && IsPartOf(hitTransform, &playerTransform->transform()))) {
      attackHit = hit;
      break;
    }
    sightBlocked = true;
    break;
  }

  if (!sightBlocked) {
    targetVisible = true;
    pursueTarget = TargetIsLeanObject();
    return;
  }
  // g. Blocked: a target NPC that is firing nearby is heard.
  if (TargetAIComponent && !huntPlayer && TargetAIComponent->attackTime > now &&
      Vector3::Distance(transform().position(), TargetAIComponent->transform().position()) < listenRange) {
    timeout = now + kPursueSeconds;
    heardTarget = true;
  }
  targetVisible = false;
}
