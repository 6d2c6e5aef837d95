// FPSRigidBodyWalker's physics step: the order of its pieces, the input step with the obstacle
// check, the speed model, the velocity change, extra gravity and the upward speed limit.
#include <cmath>

#include "platform/core/engine.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"
#include "player/walker/speed_ramp.h"
#include "player/walker/water_movement.h"
#include "weapons/weapon_behavior.h"

using fl::Vector3;

// The order matters: the velocity is read before the force that is computed from it, and the input
// step sets the commands that the speed ramps and the movement force read. The ramps run before
// the capsule step, so they see the midPos of the step before.
void FPSRigidBodyWalker::OnPhysicsStep() {
  if (!capsule || !RigidbodyComponent) return;
  if (time().timeScale <= 0) return;
  float dt = time().fixedDeltaTime;

  WeaponBehaviorComponent = FPSPlayerComponent ? FPSPlayerComponent->WeaponBehaviorComponent.get() : nullptr;
  CastGeometry();
  velocity = RigidbodyComponent->velocity();
  // At 1 hit point or less the commands keep their last values; ApplyMovementForce uses the same
  // limit, so they no longer move the body.
  if (HitPoints() > 1) InputStep(dt);
  WeaponLowering();
  if (grounded) {
    StepUp();
    LandFromFall();
  } else {
    Fall();
  }
  SprintAndStamina(dt);
  SpeedRamps(dt);
  if (time().timeSinceLevelLoad > 0.5f) CapsuleHeightByStance(dt);
  Leaning(dt);
  ClimbSwimVertical();
  Drowning();
  DetectGround();
  // Set after InputStep, so a change reaches the movement force in this step but the obstacle
  // check only in the next.
  limitStrafeSpeed = (std::fabs(inputX) > 0.5f && std::fabs(inputY) > 0.5f) ? diagonalStrafeAmt : 1.0f;
  ApplyMovementForce();
  SwimBuoyancy(dt);
  ApplyGravity();
  LimitUpwardSpeed();
}

// Prepares the shapes for two later casts: p1 starts the ground cast, and sweepBase, sweepHeight
// and capsuleCastDist form the obstacle sweep. Standing with a capsuleCheckRadius of 0.4 and
// playerHeightMod 0, the sweep spans 0.12 below to 0.3 above the position and reaches 0.5 ahead.
void FPSRigidBodyWalker::CastGeometry() {
  float r = capsuleCheckRadius;
  float h = CapsuleHeight();
  Vector3 pos = myTransform->position();
  p1 = pos;
  p2 = prone ? pos + upVec * (0.4f * h) : pos + myUpVec * (0.45f * h);
  capsuleCastDist = prone ? 0.25f * r : 0.2f * playerHeightMod + 0.5f;
  sweepBase = prone ? pos : pos - upVec * (0.3f * r);
  float k = prone ? 0.25f : (crouched ? 0.5f : 0.75f);
  sweepHeight = pos + upVec * (r * k);
}

void FPSRigidBodyWalker::InputStep(float dt) {
  const InputControl* in = InputComponent.get();
  if (!in) return;
  float moveX = in->moveX;
  float moveY = in->moveY;
  float dz = in->deadzone;
  float now = Now();

  // 1. and 2. The obstacle check along the commanded direction.
  checkDirection = myTransform->TransformDirection({moveX * limitStrafeSpeed, 0, moveY * limitStrafeSpeed});
  hit2.reset();
  if (fl::Physics* p = physics()) {
    fl::CapsuleCastQuery q;
    q.point1 = sweepBase;
    q.point2 = sweepHeight;
    q.radius = 0.45f * capsuleCheckRadius;
    q.direction = checkDirection;
    q.maxDistance = capsuleCastDist;
    q.layerMask = clipMask.value;
    q.triggers = fl::QueryTriggers::Ignore;
    hit2 = p->CapsuleCast(q);
  }

  // 3. Forward command.
  auto deadZoned = [dz](float v) { return std::fabs(v) > dz ? v : 0.0f; };
  // A hit on a rigidbody, or any hit while off the ground, does not stop the command once 0.5 s
  // have passed since airTime.
  bool passable = hit2 && (((hit2->rigidbody != nullptr || !grounded) && now - airTime >= 0.5f) ||
                           (hit2->collider && hit2->collider->isTrigger));
  if (!hit2 || climbing) {
    if (sprintActive && forwardSprintOnly) {
      inputY = 1;
    } else if (sprintActive) {
      float target = std::fabs(moveY) > dz ? fl::Mathf::Sign(moveY) : 0.0f;
      // While sprinting inputY itself is eased toward full speed, and inputYSmoothed then eases
      // toward it again at the end, so the start is softer than when walking.
      inputY = fl::Mathf::Lerp(inputY, target, dt * InputYLerpSpeed);
    } else if (PronePitchLimited()) {
      inputY = 0;
      // Clearing the smoothed value as well stops the body in this step instead of letting it ease
      // out.
      inputYSmoothed = 0;
    } else {
      inputY = deadZoned(moveY);
    }
    InputYLerpSpeed = WaterMovement::InputLerpSpeed(swimming, InputLerpSpeed);
  } else if (passable) {
    inputY = PronePitchLimited() ? 0.0f : deadZoned(moveY);
  } else {
    // A solid, static obstacle ahead: stop at once, but backing away works.
    inputY = (moveY < -dz && !PronePitchLimited()) ? moveY : 0.0f;
    // At a 0.02 s step the blend weight below becomes 128 x 0.02 = 2.56, past a full step, where a
    // low rate would ease the stop out. The rate stays until a step with a clear path, or while
    // climbing, sets it back.
    InputYLerpSpeed = 128;
  }

  // 4. and 5. Strafe command.
  InputXLerpSpeed = WaterMovement::InputLerpSpeed(swimming, InputLerpSpeed);
  if (sprintActive) {
    // Sprinting makes strafing all or nothing: 0.5 becomes 1 and 0.3 becomes 0.
    inputX = std::fabs(moveX) > 0.4f ? fl::Mathf::Sign(moveX) : 0.0f;
  } else if (PronePitchLimited()) {
    inputX = 0;
    inputXSmoothed = 0;
  } else {
    inputX = moveX;
  }

  // 6. and 7.
  if (Restarting()) inputX = inputY = 0;
  // In water at 0.02 s steps the weight is 3 x 0.02 = 0.06, so a full command from rest gives
  // 0.06, then about 0.116.
  inputXSmoothed = fl::Mathf::Lerp(inputXSmoothed, inputX, dt * InputXLerpSpeed);
  inputYSmoothed = fl::Mathf::Lerp(inputYSmoothed, inputY, dt * InputYLerpSpeed);
}

// Ramps the base speed and the five factors separately; ApplyMovementForce multiplies them, so
// conditions that hold together slow the body further.
void FPSRigidBodyWalker::SpeedRamps(float dt) {
  if (canRun)
    SpeedRamp::Ramp(speed, sprintSpeed, 12, dt);
  else
    SpeedRamp::Ramp(speed, WaterMovement::SpeedTarget(swimming, swimSpeed, walkSpeed, moveSpeedMult), 16, dt);
  SpeedRamp::Toward(zoomSpeedAmt, zoomSpeed, zoomSpeedPercentage, dt);
  // The midPos test also lowers this factor while prone with the stock heights, since the lying
  // camera is below the standing one.
  SpeedRamp::Toward(crouchSpeedAmt, crouched || midPos < standingCamHeight, crouchSpeedPercentage, dt);
  SpeedRamp::Toward(proneSpeedAmt, prone && midPos < standingCamHeight, proneSpeedPercentage, dt);
  SpeedRamp::Toward(speedAmtY, inputY < 0, backwardSpeedPercentage, dt);
  SpeedRamp::Toward(speedAmtX, inputX != 0 && inputY == 0, strafeSpeedPercentage, dt);
}

// Steers by velocity instead of by position: it computes the wanted velocity and applies the
// difference from the current one as a single change. It still works for 0.45 s after airTime,
// which leaves some control in the air.
void FPSRigidBodyWalker::ApplyMovementForce() {
  bool recentlyLeftGround = Now() - airTime < 0.45f;
  bool held = WaterMovement::Held(swimming, climbing);
  bool alive = HitPoints() > 1;
  bool restarting = Restarting();
  if (!((grounded || held || recentlyLeftGround) && alive && !restarting)) {
    // Below 1 hit point, or restarting: the look stops following the input.
    bool dead = HitPoints() < 1;
    if ((dead || restarting) && SmoothMouseLookComponent) SmoothMouseLookComponent->SetEnabled(false);
    return;
  }
  moveDirection = myTransform->TransformDirection(
                      {inputXSmoothed * limitStrafeSpeed, 0, inputYSmoothed * limitStrafeSpeed}) *
                  (speed * speedAmtX * speedAmtY * crouchSpeedAmt * proneSpeedAmt * zoomSpeedAmt);
  // moveDirection is already updated here, so the next DetectGround looks along the new command
  // and can release a body that turns away from the slope.
  if (capsuleTooSteep && rayTooSteep && !held) return;

  float maxChange = static_cast<float>(maxVelocityChange);
  velocityChange = moveDirection - velocity;
  // Each axis is limited on its own: with a limit of 5, going from -3 to 4 asks for 7 and gets 5,
  // and the rest follows in later steps.
  velocityChange.x = fl::Mathf::Clamp(velocityChange.x, -maxChange, maxChange);
  velocityChange.z = fl::Mathf::Clamp(velocityChange.z, -maxChange, maxChange);
  // The vertical speed is left to gravity and jumps unless the body is climbing.
  velocityChange.y = 0;
  if (climbing) {
    const InputControl* in = InputComponent.get();
    if (in && in->moveY > 0.1f) {
      velocityChange.y = verticalSpeedAmt;
    } else if (in && in->jumpHold) {
      velocityChange.y = 0.75f * climbSpeed;
      inputY = 1;
    } else if (in && in->crouchHold) {
      velocityChange.y = -0.75f * climbSpeed;
      inputY = -1;
    }
  }
  RigidbodyComponent->AddForce(velocityChange, fl::ForceMode::VelocityChange);
}

// Off the ground or standing, the body gets gravity twice, once from the engine and once from the
// force below: with -9.81 it accelerates at 19.62. On the ground, crouched or prone, it gets only
// the engine's.
void FPSRigidBodyWalker::ApplyGravity() {
  if (WaterMovement::Held(swimming, climbing)) {
    RigidbodyComponent->useGravity = false;
    return;
  }
  RigidbodyComponent->useGravity = true;
  if (grounded && (crouched || prone)) return;
  const fl::Physics* p = physics();
  float g = p ? p->gravity().y : -9.81f;
  RigidbodyComponent->AddForce({0, g * RigidbodyComponent->mass, 0}, fl::ForceMode::Force);
}

// Writes the velocity back only when the rise is too fast, and keeps x and z; falls are not
// slowed.
void FPSRigidBodyWalker::LimitUpwardSpeed() {
  Vector3 v = RigidbodyComponent->velocity();
  if (v.y > verticalSpeedLimit) {
    v.y = fl::Mathf::Clamp(v.y, -500.0f, verticalSpeedLimit);
    RigidbodyComponent->SetVelocity(v);
  }
}
