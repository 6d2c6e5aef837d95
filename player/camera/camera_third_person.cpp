// CameraControl's third-person orbit camera: entering it, the orbit and its distance kept clear
// of obstacles, zooming, facing the view direction, and the switch back to first person.
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "player/player_character.h"
#include "player/smooth_mouse_look.h"
#include "weapons/gun_sway.h"
#include "weapons/ironsights.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

using fl::Quaternion;
using fl::Vector3;

// Moves the camera on an orbit behind the player while thirdPersonActive is set. Yaw and pitch
// come from the mouse look, AdjustLineOfSight supplies a correction for obstacles, and the camera
// ends up currentDistance + smoothedDistance away from camPos, which OnFrame has to set first.
// tpState marks an orbit that is already initialised, and tpSwitching makes the same step draw the
// camera in until it clears thirdPersonActive. OnFrame must also rule out a zero time scale and a
// missing playerObj, since this step divides by the one and dereferences the other.
void CameraControl::ThirdPerson(float now) {
  const fl::Time& t = time();
  fl::Transform& player = playerObj->transform();
  fl::Transform* look = transform().parent();
  SmoothMouseLook* mouseLook = MouseLookComponent.get();
  const FPSRigidBodyWalker* w = FPSWalkerComponent.get();
  const InputControl* in = InputComponent.get();

  // 1. Entering.
  if (!tpState) {
    if (mouseLook) {
      mouseLook->playerMovedTime = now;
      if (look) mouseLook->rotationX = look->eulerAngles().y;
    }
    camRotation = look ? look->rotation() : transform().rotation();
    currentDistance = 0;
    // The orbit starts close in and eases out: with the default switch distance of 0.65 it begins
    // at 0.30 when canRun is set and at 0.45 otherwise, while zoomDistance aims for 6.5 at the
    // default maxZoom of 10.
    smoothedDistance = tpModeSwitchZoomDist - (w && w->canRun ? 0.35f : 0.2f);
    zoomDistance = 0.65f * maxZoom;
    if (GunSwayComponent) GunSwayComponent->SetEnabled(false);
    tpState = true;
  }

  // 2. The orbit angles follow the look component.
  if (weaponObj) weaponObj->transform().SetRotation(transform().rotation());
  if (mouseLook) {
    mouseLook->thirdPerson = true;
    horizontal = mouseLook->rotationX;
    vertical = ClampAngle(mouseLook->rotationY + mouseLook->recoilY, verticalMin, verticalMax);
  }
  horizontal = ClampAngle(horizontal, -360, 360);

  // 3. Distance and direction.
  smoothedDistance = fl::Mathf::Lerp(smoothedDistance, zoomDistance, t.smoothDeltaTime * 9.0f);
  targetPos2 = camPos + player.up() * (offsetAmt.y * 1.25f);
  // At a smoothed frame time of 1/60 s and a time scale of 1 this closes 0.35 of the remaining
  // angle per frame; a lower time scale raises the factor.
  camRotation = Quaternion::Slerp(camRotation, Quaternion::Euler(-vertical, horizontal, 0),
                                  t.smoothDeltaTime * 0.35f * 60.0f / t.timeScale);
  // The sideways part is divided by the distance because the placement multiplies it back, so at
  // the full smoothedDistance the camera stands offsetAmt.x off the axis. At distance zero the
  // last direction is kept, which avoids a division by zero.
  if (smoothedDistance != 0)
    direction = camRotation * (-Vector3::Forward() - Vector3::Right() * (offsetAmt.x / smoothedDistance));

  // 4. Switching back, or keeping the view clear and zooming.
  if (tpSwitching) {
    float k = fl::Mathf::Clamp01(t.deltaTime * 6.0f);
    offsetAmt.x = fl::Mathf::Lerp(offsetAmt.x, 0, k);
    offsetAmt.y = fl::Mathf::Lerp(offsetAmt.y, fpZoomHeadHeight, k);
    zoomDistance = tpModeSwitchZoomDist;
    currentDistance =
        fl::Mathf::SmoothDamp(currentDistance, 0, switchBackVelocity_, 0.075f, t.smoothDeltaTime);
    // Lerp only approaches its target, so the 0.2 margin ends the switch, below 0.85 with the
    // default. tpState stays set, which is how FirstPerson knows on the next frame to take over
    // the orbit's angles.
    if (smoothedDistance < tpModeSwitchZoomDist + 0.2f) {
      smoothedDistance = currentDistance = targetDistance = zoomDistance = 0;
      if (PlayerCharacterComponent) PlayerCharacterComponent->tpSwitchTime = now;
      float halfHeight = w && w->capsule ? w->capsule->height * 0.5f : 1.0f;
      targetPos2 = camPos + player.up() * (offsetAmt.y * halfHeight);
      thirdPersonActive = false;
      tpSwitching = false;
    }
  } else {
    targetDistance = AdjustLineOfSight(targetPos2, direction);
    // Damping alone would leave the camera behind a new obstacle for a while. With a target of -4
    // and a current value of 0, the minimum jumps to -3.5 at once and only the last 0.5 is eased;
    // moving out again is damped all the way.
    currentDistance = std::min(
        targetDistance + 0.5f,
        fl::Mathf::SmoothDamp(currentDistance, targetDistance, distanceVelocity_, 0.15f, t.smoothDeltaTime));
    float k = fl::Mathf::Clamp01(t.deltaTime * 6.0f);
    offsetAmt = {fl::Mathf::Lerp(offsetAmt.x, offset.x, k), fl::Mathf::Lerp(offsetAmt.y, offset.y, k)};
    bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
    if (zoomed) {
      // The distance is saved once, on the first zoomed frame; saving it on later frames would
      // store minZoom and lose the distance to return to.
      if (!zoomState) {
        previousZoomDist = zoomDistance;
        zoomState = true;
      }
      const fl::WeaponBehavior* weapon = CurrentWeapon();
      if (WeaponReady(now) && !(weapon && weapon->meleeActive)) zoomDistance = minZoom;
    } else if (zoomState) {
      zoomDistance = previousZoomDist;
      zoomState = false;
    }
    if (rotating && in)
      zoomDistance = fl::Mathf::Clamp(zoomDistance - 5.0f * in->mouseWheel, minZoom, maxZoom);
  }

  // 5. Facing: the player turns with the camera while acting; otherwise the camera orbits alone.
  bool moveInput = in && (in->moveX != 0 || in->moveY != 0);
  bool acting = in && (moveInput || in->fireHold || in->grenadeHold || in->meleePress);
  bool offhand = PlayerWeaponsComponent && PlayerWeaponsComponent->offhandThrowActive;
  bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
  // Turning the look object turns the view as a whole, so the camera's own local rotation is
  // cleared once on leaving the idle orbit. In the other branch only the camera rotates and the
  // look object keeps its heading.
  if (!rotating && (acting || offhand || constantLooking || zoomed)) {
    if (look) look->SetRotation(camRotation);
    if (idleRotating) transform().SetLocalRotation(Quaternion::Identity());
    idleRotating = false;
    if (mouseLook) mouseLook->tpIdleCamRotate = false;
  } else {
    idleRotating = true;
    if (mouseLook) mouseLook->tpIdleCamRotate = true;
    transform().SetRotation(camRotation);
  }

  // 6. Placement.
  if (look) look->SetPosition(camPos);
  transform().SetPosition(camPos + direction * (currentDistance + smoothedDistance) +
                          player.up() * offsetAmt.y);
  if (w && !w->moving) {
    if (IronsightsComponent) IronsightsComponent->side = IronsightsComponent->raise = 0;
  }
}

// Returns an offset to add to the orbit distance, not a distance. With zoomDistance 6.5, a hit at
// 3 and the default padding of -0.5 it gives -4, which leaves the camera 2.5 out. No hit, or a
// first hit with one of the two exempt tags, gives 0.
float CameraControl::AdjustLineOfSight(Vector3 target, Vector3 dir) const {
  const fl::Physics* physics = engine().Find<fl::Physics>();
  if (!physics) return 0;
  fl::SphereCastQuery q;
  q.origin = target;
  q.radius = sphereSizeTpCol;
  q.direction = dir;
  // The cast covers the wanted distance rather than the one reached so far, so an obstacle counts
  // before the camera has eased out to it.
  q.maxDistance = zoomDistance;
  q.layerMask = clipMask.value;
  auto hit = physics->SphereCast(q);
  if (!hit || !hit->collider) return 0;
  const std::string& tag = hit->collider->object().tag();
  if (tag == "Usable" || tag == "NoHitMark") return 0;
  return hit->distance - zoomDistance + rayTestPadding;
}
