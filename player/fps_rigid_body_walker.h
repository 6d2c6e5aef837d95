// FPSRigidBodyWalker: moves the player's body through the level.
//
// The body is a dynamic Rigidbody with an upright CapsuleCollider (rotation frozen, engine gravity
// on) on the player object. Every physics step this component turns the input record
// (InputControl) into a velocity change of the body, so walls, slopes and pushes are resolved by
// the physics engine; it sets the position directly only to step onto ledges (and platforms carry
// it by parenting). The body takes the look object's yaw in every frame step.
//
// Contract:
// - Frame step (OnFrame): capsule check radius and stance test points, the eye point, the body's
//   yaw, stances, `moving`, friction switching, jump and landing, in that order.
// - Physics step (OnPhysicsStep): nothing while the time scale is 0 or less; otherwise the
//   current weapon, cast geometry, the input step, ground contact with step-up, landing and fall
//   damage, speed ramps, ground detection and slope, the movement force, gravity and the upward
//   speed limit, in that order (walker/walker_motion.cpp lists them).
// - Contacts: moving platforms (objects with a component registered as MovingPlatform or
//   MovingElevator) carry the body and the camera object by parenting; steep contacts set
//   capsuleTooSteep.
// - All public fields are the movement state other components read (grounded, crouched, prone,
//   sprintActive, moving, jumping, leanAmt, swimming, climbing, capsule, midPos, ...). The stance,
//   sprint, lean, water and climbing fields exist with their start values; the water volumes and
//   ladders set inWater, belowWater, swimming, holdingBreath and climbing.
// - Falling damage reaches the player state through FPSPlayer::ApplyDamage (no attacker, not
//   melee): the whole measured drop times fallDamageMultiplier once it exceeds
//   fallDamageThreshold.
// - The input record is read through a const link and never written; the camera follows the body.
// - Rules in helper objects beside the steps (player/walker/): StanceHeights (capsule and camera
//   height per stance), JumpRule (when a jump starts, lands, re-arms), SpeedRamp (the speed and
//   its factors), WaterMovement (what swimming and climbing change). The fields stay here.
#pragma once

#include <optional>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"

class CameraControl;
class Footsteps;
class PlayerCharacter;
namespace fl {
class PlayerWeapons;
class WeaponBehavior;
class WeaponPivot;
}  // namespace fl
class FPSPlayer;
class InputControl;
class SmoothMouseLook;

// How the sprint button works.
enum class sprintType { hold = 0, toggle = 1, both = 2 };

class FPSRigidBodyWalker : public fl::Component {
 public:
  // ---- Links ----
  fl::Ref<FPSPlayer> FPSPlayerComponent;
  fl::Ref<const InputControl> InputComponent;  // the command record, read only
  fl::Ref<SmoothMouseLook> SmoothMouseLookComponent;
  fl::Ref<Footsteps> FootstepsComponent;               // required, on the look object
  fl::Ref<fl::WeaponBehavior> WeaponBehaviorComponent;  // the current weapon, from the player state
  fl::Ref<fl::WeaponPivot> WeaponPivotComponent;        // optional, below the weapon root
  fl::Ref<fl::PlayerWeapons> PlayerWeaponsComponent;    // required, on the weapon root
  fl::Ref<CameraControl> CameraControlComponent;
  fl::Ref<fl::Animator> CameraAnimatorComponent;
  fl::Ref<fl::Rigidbody> RigidbodyComponent;
  fl::Ref<fl::CapsuleCollider> capsule;
  fl::Ref<fl::SphereCollider> sphereCol;
  fl::Ref<fl::SceneObject> leanObj;  // scene value
  fl::Ref<fl::CapsuleCollider> leanCol;
  fl::Ref<fl::SceneObject> mainObj;    // scene value: the player's root object
  fl::Ref<fl::SceneObject> weaponObj;  // scene value: the weapon root
  fl::Ref<fl::SceneObject> CameraObj;  // scene value: the look object
  fl::Transform* myTransform = nullptr;
  fl::Ref<fl::SceneObject> PlayerCharacterObj;  // the visible body, set by that component
  fl::Ref<PlayerCharacter> PlayerCharacterComponent;  // optional: on PlayerCharacterObj
  fl::LayerMask clipMask;  // every ray, sphere and capsule test of this component

  // ---- Settings ----
  float walkSpeed = 4;
  float sprintSpeed = 9;
  float swimSpeed = 4;
  float jumpSpeed = 4;  // rescaled at start by the capsule height
  float climbSpeed = 4;
  float moveSpeedMult = 1;
  float diagonalStrafeAmt = 0.7071f;
  float backwardSpeedPercentage = 0.6f;
  float crouchSpeedPercentage = 0.55f;
  float proneSpeedPercentage = 0.45f;
  float strafeSpeedPercentage = 0.8f;
  float zoomSpeedPercentage = 0.6f;
  bool zoomSpeed = false;  // set by the aiming component while aiming
  bool allowJumping = true;
  float antiBunnyHopFactor = 0.35f;
  int slopeLimit = 40;
  float maxStepHeight = 0.8f;
  float stepDelay = 0.1f;
  float verticalSpeedLimit = 9;
  bool lowerMoveFriction = true;
  float fallDamageThreshold = 5.5f;
  float fallDamageMultiplier = 2;
  float standingCapsuleheight = 2.0f;
  float crouchingCapsuleHeight = 1.25f;
  float standingCamHeight = 0.89f;
  float crouchingCamHeight = 0.45f;
  float proneCamHeight = -0.2f;
  float capsuleCastHeight = 0.75f;  // replaced at start by 0.45 x capsule height
  float eyeHeight = -0.4f;
  bool jumpingAnims = true;  // the weapon pivot plays jump and land animations

  // Stances, sprint, lean and water.
  bool allowCrouch = true;
  bool allowProne = true;
  bool allowLeaning = true;
  bool allowSprinting = true;
  float crouchDelay = 0.57f;
  float proneDelay = 0.8f;
  sprintType sprintMode = sprintType::both;
  bool limitedSprint = true;
  float staminaForSprint = 5;
  bool sprintRegenWait = true;
  float sprintRegenTime = 3;
  bool catchBreathSound = true;
  bool forwardSprintOnly = true;
  bool sprintReload = false;
  bool jumpCancelsSprint = false;
  float leanDistance = 0.75f;
  float standLeanAmt = 1;
  float crouchLeanAmt = 1;
  bool lowerGunForClimb = true;
  bool lowerGunForSwim = true;
  bool lowerGunForHold = true;
  float holdBreathDuration = 15;
  float drownDamage = 7;

  // ---- Fixed internal values ----
  float InputLerpSpeed = 12;
  int maxVelocityChange = 5;
  float rayCastHeight = 2.6f;        // set at start to 1.3 x capsule height
  float capsuleCheckRadius = 0.45f;  // 0.9 x capsule radius, every frame

  // ---- Published state ----
  bool grounded = false;
  bool moving = false;
  bool jumping = false;
  float fallingDistance = 0;
  float landStartTime = 0;
  float airTime = 0;
  float inputX = 0;
  float inputY = 0;
  float inputXSmoothed = 0;
  float inputYSmoothed = 0;
  fl::Vector3 velocity;
  fl::Vector3 moveDirection;
  bool rayTooSteep = false;
  bool capsuleTooSteep = false;
  bool playerParented = false;
  float camDampSpeed = 0.1f;
  fl::Asset<fl::AudioClip> landfx;
  float playerHeightMod = 0;
  fl::Vector3 eyePos;
  // Stance test points (bottom, standing top, crouching top), recomputed every frame.
  fl::Vector3 bottomPos;
  fl::Vector3 standTopPos;
  fl::Vector3 crouchTopPos;
  fl::Vector3 upVec{0, 1, 0};
  fl::Vector3 myUpVec{0, 1, 0};

  // Stance state.
  bool crouched = false;
  bool prone = false;
  bool crouchState = false;
  bool proneState = false;
  bool crouchRisen = true;
  bool proneRisen = true;
  bool proneMove = false;
  float lastCrouchTime = 0;
  float lastProneTime = 0;
  float midPos = 0.89f;
  // Sprint state.
  bool sprintActive = false;
  bool canRun = false;
  bool cancelSprint = false;
  float sprintStart = 0;
  float sprintEnd = 0;
  bool sprintStartState = false;
  bool sprintEndState = false;
  float sprintStopTime = 0;
  bool sprintStopState = false;
  bool staminaDepleted = false;
  bool breathFxState = false;
  float staminaForSprintAmt = 5;
  float sprintDelay = 0.4f;
  // Lean state.
  float leanAmt = 0;
  float leanPos = 0;
  float leanVel = 0;
  float leanFactorAmt = 1;
  fl::Vector3 leanCheckPos;
  fl::Vector3 leanCheckPos2;
  // Water and climbing state.
  bool inWater = false;
  bool belowWater = false;
  bool swimming = false;
  bool holdingBreath = false;
  bool canWaterJump = true;
  float swimmingVerticalSpeed = 0;
  float swimStartTime = 0;
  float diveStartTime = 0;
  bool drowning = false;
  float drownStartTime = 0;
  bool climbing = false;
  float verticalSpeedAmt = 4;
  bool hideWeapon = false;
  bool hideState = false;
  bool holdingObject = false;  // set by the object-carrying component

  // ---- Working state ----
  float speed = 0;
  float speedAmtX = 1;
  float speedAmtY = 1;
  float crouchSpeedAmt = 1;
  float proneSpeedAmt = 1;
  float zoomSpeedAmt = 1;
  float InputXLerpSpeed = 12;
  float InputYLerpSpeed = 12;
  float limitStrafeSpeed = 1;
  fl::Vector3 checkDirection;
  fl::Vector3 velocityChange;
  fl::Vector3 sweepBase;
  fl::Vector3 sweepHeight;
  float capsuleCastDist = 0;
  fl::Vector3 p1;
  fl::Vector3 p2;
  float stepDist = 0;
  float lastStepTime = -64;
  bool falling = false;
  float fallStartLevel = 0;
  bool airTimeState = false;
  float jumpTimer = 0;
  bool jumpBtn = true;
  bool jumpfxstate = true;
  bool landState = false;
  bool frictionState = false;  // true while the friction is low
  bool parentState = false;
  float lowpos = 0;
  float cameraSmoothSpeedAmt = 0.075f;
  std::optional<fl::RaycastHit> rayHit;
  std::optional<fl::RaycastHit> capHit;
  std::optional<fl::RaycastHit> hit2;
  std::optional<fl::RaycastHit> stepHit;
  std::optional<fl::RaycastHit> stepHit2;
  fl::PhysicMaterial capsuleMaterial;  // the capsule's material, switched by the friction rule

  static void Describe(fl::TypeBuilder<FPSRigidBodyWalker>& t);

  void OnEnable() override;
  void OnStart() override;
  void OnFrame() override;
  void OnPhysicsStep() override;
  void OnContactBegin(const fl::Contact& contact) override;
  void OnContactStay(const fl::Contact& contact) override;
  void OnContactEnd(const fl::Contact& contact) override;

  // Deals fallDistance x fallDamageMultiplier to the player (when the multiplier is above 0).
  void CalculateFallingDamage(float fallDistance);

  // The jump's upward velocity change for the current jumpSpeed and gravity.
  float JumpVelocityChange() const;

 private:
  // Frame step pieces (fps_rigid_body_walker.cpp).
  void UpdateStanceTestPoints();
  void FaceLookYaw();
  void SwitchFriction();
  void JumpAndLanding();
  void PlayLanding();
  // Stances (walker_stance.cpp).
  void CrouchAndProne();
  void CapsuleHeightByStance(float dt);
  void SprintAndStamina(float dt);
  void Leaning(float dt);
  void ClimbSwimVertical();
  void Drowning();
  void WeaponLowering();
  void SwimBuoyancy(float dt);
  // Physics step pieces (walker_motion.cpp, walker_ground.cpp).
  void CastGeometry();
  void InputStep(float dt);
  void StepUp();
  void LandFromFall();
  void Fall();
  void SpeedRamps(float dt);
  void DetectGround();
  void ApplyMovementForce();
  void ApplyGravity();
  void LimitUpwardSpeed();

  // Shared helpers.
  fl::Physics* physics() const;
  float CapsuleHeight() const;
  float CapsuleRadius() const;
  float CapsuleMinY() const;
  float Now() const;
  float LookPitch() const;
  bool PronePitchLimited() const;
  // The player's hit points (100 while there is no player state).
  float HitPoints() const;
  bool Restarting() const;
  void PlayAtCamera(const fl::Asset<fl::AudioClip>& clip, float volume = 1.0f);
  fl::Transform* CameraTransform() const;
  void FireCameraTrigger(const char* trigger);
  bool IsPlatform(const fl::SceneObject& o) const;
  fl::RaycastQuery Ray(fl::Vector3 origin, fl::Vector3 dir, float distance) const;
};

FL_ENUM_NAMES(sprintType, {sprintType::hold, "hold"}, {sprintType::toggle, "toggle"},
              {sprintType::both, "both"})
