// CameraControl: type description, start-up, the camera step and the first-person view. The
// third-person camera is in camera/camera_third_person.cpp.
#include "player/camera_control.h"

#include "player/player_character.h"
#include "player/required_link.h"
#include "player/world_recenter.h"
#include "weapons/cam_and_weap_anims.h"
#include "weapons/gun_sway.h"
#include "weapons/ironsights.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

#include <cmath>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"

using fl::Quaternion;
using fl::Vector3;
using fl::Mathf::Clamp;

// Runs the camera's frame: it settles the view mode, smooths a position behind the body and hands
// that position to the first-person or the third-person step. ViewModeSwitching and
// ScopedAimInThirdPerson come first because FollowBody and the camPos formula both depend on
// thirdPersonActive. FollowBody leaves its results in tempLerpPos, dampOrg and stancePosAmt, from
// which OnFrame builds camPos. tpState records which view was set up last, so each view can do its
// hand-over once, on its first frame. LandingDip works apart from all this and drives the weapon,
// not the camera. OnStart resolves the links that these steps share.
void CameraControl::Describe(fl::TypeBuilder<CameraControl>& t) {
  t.Field("allowThirdPerson", &CameraControl::allowThirdPerson);
  t.Field("allowFirstPerson", &CameraControl::allowFirstPerson);
  t.Field("camSmoothSpeed", &CameraControl::camSmoothSpeed);
  t.Field("horizontalRotateSpeed", &CameraControl::horizontalRotateSpeed);
  t.Field("verticalRotateSpeed", &CameraControl::verticalRotateSpeed);
  t.Field("minZoom", &CameraControl::minZoom);
  t.Field("maxZoom", &CameraControl::maxZoom);
  t.Field("verticalMin", &CameraControl::verticalMin);
  t.Field("verticalMax", &CameraControl::verticalMax);
  t.Field("offset", &CameraControl::offset);
  t.Field("sphereSizeTpCol", &CameraControl::sphereSizeTpCol);
  t.Field("rayTestPadding", &CameraControl::rayTestPadding);
  t.Field("fpZoomHeadHeight", &CameraControl::fpZoomHeadHeight);
  t.Field("tpModeSwitchZoomDist", &CameraControl::tpModeSwitchZoomDist);
  t.Field("viewUnderwater", &CameraControl::viewUnderwater);
  t.Field("clipMask", &CameraControl::clipMask);
  t.Field("playerObj", &CameraControl::playerObj);
  t.Field("constantLooking", &CameraControl::constantLooking);
  t.Field("CameraAnglesAnim", &CameraControl::CameraAnglesAnim);
  t.Field("landValue", &CameraControl::landValue);
  t.Field("gunDown", &CameraControl::gunDown);
  t.Field("thirdPersonActive", &CameraControl::thirdPersonActive);
  t.Field("rotating", &CameraControl::rotating);
  t.Field("tpSwitching", &CameraControl::tpSwitching);
  t.Field("zoomDistance", &CameraControl::zoomDistance);
  t.Field("currentDistance", &CameraControl::currentDistance);
  t.Field("smoothedDistance", &CameraControl::smoothedDistance);
  t.Field("camPos", &CameraControl::camPos);
  t.Field("dampOrg", &CameraControl::dampOrg);
  t.Field("movingTime", &CameraControl::movingTime);
}
FL_REGISTER_COMPONENT(CameraControl)

void CameraControl::OnStart() {
  if (playerObj) {
    FPSPlayerComponent = playerObj->GetComponent<FPSPlayer>();
    FPSWalkerComponent = playerObj->GetComponent<FPSRigidBodyWalker>();
    InputComponent = playerObj->GetComponent<InputControl>();
    IronsightsComponent = playerObj->GetComponent<fl::Ironsights>();
    WorldRecenterComponent = playerObj->GetComponent<WorldRecenter>();
  }
  // The links resolve in a chain: the player component gives the weapon root, and the weapon root
  // gives the sway and inventory links below. Without playerObj, weaponObj keeps whatever it held
  // before.
  if (FPSPlayerComponent) weaponObj = FPSPlayerComponent->weaponObj;
  if (fl::Transform* look = transform().parent()) {
    MouseLookComponent = look->object().GetComponent<SmoothMouseLook>();
    CamAndWeapAnimsComponent = look->object().GetComponent<fl::CamAndWeapAnims>();
  }
  if (weaponObj) {
    GunSwayComponent = weaponObj->GetComponentInChildren<fl::GunSway>(true);
    PlayerWeaponsComponent = weaponObj->GetComponent<fl::PlayerWeapons>();
  }
  PlayerCharacterComponent = engine().FindObjectOfType<PlayerCharacter>(true);
  using fl::shooter::RequireLink;
  RequireLink(*this, "CameraControl", IronsightsComponent, "an Ironsights on its playerObj");
  RequireLink(*this, "CameraControl", CamAndWeapAnimsComponent, "a CamAndWeapAnims on the look object");
  RequireLink(*this, "CameraControl", PlayerWeaponsComponent, "a PlayerWeapons on the weapon root");
  AnimatorComponent = GetComponent<fl::Animator>();
  zoomDistance = currentDistance = 0;
  // The working offset starts at the configured one. Switching back from third person eases it
  // toward x 0 and y fpZoomHeadHeight, and the next orbit eases it to the configured offset again.
  offsetAmt = offset;
}

// ---- Camera step --------------------------------------------------------------------------------

void CameraControl::OnFrame() {
  const fl::Time& t = time();
  float now = t.time;
  // The steps below dereference the player transform, and ThirdPerson divides by timeScale, so
  // neither may run without this test. LandingDip needs neither of them.
  if (t.timeScale <= 0 || t.deltaTime <= 0 || t.smoothDeltaTime <= 0 || now <= 0 || !PlayerTransform()) {
    LandingDip(now);
    return;
  }
  // FirstPersonAngles adds these angles on every frame, so they are cleared once the animation is
  // practically over; otherwise the view would keep being pushed.
  if (fl::Animator* a = AnimatorComponent.get();
      a && a->isInitialized() && a->GetCurrentNormalizedTime() > 0.99f)
    CameraAnglesAnim = Vector3::Zero();

  if (allowThirdPerson) ViewModeSwitching(now);
  ScopedAimInThirdPerson(now);
  FollowBody(now);

  fl::Transform& player = *PlayerTransform();
  if (thirdPersonActive) {
    // In third person the stance height runs along the player's up axis and bob is left out; in
    // first person the height is dampOrg on the world's y axis, with the animated offset scaled by
    // the bob amounts.
    camPos = tempLerpPos + player.up() * stancePosAmt;
  } else {
    Vector3 camPosAnim = CamAndWeapAnimsComponent ? CamAndWeapAnimsComponent->camPosAnim : Vector3::Zero();
    Vector3 bob = IronsightsComponent ? IronsightsComponent->camPositionBobAmt : Vector3::Zero();
    camPos =
        tempLerpPos + player.right() * (camPosAnim.x * bob.x) + Vector3{0, dampOrg + camPosAnim.y * bob.y, 0};
  }

  if (thirdPersonActive)
    ThirdPerson(now);
  else
    FirstPerson(now);
  LandingDip(now);
}

// Entering third person happens on the press, leaving it on the release. tpPressState is true for
// the press that entered, so letting go of that same press does not switch straight back. A second
// press leaves it false, and a quick release then sets tpSwitching, which ThirdPerson carries out
// over the following frames.
void CameraControl::ViewModeSwitching(float now) {
  const InputControl* in = InputComponent.get();
  if (!in) return;
  if (in->toggleCameraDown) {
    tpPressTime = now;
    tpPressState = false;
    if (!thirdPersonActive) {
      thirdPersonActive = true;
      tpSwitching = false;
      tpPressState = true;
    }
  }
  if (in->toggleCameraHold && now - tpPressTime > 0.2f && !Zoomed()) rotating = true;
  if (togglePrevHeld_ && !in->toggleCameraHold) {
    // The limit is thirty frames of the current length, which is 0.5 s at 60 frames a second and 1
    // s at 30.
    bool quickTap = now - tpPressTime < 30.0f * time().deltaTime;
    if (quickTap && !tpPressState && allowFirstPerson && thirdPersonActive) tpSwitching = true;
    rotating = false;
    if (idleRotating) rotated = false;
    tpPressState = true;
  }
  togglePrevHeld_ = in->toggleCameraHold;
}

// Lends first person to weapons with fpZoomForTp for as long as the player aims. tpScopeState
// remembers that the orbit was interrupted, so ending the zoom brings it back, while a player who
// was in first person anyway stays there. The change is immediate and does not go through
// tpSwitching.
void CameraControl::ScopedAimInThirdPerson(float now) {
  const fl::WeaponBehavior* weapon = CurrentWeapon();
  bool fpZoom = weapon && weapon->fpZoomForTp;
  if (thirdPersonActive && !tpScopeState && fpZoom && Zoomed() && WeaponReady(now)) {
    thirdPersonActive = false;
    tpScopeState = true;
  } else if (tpScopeState && !Zoomed()) {
    thirdPersonActive = true;
    tpScopeState = false;
  }
}

void CameraControl::FollowBody(float now) {
  const fl::Time& t = time();
  fl::Transform& player = *PlayerTransform();
  float leanPos = FPSWalkerComponent ? FPSWalkerComponent->leanPos : 0.0f;
  // Leaning shifts the view sideways in first person only; the orbit stays centred on the body.
  targetPos = thirdPersonActive ? player.position() : player.position() + player.right() * leanPos;

  float recentred = WorldRecenterComponent ? WorldRecenterComponent->worldRecenterTime : -1000.0f;
  // After a world recentre the old smoothed position belongs to the old coordinates, so it is
  // replaced outright; damping from it would sweep the camera across the whole shift.
  if (now - recentred < 0.1f * t.timeScale) {
    tempLerpPos = player.position();
  } else if (now - movingTime < 0.75f) {
    // For 0.75 s after a teleport the smoothing time is zero. Afterwards it grows by the frame
    // time, so the default 0.075 is reached again in 0.075 s without a jump in the follow speed.
    lerpSpeedAmt = 0;
  } else {
    bool removeRoot = !FPSPlayerComponent || FPSPlayerComponent->removePrefabRoot;
    fl::Transform* normalParent = removeRoot || !FPSWalkerComponent || !FPSWalkerComponent->mainObj
                                      ? nullptr
                                      : &FPSWalkerComponent->mainObj->transform();
    // A parent other than the usual one is taken to mean that the body rides on something. The
    // smoothing time then goes to 0.01, which keeps the camera from trailing behind the moving
    // ground.
    bool onPlatform = player.parent() != normalParent;
    lerpSpeedAmt = fl::Mathf::MoveTowards(lerpSpeedAmt, onPlatform ? 0.01f : camSmoothSpeed, t.deltaTime);
  }
  tempLerpPos = Vector3::SmoothDamp(tempLerpPos, targetPos, dampVel, lerpSpeedAmt, t.smoothDeltaTime);

  // Camera height per stance.
  if (FPSWalkerComponent) {
    const FPSRigidBodyWalker& w = *FPSWalkerComponent;
    dampOrg = fl::Mathf::SmoothDamp(dampOrg, w.midPos, dampVelocity, w.camDampSpeed, t.smoothDeltaTime);
    // OnFrame uses this height in third person only. With offsetAmt.y at 1 the targets are 0.5 for
    // moving while crouched, -0.7 for prone and -0.3 for zooming while swimming; crouching still
    // falls through to the later cases.
    if (w.crouched && w.moving)
      stancePos = offsetAmt.y * 0.5f;
    else if (w.prone)
      stancePos = offsetAmt.y * -0.7f;
    else if (w.swimming && Zoomed())
      stancePos = offsetAmt.y * -0.3f;
    else
      stancePos = 0;
  }
  stancePosAmt = fl::Mathf::Lerp(stancePosAmt, stancePos, t.deltaTime * 4.0f);
}

// ---- First person -------------------------------------------------------------------------------

void CameraControl::FirstPerson(float now) {
  fl::Transform* look = LookTransform();
  SmoothMouseLook* mouseLook = MouseLookComponent.get();
  if (tpState) {
    // Back from third person: the look takes over the orbit's yaw and pitch.
    if (mouseLook) mouseLook->playerMovedTime = now;
    // This is the rotation the orbit was easing toward, not the lagging camRotation, so the view
    // and the look component's angles agree from the first frame.
    Quaternion view = Quaternion::Euler(-vertical, horizontal, 0);
    if (look) look->SetRotation(view);
    transform().SetRotation(view);
    if (mouseLook) {
      mouseLook->rotationX = horizontal;
      mouseLook->rotationY = vertical;
      // The orbit's pitch already includes recoilY, so leaving the recoil in place would count it
      // twice.
      mouseLook->recoilX = mouseLook->recoilY = 0;
      mouseLook->horizontalDelta = 0;
      mouseLook->xQuaternion = mouseLook->yQuaternion = mouseLook->originalRotation = Quaternion::Identity();
    }
    if (GunSwayComponent) GunSwayComponent->SetEnabled(true);
    if (IronsightsComponent) IronsightsComponent->side = IronsightsComponent->raise = 0;
    tpState = false;
  }
  // The look object moves before its child, the camera; otherwise the camera would be carried away
  // from camPos.
  if (look) look->SetPosition(camPos);
  transform().SetPosition(camPos);
  if (mouseLook) mouseLook->thirdPerson = false;
  FirstPersonAngles();
}

// Each frame pulls the local rotation toward identity and then adds bob, lean, strafe and look
// roll. Lean and strafe roll are scaled by the same dt * s as the pull, so they settle at a fixed
// angle instead of growing: a leanAmt of 2 comes to rest at a z angle of -6, whatever the return
// speed.
void CameraControl::FirstPersonAngles() {
  const fl::Time& t = time();
  const FPSRigidBodyWalker* w = FPSWalkerComponent.get();
  bool sprinting = w && w->canRun;
  static const fl::Ironsights kNoAim;  // only while the rig reports its missing aiming component
  const fl::Ironsights& aim = IronsightsComponent ? *IronsightsComponent : kNoAim;

  // The fast return in the first second after a level load quickly removes any rotation the camera
  // started with.
  if (t.timeSinceLevelLoad < 1.0f)
    returnSpeedAmt = 32;
  else
    returnSpeedAmt = viewUnderwater ? aim.rollReturnSpeedSwim : aim.rollReturnSpeed;
  rollAmt = sprinting ? aim.sprintStrafeRoll : aim.walkStrafeRoll;
  // Sprinting is tested first and so overrides the underwater case. At normal speed it gives no
  // look roll at all; at a time scale of 0.5 it gives -500 times btLookRoll, twice the walking
  // value.
  if (sprinting)
    lookRollAmt = (1 - t.timeScale) * -1000.0f * aim.btLookRoll;
  else if (viewUnderwater)
    lookRollAmt = aim.swimLookRoll * -100.0f;
  else if (t.timeScale < 1)
    lookRollAmt = (1 - t.timeScale) * -500.0f * aim.btLookRoll;
  else
    lookRollAmt = aim.lookRoll * -100.0f;

  float dt = t.deltaTime;
  float s = returnSpeedAmt;
  transform().SetLocalRotation(
      Quaternion::Slerp(transform().localRotation(), Quaternion::Identity(), dt * s));
  // Scales per-frame angles by time: the factor is 1 at 75 frames a second and 1.25 at 60, so the
  // added motion per second stays about the same.
  deltaAmt = Clamp(dt, 0.0f, 1.0f) * 75.0f;

  Vector3 a = CamAndWeapAnimsComponent ? CamAndWeapAnimsComponent->camAngleAnim : Vector3::Zero();
  Vector3 b = aim.camAngleBobAmt;
  Vector3 angles = transform().localEulerAngles();
  float leanAmt = w ? w->leanAmt : 0.0f;
  float inputX = w ? w->inputX : 0.0f;
  float side = aim.side;
  // The axes cross over here: the animation's y value drives the x angle and its x value drives
  // the y angle. The angles were read after the pull toward identity, so that step has to stay
  // first.
  tempCamAngles.x = angles.x - a.y * b.y * deltaAmt + deltaAmt * CameraAnglesAnim.x;
  tempCamAngles.y = angles.y - a.x * b.x * deltaAmt + deltaAmt * CameraAnglesAnim.y;
  tempCamAngles.z = angles.z - a.z * b.z * deltaAmt + deltaAmt * CameraAnglesAnim.z -
                    3.0f * leanAmt * dt * s - inputX * rollAmt * dt * s - side * lookRollAmt * dt * s;
  transform().SetLocalEulerAngles(tempCamAngles);
}

// ---- Landing dip of the weapon ------------------------------------------------------------------

void CameraControl::LandingDip(float now) {
  const FPSRigidBodyWalker* w = FPSWalkerComponent.get();
  if (!w) return;
  float dt = time().deltaTime;
  // A fall of under 1.25 without a jump counts as standing, and landState lets each landing start
  // the dip once. It is released only in the air and after landTime has passed, so a small hop
  // during the dip does not restart it.
  if (w->fallingDistance < 1.25f && !w->jumping) {
    if (!landState) {
      landStartTime = now;
      landState = true;
    }
  } else if (now - landStartTime > landTime) {
    landState = false;
  }
  // The value sinks for the first half of landTime and rises for the second: with the defaults it
  // reaches about -0.175 after 0.175 s. Uneven frames can leave a remainder, which the final reset
  // to 0 removes. The cap of 0.1 per frame limits the jump after a long frame.
  float since = now - landStartTime;
  if (since < landTime * 0.5f)
    landValue -= landAmt * std::min(0.1f, dt);
  else if (since < landTime)
    landValue += landAmt * std::min(0.1f, dt);
  else
    landValue = 0;
  // At the lowest point of -0.175 the weapon drops by about 0.0525, or by 0.0175 while zoomed.
  gunDown = landValue * (Zoomed() ? 0.1f : 0.3f);
  // A teleport can look like a landing, so the dip is kept from the weapon for 0.75 s afterwards.
  if (IronsightsComponent) IronsightsComponent->jumpAmt = now - movingTime < 0.75f ? 0.0f : gunDown;
}

// ---- Helpers ------------------------------------------------------------------------------------

const fl::WeaponBehavior* CameraControl::CurrentWeapon() const {
  // Null both without a player component and without a current weapon, so callers have to test the
  // result.
  return FPSPlayerComponent ? FPSPlayerComponent->WeaponBehaviorComponent.get() : nullptr;
}

bool CameraControl::WeaponReady(float now) const {
  // Without an inventory the switch time counts as 0, and without a weapon no draw time is added.
  // A switch at 10 s with a readyTimeAmt of 0.5 makes the weapon ready after 10.5 s.
  float switchTime = PlayerWeaponsComponent ? PlayerWeaponsComponent->switchTime : 0.0f;
  const fl::WeaponBehavior* weapon = CurrentWeapon();
  return now > switchTime + (weapon ? weapon->readyTimeAmt : 0.0f);
}

float CameraControl::ClampAngle(float angle, float min, float max) {
  return SmoothMouseLook::ClampAngle(angle, min, max);
}

fl::Transform* CameraControl::LookTransform() const { return transform().parent(); }

// Null while playerObj is unset. OnFrame checks this once for the whole step, so FollowBody may
// dereference the result; a new caller outside that path needs its own check.
fl::Transform* CameraControl::PlayerTransform() const {
  return playerObj ? &playerObj->transform() : nullptr;
}

bool CameraControl::Zoomed() const { return FPSPlayerComponent && FPSPlayerComponent->zoomed; }
