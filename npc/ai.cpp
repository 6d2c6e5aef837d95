/*
 * Runs an NPC's behaviour as coroutines that hand over to one another: SpawnNPC readies the agent
 * and starts a guard, patrol or attack loop, the first two await AttackTarget, and that awaits
 * Shoot. The routines talk through member fields rather than arguments. While `attackFinished` is
 * false, TravelToPoint and SearchTarget do nothing, so a shot in progress holds the NPC in place.
 * `speedAmt` has to be set before TravelToPoint, which passes it to the agent and to SetSpeed.
 * SetSpeed in turn sets `stepInterval`, from which PlayFootSteps and UpdateModelYaw learn whether
 * the NPC is moving.
 */
#include "npc/ai.h"

#include <cmath>

#include "npc/character_damage.h"
#include "npc/npc_attack.h"
#include "npc/npc_registry.h"
#include "npc/waypoint_group.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/collider.h"
#include "player/camera_control.h"
#include "player/fps_rigid_body_walker.h"
#include "weapons/player_weapons.h"

FL_REGISTER_COMPONENT(AI)

using fl::Vector3;

namespace {
// The smallest cosine whose arc cosine in degrees (computed as Vector3::Angle does) is under
// `degrees`: since the arc cosine falls as the cosine grows, `c >= this` holds exactly when the
// angle of `c` is under `degrees`.
float SmallestCosineUnder(float degrees) {
  auto under = [degrees](float c) { return std::acos(c) * fl::kRad2Deg < degrees; };
  // The cosine is only a rounded estimate of the limit (about 0.99863 for 3 degrees). The loops
  // then move it one float at a time: down while the next lower value still passes, then up until
  // the value itself passes.
  float c = std::cos(degrees * fl::kDeg2Rad);
  while (c > -1.0f && under(std::nextafter(c, -2.0f))) c = std::nextafter(c, -2.0f);
  while (c < 1.0f && !under(c)) c = std::nextafter(c, 2.0f);
  return c;
}
}  // namespace

bool AI::WithinShootAngle(Vector3 toTarget, Vector3 forward) {
  // Searched once, on the first call, and kept; this holds only because kShootAngle is a constant.
  static const float kMinCosine = SmallestCosineUnder(kShootAngle);
  float denom = std::sqrt(toTarget.SqrMagnitude() * forward.SqrMagnitude());
  // Reached when the target is straight above or below, since AttackTarget clears `toTarget.y`
  // first. Returning here also avoids a division by zero.
  if (denom < 1e-15f) return true;  // no direction: an angle of 0
  return fl::Mathf::Clamp(Vector3::Dot(toTarget, forward) / denom, -1.0f, 1.0f) >= kMinCosine;
}

// Only the yaw of `current` is read and only a yaw is returned, so a tilt in the input would be
// lost. With a fraction or an arc of 0 the pair comes back unchanged, which RotateTowards relies
// on to skip the write.
fl::Quaternion AI::TurnYawTowards(fl::Quaternion current, Vector3 direction, float fraction) {
  // The yaw a as the half-angle pair (c, s) = (cos a/2, sin a/2); its full angle is
  // (c^2 - s^2, 2cs), whatever the quaternion's sign. The yaw of the direction is atan2(x, z), so
  // the signed shortest arc from a to it is the angle of direction (z, x) turned back by a.
  float c = current.w, s = current.y;
  float cosA = c * c - s * s, sinA = 2 * c * s;
  // For example, with yaw 0 (c = 1, s = 0) and direction (1, 0, 0), the arc is atan2(1, 0) = 90
  // degrees. A fraction of 0.5 makes `half` 22.5 degrees, which is the half-angle of a yaw of 45.
  float arc = std::atan2(direction.x * cosA - direction.z * sinA, direction.z * cosA + direction.x * sinA);
  float half = 0.5f * fl::Mathf::Clamp01(fraction) * arc;
  float cosH = std::cos(half), sinH = std::sin(half);
  // Adding the half-angle turns the pair by it.
  return fl::Quaternion(0, s * cosH + c * sinH, 0, c * cosH - s * sinH);
}

// The strings are separate from the C++ names: renaming a member is harmless to stored data as
// long as its string stays the same.
void AI::Describe(fl::TypeBuilder<AI>& t) {
  t.Field("objectWithAnims", &AI::objectWithAnims);
  t.Field("waypointGroup", &AI::waypointGroup);
  t.Field("randomSpawnChance", &AI::randomSpawnChance);
  t.Field("runSpeed", &AI::runSpeed);
  t.Field("walkSpeed", &AI::walkSpeed);
  t.Field("idleYaw", &AI::idleYaw);
  t.Field("movingYaw", &AI::movingYaw);
  t.Field("factionNum", &AI::factionNum);
  t.Field("huntPlayer", &AI::huntPlayer);
  t.Field("patrolOnce", &AI::patrolOnce);
  t.Field("walkOnPatrol", &AI::walkOnPatrol);
  t.Field("firstWaypoint", &AI::firstWaypoint);
  t.Field("standWatch", &AI::standWatch);
  t.Field("followPlayer", &AI::followPlayer);
  t.Field("followOnUse", &AI::followOnUse);
  t.Field("leadPlayer", &AI::leadPlayer);
  t.Field("pickNextDestDist", &AI::pickNextDestDist);
  t.Field("tauntSnds", &AI::tauntSnds);
  t.Field("tauntVol", &AI::tauntVol);
  t.Field("tauntChance", &AI::tauntChance);
  t.Field("tauntDelay", &AI::tauntDelay);
  t.Field("cancelAttackTaunt", &AI::cancelAttackTaunt);
  t.Field("alertSnds", &AI::alertSnds);
  t.Field("alertVol", &AI::alertVol);
  t.Field("vocalVol", &AI::vocalVol);
  t.Field("footSteps", &AI::footSteps);
  t.Field("footStepVol", &AI::footStepVol);
  t.Field("walkStepTime", &AI::walkStepTime);
  t.Field("runStepTime", &AI::runStepTime);
  t.Field("shootRange", &AI::shootRange);
  t.Field("attackRange", &AI::attackRange);
  t.Field("listenRange", &AI::listenRange);
  t.Field("sneakRangeMod", &AI::sneakRangeMod);
  t.Field("shotDuration", &AI::shotDuration);
  t.Field("delayShootTime", &AI::delayShootTime);
  t.Field("eyeHeight", &AI::eyeHeight);
  t.Field("ignoreFriendlyFire", &AI::ignoreFriendlyFire);
  // When true, OnEnable does not start SpawnNPC, so that routine has to be started separately
  // before the NPC acts.
  t.Field("spawned", &AI::spawned);
  // Read-only views for scripts and tests.
  t.Field("target", &AI::target);
  t.Field("targetVisible", &AI::targetVisible);
  t.Field("heardPlayer", &AI::heardPlayer);
  t.Field("playerIsBehind", &AI::playerIsBehind);
  t.Field("attackRangeAmt", &AI::attackRangeAmt);
}

float AI::Now() const { return engine().time().time; }

// ---------------------------------------------------------------------------------------------
// Start-up

void AI::OnEnable() {
  upVec = Vector3::Up();
  // Far enough back that no recent attack is assumed: at time 0, RangeUpdate tests 0 < -16 + 6,
  // which is false, and keeps the normal range.
  attackedTime = -16;
  // The guard post is where the NPC stands when enabled, until a patrol moves it to a waypoint.
  startPosition = transform().position();
  timeout = 0;
  // Makes CollisionSetUp apply its exclusions again after each enabling.
  collisionState = false;

  // Created on the first enabling and reused later, so repeated enabling does not pile up audio
  // sources.
  if (!footstepsFx) footstepsFx = object().AddComponent<fl::AudioSource>();
  if (!vocalFx) vocalFx = object().AddComponent<fl::AudioSource>();
  for (fl::AudioSource* source : {footstepsFx.get(), vocalFx.get()}) {
    source->spatialBlend = 1;
    source->pitch = 1;
    source->maxDistance = 10;
    source->rolloffMode = fl::AudioRolloffMode::Linear;
    source->playOnAwake = false;
  }
  footstepsFx->volume = footStepVol;
  vocalFx->volume = vocalVol;

  searchMask = kSearchMask;
  // Falling back to the NPC itself also tells SpawnNPC not to start UpdateModelYaw, whose local
  // rotation would fight the body's own turning.
  if (!objectWithAnims) objectWithAnims = &object();
  AnimatorComponent = objectWithAnims->GetComponent<fl::Animator>();

  FindPlayer();
  NPCAttackComponent = GetComponent<NPCAttack>();
  CharacterDamageComponent = GetComponent<CharacterDamage>();
  colliders.clear();
  for (fl::Collider* c : object().GetComponentsInChildren<fl::Collider>(true)) colliders.emplace_back(c);

  attackRangeAmt = attackRange;
  SetAnimState(0);

  if (!spawned) {
    // Stopping comes first, so that enabling again leaves no earlier loop steering the same agent
    // beside the new one.
    StopAllRoutines();
    StartRoutine(SpawnNPC(), "SpawnNPC");
  }
}

// Called from both OnEnable and OnStart, which gives a camera missing at the first call a second
// chance. Without a CameraControl it returns early and leaves the existing links as they are.
void AI::FindPlayer() {
  fl::SceneObject* cameraObj = engine().FindWithTag("MainCamera");
  CameraControl* camera = cameraObj ? cameraObj->GetComponent<CameraControl>() : nullptr;
  if (!camera) return;
  playerObj = camera->playerObj;
  playerTransform = camera->playerObj;
  if (camera->weaponObj) PlayerWeaponsComponent = camera->weaponObj->GetComponentInChildren<fl::PlayerWeapons>(true);
  if (playerObj) FPSWalker = playerObj->GetComponent<FPSRigidBodyWalker>();
}

void AI::OnStart() {
  NPCMgrObj = engine().Find("NPC Manager");
  if (NPCMgrObj) NPCRegistryComponent = NPCMgrObj->GetComponent<NPCRegistry>();
  // Registration precedes the random draw below, so an NPC that loses the draw has to be
  // unregistered before it is destroyed.
  if (NPCRegistryComponent) NPCRegistryComponent->Npcs.emplace_back(this);
  FindPlayer();
  agent = GetComponent<fl::NavMeshAgent>();
  // A higher draw removes the NPC: with an even draw from 0 to 1, a chance of 0.25 keeps about one
  // in four and 1 keeps them all.
  if (engine().random().Value() > randomSpawnChance) {
    if (NPCRegistryComponent) NPCRegistryComponent->UnregisterNPC(this);
    engine().Destroy(&object());
  }
}

fl::Routine AI::SpawnNPC() {
  co_await fl::WaitSeconds{0.1f};
  agent = GetComponent<fl::NavMeshAgent>();
  if (!agent) co_return;
  agent->SetEnabled(false);
  agent->SetEnabled(true);
  agent->speed = runSpeed;
  agent->acceleration = 60;
  // An agent off the mesh gets one more frame. It is tested for null again after the wait because
  // it may have gone in the meantime. Giving up here leaves the NPC without any behaviour loop.
  if (!agent->isOnNavMesh()) {
    co_await fl::NextFrame{};
    if (!agent || !agent->isOnNavMesh()) {
      fl::Log(
          "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition NPC closer "
          "to navmesh.");
      co_return;
    }
  }
  // Starts the one-second grace period during which CanSeeTarget returns without changing
  // anything.
  spawnTime = Now();
  StartRoutine(PlayFootSteps(), "PlayFootSteps");
  if (objectWithAnims.get() != &object()) StartRoutine(UpdateModelYaw(), "UpdateModelYaw");

  if (huntPlayer) {
    // CanSeeTarget ignores the player for faction 1 unless the player attacked, so a hunter must
    // belong to another faction.
    factionNum = 2;
    target = playerTransform;
    targetEyeHeight = PlayerAimHeight();
    if (target) lastVisibleTargetPosition = target->transform().position() + target->transform().up() * targetEyeHeight;
    attackRange = 2048;
    StartRoutine(AttackTarget(), "AttackTarget");
    speedAmt = runSpeed;
    if (playerTransform) TravelToPoint(playerTransform->transform().position());
  } else if (!standWatch && waypointGroup && firstWaypoint >= 1 &&
             firstWaypoint <= static_cast<int>(waypointGroup->wayPoints.size()) &&
             waypointGroup->wayPoints[firstWaypoint - 1]) {
    // `firstWaypoint` counts from 1, so 1 picks wayPoints[0]. A value of 0, one beyond the group's
    // size, or an empty slot leads to the guard branch instead.
    curWayPoint = waypointGroup->wayPoints[firstWaypoint - 1];
    speedAmt = runSpeed;
    startPosition = curWayPoint->transform().position();
    TravelToPoint(startPosition);
    StartRoutine(Patrol(), "Patrol");
  } else {
    TravelToPoint(startPosition);
    StartRoutine(StandWatch(), "StandWatch");
  }
}

// ---------------------------------------------------------------------------------------------
// Movement operations

void AI::SetAnimState(int state) {
  if (AnimatorComponent) AnimatorComponent->SetInteger("AnimState", state);
}

Vector3 AI::EyePosition() const { return transform().position() + upVec * eyeHeight; }

float AI::PlayerAimHeight() const {
  // Half of the capsule's half height: a capsule 2 units tall gives an aim point 0.5 above the
  // body's position.
  if (!FPSWalker || !FPSWalker->capsule) return 0;
  return 0.25f * FPSWalker->capsule->height;
}

fl::SceneObject* AI::LeanObject() const { return FPSWalker ? FPSWalker->leanObj.get() : nullptr; }
// The null test matters: without a player both references are empty and would otherwise compare
// equal.
bool AI::TargetIsPlayer() const { return target && target == playerTransform; }
bool AI::TargetIsLeanObject() const { return target && LeanObject() && target.get() == LeanObject(); }

void AI::StopAgent() {
  if (agent) agent->isStopped = true;
}

void AI::TravelToPoint(Vector3 position) {
  // Rejecting calls during a shot keeps other routines from walking the NPC out of its aiming
  // pose.
  if (!attackFinished || !agent) return;
  agent->SetDestination(position);
  agent->isStopped = false;
  agent->speed = speedAmt;
  // Must follow SetDestination, because SetSpeed chooses walking or running only if the agent has
  // a path.
  SetSpeed(speedAmt);
}

// Sets the animation and the footstep interval, not the agent's own speed. With the default
// walkSpeed of 1, a speed of 6 runs and a speed of 1 walks, as the first comparison is strict; 0,
// or a missing path, counts as standing.
void AI::SetSpeed(float speed) {
  bool hasPath = agent && agent->hasPath();
  if (speed > walkSpeed && hasPath) {
    SetAnimState(2);
    stepInterval = runStepTime;
  } else if (speed > 0 && hasPath) {
    SetAnimState(1);
    stepInterval = walkStepTime;
  } else {
    // The aiming pose is kept during a shot and until `attackTime` has passed, while the footsteps
    // stop at once.
    if (attackFinished && attackTime < Now()) SetAnimState(0);
    stepInterval = -1;
  }
}

void AI::SearchTarget() {
  if (!attackFinished) return;
  bool targetAlive = TargetIsPlayer() || TargetIsLeanObject() || (TargetAIComponent && TargetAIComponent->enabled());
  if (targetAlive) {
    // A hunter is skipped because AttackTarget already sends it to the player on each pass.
    if (!huntPlayer) {
      speedAmt = runSpeed;
      TravelToPoint(target->transform().position());
    }
  } else {
    // With the timeout at 0, the next AttackTarget pass without sight of the target gives up
    // instead of chasing on.
    timeout = 0;
    damaged = false;
  }
}

// Walks the list back and forth, with `countBackwards` remembering the direction between calls.
// Three waypoints give 0, 1, 2, 1, 0, 1: the ends turn round without being visited twice in a row.
fl::SceneObject* AI::PickNextWaypoint(int n) {
  const auto& points = waypointGroup->wayPoints;
  int count = static_cast<int>(points.size());
  // With fewer than two points there is no neighbour, and the indexes count - 2 and 1 used below
  // would be out of range.
  if (count < 2) return count == 1 ? points[0].get() : nullptr;
  if (!countBackwards) {
    if (n >= count - 1) {
      countBackwards = true;
      return points[count - 2].get();
    }
    return points[n + 1].get();
  }
  if (n <= 0) {
    countBackwards = false;
    return points[1].get();
  }
  return points[n - 1].get();
}

// `animInit` is true only from the first call to the second, once in the component's life, since
// `animInitialized` is not cleared again.
void AI::InitializeAnim() {
  if (!animInit && !animInitialized) {
    animInit = true;
    animInitialized = true;
  } else {
    animInit = false;
  }
}

// The pass after the first InitializeAnim call thus follows on the next frame, while other passes
// are 0.3 seconds apart.
float AI::WaitAfterPass() { return animInit ? 0.0f : 0.3f; }

void AI::CollisionSetUp() {
  // The loops call this on each pass, so a player who is inactive or has no capsule yet is simply
  // tried again later. Once done, `collisionState` makes further calls cheap.
  if (!playerObj || !playerObj->activeInHierarchy() || collisionState || !FPSWalker || !FPSWalker->capsule) return;
  fl::Physics& physics = engine().Get<fl::Physics>();
  for (const fl::Ref<fl::Collider>& c : colliders)
    if (c) physics.IgnoreCollision(*c, *FPSWalker->capsule, true);
  collisionState = true;
}

// An attacked NPC looks six times as far for six seconds, 180 instead of 30 by default. It must
// run before TargetCheck, which passes the range to the senses and the registry.
void AI::RangeUpdate() { attackRangeAmt = Now() < attackedTime + 6 ? 6 * attackRange : attackRange; }

bool AI::TargetCheck() {
  CanSeeTarget();
  // Hearing is enough to engage, even with nothing in sight.
  if ((target && targetVisible) || heardPlayer || heardTarget) return true;
  if (NPCRegistryComponent)
    NPCRegistryComponent->FindClosestTarget(&object(), this, transform().position(), attackRangeAmt, factionNum);
  return false;
}

// ---------------------------------------------------------------------------------------------
// The guard, patrol and engagement loops

fl::Routine AI::StandWatch() {
  for (;;) {
    // `huntPlayer` can be switched on while the NPC guards. SpawnNPC then takes its hunter branch,
    // and this loop ends so that the two do not steer together.
    if (huntPlayer) {
      StartRoutine(SpawnNPC(), "SpawnNPC");
      co_return;
    }
    RangeUpdate();
    CollisionSetUp();
    // Awaiting suspends the guard loop for the whole engagement, so only one of them moves the
    // agent.
    if (TargetCheck()) co_await StartRoutine(AttackTarget(), "AttackTarget");

    // Shoot sets `attackTime` two seconds ahead, so the NPC lingers after a shot before it walks
    // home or follows.
    if (Now() > attackTime) {
      float homeDist = Vector3::Distance(startPosition, transform().position());
      float playerDist = playerTransform ? Vector3::Distance(playerTransform->transform().position(), transform().position())
                                         : 0;
      if ((!followPlayer || orderedMove) && homeDist > pickNextDestDist) {
        speedAmt = orderedMove ? runSpeed : walkSpeed;
        InitializeAnim();
        TravelToPoint(startPosition);
      } else if (followPlayer && !orderedMove && playerTransform && playerDist > pickNextDestDist) {
        // With the default distance of 2.5, a follower stands up to 2.5 away, walks up to 5 and
        // runs beyond. It slows down only two seconds after it last needed to run, which stops it
        // flickering between gaits near 5.
        if (playerDist > 2 * pickNextDestDist) {
          speedAmt = runSpeed;
          lastRunTime = Now();
        } else if (lastRunTime + 2 < Now()) {
          speedAmt = walkSpeed;
        }
        InitializeAnim();
        TravelToPoint(playerTransform->transform().position());
      } else {
        speedAmt = 0;
        StopAgent();
        SetSpeed(0);
        if (attackFinished && attackTime < Now()) SetAnimState(0);
      }
    }
    if (WaitAfterPass() > 0) co_await fl::WaitSeconds{WaitAfterPass()};
    else co_await fl::NextFrame{};
  }
}

fl::Routine AI::Patrol() {
  for (;;) {
    if (huntPlayer) {
      StartRoutine(SpawnNPC(), "SpawnNPC");
      co_return;
    }
    // Without a waypoint or its group there is no route left, so the NPC guards `startPosition`
    // instead.
    if (!curWayPoint || !waypointGroup) {
      StartRoutine(StandWatch(), "StandWatch");
      co_return;
    }
    Vector3 waypointPosition = curWayPoint->transform().position();
    float waypointDist = Vector3::Distance(waypointPosition, transform().position());
    int waypointNumber = waypointGroup->IndexOf(curWayPoint.get());
    int count = static_cast<int>(waypointGroup->wayPoints.size());

    bool guardHere = false;
    // On a single patrol the last waypoint is the end: no next one is picked, and the NPC guards
    // there on arrival.
    if (patrolOnce && waypointNumber == count - 1) {
      guardHere = waypointDist < pickNextDestDist;
    } else if (waypointDist < pickNextDestDist) {
      if (count == 1) {
        guardHere = true;
      } else {
        // Kept because the next line replaces `curWayPoint`, while the test after it still needs
        // the point just reached.
        fl::SceneObject* reached = curWayPoint.get();
        curWayPoint = PickNextWaypoint(waypointNumber);
        if (spawned && Vector3::Distance(reached->transform().position(), transform().position()) < pickNextDestDist)
          walkOnPatrol = true;
      }
    }
    if (guardHere) {
      speedAmt = 0;
      // Without this, StandWatch would send the NPC back to its old post.
      startPosition = waypointPosition;
      StartRoutine(StandWatch(), "StandWatch");
      co_return;
    }

    RangeUpdate();
    CollisionSetUp();
    if (TargetCheck()) {
      co_await StartRoutine(AttackTarget(), "AttackTarget");
      co_await fl::WaitSeconds{0.3f};
      // Starts the pass over, since the fight may have carried the NPC far from the position
      // measured above.
      continue;
    }

    if (Now() > attackTime) {
      // An ordered NPC runs to `startPosition`, drops its patrol and becomes a guard there.
      if (orderedMove && !followPlayer) {
        if (Vector3::Distance(startPosition, transform().position()) < pickNextDestDist) {
          speedAmt = 0;
          StopAgent();
          SetSpeed(0);
          if (attackFinished && attackTime < Now()) SetAnimState(0);
          StartRoutine(StandWatch(), "StandWatch");
          co_return;
        }
        speedAmt = runSpeed;
        TravelToPoint(startPosition);
      } else if (followPlayer && !orderedMove && playerTransform) {
        float playerDist = Vector3::Distance(playerTransform->transform().position(), transform().position());
        if (playerDist <= pickNextDestDist) {
          speedAmt = 0;
          StopAgent();
          SetSpeed(0);
          if (attackFinished && attackTime < Now()) SetAnimState(0);
        } else {
          if (playerDist <= 2 * pickNextDestDist) {
            if (lastRunTime + 2 < Now()) speedAmt = walkSpeed;
          } else {
            speedAmt = runSpeed;
            lastRunTime = Now();
          }
          TravelToPoint(playerTransform->transform().position());
        }
      } else if (curWayPoint) {
        speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
        TravelToPoint(curWayPoint->transform().position());
      }
    }
    co_await fl::WaitSeconds{0.3f};
  }
}

// One source serves alerts and taunts, so a new clip takes the place of the one playing. The time
// is noted for both, so `tauntDelay` also runs after an alert.
void AI::PlayVoice(const std::vector<fl::Asset<fl::AudioClip>>& clips, float volume) {
  if (!vocalFx || clips.empty()) return;
  vocalFx->volume = volume;
  vocalFx->pitch = engine().random().Range(0.94f, 1.0f);
  vocalFx->spatialBlend = 1;
  // The clip count is the upper bound, so the integer Range must exclude it for the index to stay
  // valid.
  vocalFx->clip = clips[static_cast<size_t>(engine().random().Range(0, static_cast<int>(clips.size())))];
  vocalFx->Play();
  lastTauntTime = Now();
}

fl::Routine AI::AttackTarget() {
  for (;;) {
    if (engine().time().timeSinceLevelLoad < 1) co_await fl::WaitSeconds{1};
    // A disabled AI counts as dead. The hearing flags are cleared too, because otherwise
    // TargetCheck would engage again at once with no target.
    if (!target || (TargetAIComponent && !TargetAIComponent->enabled() && !huntPlayer)) {
      timeout = 0;
      heardPlayer = heardTarget = damaged = false;
      TargetAIComponent = nullptr;
      co_return;
    }
    // The chance is drawn on each pass once the delay is over, so a low value postpones a taunt
    // rather than cancelling it. If alert sounds exist, the alert comes first.
    if (lastTauntTime + tauntDelay < Now() && engine().random().Value() < tauntChance &&
        (alertTaunt || alertSnds.empty()) && !tauntSnds.empty())
      PlayVoice(tauntSnds, tauntVol);
    if (!alertTaunt && !alertSnds.empty()) {
      PlayVoice(alertSnds, alertVol);
      alertTaunt = true;
    }

    float distance = Vector3::Distance(transform().position(), target->transform().position());
    if (huntPlayer) {
      InitializeAnim();
      target = playerTransform;
      speedAmt = runSpeed;
      if (playerTransform) TravelToPoint(playerTransform->transform().position());
    } else {
      if (heardPlayer && (TargetIsPlayer() || TargetIsLeanObject())) {
        InitializeAnim();
        speedAmt = runSpeed;
        SearchTarget();
      }
      if (heardTarget) {
        InitializeAnim();
        speedAmt = runSpeed;
        SearchTarget();
      }
      // Hunters skip this test; others drop a target out of range and return to the loop that
      // awaited them.
      if (distance > attackRangeAmt) {
        speedAmt = walkSpeed;
        target = nullptr;
        co_return;
      }
    }
    if (!target) co_return;

    if (pursueTarget && LeanObject())
      lastVisibleTargetPosition = LeanObject()->transform().position();
    else
      lastVisibleTargetPosition = target->transform().position() + target->transform().up() * targetEyeHeight;

    CanSeeTarget();
    // The target is tested again because CanSeeTarget may have cleared it.
    if (target && targetVisible) {
      // Renewed on each sighting, so after losing sight the NPC keeps chasing for up to six
      // seconds.
      timeout = Now() + 6;
      if (distance > shootRange) {
        if (!huntPlayer) SearchTarget();
      } else {
        // Started without awaiting, so aim is checked while the body turns; `turning` prevents a
        // second turn alongside the first.
        if (!turning) StartRoutine(RotateTowards(lastVisibleTargetPosition, 20, 2, true), "RotateTowards");
        speedAmt = 0;
        SetSpeed(0);
        if (agent) agent->speed = 0;
      }
      InitializeAnim();
      speedAmt = runSpeed;

      Vector3 forward = transform().forward();
      Vector3 toTarget = lastVisibleTargetPosition - EyePosition();
      // Only the horizontal angle counts, so a target on higher ground does not prevent firing.
      toTarget.y = 0;
      if (distance < shootRange && WithinShootAngle(toTarget, forward)) {
        if (attackFinished) co_await StartRoutine(Shoot(), "Shoot");
        else {
          speedAmt = 0;
          SetSpeed(0);
          StopAgent();
        }
      }
    } else if (!huntPlayer && attackFinished) {
      if (timeout > Now()) {
        InitializeAnim();
        speedAmt = runSpeed;
        SetSpeed(speedAmt);
        SearchTarget();
      } else {
        // Resetting `alertTaunt` lets the alert sound play again at the next engagement.
        heardPlayer = heardTarget = alertTaunt = false;
        speedAmt = 0;
        SetSpeed(0);
        StopAgent();
        target = nullptr;
        co_return;
      }
    }
    if (WaitAfterPass() > 0) co_await fl::WaitSeconds{WaitAfterPass()};
    else co_await fl::NextFrame{};
  }
}

fl::Routine AI::Shoot() {
  // Must come before SetSpeed(0), which would otherwise be free to switch to the idle pose, and it
  // blocks travel until the shot is over.
  attackFinished = false;
  speedAmt = 0;
  SetSpeed(0);
  StopAgent();
  SetAnimState(3);
  if (AnimatorComponent) AnimatorComponent->SetTrigger("Attack");
  co_await fl::WaitSeconds{delayShootTime};
  if (NPCAttackComponent) NPCAttackComponent->Fire();
  if (cancelAttackTaunt && vocalFx) vocalFx->Stop();
  // Besides pausing the guard and patrol loops, a future `attackTime` is how an NPC targeting this
  // one hears it fire from behind cover.
  attackTime = Now() + 2;
  // With the defaults this adds 0.35 plus 0 to 0.75 seconds, so a whole attack lasts about 0.7 to
  // 1.45 seconds.
  co_await fl::WaitSeconds{delayShootTime + engine().random().Range(shotDuration, shotDuration + 0.75f)};
  attackFinished = true;
  SetAnimState(0);
}

// Turns the body for at most `turnTimer` seconds or until `cancelRotate` is set. A living target
// is tracked while `attacking`; otherwise the turn aims at the fixed `position`.
fl::Routine AI::RotateTowards(Vector3 position, float rotationSpeed, float turnTimer, bool attacking) {
  float turnTime = Now();
  SetSpeed(0);
  StopAgent();
  while (Now() < turnTime + turnTimer && !cancelRotate) {
    turning = true;
    if (pursueTarget && LeanObject()) {
      position = LeanObject()->transform().position();
    } else if (target && attacking && (TargetIsPlayer() || (TargetAIComponent && TargetAIComponent->enabled()))) {
      lastVisibleTargetPosition = target->transform().position() + target->transform().up() * targetEyeHeight;
    } else {
      lastVisibleTargetPosition = position;
    }
    Vector3 direction = lastVisibleTargetPosition - transform().position();
    direction.y = 0;
    if (direction.x == 0 || direction.z == 0) break;
    fl::Quaternion current = transform().rotation();
    // The fraction applies to the arc still left: a speed of 20 at 60 frames a second covers a
    // third of it each frame, so the turn slows as it nears the goal.
    fl::Quaternion turned = TurnYawTowards(current, direction, rotationSpeed * engine().time().deltaTime);
    // A soldier already facing the point keeps its pose, and its body has nothing to follow.
    if (turned != current) transform().SetRotation(turned);
    co_await fl::NextFrame{};
  }
  // Both flags are cleared however the loop ended; a leftover `cancelRotate` would end the next
  // turn before it began.
  cancelRotate = false;
  turning = false;
}

fl::Routine AI::UpdateModelYaw() {
  for (;;) {
    // A positive `stepInterval` means walking or running. The model turns at 180 degrees a second,
    // so a 90-degree difference takes half a second, and the root's facing is unaffected.
    float goal = stepInterval > 0 ? movingYaw : idleYaw;
    yawAmt = fl::Mathf::MoveTowards(yawAmt, goal, 180 * engine().time().deltaTime);
    if (objectWithAnims) objectWithAnims->transform().SetLocalRotation(fl::Quaternion::Euler(0, yawAmt, 0));
    co_await fl::NextFrame{};
  }
}

fl::Routine AI::PlayFootSteps() {
  for (;;) {
    // The wait below uses the interval in force when the step sounds, so a change from walking to
    // running is heard only after that wait.
    if (!footSteps.empty() && stepInterval > 0 && footstepsFx) {
      footstepsFx->pitch = 1;
      footstepsFx->volume = footStepVol;
      footstepsFx->PlayOneShot(
          footSteps[static_cast<size_t>(engine().random().Range(0, static_cast<int>(footSteps.size())))]);
    }
    // Standing still, it waits for the next frame in which the soldier walks or runs (tested at
    // the same place in the frame as a resume would be, without resuming every frame).
    if (stepInterval > 0) co_await fl::WaitSeconds{stepInterval};
    else co_await fl::WaitUntil{[this] { return stepInterval > 0; }};
  }
}
