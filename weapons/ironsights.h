#pragma once
// `Ironsights`: the aiming component on the player object. Every frame it poses the current
// weapon's view model and sets the camera's field of view.
//
// Contract:
// - Whether the player aims is decided by the player state (`FPSPlayer.zoomed`, by `zoomMode`);
//   this component applies it: the field of view eases from `defaultFov` (hip) or `sprintFov`
//   (sprinting forward) to the weapon's `zoomFOV` (`zoomFOVTp` in third person when set,
//   `zoomFOVDz` with dead-zone aiming) with smoothing 0.09 s in and 0.18 s out; the weapon camera,
//   when there is one, takes the main value minus `weaponCamFovDiff`.
// - The view model (`gunObj`, set by the inventory on every switch) moves to the weapon's hip,
//   zoom, crouch, walk or sprint position plus the idle sway, the lag offsets of the sway
//   (`side`, `raise`), the switch, climb and jump offsets, and the kick-back of the last shot
//   (`kickBackAmtUnzoom` / `kickBackAmtZoom` for 0.1 s, or a bow's pull).
// - Entering and leaving the sights play `sightsUpSnd` / `sightsDownSnd` once on its own 2D source.
// - While zoomed the movement is slowed (`zoomSpeed`) and the look sensitivity is the look's
//   `sensitivity` × the weapon's `zoomSensitivity`.
// - The bob amounts the camera reads (`camPositionBobAmt`, `camAngleBobAmt`) and the weapon's
//   (`weapPositionBobAmt`, `weapAngleBobAmt`) move toward the set of the stance.
// - Nothing runs while the time scale or the frame time is 0; missing optional links are skipped.
#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

class CameraControl;
class FPSPlayer;
class FPSRigidBodyWalker;
class InputControl;
class SmoothMouseLook;

namespace fl {

class Animator;
class Camera;
class CamAndWeapAnims;
class PlayerWeapons;
class WeaponBehavior;
class WeaponPivot;

// How the zoom command works.
enum class zoomType { hold = 0, toggle = 1, both = 2 };

class Ironsights : public Component {
 public:
  // ---- Settings ----
  zoomType zoomMode = zoomType::both;
  float defaultFov = 75;
  float sprintFov = 85;
  float weaponCamFovDiff = 20;
  float zoomSensitivity = 0.5f;  // the weapon's own zoomSensitivity is the one applied
  Asset<AudioClip> sightsUpSnd, sightsDownSnd;
  Vector2 walkPositionBob{1, 1}, sprintPositionBob{1, 1}, crouchPositionBob{1, 1}, pronePositionBob{1, 1},
      zoomPositionBob{1, 1};
  Vector3 walkAngleBob{1, 1, 1}, sprintAngleBob{1, 1, 1}, crouchAngleBob{1, 1, 1}, proneAngleBob{1, 1, 1},
      zoomAngleBob{1, 1, 1};
  float walkBobSpeed = 1, sprintBobSpeed = 1, crouchBobSpeed = 1, proneBobSpeed = 1, zoomBobSpeed = 1,
        zoomBobSpeedCrouch = 1;
  float swimBobSpeedFactor = 0.6f;
  float lookRoll = 1;
  float btLookRoll = 1;
  float swimLookRoll = 1;
  float walkStrafeRoll = 1;
  float sprintStrafeRoll = 2;
  float rollReturnSpeed = 4;
  float rollReturnSpeedSwim = 2;
  float idleBobAmt = 1, swimBobAmt = 1, bobDampSpeed = 0.1f;

  // ---- Field of view ----
  float nextFov = 75;
  float newFov = 75;
  float FovSmoothSpeed = 0.15f;

  // ---- View-model position ----
  Vector3 nextPos, newPos, tempGunPos;
  // The weapon's parent pitches about this point with the pivot's jump and land offsets and the
  // walking bob (none when unset).
  Ref<SceneObject> pivot;
  float pivotAmt = 0, dampVel2 = 0;
  float yDampSpeed = 0.18f, yDampSpeedAmt = 0.18f, zDampSpeed = 0.1f;
  float zPosRec = 0, zPosRecNext = 0;
  float side = 0;   // lag offsets from the sway
  float raise = 0;
  float idleX = 0, idleY = 0;
  float sideMove = 0, bobMove = 0, horizontalGunPosAmt = -0.02f;
  float jumpAmt = 0;     // landing dip, written by the camera
  float jumpmove = 0;    // offset while jumping or falling
  float switchMove = 0;  // lowering offset during a switch, written by the inventory
  float climbMove = 0;   // lowering offset while climbing, written by the weapon
  float sprintXPositionAmt = 0, gunup = 0.015f, gunRunUp = 1;
  float strafeSideAmt = 0.5f;
  float swimBobSpeedAmt = 1;
  float moveInputAmt = 0, moveInputSpeed = 0;
  float sensitivityAmt = 4;  // the look sensitivity this component hands to the look each frame

  // ---- Bob amounts, read by the camera and the weapons ----
  Vector3 camPositionBobAmt;
  Vector3 camAngleBobAmt;
  Vector3 weapPositionBobAmt;
  Vector3 weapAngleBobAmt;

  // ---- State ----
  bool reloading = false;  // a reload is in progress (shared by all weapons)
  bool dzAiming = false;   // free aim inside the dead zone (set by the weapon pivot)
  bool zoomSfxState = true;  // true: the sights-up sound plays next

  // ---- Links ----
  Ref<SceneObject> gunObj;                        // the current weapon's object
  Ref<WeaponBehavior> WeaponBehaviorComponent;    // the current weapon
  Ref<::FPSPlayer> FPSPlayerComponent;
  Ref<::FPSRigidBodyWalker> FPSWalker;
  Ref<::InputControl> InputComponent;
  Ref<::SmoothMouseLook> MouseLookComponent;
  Ref<::CameraControl> CameraControlComponent;
  Ref<CamAndWeapAnims> CamAndWeapAnimsComponent;
  Ref<Animator> CamAndWeapAnimator;
  Ref<WeaponPivot> WeaponPivotComponent;
  Ref<SceneObject> WeapCameraObj;
  Ref<AudioSource> aSource;

  static void Describe(TypeBuilder<Ironsights>& t);

  void OnStart() override;
  void OnFrame() override;

  void PlayWalkingAnim();
  void PlayIdleAnim();
  void PlaySprintingAnim();

  // True when the view model sits at the hip this frame (the zoomed pose does not apply).
  bool HipPose(float now) const;

 private:
  void FindLinks();
  void SmoothPosition(float dt, bool jumpToTargets);
  void ApplyFov(float dt);
  void KickBackTarget(float now);
  void StanceOffsets(float now, float dt);
  void JumpOffset(float now);
  void InputAndBobSpeed(float dt);
  void TargetPosition(float now, float dt);
  void BobAmounts(float dt);
  void WriteGunPosition();
  void PitchGunParent();
  void PlaySights(const Asset<AudioClip>& clip);

  Camera* mainCamera_ = nullptr;
  Vector3 posVel_;
  float fovVel_ = 0;
  float zRecVel_ = 0;
  bool walkingAnim_ = false;
};

}  // namespace fl

FL_ENUM_NAMES(fl::zoomType, {fl::zoomType::hold, "hold"}, {fl::zoomType::toggle, "toggle"},
              {fl::zoomType::both, "both"})
