// Ironsights: field of view, the view model's pose by stance, idle sway, kick-back, sights sounds
// and the bob amounts, in the order of the frame step. Also the weapon's aiming fields.
#include "weapons/ironsights.h"

#include <cmath>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"
#include "weapons/cam_and_weap_anims.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"
#include "weapons/weapon_pivot.h"

namespace fl {

void Ironsights::Describe(TypeBuilder<Ironsights>& t) {
  t.Field("zoomMode", &Ironsights::zoomMode);
  t.Field("defaultFov", &Ironsights::defaultFov);
  t.Field("sprintFov", &Ironsights::sprintFov);
  t.Field("weaponCamFovDiff", &Ironsights::weaponCamFovDiff);
  t.Field("zoomSensitivity", &Ironsights::zoomSensitivity);
  t.Field("sightsUpSnd", &Ironsights::sightsUpSnd);
  t.Field("sightsDownSnd", &Ironsights::sightsDownSnd);
  t.Field("walkBobSpeed", &Ironsights::walkBobSpeed);
  t.Field("sprintBobSpeed", &Ironsights::sprintBobSpeed);
  t.Field("crouchBobSpeed", &Ironsights::crouchBobSpeed);
  t.Field("proneBobSpeed", &Ironsights::proneBobSpeed);
  t.Field("zoomBobSpeed", &Ironsights::zoomBobSpeed);
  t.Field("swimBobSpeedFactor", &Ironsights::swimBobSpeedFactor);
  t.Field("nextFov", &Ironsights::nextFov);
  t.Field("newFov", &Ironsights::newFov);
  t.Field("FovSmoothSpeed", &Ironsights::FovSmoothSpeed);
  t.Field("zPosRec", &Ironsights::zPosRec);
  t.Field("zPosRecNext", &Ironsights::zPosRecNext);
  t.Field("tempGunPos", &Ironsights::tempGunPos);
  t.Field("camPositionBobAmt", &Ironsights::camPositionBobAmt);
  t.Field("camAngleBobAmt", &Ironsights::camAngleBobAmt);
  t.Field("weapPositionBobAmt", &Ironsights::weapPositionBobAmt);
  t.Field("weapAngleBobAmt", &Ironsights::weapAngleBobAmt);
  t.Field("rollReturnSpeed", &Ironsights::rollReturnSpeed);
  t.Field("rollReturnSpeedSwim", &Ironsights::rollReturnSpeedSwim);
  t.Field("lookRoll", &Ironsights::lookRoll);
  t.Field("btLookRoll", &Ironsights::btLookRoll);
  t.Field("swimLookRoll", &Ironsights::swimLookRoll);
  t.Field("walkStrafeRoll", &Ironsights::walkStrafeRoll);
  t.Field("sprintStrafeRoll", &Ironsights::sprintStrafeRoll);
  t.Field("side", &Ironsights::side);
  t.Field("raise", &Ironsights::raise);
  t.Field("jumpAmt", &Ironsights::jumpAmt);
  t.Field("switchMove", &Ironsights::switchMove);
  t.Field("climbMove", &Ironsights::climbMove);
  t.Field("reloading", &Ironsights::reloading);
  t.Field("dzAiming", &Ironsights::dzAiming);
  t.Field("gunObj", &Ironsights::gunObj);
  t.Field("pivot", &Ironsights::pivot);
  t.Field("pivotAmt", &Ironsights::pivotAmt);
  t.Field("WeapCameraObj", &Ironsights::WeapCameraObj);
}
FL_REGISTER_COMPONENT(Ironsights)

// The weapon's aiming fields (declared in weapon_behavior.h).
void WeaponBehavior::DescribeAiming(TypeBuilder<WeaponBehavior>& t) {
  t.Field("canZoom", &WeaponBehavior::canZoom);
  t.Field("showZoomedCrosshair", &WeaponBehavior::showZoomedCrosshair);
  t.Field("showAimingCrosshair", &WeaponBehavior::showAimingCrosshair);
  t.Field("shootFromBlock", &WeaponBehavior::shootFromBlock);
  t.Field("unzoomXPosition", &WeaponBehavior::unzoomXPosition);
  t.Field("unzoomYPosition", &WeaponBehavior::unzoomYPosition);
  t.Field("unzoomZPosition", &WeaponBehavior::unzoomZPosition);
  t.Field("zoomXPosition", &WeaponBehavior::zoomXPosition);
  t.Field("zoomYPosition", &WeaponBehavior::zoomYPosition);
  t.Field("zoomZPosition", &WeaponBehavior::zoomZPosition);
  t.Field("crouchXPosition", &WeaponBehavior::crouchXPosition);
  t.Field("crouchYPosition", &WeaponBehavior::crouchYPosition);
  t.Field("crouchWalkYPosition", &WeaponBehavior::crouchWalkYPosition);
  t.Field("walkYPosition", &WeaponBehavior::walkYPosition);
  t.Field("sprintXPosition", &WeaponBehavior::sprintXPosition);
  t.Field("sprintYPosition", &WeaponBehavior::sprintYPosition);
  t.Field("zoomFOV", &WeaponBehavior::zoomFOV);
  t.Field("zoomFOVTp", &WeaponBehavior::zoomFOVTp);
  t.Field("zoomFOVDz", &WeaponBehavior::zoomFOVDz);
  t.Field("zoomSensitivity", &WeaponBehavior::zoomSensitivity);
  t.Field("swayAmountUnzoomed", &WeaponBehavior::swayAmountUnzoomed);
  t.Field("swayAmountZoomed", &WeaponBehavior::swayAmountZoomed);
  t.Field("idleSwayAmt", &WeaponBehavior::idleSwayAmt);
  t.Field("zoomIdleSwayAmt", &WeaponBehavior::zoomIdleSwayAmt);
  t.Field("strafeSideUnzoom", &WeaponBehavior::strafeSideUnzoom);
  t.Field("strafeSideZoom", &WeaponBehavior::strafeSideZoom);
  t.Field("kickBackAmtUnzoom", &WeaponBehavior::kickBackAmtUnzoom);
  t.Field("kickBackAmtZoom", &WeaponBehavior::kickBackAmtZoom);
  t.Field("pullBackAmt", &WeaponBehavior::pullBackAmt);
  t.Field("horizontalDZ", &WeaponBehavior::horizontalDZ);
  t.Field("verticalDZUpper", &WeaponBehavior::verticalDZUpper);
  t.Field("verticalDZLower", &WeaponBehavior::verticalDZLower);
  t.Field("rollSwayAmt", &WeaponBehavior::rollSwayAmt);
  t.Field("strafeRoll", &WeaponBehavior::strafeRoll);
  t.Field("blockRoll", &WeaponBehavior::blockRoll);
  t.Field("backstabRoll", &WeaponBehavior::backstabRoll);
  t.Field("gunAnglesTarget", &WeaponBehavior::gunAnglesTarget);
  t.Field("rollRot", &WeaponBehavior::rollRot);
}

// ---- Start-up -----------------------------------------------------------------------------------

void Ironsights::OnStart() {
  // The links come first because `PlayIdleAnim` below needs the animator found here.
  FindLinks();
  aSource = object().AddComponent<AudioSource>();
  // The sights sounds belong to the player's own view, so they play without a position in the
  // world.
  aSource->spatialBlend = 0;
  aSource->playOnAwake = false;
  PlayIdleAnim();
  // Both start at the default, so the first frames do not ease in from another field of view.
  nextFov = newFov = defaultFov;
}

void Ironsights::FindLinks() {
  Engine& e = engine();
  // Without a main camera the look, bob and camera links stay empty; the steps that use them test
  // for that.
  mainCamera_ = Camera::Main(e);
  FPSPlayerComponent = GetComponent<::FPSPlayer>();
  FPSWalker = GetComponent<::FPSRigidBodyWalker>();
  InputComponent = GetComponent<::InputControl>();
  if (mainCamera_) {
    CameraControlComponent = mainCamera_->GetComponent<::CameraControl>();
    // The bob clips play on the look object, beside the values they write.
    if (Transform* look = mainCamera_->transform().parent()) {
      MouseLookComponent = look->object().GetComponent<::SmoothMouseLook>();
      CamAndWeapAnimsComponent = look->object().GetComponent<CamAndWeapAnims>();
      CamAndWeapAnimator = look->object().GetComponent<Animator>();
    }
  }
  WeaponPivotComponent = e.FindObjectOfType<WeaponPivot>(true);
}

// ---- Frame step ---------------------------------------------------------------------------------

void Ironsights::OnFrame() {
  const Time& t = time();
  float dt = t.deltaTime;
  // A paused or zero-length frame changes nothing, which also keeps the smoothing functions from
  // working with a zero time step.
  if (t.timeScale <= 0 || dt <= 0 || t.smoothDeltaTime <= 0) return;
  float now = t.time;
  bool still = !FPSWalker || !FPSWalker->moving;
  bool justMoved = MouseLookComponent && now - MouseLookComponent->playerMovedTime < 0.1f;
  // Smoothing runs before the targets are set, so it works toward the position, kick-back and
  // field of view chosen in the previous frame. The jump is taken only while standing still.
  SmoothPosition(dt, justMoved && still);
  ApplyFov(dt);
  // The field of view keeps easing without a weapon, but every step below dereferences the weapon
  // unchecked and relies on this return.
  if (!WeaponBehaviorComponent) return;
  KickBackTarget(now);
  StanceOffsets(now, dt);
  JumpOffset(now);
  InputAndBobSpeed(dt);
  // Must follow the stance, jump and input steps: it sums their offsets, and its zoomed branch
  // replaces the `nextFov` that `StanceOffsets` chose.
  TargetPosition(now, dt);
  BobAmounts(dt);
  WriteGunPosition();
}

// 1. The position eases toward its target; right after a teleport it jumps there.
void Ironsights::SmoothPosition(float dt, bool jumpToTargets) {
  // The smoothing time itself changes gradually, by one second per second: going from the hip's
  // 0.18 to the zoomed 0.09 takes 0.09 s. This avoids a jerk when the pose changes midway.
  yDampSpeedAmt = Mathf::MoveTowards(yDampSpeedAmt, yDampSpeed, dt);
  if (jumpToTargets) {
    newPos = nextPos;
    zPosRec = zPosRecNext;
    // Without clearing the velocities, the next smoothed frame would carry on the movement from
    // before the jump.
    posVel_ = Vector3::Zero();
    zRecVel_ = 0;
    return;
  }
  newPos.x = Mathf::SmoothDamp(newPos.x, nextPos.x, posVel_.x, yDampSpeedAmt, dt);
  newPos.y = Mathf::SmoothDamp(newPos.y, nextPos.y, posVel_.y, yDampSpeedAmt, dt);
  newPos.z = Mathf::SmoothDamp(newPos.z, nextPos.z, posVel_.z, zDampSpeed, dt);
  zPosRec = Mathf::SmoothDamp(zPosRec, zPosRecNext, zRecVel_, 0.25f, dt);
}

// 2. The main camera takes the smoothed field of view; the weapon camera a fixed amount less.
void Ironsights::ApplyFov(float dt) {
  newFov = Mathf::SmoothDamp(newFov, nextFov, fovVel_, FovSmoothSpeed, dt);
  if (mainCamera_) mainCamera_->fieldOfView = newFov;
  if (WeapCameraObj)
    if (Camera* weapCam = WeapCameraObj->GetComponent<Camera>())
      weapCam->fieldOfView = newFov - weaponCamFovDiff;
}

// 3. A shot pushes the view model back for 0.1 s; a bow draws it back with the pull.
void Ironsights::KickBackTarget(float now) {
  // Sets only the target; `SmoothPosition` moves `zPosRec` toward it from the next frame on. With
  // a `pullBackAmt` of -0.2 and `fireHoldMult` at 0.5 the target is -0.1.
  const WeaponBehavior& w = *WeaponBehaviorComponent;
  bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
  if (now - w.shootStartTime < 0.1f)
    zPosRecNext = zoomed ? w.kickBackAmtZoom : w.kickBackAmtUnzoom;
  else
    zPosRecNext = w.pullBackAmt != 0 ? w.pullBackAmt * w.fireHoldMult : 0.0f;
}

// 4. Offsets of the stance: standing still, the sprint pose, walking.
void Ironsights::StanceOffsets(float now, float dt) {
  // Fills `bobMove`, `sideMove`, `horizontalGunPosAmt`, the idle sway and a first choice of
  // `nextFov`. It leaves early for standing still and for the sprint pose, and what remains is
  // walking or being in the air.
  const WeaponBehavior& w = *WeaponBehaviorComponent;
  const FPSRigidBodyWalker* walker = FPSWalker.get();
  bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
  bool moving = walker && walker->moving;
  bool crouched = walker && walker->crouched;
  bool prone = walker && walker->prone;
  bool gun = !w.IsMelee();
  if (!moving) {
    PlayIdleAnim();
    nextFov = defaultFov;
    horizontalGunPosAmt = w.unzoomXPosition;
    sprintXPositionAmt = Mathf::MoveTowards(sprintXPositionAmt, 0, 0.25f * dt);
    // During a reload on the spot both offsets keep the values they had, so the view model does
    // not shift halfway through it.
    if (!reloading) {
      bool low = crouched || prone;
      if (low && !zoomed) {
        bobMove = w.crouchYPosition;
        sideMove = w.crouchXPosition;
      } else {
        bobMove = sideMove = 0;
      }
    }
    // `k` is the height of the sway and `a` the weapon's factor. Swimming is tested first and so
    // overrides the steadier zoomed sway.
    float k = 0.0012f, a = w.idleSwayAmt;
    if (walker && walker->swimming) {
      k = 0.003f;
      a = w.swimIdleSwayAmt;
    } else if (zoomed && gun) {
      k = 0.0005f;
      a = w.zoomIdleSwayAmt;
    }
    // The two rates differ, so the weapon traces a slow wandering path: sideways it takes about
    // 5.0 s, up and down about 4.2 s, and the whole pattern repeats after about 25 s.
    idleX = std::sin(1.25f * now) * k * a;
    idleY = std::sin(1.5f * now) * k * a;
    return;
  }
  // From here on `moving` is true, which implies a walker, so the code below uses the pointer
  // without a test.
  idleX = idleY = 0;
  // Holding sprint is not enough: crouching, aiming, jumping, a fall of more than 0.75 or a reload
  // without `sprintReload` all drop through to the walking offsets.
  bool sprintPose = walker->sprintActive && !crouched && !prone && !walker->cancelSprint &&
                    walker->fallingDistance <= 0.75f && !zoomed && !walker->jumping &&
                    (!reloading || walker->sprintReload) && walker->grounded;
  if (sprintPose) {
    // With `forwardSprintOnly` set, the wider sprint view needs forward input; otherwise any
    // direction will do.
    bool forward = walker->inputY > 0 || !walker->forwardSprintOnly;
    nextFov = forward && !prone ? sprintFov : defaultFov;
    if (!reloading) {
      // At 16 units per second an offset of 0.1 is reached within one frame at 60 frames per
      // second. The visible easing comes from `SmoothPosition`.
      sprintXPositionAmt = Mathf::MoveTowards(sprintXPositionAmt, w.sprintXPosition, 16 * dt);
      horizontalGunPosAmt = w.unzoomXPosition + sprintXPositionAmt;
      // Grows by 0.25 per second up to its cap: from the 1 that a sprinting reload sets, it
      // reaches 1.4 after 1.6 s.
      gunRunUp = std::min(gunRunUp + 0.25f * dt, 1.4f);
      sideMove = 0;
      bobMove = gunup + w.sprintYPosition;
    } else {
      // Reloading on the run holds the weapon just below its normal height, with the default field
      // of view in place of the sprint one.
      gunRunUp = 1;
      bobMove = -0.01f;
      if (!prone) switchMove = 0;
      nextFov = defaultFov;
    }
    PlaySprintingAnim();
    return;
  }
  if (walker->grounded)
    PlayWalkingAnim();
  else
    PlayIdleAnim();
  sprintXPositionAmt = Mathf::MoveTowards(sprintXPositionAmt, 0, 16 * dt);
  horizontalGunPosAmt = w.unzoomXPosition + sprintXPositionAmt;
  nextFov = defaultFov;
  if (reloading) {
    bobMove = sideMove = 0;
  } else if (zoomed && gun) {
    // `sideMove` keeps its last value here. The sighted pose does not add it, but the free aim
    // pose does.
    bobMove = 0;
  } else if (crouched || prone) {
    bobMove = w.crouchWalkYPosition;
    sideMove = w.crouchXPosition;
  } else {
    bobMove = w.walkYPosition;
    sideMove = 0;
  }
}

// 5. A small lift at the start of a jump, then a dip while in the air.
void Ironsights::JumpOffset(float now) {
  const FPSRigidBodyWalker* walker = FPSWalker.get();
  // A fall counts only beyond 1.25, so steps and small ledges do not make the weapon dip.
  if (!walker || !(walker->jumping || walker->fallingDistance > 1.25f)) {
    jumpmove = 0;
    return;
  }
  bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
  // Aiming takes a small constant dip in place of the lift. At the hip, 0.1 s after `airTime`
  // gives 0.015 and 0.2 s after it gives -0.025.
  if (zoomed)
    jumpmove = -0.01f;
  else
    jumpmove = now - walker->airTime < 0.175f ? 0.015f : -0.025f;
}

// 6. Bob speed in water and the smoothed movement input.
void Ironsights::InputAndBobSpeed(float dt) {
  const FPSRigidBodyWalker* walker = FPSWalker.get();
  // The lower bound keeps a zero or negative setting from stopping the bob clip or running it
  // backwards.
  swimBobSpeedAmt = walker && walker->swimming ? std::max(0.01f, swimBobSpeedFactor) : 1.0f;
  if (walker && walker->sprintActive) {
    moveInputSpeed = 1;
  } else {
    float x = walker ? std::fabs(walker->inputX) : 0.0f;
    float y = walker ? std::fabs(walker->inputY) : 0.0f;
    float deadzone = InputComponent ? InputComponent->deadzone : 0.0f;
    // The stronger axis decides, with the dead zone added to the forward one: x 0.3, y 0.5 and a
    // dead zone of 0.25 give 0.75.
    moveInputSpeed = Mathf::Clamp01(std::max(x, y + deadzone));
  }
  // A full change from 0 to 1 takes about 0.29 s, so the bob fades in and out with the movement.
  moveInputAmt = Mathf::MoveTowards(moveInputAmt, moveInputSpeed, 3.5f * dt);
}

// True if any one reason keeps the weapon at the hip, although the player may be holding zoom. A
// missing player also returns true, and `TargetPosition` depends on that: its zoomed branch uses
// `FPSPlayerComponent` without a test.
bool Ironsights::HipPose(float now) const {
  const WeaponBehavior& w = *WeaponBehaviorComponent;
  const ::FPSPlayer* player = FPSPlayerComponent.get();
  if (!player || !player->zoomed) return true;
  if (player->hitPoints <= 1) return true;
  const PlayerWeapons* inventory = w.PlayerWeaponsComponent.get();
  // A freshly drawn weapon cannot be aimed until its ready time has passed since the switch.
  if (inventory && now < inventory->switchTime + w.readyTimeAmt) return true;
  if (reloading || w.unarmed) return true;
  // A weapon whose zoom is a block leaves the block for the length of its attack, unless it may
  // shoot from it.
  if (w.zoomIsBlock && !w.shootFromBlock && now - w.shootStartTime < w.fireRate) return true;
  // Weapons without a magazine stay at the hip until the closing part of their reload is over,
  // even after `reloading` has ended.
  if (!w.IsMagazineWeapon() && now - w.reloadLastStartTime < w.reloadLastTime) return true;
  return false;
}

// 7. The hip or the zoomed pose, with its smoothing times, sounds and look sensitivity.
void Ironsights::TargetPosition(float now, float dt) {
  const WeaponBehavior& w = *WeaponBehaviorComponent;
  const FPSRigidBodyWalker* walker = FPSWalker.get();
  float inputX = walker ? walker->inputX : 0.0f;
  float leanAmt = walker ? walker->leanAmt : 0.0f;
  bool switching = w.PlayerWeaponsComponent && w.PlayerWeaponsComponent->switching;
  bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
  // The plain value is read from the look component and the result goes back into its separate
  // `sensitivityAmt`, so with that component present the zoom factor does not pile up frame after
  // frame.
  float lookSensitivity = MouseLookComponent ? MouseLookComponent->sensitivity : sensitivityAmt;
  if (HipPose(now)) {
    FovSmoothSpeed = 0.18f;
    zDampSpeed = 0.1f;
    yDampSpeed = switching ? 0.2f : 0.18f;
    strafeSideAmt = Mathf::MoveTowards(strafeSideAmt, w.strafeSideUnzoom, 16 * dt);
    // All sideways parts add up in one sum. With `strafeSideAmt` at 0.2, full strafe input shifts
    // the weapon by 0.02, and a `leanAmt` of 0.6 adds 0.01.
    nextPos.x = side + idleX + sideMove + horizontalGunPosAmt + leanAmt / 60 + inputX * 0.1f * strafeSideAmt;
    nextPos.y = raise + idleY + bobMove + climbMove + switchMove + jumpAmt + jumpmove + w.unzoomYPosition;
    nextPos.z = w.unzoomZPosition;
    // `zoomSfxState` is true while the weapon counts as lowered. Each branch plays its sound only
    // when it flips the flag, so a held pose sounds once. Melee weapons neither play nor flip it.
    if (!zoomSfxState && !w.IsMelee()) {
      PlaySights(sightsDownSnd);
      zoomSfxState = true;
    }
    sensitivityAmt = lookSensitivity;
    if (walker) FPSWalker->zoomSpeed = false;
  } else {
    strafeSideAmt = Mathf::MoveTowards(strafeSideAmt, reloading ? 0.0f : w.strafeSideZoom, 16 * dt);
    bool canBackstab = FPSPlayerComponent->canBackstab;
    if (!dzAiming) {
      // A possible backstab swaps in its own pose while the rest of the sum stays the same.
      float zx = canBackstab ? w.backstabXPosition : w.zoomXPosition;
      float zy = canBackstab ? w.backstabYPosition : w.zoomYPosition;
      float zz = canBackstab ? w.backstabZPosition : w.zoomZPosition;
      // The sway is damped when sighted: a `side` of 0.03 moves the weapon by 0.02.
      nextPos.x = idleX + zx + side / 1.5f + inputX * 0.1f * strafeSideAmt;
      nextPos.y = idleY + zy + raise / 1.5f + bobMove + switchMove + climbMove + jumpAmt + jumpmove;
      nextPos.z = zz;
      // Overrides the stance's field of view. The third person value is used only when it is above
      // 0, otherwise the normal zoom applies there too.
      nextFov = thirdPerson && w.zoomFOVTp > 0 ? w.zoomFOVTp : w.zoomFOV;
    } else {
      // Free aim keeps the hip position and changes only the field of view, since the weapon
      // itself turns inside the dead zone.
      nextPos.x = side + idleX + sideMove + horizontalGunPosAmt + leanAmt / 60 + inputX * 0.1f * strafeSideAmt;
      nextPos.y = raise + idleY + bobMove + climbMove + switchMove + jumpAmt + jumpmove + w.unzoomYPosition;
      nextPos.z = w.unzoomZPosition;
      nextFov = w.zoomFOVDz;
    }
    if (zoomSfxState && !w.IsMelee()) {
      PlaySights(sightsUpSnd);
      zoomSfxState = false;
    }
    // Half the hip's smoothing time, so raising the sights feels quicker than lowering them.
    FovSmoothSpeed = 0.09f;
    yDampSpeed = 0.09f;
    zDampSpeed = 0.15f;
    // With a backstab possible, `zoomSpeed` and `sensitivityAmt` are left at their last values. A
    // block sets the zoom speed but keeps the full look sensitivity.
    if (!canBackstab) {
      if (walker) FPSWalker->zoomSpeed = true;
      sensitivityAmt = w.zoomIsBlock ? lookSensitivity : lookSensitivity * w.zoomSensitivity;
    }
  }
  if (MouseLookComponent) MouseLookComponent->sensitivityAmt = sensitivityAmt;
}

// 8. The bob amounts of the stance, and the camera animator's speed.
void Ironsights::BobAmounts(float dt) {
  const WeaponBehavior& w = *WeaponBehaviorComponent;
  const FPSRigidBodyWalker* walker = FPSWalker.get();
  bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
  Vector2 camPos = walkPositionBob;
  Vector3 camAng = walkAngleBob, weapPos = w.walkBobPosition, weapAng = w.walkBobAngles;
  float speed = walkBobSpeed;
  // The order of the tests is the priority: zoom, prone, crouch, sprint, then walk as the default.
  // A zoomed melee weapon is skipped here and bobs by its stance.
  if (zoomed && !w.IsMelee()) {
    camPos = zoomPositionBob, camAng = zoomAngleBob, weapPos = w.zoomBobPosition, weapAng = w.zoomBobAngles;
    speed = walker && walker->crouched ? zoomBobSpeedCrouch : zoomBobSpeed;
  } else if (walker && walker->prone) {
    camPos = pronePositionBob, camAng = proneAngleBob, weapPos = w.proneBobPosition, weapAng = w.proneBobAngles;
    speed = proneBobSpeed;
  } else if (walker && walker->crouched) {
    camPos = crouchPositionBob, camAng = crouchAngleBob, weapPos = w.crouchBobPosition, weapAng = w.crouchBobAngles;
    speed = crouchBobSpeed;
  } else if (walker && walker->sprintActive) {
    camPos = sprintPositionBob, camAng = sprintAngleBob, weapPos = w.sprintBobPosition, weapAng = w.sprintBobAngles;
    speed = sprintBobSpeed;
  }
  // About 0.4 per frame at 60 frames per second. `MoveTowards` limits the length of the whole
  // vector, so its axes arrive together.
  float step = 24 * time().smoothDeltaTime;
  camPositionBobAmt = Vector3::MoveTowards(camPositionBobAmt, {camPos.x, camPos.y, 0}, step);
  camAngleBobAmt = Vector3::MoveTowards(camAngleBobAmt, camAng, step);
  weapPositionBobAmt = Vector3::MoveTowards(weapPositionBobAmt, weapPos, step);
  weapAngleBobAmt = Vector3::MoveTowards(weapAngleBobAmt, weapAng, step);
  // Stance speed, water and movement input multiply: 4 * 0.5 * 0.5 makes the clip run at 1.
  if (Animator* a = CamAndWeapAnimator.get(); a && a->isInitialized())
    a->speed = Mathf::MoveTowards(a->speed, speed * swimBobSpeedAmt * moveInputAmt, 16 * dt);
}

// 9. The final local position of the view model, with the bob signal and the kick-back.
void Ironsights::WriteGunPosition() {
  Vector3 anim = CamAndWeapAnimsComponent ? CamAndWeapAnimsComponent->weapPosAnim : Vector3::Zero();
  // The clips give the signal and the amounts scale it per axis. On z the bob is subtracted while
  // the kick-back is added.
  tempGunPos = {newPos.x + anim.x * weapPositionBobAmt.x, newPos.y + anim.y * weapPositionBobAmt.y,
                newPos.z + zPosRec - anim.z * weapPositionBobAmt.z};
  // `tempGunPos` is updated even when it is not applied. The first 0.3 s after a level load are
  // left out, and the parent's pitch is skipped along with the position.
  if (WeaponBehaviorComponent->unarmed || time().timeSinceLevelLoad < 0.3f || !gunObj) return;
  gunObj->transform().SetLocalPosition(tempGunPos);
  PitchGunParent();
}

// The weapon's parent settles back to its place and pitches about the pivot point: the pivot's
// jump and land offsets and the walking bob's pitch, smoothed over 0.04 s.
void Ironsights::PitchGunParent() {
  Transform* parent = gunObj->transform().parent();
  if (!parent || !pivot) return;
  const float dt = time().deltaTime;
  // Turning about a distant pivot also moves the parent, and this slowly draws it back: at 0.005
  // per second an offset of 0.01 takes 2 s.
  parent->SetLocalPosition(Vector3::MoveTowards(parent->localPosition(), Vector3::Zero(), 0.005f * time().smoothDeltaTime));
  const float animOffset = WeaponPivotComponent ? WeaponPivotComponent->animOffsetTarg.x : 0.0f;
  const float bobPitch = CamAndWeapAnimsComponent ? CamAndWeapAnimsComponent->weapAngleAnim.y * weapAngleBobAmt.y : 0.0f;
  // In degrees: a pivot offset of 0.5 and a bob pitch of 0.2 aim for 3 + 1.3 = 4.3.
  pivotAmt = Mathf::SmoothDamp(pivotAmt, 6 * animOffset + 6.5f * bobPitch, dampVel2, 0.04f, dt);
  // Euler angles can read 358 for -2 degrees. `DeltaAngle` brings that back to -2, so a target of
  // 4 turns the parent by 6 degrees and not by -354.
  const float current = Mathf::DeltaAngle(0, parent->localEulerAngles().x);
  // `RotateAround` adds to the present rotation, hence the difference and not the target itself.
  parent->RotateAround(pivot->transform().position(), parent->right(), pivotAmt - current);
}

void Ironsights::PlaySights(const Asset<AudioClip>& clip) {
  if (!aSource || !clip) return;
  // The pitch follows the time scale, so in slow motion the sound is slowed as well.
  aSource->pitch = time().timeScale;
  aSource->PlayOneShot(clip, 1.0f);
}

// ---- Bob animation state ------------------------------------------------------------------------

void Ironsights::PlayWalkingAnim() {
  // Called on every walking frame; the flag lets the animator parameter be set once per walk,
  // until `PlayIdleAnim` clears it.
  if (walkingAnim_) return;
  walkingAnim_ = true;
  if (Animator* a = CamAndWeapAnimator.get(); a && a->isInitialized()) a->SetBool("Walking", true);
}

void Ironsights::PlayIdleAnim() {
  walkingAnim_ = false;
  if (Animator* a = CamAndWeapAnimator.get(); a && a->isInitialized()) a->SetBool("Walking", false);
}

// Sprinting clears the walking state just as standing does; its own bob amounts and speed come
// from `BobAmounts`.
void Ironsights::PlaySprintingAnim() { PlayIdleAnim(); }

}  // namespace fl
