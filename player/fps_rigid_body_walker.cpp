// FPSRigidBodyWalker: type description, start-up, the frame step and shared helpers. The physics
// step is in walker/walker_motion.cpp and walker/walker_ground.cpp, the contact rules in
// walker/walker_platforms.cpp, stances, sprint, lean and water in walker/walker_stance.cpp.
#include "player/fps_rigid_body_walker.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/input_control.h"
#include "player/one_shot_sound.h"
#include "player/footsteps.h"
#include "player/player_character.h"
#include "player/required_link.h"
#include "player/smooth_mouse_look.h"
#include "player/walker/jump_rule.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"
#include "weapons/weapon_pivot.h"

using fl::Vector3;
using fl::Mathf::Clamp;

// Binds name strings to members, tuning settings first and live state after. Members without an
// entry, such as jumpTimer, landState and frictionState, cannot be reached through this
// description, so a new setting needs its own line here as well as a default in the class.
void FPSRigidBodyWalker::Describe(fl::TypeBuilder<FPSRigidBodyWalker>& t) {
  t.Field("leanObj", &FPSRigidBodyWalker::leanObj);
  t.Field("mainObj", &FPSRigidBodyWalker::mainObj);
  t.Field("weaponObj", &FPSRigidBodyWalker::weaponObj);
  t.Field("CameraObj", &FPSRigidBodyWalker::CameraObj);
  t.Field("PlayerCharacterObj", &FPSRigidBodyWalker::PlayerCharacterObj);
  t.Field("clipMask", &FPSRigidBodyWalker::clipMask);
  t.Field("walkSpeed", &FPSRigidBodyWalker::walkSpeed);
  t.Field("sprintSpeed", &FPSRigidBodyWalker::sprintSpeed);
  t.Field("swimSpeed", &FPSRigidBodyWalker::swimSpeed);
  t.Field("jumpSpeed", &FPSRigidBodyWalker::jumpSpeed);
  t.Field("climbSpeed", &FPSRigidBodyWalker::climbSpeed);
  // OnStart sets this back to 1, so a value supplied before start is lost. The same goes for
  // capsuleCastHeight, playerHeightMod, midPos and staminaForSprintAmt, which OnStart derives from
  // other settings.
  t.Field("moveSpeedMult", &FPSRigidBodyWalker::moveSpeedMult);
  t.Field("diagonalStrafeAmt", &FPSRigidBodyWalker::diagonalStrafeAmt);
  t.Field("backwardSpeedPercentage", &FPSRigidBodyWalker::backwardSpeedPercentage);
  t.Field("crouchSpeedPercentage", &FPSRigidBodyWalker::crouchSpeedPercentage);
  t.Field("proneSpeedPercentage", &FPSRigidBodyWalker::proneSpeedPercentage);
  t.Field("strafeSpeedPercentage", &FPSRigidBodyWalker::strafeSpeedPercentage);
  t.Field("zoomSpeedPercentage", &FPSRigidBodyWalker::zoomSpeedPercentage);
  t.Field("zoomSpeed", &FPSRigidBodyWalker::zoomSpeed);
  t.Field("allowJumping", &FPSRigidBodyWalker::allowJumping);
  t.Field("antiBunnyHopFactor", &FPSRigidBodyWalker::antiBunnyHopFactor);
  t.Field("slopeLimit", &FPSRigidBodyWalker::slopeLimit);
  t.Field("maxStepHeight", &FPSRigidBodyWalker::maxStepHeight);
  t.Field("stepDelay", &FPSRigidBodyWalker::stepDelay);
  t.Field("verticalSpeedLimit", &FPSRigidBodyWalker::verticalSpeedLimit);
  t.Field("lowerMoveFriction", &FPSRigidBodyWalker::lowerMoveFriction);
  t.Field("fallDamageThreshold", &FPSRigidBodyWalker::fallDamageThreshold);
  t.Field("fallDamageMultiplier", &FPSRigidBodyWalker::fallDamageMultiplier);
  t.Field("standingCapsuleheight", &FPSRigidBodyWalker::standingCapsuleheight);
  t.Field("crouchingCapsuleHeight", &FPSRigidBodyWalker::crouchingCapsuleHeight);
  t.Field("standingCamHeight", &FPSRigidBodyWalker::standingCamHeight);
  t.Field("crouchingCamHeight", &FPSRigidBodyWalker::crouchingCamHeight);
  t.Field("proneCamHeight", &FPSRigidBodyWalker::proneCamHeight);
  t.Field("capsuleCastHeight", &FPSRigidBodyWalker::capsuleCastHeight);
  t.Field("eyeHeight", &FPSRigidBodyWalker::eyeHeight);
  t.Field("jumpingAnims", &FPSRigidBodyWalker::jumpingAnims);
  t.Field("allowCrouch", &FPSRigidBodyWalker::allowCrouch);
  t.Field("allowProne", &FPSRigidBodyWalker::allowProne);
  t.Field("allowLeaning", &FPSRigidBodyWalker::allowLeaning);
  t.Field("allowSprinting", &FPSRigidBodyWalker::allowSprinting);
  t.Field("crouchDelay", &FPSRigidBodyWalker::crouchDelay);
  t.Field("proneDelay", &FPSRigidBodyWalker::proneDelay);
  t.Field("sprintMode", &FPSRigidBodyWalker::sprintMode);
  t.Field("limitedSprint", &FPSRigidBodyWalker::limitedSprint);
  t.Field("staminaForSprint", &FPSRigidBodyWalker::staminaForSprint);
  t.Field("sprintRegenWait", &FPSRigidBodyWalker::sprintRegenWait);
  t.Field("sprintRegenTime", &FPSRigidBodyWalker::sprintRegenTime);
  t.Field("catchBreathSound", &FPSRigidBodyWalker::catchBreathSound);
  t.Field("forwardSprintOnly", &FPSRigidBodyWalker::forwardSprintOnly);
  t.Field("sprintReload", &FPSRigidBodyWalker::sprintReload);
  t.Field("jumpCancelsSprint", &FPSRigidBodyWalker::jumpCancelsSprint);
  t.Field("leanDistance", &FPSRigidBodyWalker::leanDistance);
  t.Field("standLeanAmt", &FPSRigidBodyWalker::standLeanAmt);
  t.Field("crouchLeanAmt", &FPSRigidBodyWalker::crouchLeanAmt);
  t.Field("lowerGunForClimb", &FPSRigidBodyWalker::lowerGunForClimb);
  t.Field("lowerGunForSwim", &FPSRigidBodyWalker::lowerGunForSwim);
  t.Field("lowerGunForHold", &FPSRigidBodyWalker::lowerGunForHold);
  t.Field("holdBreathDuration", &FPSRigidBodyWalker::holdBreathDuration);
  t.Field("drownDamage", &FPSRigidBodyWalker::drownDamage);
  // Published state (read by other components, the script runner and the tests).
  t.Field("grounded", &FPSRigidBodyWalker::grounded);
  t.Field("moving", &FPSRigidBodyWalker::moving);
  t.Field("jumping", &FPSRigidBodyWalker::jumping);
  t.Field("fallingDistance", &FPSRigidBodyWalker::fallingDistance);
  t.Field("landStartTime", &FPSRigidBodyWalker::landStartTime);
  // Despite its name this holds a time stamp, not a duration: JumpAndLanding gets the seconds in
  // the air from now - airTime. landStartTime is used the same way.
  t.Field("airTime", &FPSRigidBodyWalker::airTime);
  t.Field("inputX", &FPSRigidBodyWalker::inputX);
  t.Field("inputY", &FPSRigidBodyWalker::inputY);
  t.Field("inputXSmoothed", &FPSRigidBodyWalker::inputXSmoothed);
  t.Field("inputYSmoothed", &FPSRigidBodyWalker::inputYSmoothed);
  t.Field("velocity", &FPSRigidBodyWalker::velocity);
  t.Field("moveDirection", &FPSRigidBodyWalker::moveDirection);
  t.Field("rayTooSteep", &FPSRigidBodyWalker::rayTooSteep);
  t.Field("capsuleTooSteep", &FPSRigidBodyWalker::capsuleTooSteep);
  t.Field("playerParented", &FPSRigidBodyWalker::playerParented);
  t.Field("camDampSpeed", &FPSRigidBodyWalker::camDampSpeed);
  t.Field("landfx", &FPSRigidBodyWalker::landfx);
  t.Field("playerHeightMod", &FPSRigidBodyWalker::playerHeightMod);
  t.Field("eyePos", &FPSRigidBodyWalker::eyePos);
  t.Field("crouched", &FPSRigidBodyWalker::crouched);
  t.Field("prone", &FPSRigidBodyWalker::prone);
  t.Field("proneMove", &FPSRigidBodyWalker::proneMove);
  t.Field("crouchRisen", &FPSRigidBodyWalker::crouchRisen);
  t.Field("proneRisen", &FPSRigidBodyWalker::proneRisen);
  t.Field("midPos", &FPSRigidBodyWalker::midPos);
  t.Field("sprintActive", &FPSRigidBodyWalker::sprintActive);
  t.Field("canRun", &FPSRigidBodyWalker::canRun);
  t.Field("cancelSprint", &FPSRigidBodyWalker::cancelSprint);
  t.Field("staminaForSprintAmt", &FPSRigidBodyWalker::staminaForSprintAmt);
  t.Field("leanAmt", &FPSRigidBodyWalker::leanAmt);
  t.Field("leanPos", &FPSRigidBodyWalker::leanPos);
  t.Field("hideWeapon", &FPSRigidBodyWalker::hideWeapon);
  t.Field("inWater", &FPSRigidBodyWalker::inWater);
  t.Field("belowWater", &FPSRigidBodyWalker::belowWater);
  t.Field("swimming", &FPSRigidBodyWalker::swimming);
  t.Field("holdingBreath", &FPSRigidBodyWalker::holdingBreath);
  t.Field("canWaterJump", &FPSRigidBodyWalker::canWaterJump);
  t.Field("swimStartTime", &FPSRigidBodyWalker::swimStartTime);
  t.Field("diveStartTime", &FPSRigidBodyWalker::diveStartTime);
  t.Field("drowning", &FPSRigidBodyWalker::drowning);
  t.Field("climbing", &FPSRigidBodyWalker::climbing);
  t.Field("holdingObject", &FPSRigidBodyWalker::holdingObject);
  t.Field("speed", &FPSRigidBodyWalker::speed);
  t.Field("lastStepTime", &FPSRigidBodyWalker::lastStepTime);
  t.Field("falling", &FPSRigidBodyWalker::falling);
  t.Field("fallStartLevel", &FPSRigidBodyWalker::fallStartLevel);
  t.Field("jumpBtn", &FPSRigidBodyWalker::jumpBtn);
}
FL_REGISTER_COMPONENT(FPSRigidBodyWalker)

// ---- Start-up -----------------------------------------------------------------------------------

void FPSRigidBodyWalker::OnEnable() {
  // Caches the components on the same object. The other methods use myTransform without a null
  // test, so this has to run before any of them.
  myTransform = &transform();
  RigidbodyComponent = GetComponent<fl::Rigidbody>();
  if (RigidbodyComponent) {
    // Contacts must not tip or spin the capsule, because CapsuleMinY assumes it stands upright and
    // FaceLookYaw alone supplies the heading.
    RigidbodyComponent->freezeRotation = true;
    RigidbodyComponent->useGravity = true;
  }
  capsule = GetComponent<fl::CapsuleCollider>();
  if (leanObj) leanCol = leanObj->GetComponent<fl::CapsuleCollider>();
  sphereCol = GetComponent<fl::SphereCollider>();
}

// Resolves links first, then derives sizes from the settings. It must run once per walker:
// jumpSpeed is rescaled in place, so a second run would scale it again.
void FPSRigidBodyWalker::OnStart() {
  // Repeats the lookup in case the body or capsule was not found earlier. A missing Rigidbody is
  // tolerated from here on, since its uses are guarded, but a missing capsule ends start-up and
  // disables the component.
  if (!RigidbodyComponent || !capsule) OnEnable();
  if (!capsule) {
    fl::LogError("FPSRigidBodyWalker on \"" + object().Path() +
                 "\" needs a CapsuleCollider on the same object");
    SetEnabled(false);
    return;
  }
  // 1. Links.
  if (CameraObj) {
    SmoothMouseLookComponent = CameraObj->GetComponent<SmoothMouseLook>();
    FootstepsComponent = CameraObj->GetComponent<Footsteps>();
    CameraControlComponent = CameraObj->GetComponentInChildren<CameraControl>(true);
  }
  FPSPlayerComponent = GetComponent<FPSPlayer>();
  InputComponent = GetComponent<InputControl>();
  // Falls back to the main camera when CameraObj is unset or has no CameraControl at or below it.
  // The link may still be null afterwards, so later code tests it.
  if (!CameraControlComponent) {
    if (fl::Camera* main = fl::Camera::Main(engine()))
      CameraControlComponent = main->GetComponent<CameraControl>();
  }
  if (CameraControlComponent) CameraAnimatorComponent = CameraControlComponent->GetComponent<fl::Animator>();
  if (weaponObj) {
    PlayerWeaponsComponent = weaponObj->GetComponent<fl::PlayerWeapons>();
    WeaponPivotComponent = weaponObj->GetComponentInChildren<fl::WeaponPivot>(true);
  }
  if (PlayerCharacterObj) PlayerCharacterComponent = PlayerCharacterObj->GetComponent<PlayerCharacter>();
  fl::shooter::RequireLink(*this, "FPSRigidBodyWalker", FootstepsComponent, "a Footsteps on its CameraObj");
  fl::shooter::RequireLink(*this, "FPSRigidBodyWalker", PlayerWeaponsComponent, "a PlayerWeapons on its weaponObj");
  // 2. to 4.
  if (CameraControlComponent) cameraSmoothSpeedAmt = CameraControlComponent->camSmoothSpeed;
  upVec = Vector3::Up();
  myUpVec = myTransform->up();
  // Keeps the five percentages as fractions from 0 to 1: a setting of 1.5 becomes 1 and -0.2
  // becomes 0.
  backwardSpeedPercentage = Clamp(backwardSpeedPercentage, 0.0f, 1.0f);
  crouchSpeedPercentage = Clamp(crouchSpeedPercentage, 0.0f, 1.0f);
  proneSpeedPercentage = Clamp(proneSpeedPercentage, 0.0f, 1.0f);
  strafeSpeedPercentage = Clamp(strafeSpeedPercentage, 0.0f, 1.0f);
  zoomSpeedPercentage = Clamp(zoomSpeedPercentage, 0.0f, 1.0f);
  // 5. Stamina and sprint set-up.
  switch (sprintMode) {
    case sprintType::hold:
      sprintDelay = 0;
      break;
    case sprintType::toggle:
      sprintDelay = 999;
      break;
    case sprintType::both:
      sprintDelay = 0.4f;
      break;
  }
  staminaForSprintAmt = staminaForSprint;
  moveSpeedMult = 1;
  // 6. to 9. Capsule and cast sizes.
  capsule->height = standingCapsuleheight;
  // Height difference from a 2.24 reference capsule; the default height of 2.0 gives -0.24.
  playerHeightMod = standingCapsuleheight - 2.24f;
  // A test radius slightly smaller than the real one, for example 0.45 for a radius of 0.5, so
  // tests at the body's own position do not catch walls it merely touches. The lean collider gets
  // the same radius.
  capsuleCheckRadius = capsule->radius * 0.9f;
  if (leanCol) leanCol->radius = capsuleCheckRadius;
  capsuleCastHeight = capsule->height * 0.45f;
  rayCastHeight = capsule->height * 1.3f;
  // The divisor works out as 2.24 / height, so jumpSpeed grows in proportion to the capsule. With
  // the defaults, 4 / (1 + 0.24 / 2.0) gives about 3.57; at a height of 2.24 the setting is
  // unchanged.
  jumpSpeed = jumpSpeed / (1.0f - playerHeightMod / capsule->height);
  // 10.
  lowpos = myTransform->position().y;
  // Working copy of the material. SwitchFriction edits its fields and assigns the whole copy back,
  // so other properties of the scene's material are kept.
  capsuleMaterial = capsule->material;
  midPos = standingCamHeight;
}

// ---- Frame step ---------------------------------------------------------------------------------

void FPSRigidBodyWalker::OnFrame() {
  if (!capsule) return;
  // Refreshed before the stance points, which use it, so a radius changed at run time takes effect
  // in the same frame.
  capsuleCheckRadius = capsule->radius * 0.9f;
  UpdateStanceTestPoints();
  Vector3 pos = myTransform->position();
  // Mirrors the distance from feet to pivot above the pivot, then adds eyeHeight. With the pivot
  // at the centre of a 2.0 capsule standing on y = 0, that is 1 + 1 - 0.4 = 1.6.
  eyePos = pos + myUpVec * (pos.y - CapsuleMinY()) + myUpVec * eyeHeight;
  FaceLookYaw();
  // Stances come before the jump because JumpAndLanding copies crouched and prone into its
  // decision.
  CrouchAndProne();
  // Input of 0.15 or less on both axes counts as standing still. This must precede SwitchFriction,
  // which acts on changes of moving.
  moving = std::fabs(inputY) > 0.15f || std::fabs(inputX) > 0.15f;
  SwitchFriction();
  JumpAndLanding();
}

// Computes sphere centres for testing whether a stance fits. With the feet at y = 0 and a radius
// of 0.45, the bottom centre is at 0.55, the standing top at 1.55 and the crouching top at 0.8.
// Adding the radius puts the upper edges at 2.0 and 1.25, exactly the two capsule heights.
void FPSRigidBodyWalker::UpdateStanceTestPoints() {
  float r = capsuleCheckRadius;
  Vector3 pos = myTransform->position();
  // The extra 0.1 lifts the lowest sphere off the floor, so the ground underfoot does not count as
  // an obstacle. The two lines below subtract it again to keep the top edge at the stance height.
  bottomPos = {pos.x, CapsuleMinY() + r + 0.1f, pos.z};
  standTopPos = bottomPos + upVec * (standingCapsuleheight - 0.1f - 2 * r);
  crouchTopPos = bottomPos + upVec * (crouchingCapsuleHeight - 0.1f - 2 * r);
}

// Copies only the yaw of the look object; pitch and roll are set to zero so that looking up or
// down never tilts the capsule. The world rotation is applied after the local one, so it decides
// the final heading when a parent is itself rotated.
void FPSRigidBodyWalker::FaceLookYaw() {
  if (!CameraObj) return;
  fl::Transform& look = CameraObj->transform();
  fl::Quaternion local = fl::Quaternion::Euler(0, look.localEulerAngles().y, 0);
  fl::Quaternion world = fl::Quaternion::Euler(0, look.eulerAngles().y, 0);
  // Setting a body's pose teleports it: only touch the transform when the yaw really changed.
  if (fl::Quaternion::Angle(myTransform->localRotation(), local) > 1e-4f)
    myTransform->SetLocalRotation(local);
  if (fl::Quaternion::Angle(myTransform->rotation(), world) > 1e-4f) myTransform->SetRotation(world);
  myUpVec = myTransform->up();
}

// Low friction while moving keeps the body from sticking to walls, and high friction at rest keeps
// it from sliding. frictionState limits the material writes to the moments when moving changes;
// until the first movement the capsule keeps its scene material.
void FPSRigidBodyWalker::SwitchFriction() {
  if (!lowerMoveFriction) return;
  if (moving && !frictionState) {
    // With Minimum the lower of the two touching materials counts, so 0.01 wins even on a rough
    // floor. Maximum in the other branch makes the capsule's 1 win on a slippery one.
    capsuleMaterial.frictionCombine = fl::PhysicMaterialCombine::Minimum;
    capsuleMaterial.dynamicFriction = 0.01f;
    capsuleMaterial.staticFriction = 0.01f;
    frictionState = true;
    capsule->material = capsuleMaterial;
  } else if (!moving && frictionState) {
    capsuleMaterial.frictionCombine = fl::PhysicMaterialCombine::Maximum;
    capsuleMaterial.dynamicFriction = 1;
    capsuleMaterial.staticFriction = 1;
    frictionState = false;
    capsule->material = capsuleMaterial;
  }
}

// Handles a finished jump first, then a new one, then re-arming. The order matters because each
// part reads the jumping and jumpBtn values left by the one before.
void FPSRigidBodyWalker::JumpAndLanding() {
  float now = Now();
  if (JumpRule::Lands(grounded, jumping, now - jumpTimer)) {
    PlayLanding();
    FireCameraTrigger("CamLand");
    // Landing disarms the jump until the Rearms check at the end of this method arms it again.
    // jumpfxstate is set here and cleared when the jump sound plays, so the sound is heard once
    // per landing.
    jumpBtn = false;
    jumpfxstate = true;
    jumping = false;
  }
  // Only more than 0.2 seconds in the air allows another landing sound. A hop of 0.1 seconds over
  // a bump leaves landState set, so PlayLanding stays quiet.
  if (!grounded && now - airTime > 0.2f) landState = false;

  const InputControl* in = InputComponent.get();
  // Without an input record a landing is still completed above, but no jump starts and nothing is
  // re-armed.
  if (!in) return;
  // Taken after the landing block so that it holds the updated jumping and jumpBtn. Having no
  // current weapon counts as the weapon allowing the jump.
  JumpRule::Situation situation{.grounded = grounded,
                                .jumping = jumping,
                                .allowJumping = allowJumping,
                                .jumpPress = in->jumpPress,
                                .jumpArmed = jumpBtn,
                                .weaponAllows = !WeaponBehaviorComponent || WeaponBehaviorComponent->canJumpZoom,
                                .crouched = crouched,
                                .prone = prone,
                                .belowWater = belowWater,
                                .canWaterJump = canWaterJump,
                                .climbing = climbing,
                                .tooSteep = rayTooSteep,
                                .inWater = inWater,
                                .sinceLanding = now - landStartTime,
                                .antiBunnyHop = antiBunnyHopFactor};
  if (JumpRule::MayJump(situation)) {
    jumpTimer = now;
    if (jumpfxstate && FPSPlayerComponent) {
      PlayAtCamera(FPSPlayerComponent->jumpfx);
      jumpfxstate = false;
    }
    if (jumpingAnims && WeaponPivotComponent) WeaponPivotComponent->PlayJumpAnim();
    FireCameraTrigger("CamJump");
    // VelocityChange ignores the body's mass and adds to its present vertical speed rather than
    // replacing it.
    if (RigidbodyComponent)
      RigidbodyComponent->AddForce({0, JumpVelocityChange(), 0}, fl::ForceMode::VelocityChange);
    jumping = true;
  }
  // Checked after a possible take-off, so a jump begun in this frame is passed on as jumping.
  if (JumpRule::Rearms(grounded, jumping, in->jumpHold, now - landStartTime, antiBunnyHopFactor)) jumpBtn = true;
}

// The landing sound and the weapon's landing animation play once per airborne phase.
void FPSRigidBodyWalker::PlayLanding() {
  // A missing landfx also skips the weapon animation and leaves landState unset, not just the
  // sound.
  if (inWater || !landfx || landState) return;
  PlayAtCamera(landfx);
  if (jumpingAnims && WeaponPivotComponent) WeaponPivotComponent->PlayLandAnim();
  landState = true;
}

float FPSRigidBodyWalker::JumpVelocityChange() const {
  const fl::Physics* p = physics();
  float g = p ? p->gravity().y : -9.81f;
  return std::sqrt(std::max(0.0f, -2.0f * jumpSpeed * g));
}

// Does not test fallDamageThreshold itself, so callers must do that first. With a multiplier of 2,
// a drop of 6 deals 12 damage.
void FPSRigidBodyWalker::CalculateFallingDamage(float fallDistance) {
  if (fallDamageMultiplier > 0 && FPSPlayerComponent)
    FPSPlayerComponent->ApplyDamage(fallDistance * fallDamageMultiplier, nullptr, false);
}

// ---- Helpers ------------------------------------------------------------------------------------

fl::Physics* FPSRigidBodyWalker::physics() const { return engine().Find<fl::Physics>(); }

// Until a capsule is found, the configured standing height and a radius of 0.5 stand in.
float FPSRigidBodyWalker::CapsuleHeight() const { return capsule ? capsule->height : standingCapsuleheight; }
float FPSRigidBodyWalker::CapsuleRadius() const { return capsule ? capsule->radius : 0.5f; }

// The lowest point of the upright capsule, from the current pose (the physics world's bounds
// lag behind a step-up until the next step).
float FPSRigidBodyWalker::CapsuleMinY() const {
  Vector3 centre = myTransform->TransformPoint(capsule ? capsule->center : Vector3{});
  // A capsule shorter than twice its radius is really a sphere, so the radius sets the lower
  // limit: height 0.8 with radius 0.5 reaches 0.5 below the centre, not 0.4.
  float half = std::max(CapsuleHeight() * 0.5f, CapsuleRadius());
  return centre.y - half;
}

float FPSRigidBodyWalker::Now() const { return time().time; }

// Without a mouse look component the pitch reads 0, which also means PronePitchLimited is false.
float FPSRigidBodyWalker::LookPitch() const {
  return SmoothMouseLookComponent ? SmoothMouseLookComponent->inputY : 0.0f;
}

bool FPSRigidBodyWalker::PronePitchLimited() const { return prone && LookPitch() > 25.0f; }

float FPSRigidBodyWalker::HitPoints() const {
  return FPSPlayerComponent ? FPSPlayerComponent->hitPoints : 100.0f;
}

bool FPSRigidBodyWalker::Restarting() const { return FPSPlayerComponent && FPSPlayerComponent->restarting; }

// This is the transform of the object holding CameraControl, which may differ from CameraObj. It
// can be null, so callers need a fallback as in PlayAtCamera.
fl::Transform* FPSRigidBodyWalker::CameraTransform() const {
  return CameraControlComponent ? &CameraControlComponent->transform() : nullptr;
}

void FPSRigidBodyWalker::PlayAtCamera(const fl::Asset<fl::AudioClip>& clip, float volume) {
  if (!clip) return;
  fl::Transform* cam = CameraTransform();
  PlayClipAt(engine(), clip, cam ? cam->position() : myTransform->position(), volume, 0, 1, 1, 500);
}

void FPSRigidBodyWalker::FireCameraTrigger(const char* trigger) {
  if (fl::Animator* a = CameraAnimatorComponent.get()) {
    // Resets the playback speed first, so a slowed or stopped animator still plays the triggered
    // animation at normal rate.
    a->speed = 1;
    a->SetTrigger(trigger);
  }
}

bool FPSRigidBodyWalker::IsPlatform(const fl::SceneObject& o) const {
  // Looks the components up by registered name, so no platform type has to be included here.
  // Renaming either registration would make this return false without a compile error.
  return o.GetComponentByName("MovingPlatform") || o.GetComponentByName("MovingElevator");
}

// Builds the query without running it. Triggers are ignored so that volumes without solid surfaces
// do not count as ground or walls, and clipMask limits which layers can be hit.
fl::RaycastQuery FPSRigidBodyWalker::Ray(Vector3 origin, Vector3 dir, float distance) const {
  fl::RaycastQuery q;
  q.origin = origin;
  q.direction = dir;
  q.maxDistance = distance;
  q.layerMask = clipMask.value;
  q.triggers = fl::QueryTriggers::Ignore;
  return q;
}
