// AI: the brain of one NPC soldier. It sits on the NPC's root beside a NavMeshAgent, NPCAttack and
// CharacterDamage; the model with the animator may be a child (`objectWithAnims`).
//
// Contract:
// - No frame step: all behaviour runs in routines on the NPC. Enabling (unless `spawned`) starts
//   SpawnNPC, which places the agent and chooses one of three states: StandWatch (guard
//   `startPosition`), Patrol (walk `waypointGroup` back and forth, or once) or, for a hunter, an
//   endless AttackTarget. The guard and patrol loops run CanSeeTarget every pass and, when a target
//   is seen or heard, run AttackTarget to its end; otherwise they ask the registry on "NPC Manager"
//   for the closest enemy, a candidate for the next pass.
// - AttackTarget chases targets beyond `shootRange`, stops and turns (RotateTowards) within it, and
//   fires (Shoot, one NPCAttack::Fire) when facing within `shootAngle` of the target.
// - CanSeeTarget (ai_perception.cpp) only writes this component's perception fields; it moves and
//   starts nothing.
// - Animator: integer "AnimState" (0 idle, 1 walk, 2 run, 3 aim, 4 hit) and trigger "Attack".
// - The player is found through the main camera's CameraControl (its playerObj and weaponObj).
//   Without a player, the NPC fights other NPCs only. Death (CharacterDamage) stops the routines
//   and disables the agent and this component.
#pragma once

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"

namespace fl {
class Animator;
class Collider;
class NavMeshAgent;
}  // namespace fl

class CharacterDamage;
class FPSRigidBodyWalker;
class NPCAttack;
class NPCRegistry;
class WaypointGroup;
namespace fl {
class PlayerWeapons;
}

class AI : public fl::Component {
 public:
  static constexpr float kShootAngle = 3.0f;           // degrees off the facing at which it fires
  static constexpr uint32_t kSearchMask = 0x102C01u;   // layers 0, 10, 11, 13, 20
  // Whether `toTarget` lies less than kShootAngle off `forward`, decided exactly as comparing
  // Vector3::Angle with kShootAngle, by the cosine (no arc cosine a pass).
  static bool WithinShootAngle(fl::Vector3 toTarget, fl::Vector3 forward);
  // One frame of a turn: the yaw-only rotation `current` turned towards the flat `direction` by
  // `fraction` (clamped to 0..1) of the shortest arc between them, as slerping to the look
  // rotation and keeping its yaw would, with one arc tangent and one sine/cosine pair.
  static fl::Quaternion TurnYawTowards(fl::Quaternion current, fl::Vector3 direction, float fraction);

  // ---- Links ----
  fl::Ref<fl::SceneObject> playerObj;
  fl::Ref<fl::SceneObject> playerTransform;  // the player's body (its transform is the aim origin)
  fl::Ref<FPSRigidBodyWalker> FPSWalker;
  fl::Ref<fl::PlayerWeapons> PlayerWeaponsComponent;
  fl::Ref<fl::SceneObject> NPCMgrObj;
  fl::Ref<NPCRegistry> NPCRegistryComponent;
  fl::Ref<NPCAttack> NPCAttackComponent;
  fl::Ref<CharacterDamage> CharacterDamageComponent;
  fl::Ref<fl::NavMeshAgent> agent;
  std::vector<fl::Ref<fl::Collider>> colliders;
  fl::Ref<fl::SceneObject> objectWithAnims;  // scene value; empty: the NPC itself
  fl::Ref<fl::Animator> AnimatorComponent;
  fl::Ref<fl::AudioSource> vocalFx, footstepsFx;
  fl::Ref<WaypointGroup> waypointGroup;
  fl::Ref<fl::SceneObject> target;
  fl::Ref<AI> TargetAIComponent;

  // ---- Settings ----
  float randomSpawnChance = 1.0f;
  float runSpeed = 6, walkSpeed = 1;
  float idleYaw = 0, movingYaw = 0;
  int factionNum = 1;
  bool huntPlayer = false;
  bool patrolOnce = false;
  bool walkOnPatrol = true;
  int firstWaypoint = 1;
  bool standWatch = false;
  bool followPlayer = false, followOnUse = false, leadPlayer = false;
  float pickNextDestDist = 2.5f;
  std::vector<fl::Asset<fl::AudioClip>> tauntSnds;
  float tauntVol = 0.7f, tauntChance = 0.5f, tauntDelay = 2;
  bool cancelAttackTaunt = false;
  std::vector<fl::Asset<fl::AudioClip>> alertSnds;
  float alertVol = 0.7f;
  float vocalVol = 0.7f;
  std::vector<fl::Asset<fl::AudioClip>> footSteps;
  float footStepVol = 0.5f, walkStepTime = 1, runStepTime = 1;
  float shootRange = 15;
  float attackRange = 30;
  float listenRange = 30;
  float sneakRangeMod = 0.4f;
  float shotDuration = 0;
  float delayShootTime = 0.35f;
  float eyeHeight = 0.4f;
  bool ignoreFriendlyFire = false;
  bool spawned = false;

  // ---- State ----
  float speedAmt = 0;
  fl::Vector3 upVec = fl::Vector3::Up();
  float attackRangeAmt = 30;
  fl::Vector3 startPosition;
  fl::Ref<fl::SceneObject> curWayPoint;
  bool countBackwards = false;
  float attackedTime = -16;
  float attackTime = -16;
  bool attackFinished = true;
  bool turning = false, cancelRotate = false;
  float lastRunTime = 0;
  float spawnTime = 0;
  float stepInterval = -1;
  float yawAmt = 0;
  bool animInit = false, animInitialized = false;
  float lastTauntTime = 0;
  bool alertTaunt = false;
  bool collisionState = false;
  float targetEyeHeight = 0;
  fl::Vector3 lastVisibleTargetPosition;
  float timeout = 0;
  bool targetVisible = false, heardPlayer = false, heardTarget = false, pursueTarget = false,
       playerIsBehind = false, damaged = false, playerAttacked = false;
  bool sightBlocked = false;
  uint32_t searchMask = kSearchMask;
  bool orderedMove = false;

  // ---- Perception results (ai_perception.cpp) ----
  fl::Vector3 targetPos, targetDirection;
  float targetDistance = 0;
  std::vector<fl::RaycastHit> hits;
  fl::RaycastHit attackHit;
  fl::Ref<fl::Component> WeaponBehaviorComponent;  // the player's weapon heard last

  void OnEnable() override;
  void OnStart() override;

  // Routines.
  fl::Routine SpawnNPC();
  fl::Routine StandWatch();
  fl::Routine Patrol();
  fl::Routine AttackTarget();
  fl::Routine Shoot();
  fl::Routine RotateTowards(fl::Vector3 position, float rotationSpeed, float turnTimer, bool attacking);
  fl::Routine UpdateModelYaw();
  fl::Routine PlayFootSteps();

  // Plain operations.
  void TravelToPoint(fl::Vector3 position);
  void SetSpeed(float speed);
  void SearchTarget();
  fl::SceneObject* PickNextWaypoint(int curWaypointNumber);
  void InitializeAnim();
  void CanSeeTarget();

  // The player's body point height: 0.25 x the capsule height (0 without a player).
  float PlayerAimHeight() const;
  // The target is the player's body or the player's lean object.
  bool TargetIsPlayer() const;
  bool TargetIsLeanObject() const;
  fl::SceneObject* LeanObject() const;
  float Now() const;
  void SetAnimState(int state);
  // The NPC's eyes: position raised by eyeHeight.
  fl::Vector3 EyePosition() const;

  static void Describe(fl::TypeBuilder<AI>& t);

 private:
  void FindPlayer();
  void CollisionSetUp();
  void RangeUpdate();
  void StopAgent();
  // Runs perception; true when the loop must engage.
  bool TargetCheck();
  void PlayVoice(const std::vector<fl::Asset<fl::AudioClip>>& clips, float volume);
  float WaitAfterPass();
};
