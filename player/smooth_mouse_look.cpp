/*
 * Turns look input into yaw and pitch angles and then into the world rotation of the look object.
 * OnStart finds the input record through the camera component's player and stores the starting
 * heading. Each OnFrame adds input to rotationX and rotationY, clamps them, adds recoil on top and
 * turns toward the result from originalRotation. FaceYaw replaces that base heading and clears the
 * angles, and it may run before OnStart.
 */
#include "player/smooth_mouse_look.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/input_control.h"

using fl::Quaternion;
using fl::Vector3;

void SmoothMouseLook::Describe(fl::TypeBuilder<SmoothMouseLook>& t) {
  t.Field("sensitivity", &SmoothMouseLook::sensitivity);
  t.Field("sensitivityAmt", &SmoothMouseLook::sensitivityAmt);
  t.Field("minimumX", &SmoothMouseLook::minimumX);
  t.Field("maximumX", &SmoothMouseLook::maximumX);
  t.Field("minimumY", &SmoothMouseLook::minimumY);
  t.Field("maximumY", &SmoothMouseLook::maximumY);
  t.Field("smoothSpeed", &SmoothMouseLook::smoothSpeed);
  t.Field("rotationX", &SmoothMouseLook::rotationX);
  t.Field("rotationY", &SmoothMouseLook::rotationY);
  t.Field("recoilX", &SmoothMouseLook::recoilX);
  t.Field("recoilY", &SmoothMouseLook::recoilY);
  t.Field("inputY", &SmoothMouseLook::inputY);
  t.Field("horizontalDelta", &SmoothMouseLook::horizontalDelta);
  t.Field("playerMovedTime", &SmoothMouseLook::playerMovedTime);
  t.Field("dzAiming", &SmoothMouseLook::dzAiming);
  t.Field("invertVerticalLook", &SmoothMouseLook::invertVerticalLook);
  t.Field("thirdPerson", &SmoothMouseLook::thirdPerson);
  t.Field("tpIdleCamRotate", &SmoothMouseLook::tpIdleCamRotate);
  t.Field("playerObj", &SmoothMouseLook::playerObj);
}
FL_REGISTER_COMPONENT(SmoothMouseLook)

void SmoothMouseLook::OnStart() {
  CameraControlComponent = GetComponentInChildren<CameraControl>(true);
  if (!CameraControlComponent) {
    if (fl::Camera* main = fl::Camera::Main(engine()))
      CameraControlComponent = main->GetComponent<CameraControl>();
  }
  // The camera component's player wins over the one set in the scene, which stays as the fallback.
  if (CameraControlComponent && CameraControlComponent->playerObj)
    playerObj = CameraControlComponent->playerObj;
  if (playerObj) {
    InputComponent = playerObj->GetComponent<InputControl>();
    FPSPlayerComponent = playerObj->GetComponent<FPSPlayer>();
  }
  // Keeps physics from turning the body, since OnFrame sets its rotation directly.
  if (fl::Rigidbody* body = GetComponent<fl::Rigidbody>()) body->freezeRotation = true;
  fl::Transform* parent = transform().parent();
  Vector3 e = parent ? parent->eulerAngles() : transform().eulerAngles();
  if (!faced_) originalRotation = Quaternion::Euler(e.x, e.y, 0);  // a heading given before start stays
  sensitivityAmt = sensitivity;
}

void SmoothMouseLook::OnFrame() {
  const fl::Time& t = time();
  if (t.timeScale <= 0 || t.smoothDeltaTime <= 0) return;
  float lookX = InputComponent ? InputComponent->lookX : 0.0f;
  float lookY = InputComponent ? InputComponent->lookY : 0.0f;
  float oldYaw = rotationX;

  // While dzAiming is set, input leaves both angles alone, but recoil and limits still apply.
  if (!dzAiming) {
    rotationX += lookX * sensitivityAmt * t.timeScale;
    if (invertVerticalLook)
      rotationY -= lookY * sensitivityAmt * t.timeScale;
    else
      rotationY += lookY * sensitivityAmt * t.timeScale;
  }
  // Recoil that would push the view past a limit is folded into the aim at once.
  if (maximumY - lookY * sensitivityAmt * t.timeScale < recoilY) {
    // Moving recoil into the angle and zeroing it keeps their sum, so the view does not jump.
    rotationY += recoilY;
    recoilY = 0;
  }
  if (maximumX - lookX * sensitivityAmt * t.timeScale < recoilX) {
    rotationX += recoilX;
    recoilX = 0;
  }
  rotationX = ClampAngle(rotationX, minimumX, maximumX);
  // The limits shift by the recoil so that the sum stays in range: with recoilY 5 and limits of
  // -85 and 85, rotationY is held to -90..80.
  rotationY = ClampAngle(rotationY, minimumY - recoilY, maximumY - recoilY);
  inputY = rotationY + recoilY;

  xQuaternion = Quaternion::AngleAxis(rotationX + recoilX, Vector3::Up());
  yQuaternion = Quaternion::AngleAxis(rotationY + recoilY, Vector3::Left());
  // The shortest difference hides the wrap in ClampAngle: going from 359 to 2 counts as 3 degrees,
  // not -357.
  horizontalDelta = fl::Mathf::DeltaAngle(oldYaw, rotationX);

  // The angles and quaternions above are already up to date, so they stay usable in third person.
  if (thirdPerson) return;
  Quaternion target = originalRotation * xQuaternion * yQuaternion;
  Quaternion rotation = target;
  // At 60 frames per second and normal speed, a smoothSpeed of 0.35 covers 35% of the remaining
  // turn each frame.
  if (t.time - playerMovedTime > 0.1f)
    rotation = Quaternion::Slerp(transform().rotation(), target,
                                 smoothSpeed * t.smoothDeltaTime * 60.0f / t.timeScale);
  // Rebuilding from pitch and yaw drops any roll the interpolation brought in.
  Vector3 e = rotation.EulerAngles();
  transform().SetRotation(Quaternion::Euler(e.x, e.y, 0));
}

void SmoothMouseLook::FaceYaw(float yawDegrees) {
  // The heading becomes the rotation the look turns from, as a rig placed facing that way starts.
  originalRotation = Quaternion::Euler(0, yawDegrees, 0);
  // Tells OnStart to keep this heading instead of taking one from the parent.
  faced_ = true;
  rotationX = 0;
  rotationY = 0;
  recoilX = recoilY = 0;
  // Opens the 0.1 s without smoothing, so the next frames do not ease in from an older view.
  playerMovedTime = time().time;
  transform().SetRotation(originalRotation);
}

float SmoothMouseLook::ClampAngle(float angle, float min, float max) {
  // fmod keeps the sign, so 370 becomes 10 and -370 becomes -10.
  return fl::Mathf::Clamp(std::fmod(angle, 360.0f), min, max);
}
