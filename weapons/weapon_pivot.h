#pragma once
// `WeaponPivot`: the pivot between the sway object and the weapons. It gives optional free aim
// inside a dead zone: the look input turns the weapon first, and only once the weapon reaches the
// edge of the zone (`horizontalDZ`, `verticalDZUpper`, `verticalDZLower` of the current weapon)
// does the view turn. It also plays the jump and landing animations.
//
// Contract:
// - Free aim (`deadzoneLooking`) is toggled by "Deadzone" while not zoomed, suspended while
//   sprinting, crawling, climbing or zooming and resumed afterwards (each reason has its flag);
//   `noDeadzoneAiming` or third person keeps it off. With `deadzoneZooming`, zooming a weapon whose
//   `zoomFOV` exceeds `maxFreeAimFOV` aims freely instead.
// - Leaving free aim while zoomed hands the pivot's offset to the look (`rotationX`, `rotationY`)
//   so that the view turns to where the weapon pointed; unzoomed the weapon drifts back to centre.
// - `sumX` / `sumY` are the weapon's angles from centre; they never pass the dead-zone limits.
// - Nothing runs while the time scale or the frame time is 0.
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

class GunSway;
class Ironsights;
class PlayerWeapons;
class WeaponBehavior;

class WeaponPivot : public Component {
 public:
  // ---- Settings ----
  bool noDeadzoneAiming = false;
  bool deadzoneLooking = false;
  bool deadzoneZooming = false;
  bool wasDeadzoneZooming = false;
  bool swayLeadingMode = false;
  bool swayLeadingFollowCrosshair = true;
  float verticalSpeed = 1, horizontalSpeed = 1;
  float swayAmount = 1;
  float neutralSpeed = 0.2f;
  float animSpeed = 1;
  float maxFreeAimFOV = 15;
  Ref<SceneObject> pivot;           // the point the weapons turn about; this object's origin when unset
  Ref<SceneObject> childTransform;  // pitched about the pivot point; this object when unset

  // ---- State ----
  float x = 0, y = 0, sumX = 0, sumY = 0;
  Vector3 animOffsetTarg;  // read by the weapons and the aiming component
  bool init = true;        // free aim is not in effect
  bool dzSprintState = false, dzProneState = false, dzClimbState = false, dzAimState = false, dzZoomState = false;
  float swayAmt = 1;  // the sway component's strength when the scene began
  Vector3 rotateAmtNeutral;
  float cameraParentYaw = 0;

  // ---- Links ----
  Ref<WeaponBehavior> WeaponBehaviorComponent;
  Ref<PlayerWeapons> PlayerWeaponsComponent;
  Ref<Ironsights> IronsightsComponent;
  Ref<GunSway> GunSwayComponent;
  Ref<::FPSPlayer> FPSPlayerComponent;
  Ref<::FPSRigidBodyWalker> FPSWalkerComponent;
  Ref<::InputControl> InputComponent;
  Ref<::SmoothMouseLook> MouseLookComponent;
  Ref<::CameraControl> CameraControlComponent;

  static void Describe(TypeBuilder<WeaponPivot>& t);
  void OnStart() override;
  void OnFrame() override;

  void PlayJumpAnim();
  void PlayLandAnim();
  void ToggleDeadzoneZooming();
  void ToggleSwayLeadingMode() { swayLeadingMode = !swayLeadingMode; }
  // Turn the look by this frame's look input when the weapon is held at the edge of the zone.
  void HorizontalLook();
  void VerticalLook();
  static float ClampAngle(float angle, float min, float max);

 private:
  void ModeSwitches(float now);
  void SetFreeAim(bool on);
  void HideCrosshair();
  void ApplyLimits();
  float SmoothAngle(float current, float target, float& velocity) const;
  Vector3 PivotPoint() { return pivot ? pivot->transform().position() : transform().position(); }
  Transform& Child() { return childTransform ? childTransform->transform() : transform(); }

  float xVel_ = 0, yVel_ = 0;
};

}  // namespace fl
