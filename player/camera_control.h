// CameraControl: places the player's view. It sits on the main camera (a child of the look object)
// and every frame carries the look object along behind the body with smoothing, sets the camera
// height per stance, adds camera bob, strafe and lean roll and the weapon's landing dip, and runs
// the optional third-person orbit camera.
//
// Contract:
// - Camera step every frame (OnFrame, after the body's and the look's frame steps). While the time
//   scale, the frame time, the smoothed frame time or the clock is 0 or less only the landing dip
//   runs, so pausing freezes the view.
// - First person: the look object and the camera sit at camPos (the smoothed body position plus
//   the smoothed stance height and the bob offset); the camera's local rotation carries the roll.
// - Third person (thirdPersonActive, toggled by "Toggle Camera" when allowThirdPerson): the camera
//   orbits camPos at a distance kept clear of obstacles by AdjustLineOfSight.
// - Reads the movement state of FPSRigidBodyWalker and FPSPlayer directly; the aiming component's
//   bob and roll values, the animated camera values and the weapon inventory are read through
//   links and fall back to those components' defaults when absent.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {
class Animator;
}

class FPSPlayer;
class PlayerCharacter;
class WorldRecenter;
namespace fl {
class CamAndWeapAnims;
class GunSway;
class Ironsights;
class PlayerWeapons;
class WeaponBehavior;
}  // namespace fl
class FPSRigidBodyWalker;
class InputControl;
class SmoothMouseLook;

class CameraControl : public fl::Component {
 public:
  // ---- Settings ----
  bool allowThirdPerson = true;
  bool allowFirstPerson = true;
  float camSmoothSpeed = 0.075f;  // smoothing time of the camera following the body
  float horizontalRotateSpeed = 5;
  float verticalRotateSpeed = 5;
  float minZoom = 1.45f;
  float maxZoom = 10;
  float verticalMin = -25;
  float verticalMax = 85;
  fl::Vector2 offset;  // sideways and height offset of the third-person camera
  float sphereSizeTpCol = 0.3f;
  float rayTestPadding = -0.5f;
  float fpZoomHeadHeight = 1.27f;
  float tpModeSwitchZoomDist = 0.65f;
  bool viewUnderwater = false;
  fl::LayerMask clipMask;
  fl::Ref<fl::SceneObject> playerObj;
  bool constantLooking = false;

  // ---- Working state ----
  fl::Vector3 CameraAnglesAnim;  // extra camera angles written by the weapon inventory
  float returnSpeedAmt = 4;
  float landTime = 0.35f;
  float landAmt = 1;
  bool landState = false;
  float landStartTime = 0;
  float landValue = 0;
  float gunDown = 0;
  bool thirdPersonActive = false;
  bool tpState = false;
  float tpPressTime = 0;
  bool tpPressState = true;
  bool rotating = false;
  bool idleRotating = false;
  bool rotated = false;
  bool angleState = false;
  bool tpSwitching = false;
  bool tpScopeState = false;
  float zoomDistance = 0;
  float previousZoomDist = 0;
  bool zoomState = false;
  float smoothedDistance = 0;
  float targetDistance = 0;
  float currentDistance = 0;
  fl::Vector3 direction;
  fl::Quaternion camRotation;
  float vertical = 0;
  float horizontal = 0;
  fl::Vector2 offsetAmt;
  float lerpSpeedAmt = 0;
  fl::Vector3 targetPos{1, 1, 1};
  fl::Vector3 targetPos2{1, 1, 1};
  fl::Vector3 tempLerpPos;
  fl::Vector3 camPos;
  fl::Vector3 dampVel;
  float dampOrg = 0;
  float dampVelocity = 0;
  float stancePos = 0;
  float stancePosAmt = 0;
  float rollAmt = 0;
  float lookRollAmt = 0;
  float deltaAmt = 0;
  fl::Vector3 tempCamAngles;
  float movingTime = 0;  // time of the last teleport, written by the level placement

  // ---- Links ----
  fl::Ref<FPSPlayer> FPSPlayerComponent;
  fl::Ref<FPSRigidBodyWalker> FPSWalkerComponent;
  fl::Ref<const InputControl> InputComponent;  // the command record, read only
  fl::Ref<SmoothMouseLook> MouseLookComponent;
  fl::Ref<fl::Animator> AnimatorComponent;
  fl::Ref<fl::SceneObject> weaponObj;
  fl::Ref<fl::Ironsights> IronsightsComponent;            // required, on the player object
  fl::Ref<fl::CamAndWeapAnims> CamAndWeapAnimsComponent;  // required, on the look object
  fl::Ref<fl::PlayerWeapons> PlayerWeaponsComponent;      // required, on the weapon root
  fl::Ref<fl::GunSway> GunSwayComponent;                  // optional, below the weapon root
  fl::Ref<WorldRecenter> WorldRecenterComponent;          // optional, on the player object
  fl::Ref<PlayerCharacter> PlayerCharacterComponent;      // optional, the visible body

  static void Describe(fl::TypeBuilder<CameraControl>& t);

  void OnStart() override;
  void OnFrame() override;

  static float ClampAngle(float angle, float min, float max);
  // The correction (0 or negative) that keeps the third-person camera in front of an obstacle
  // between `target` and zoomDistance along `dir`.
  float AdjustLineOfSight(fl::Vector3 target, fl::Vector3 dir) const;

 private:
  void ViewModeSwitching(float now);
  void ScopedAimInThirdPerson(float now);
  void FollowBody(float now);
  void FirstPerson(float now);
  void FirstPersonAngles();
  void ThirdPerson(float now);
  void LandingDip(float now);
  fl::Transform* LookTransform() const;
  fl::Transform* PlayerTransform() const;
  bool Zoomed() const;
  // The current weapon is drawn (its draw time after the last switch has passed).
  bool WeaponReady(float now) const;
  const fl::WeaponBehavior* CurrentWeapon() const;

  bool togglePrevHeld_ = false;
  float switchBackVelocity_ = 0;
  float distanceVelocity_ = 0;
};
