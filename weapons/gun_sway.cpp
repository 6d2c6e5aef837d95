// GunSway: the lag, roll and lean of the view model, in the order of the frame step.
#include "weapons/gun_sway.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"
#include "weapons/ironsights.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace fl {

void GunSway::Describe(TypeBuilder<GunSway>& t) {
  t.Field("swayAmount", &GunSway::swayAmount);
  t.Field("rollSwayAmount", &GunSway::rollSwayAmount);
  t.Field("dampSpeed", &GunSway::dampSpeed);
  t.Field("gunBobRoll", &GunSway::gunBobRoll);
  t.Field("gunBobYaw", &GunSway::gunBobYaw);
  t.Field("walkBobYawAmount", &GunSway::walkBobYawAmount);
  t.Field("walkBobRollAmount", &GunSway::walkBobRollAmount);
  t.Field("sprintBobYawAmount", &GunSway::sprintBobYawAmount);
  t.Field("sprintBobRollAmount", &GunSway::sprintBobRollAmount);
  t.Field("dzAiming", &GunSway::dzAiming);
  t.Field("cameraObj", &GunSway::cameraObj);
}
FL_REGISTER_COMPONENT(GunSway)

void GunSway::OnStart() {
  if (Camera* main = Camera::Main(engine())) {
    // A look object set in the scene wins over the main camera's parent.
    if (!cameraObj)
      if (Transform* look = main->transform().parent()) cameraObj = &look->object();
  }
  if (cameraObj) MouseLookComponent = cameraObj->GetComponent<::SmoothMouseLook>();
  FPSPlayerComponent = engine().FindObjectOfType<::FPSPlayer>(true);
  if (FPSPlayerComponent) {
    SceneObject& player = FPSPlayerComponent->object();
    IronsightsComponent = player.GetComponent<Ironsights>();
    FPSWalkerComponent = player.GetComponent<::FPSRigidBodyWalker>();
    InputComponent = player.GetComponent<::InputControl>();
    PlayerWeaponsComponent = FPSPlayerComponent->PlayerWeaponsComponent;
  }
  // Only the sprint factors are limited to 0..1; the walk factors are used as set and scale the
  // starting bob angles below.
  sprintBobYawAmount = Mathf::Clamp01(sprintBobYawAmount);
  sprintBobRollAmount = Mathf::Clamp01(sprintBobRollAmount);
  gunBobRoll *= walkBobRollAmount;
  gunBobYaw *= walkBobYawAmount;
}

void GunSway::OnFrame() {
  const Time& t = time();
  float dt = t.deltaTime;
  // The lag below is divided by `dt`, so a zero frame time must not get past this line.
  if (dt <= 0 || !cameraObj) return;
  // Looked up every frame because the current weapon can change; without one the sway factors fall
  // back to 1.
  const WeaponBehavior* w = PlayerWeaponsComponent ? PlayerWeaponsComponent->CurrentWeaponBehaviorComponent.get()
                                                   : nullptr;
  bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
  bool reloading = IronsightsComponent && IronsightsComponent->reloading;
  bool melee = w && w->IsMelee();
  float unzoomed = w ? w->swayAmountUnzoomed : 1.0f;
  float zoomedAmt = w ? w->swayAmountZoomed : 1.0f;
  canRun = FPSWalkerComponent && FPSWalkerComponent->sprintActive;

  // 1.
  swayVal = zoomed ? swayAmount * 0.5f : swayAmount;
  // 2. and 3.
  if (!canRun) {
    // Both bob angles move at 60 degrees per second. With factors of 1, the yaw goes from its
    // sprint value 12 to -16 in 28 / 60, about 0.47 s.
    gunBobYaw = Mathf::MoveTowards(gunBobYaw, -16 * walkBobYawAmount, 60 * dt);
    gunBobRoll = Mathf::MoveTowards(gunBobRoll, 15 * walkBobRollAmount, 60 * dt);
    // A reload or a melee weapon uses the unzoomed factors even while zoomed, though `swayVal`
    // stays halved.
    if (!zoomed || reloading || melee) {
      // `swingAmt` limits the offset and `swingSpeed` turns degrees per second into offset. With
      // all factors at 1, a turn of 90 degrees per second gives 90 * 0.00015 = 0.0135, and the
      // limit of 0.035 is reached at about 233.
      swingAmt = swayVal * 0.035f * unzoomed;
      swingSpeed = swayVal * 0.00015f * unzoomed;
      rollSpeed = rollSwayAmount * 0.025f * unzoomed;
    } else {
      swingAmt = swayVal * 0.025f * zoomedAmt;
      swingSpeed = swayVal * 0.0001f * zoomedAmt;
      rollSpeed = rollSwayAmount * 0.075f * zoomedAmt;
    }
  } else {
    swingAmt = swayVal * 0.02f * unzoomed;
    swingSpeed = swayVal * 0.000025f * unzoomed;
    rollSpeed = 0;
    gunBobYaw = Mathf::MoveTowards(gunBobYaw, 12 * sprintBobYawAmount, 60 * dt);
    gunBobRoll = Mathf::MoveTowards(gunBobRoll, 15 * sprintBobRollAmount, 60 * dt);
  }
  // 4. The look's angles; the lag is the turn of this frame, or the look input in free aim.
  Vector3 camAngles = cameraObj->transform().eulerAngles();
  float camRoll = cameraObj->transform().localEulerAngles().z;
  targetRotation.x = camAngles.x;
  targetRotation.y = camAngles.y;
  targetRotation.z = Mathf::MoveTowardsAngle(targetRotation.z, camRoll, 0.0625f * dt);
  // The window is scaled because `t.time` is game time: at half speed it is 0.1 s of game time,
  // which is still 0.2 s for the player.
  bool justMoved = MouseLookComponent && t.time - MouseLookComponent->playerMovedTime < 0.2f * t.timeScale;
  if (!justMoved) {
    if (!dzAiming) {
      // `DeltaAngle` takes the short way round, so a turn from 359 to 1 degree counts as 2 and not
      // as -358. Dividing by `dt` makes the offset independent of the frame rate.
      localRaise = Mathf::DeltaAngle(targetRotation2.x, targetRotation.x) * swingSpeed / dt;
      localSide = -Mathf::DeltaAngle(targetRotation2.y, targetRotation.y) * swingSpeed / dt;
    } else if (InputComponent) {
      localRaise = InputComponent->lookY * -0.002f;
      localSide = InputComponent->lookX * -0.002f;
    }
  } else {
    // After a teleport the lagging angles jump to the look, otherwise the sudden change of view
    // would be read as a fast turn and swing the weapon.
    targetRotation2 = targetRotation;
    localRaise = localSide = 0;
  }
  // 5.
  if (IronsightsComponent) {
    // `Ironsights` adds these two to its target position, in full at the hip and divided by 1.5
    // when sighted.
    IronsightsComponent->side = Mathf::Clamp(localSide, -swingAmt, swingAmt);
    IronsightsComponent->raise = Mathf::Clamp(localRaise, -swingAmt, swingAmt);
  }
  // 6. Roll and pitch with the lag; the lagging angles follow.
  localRoll = Mathf::LerpAngle(localRoll, -3 * rollSpeed * Mathf::DeltaAngle(targetRotationRoll, targetRotation.y),
                               5 * dt);
  localPitch = Mathf::LerpAngle(localPitch,
                                -3 * rollSpeed * Mathf::DeltaAngle(targetRotationPitch, targetRotation.x), 5 * dt);
  // The lagging angles may follow only after the offsets have been taken from them; moved earlier,
  // they would have closed most of the gap that is being measured.
  targetRotation2.x = Mathf::SmoothDampAngle(targetRotation2.x, targetRotation.x, rot2Vel_.x, dampSpeed, dt);
  targetRotation2.y = Mathf::SmoothDampAngle(targetRotation2.y, targetRotation.y, rot2Vel_.y, dampSpeed, dt);
  targetRotationRoll = Mathf::SmoothDampAngle(targetRotationRoll, targetRotation.y, rollVel_, 0.075f, dt);
  targetRotationPitch = Mathf::SmoothDampAngle(targetRotationPitch, targetRotation.x, pitchVel_, 0.075f, dt);
  // The roll kick of the last shot while the weapon is shooting.
  float kick = w && w->shooting ? w->randZkick : 0.0f;
  // Once shooting ends the target is 0, so the same smoothing brings the roll back.
  zDamp = Mathf::SmoothDamp(zDamp, kick, zDampVel_, 0.075f, dt);
  // 7.
  float leanPos = FPSWalkerComponent ? FPSWalkerComponent->leanPos : 0.0f;
  // The lean adds 10 degrees of roll per unit, against its sign: a `leanPos` of 0.5 rolls the view
  // model by -5 degrees.
  tempEulerAngles = {targetRotation.x, targetRotation.y, targetRotation.z + zDamp - 10 * leanPos};
  transform().SetRotation(Quaternion::Euler(tempEulerAngles));
}

}  // namespace fl
