// WeaponBehavior's late frame steps: the weapon object's angles, then the roll of the view model
// about its muzzle.
#include "platform/core/engine.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "weapons/cam_and_weap_anims.h"
#include "weapons/ironsights.h"
#include "weapons/weapon_behavior.h"
#include "weapons/weapon_pivot.h"

namespace fl {

// First activation: the rest pose of the view model, which the roll starts from and a zoomed view
// model drifts back to.
void WeaponBehavior::RecordViewModelRest() {
  gunAngles = gunAnglesTarget;
  if (!weaponMesh) return;
  Transform& model = weaponMesh->transform();
  viewModelStartPosition = model.localPosition();
  viewModelStartScale = model.localScale();
  initialRollAngle = Mathf::DeltaAngle(0, model.localEulerAngles().z);
  rollRot = initialRollAngle;
}

void WeaponBehavior::OnLateFrame() {
  const Time& t = engine().time();
  if (t.smoothDeltaTime <= 0 || unarmed) return;
  WeaponAngles();
  WeaponRoll(t.time);
}

// The weapon object's local angles ease to their target; the pivot's animation adds yaw.
void WeaponBehavior::WeaponAngles() {
  float sdt = engine().time().smoothDeltaTime;
  float animYaw = WeaponPivotComponent ? WeaponPivotComponent->animOffsetTarg.y : 0.0f;
  Vector3 target{gunAnglesTarget.x, gunAnglesTarget.y + animYaw, gunAnglesTarget.z};
  gunAngles.x = Mathf::SmoothDampAngle(gunAngles.x, target.x, gunAngleVel.x, 0.14f, sdt);
  gunAngles.y = Mathf::SmoothDampAngle(gunAngles.y, target.y, gunAngleVel.y, 0.14f, sdt);
  gunAngles.z = Mathf::SmoothDampAngle(gunAngles.z, target.z, gunAngleVel.z, 0.14f, sdt);
  transform().SetLocalEulerAngles(gunAngles);
}

// 1. The roll of a block or a backstab; none right after a shot.
float WeaponBehavior::RollTarget(float now) const {
  if (now - shootStartTime < fireRate) return 0;
  if (FPSPlayerComponent && FPSPlayerComponent->canBackstab) return backstabRoll;
  if (zoomIsBlock && Zoomed()) return blockRoll;
  return 0;
}

void WeaponBehavior::WeaponRoll(float now) {
  float sdt = engine().time().smoothDeltaTime;
  // 1. and 2.
  weapRollAmt = RollTarget(now);
  weapRollAmtSmoothed = Mathf::SmoothDampAngle(weapRollAmtSmoothed, weapRollAmt, weapRollVel_, 0.1f, sdt);
  float strafe = FPSWalkerComponent ? FPSWalkerComponent->inputX : 0.0f;
  strafeSmoothed = Mathf::Lerp(strafeSmoothed, strafe, 7 * sdt);
  // 3.
  float side = IronsightsComponent ? IronsightsComponent->side : 0.0f;
  float animRoll = WeaponPivotComponent ? WeaponPivotComponent->animOffsetTarg.z : 0.0f;
  float bobRoll = 0;
  if (IronsightsComponent && IronsightsComponent->CamAndWeapAnimsComponent)
    bobRoll = IronsightsComponent->CamAndWeapAnimsComponent->weapAngleAnim.z * IronsightsComponent->weapAngleBobAmt.z;
  rollRot = initialRollAngle + weapRollAmtSmoothed + side * rollSwayAmt + animRoll - strafeSmoothed * strafeRoll -
            bobRoll;
  if (!weaponMesh) return;
  Transform& model = weaponMesh->transform();
  // 4. Aiming down the sights, the view model settles back where it started.
  if (Zoomed() && !zoomIsBlock)
    model.SetLocalPosition(Vector3::MoveTowards(model.localPosition(), viewModelStartPosition, 0.05f * sdt));
  // 5. Roll about the muzzle, so the barrel's end stays where it points.
  Vector3 about = muzzleFlash ? muzzleFlash->transform().position()
                  : shotOrigin ? shotOrigin->transform().position()
                               : model.position();
  float current = model.localEulerAngles().z;
  model.RotateAround(about, model.forward(), Mathf::DeltaAngle(current, rollRot));
}

}  // namespace fl
