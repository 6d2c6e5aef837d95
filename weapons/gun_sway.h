#pragma once
// `GunSway`: on the sway object below the weapon root. The view model lags behind turns of the
// look and rolls with them, with leaning and with the roll kick of the last shot.
//
// Contract:
// - Every frame it computes the lag offsets of this frame and hands them to the aiming component
//   (`Ironsights.side`, `Ironsights.raise`, each within ±`swingAmt`), then sets its object's local
//   rotation from the look's angles, the roll kick (`zDamp`, from the weapon's `randZkick` while
//   shooting) and the lean.
// - `swayAmount` is the strength (halved while zoomed); the weapon's `swayAmountUnzoomed` /
//   `swayAmountZoomed` scale it. With dead-zone aiming (`dzAiming`, set by the weapon pivot) the
//   lag follows the look input instead of the turn.
// - The camera switches it off in third person. Nothing runs while the frame time is 0.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

class FPSPlayer;
class FPSRigidBodyWalker;
class InputControl;
class SmoothMouseLook;

namespace fl {

class Ironsights;
class PlayerWeapons;

class GunSway : public Component {
 public:
  // ---- Settings ----
  float swayAmount = 1;
  float rollSwayAmount = 1;
  float dampSpeed = 0.001f;
  float gunBobRoll = 10, gunBobYaw = 16;
  float walkBobYawAmount = 1, walkBobRollAmount = 1, sprintBobYawAmount = 1, sprintBobRollAmount = 1;

  // ---- State ----
  float swayVal = 1;
  float swingAmt = 0.035f, swingSpeed = 9, rollSpeed = 0;
  Vector3 targetRotation, targetRotation2, tempEulerAngles;
  float targetRotationRoll = 0, targetRotationPitch = 0;
  float localSide = 0, localRaise = 0, localRoll = 0, localPitch = 0;
  float zDamp = 0;
  bool dzAiming = false;
  bool canRun = false;  // the sprint pose is on (read from the movement)

  // ---- Links ----
  Ref<Ironsights> IronsightsComponent;
  Ref<::FPSPlayer> FPSPlayerComponent;
  Ref<::FPSRigidBodyWalker> FPSWalkerComponent;
  Ref<::InputControl> InputComponent;
  Ref<::SmoothMouseLook> MouseLookComponent;
  Ref<PlayerWeapons> PlayerWeaponsComponent;
  Ref<SceneObject> cameraObj;  // the look object; found at start when not set

  static void Describe(TypeBuilder<GunSway>& t);
  void OnStart() override;
  void OnFrame() override;

 private:
  float rollVel_ = 0, pitchVel_ = 0, zDampVel_ = 0;
  Vector3 rot2Vel_;
};

}  // namespace fl
