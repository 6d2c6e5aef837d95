// SmoothMouseLook: turns the input record's look deltas into a yaw and a pitch and rotates the
// look object (the walker's CameraObj, parent of the main camera) toward them with smoothing.
//
// Contract:
// - Look step every frame (OnFrame); nothing while the time scale or the smoothed frame time is 0
//   or less, so pausing freezes the view.
// - rotationX (yaw) and rotationY (pitch) accumulate in degrees, each kept in (-360, 360) by
//   ClampAngle and clamped to their limits; pending recoil (recoilX, recoilY, written by the
//   weapon kick) narrows the pitch limits so that the published pitch inputY never leaves
//   [minimumY, maximumY].
// - sensitivityAmt (set from sensitivity at start; the aiming component rewrites it every frame)
//   is degrees per unit of look delta; the look turns at time-scale rate while the smoothing
//   factor is divided by the time scale, so the view settles in the same real time.
// - For 0.1 s after playerMovedTime (a teleport or a view-mode switch) the rotation is applied
//   without smoothing. While thirdPerson is set the camera component turns the look object.
// - The walker takes its heading from this look's yaw, so whatever places the player facing a
//   direction (a level's start point) turns the look with FaceYaw, not only the body.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

class CameraControl;
class FPSPlayer;
class InputControl;

class SmoothMouseLook : public fl::Component {
 public:
  float sensitivity = 4;
  float sensitivityAmt = 4;
  float minimumX = -360;
  float maximumX = 360;
  float minimumY = -85;
  float maximumY = 85;
  float smoothSpeed = 0.35f;
  float rotationX = 0;
  float rotationY = 0;
  float recoilX = 0;
  float recoilY = 0;
  float inputY = 0;           // published pitch with recoil, degrees, positive up
  float horizontalDelta = 0;  // yaw change of this frame, degrees
  fl::Quaternion xQuaternion;
  fl::Quaternion yQuaternion;
  fl::Quaternion originalRotation;
  float playerMovedTime = 0;
  bool dzAiming = false;
  bool invertVerticalLook = false;
  bool thirdPerson = false;
  bool tpIdleCamRotate = false;

  fl::Ref<CameraControl> CameraControlComponent;
  fl::Ref<fl::SceneObject> playerObj;
  fl::Ref<const InputControl> InputComponent;  // the command record, read only
  fl::Ref<FPSPlayer> FPSPlayerComponent;

  static void Describe(fl::TypeBuilder<SmoothMouseLook>& t);

  void OnStart() override;
  void OnFrame() override;

  // Faces world yaw `yawDegrees` with a level view at once (no smoothing): the look's yaw and
  // pitch restart from there.
  void FaceYaw(float yawDegrees);

  // The remainder of angle / 360 (sign of angle kept), clamped to [min, max].
  static float ClampAngle(float angle, float min, float max);

 private:
  bool faced_ = false;  // FaceYaw set the starting rotation
};
