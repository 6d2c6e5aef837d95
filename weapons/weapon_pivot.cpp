// WeaponPivot: free aim inside the dead zone, in the order of the frame step, and the jump and
// landing animations.
#include "weapons/weapon_pivot.h"

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/ui/image.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"
#include "weapons/cam_and_weap_anims.h"
#include "weapons/gun_sway.h"
#include "weapons/ironsights.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace fl {

void WeaponPivot::Describe(TypeBuilder<WeaponPivot>& t) {
  t.Field("noDeadzoneAiming", &WeaponPivot::noDeadzoneAiming);
  t.Field("deadzoneLooking", &WeaponPivot::deadzoneLooking);
  t.Field("deadzoneZooming", &WeaponPivot::deadzoneZooming);
  t.Field("swayLeadingMode", &WeaponPivot::swayLeadingMode);
  t.Field("swayLeadingFollowCrosshair", &WeaponPivot::swayLeadingFollowCrosshair);
  t.Field("verticalSpeed", &WeaponPivot::verticalSpeed);
  t.Field("horizontalSpeed", &WeaponPivot::horizontalSpeed);
  t.Field("swayAmount", &WeaponPivot::swayAmount);
  t.Field("neutralSpeed", &WeaponPivot::neutralSpeed);
  t.Field("maxFreeAimFOV", &WeaponPivot::maxFreeAimFOV);
  t.Field("pivot", &WeaponPivot::pivot);
  t.Field("childTransform", &WeaponPivot::childTransform);
  t.Field("sumX", &WeaponPivot::sumX);
  t.Field("sumY", &WeaponPivot::sumY);
  t.Field("dzSprintState", &WeaponPivot::dzSprintState);
  t.Field("dzProneState", &WeaponPivot::dzProneState);
  t.Field("dzClimbState", &WeaponPivot::dzClimbState);
  t.Field("dzAimState", &WeaponPivot::dzAimState);
  t.Field("dzZoomState", &WeaponPivot::dzZoomState);
  t.Message("PlayJumpAnim", &WeaponPivot::PlayJumpAnim);
  t.Message("PlayLandAnim", &WeaponPivot::PlayLandAnim);
  t.Message("ToggleDeadzoneZooming", &WeaponPivot::ToggleDeadzoneZooming);
  t.Message("ToggleSwayLeadingMode", &WeaponPivot::ToggleSwayLeadingMode);
}
FL_REGISTER_COMPONENT(WeaponPivot)

void WeaponPivot::OnStart() {
  FPSPlayerComponent = engine().FindObjectOfType<::FPSPlayer>(true);
  if (FPSPlayerComponent) {
    SceneObject& player = FPSPlayerComponent->object();
    IronsightsComponent = player.GetComponent<Ironsights>();
    FPSWalkerComponent = player.GetComponent<::FPSRigidBodyWalker>();
    InputComponent = player.GetComponent<::InputControl>();
    PlayerWeaponsComponent = FPSPlayerComponent->PlayerWeaponsComponent;
    MouseLookComponent = FPSPlayerComponent->MouseLookComponent;
    CameraControlComponent = FPSPlayerComponent->CameraControlComponent;
  }
  // A GunSway above this object is preferred; the search through the whole scene is the fallback.
  // Its swayAmount is remembered because OnFrame sets it to 0 in sway leading mode and needs the
  // normal value to restore it.
  GunSwayComponent = GetComponentInParent<GunSway>();
  if (!GunSwayComponent) GunSwayComponent = engine().FindObjectOfType<GunSway>(true);
  if (GunSwayComponent) swayAmt = GunSwayComponent->swayAmount;
}

void WeaponPivot::OnFrame() {
  const Time& t = time();
  // A paused or zero-length frame is skipped entirely, so no look input is applied and the
  // smoothing never gets a zero time step.
  if (t.timeScale <= 0 || t.smoothDeltaTime <= 0 || t.deltaTime <= 0) return;
  float now = t.time;
  // 1.
  WeaponBehaviorComponent = PlayerWeaponsComponent ? PlayerWeaponsComponent->CurrentWeaponBehaviorComponent : nullptr;
  const WeaponBehavior* w = WeaponBehaviorComponent.get();
  bool thirdPerson = MouseLookComponent && MouseLookComponent->thirdPerson;
  bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
  // 2.
  if (!noDeadzoneAiming && !thirdPerson)
    ModeSwitches(now);
  else
    deadzoneLooking = false;
  // 3. Signed angles that bring the pivot back to centre.
  float yaw = transform().localEulerAngles().y;
  float pitch = Child().localEulerAngles().x;
  // Euler angles are read as 0 to 360, so the shorter way home is worked out here: a yaw of 10
  // gives -10, and a yaw of 350 gives 10.
  rotateAmtNeutral.y = yaw < 180 ? -yaw : 360 - yaw;
  rotateAmtNeutral.x = pitch < 180 ? -pitch : 360 - pitch;
  // In spite of its name this holds the child's signed pitch: 350 becomes -10. It is used for the
  // handover to the look below.
  cameraParentYaw = pitch > 180 ? pitch - 360 : pitch;
  float lookX = InputComponent ? InputComponent->lookX : 0.0f;
  float lookY = InputComponent ? InputComponent->lookY : 0.0f;
  if (deadzoneLooking && w && !w->unarmed && !thirdPerson) {
    // 4. Free aim: the look input turns the weapon.
    if (init) {
      // Runs once on entering free aim, guarded by init, and tells the look and sway components
      // about the change. The matching block in the other branch clears these flags once on
      // leaving.
      if (MouseLookComponent) MouseLookComponent->dzAiming = true;
      if (GunSwayComponent) {
        GunSwayComponent->swayAmount = swayAmt;
        GunSwayComponent->dzAiming = true;
      }
      init = false;
    }
    x = lookX * horizontalSpeed;
    // Both x and y are rotation steps for this frame, not totals. Pitch is negated because a
    // positive lookY raises the aim while a positive pitch lowers it.
    y = -lookY * verticalSpeed;
  } else {
    // 5. No free aim: hand a zoomed offset over to the look, then drift back to centre.
    if (!init) {
      // When free aim ends while zoomed, the weapon's offset is moved into the view so the aim is
      // kept. A yaw of 350 adds -10 to rotationX; pitch is subtracted because its sign runs
      // opposite to rotationY.
      if (zoomed && MouseLookComponent) {
        MouseLookComponent->rotationY -= cameraParentYaw;
        MouseLookComponent->rotationX += yaw > 180 ? yaw - 360 : yaw;
        transform().SetLocalRotation(Quaternion::Identity());
        Child().SetLocalRotation(Quaternion::Identity());
        // The sums must match the identity rotations just set, or ApplyLimits would go on counting
        // an offset that is gone. Clearing rotateAmtNeutral keeps this frame from steering back by
        // the old angle.
        sumX = sumY = 0;
        rotateAmtNeutral = Vector3::Zero();
      }
      if (MouseLookComponent) MouseLookComponent->dzAiming = false;
      if (GunSwayComponent) GunSwayComponent->dzAiming = false;
      init = true;
    }
    // Rotating about a pivot point also shifts the local position, so it creeps back to zero at
    // 0.005 units per second of smoothed time.
    float settle = 0.005f * t.smoothDeltaTime;
    transform().SetLocalPosition(Vector3::MoveTowards(transform().localPosition(), Vector3::Zero(), settle));
    // Child() may be this same transform; the check keeps it from moving twice in one frame.
    if (&Child() != &transform())
      Child().SetLocalPosition(Vector3::MoveTowards(Child().localPosition(), Vector3::Zero(), settle));
    float bob = 0;
    if (!zoomed && IronsightsComponent)
      if (auto* anims = IronsightsComponent->CamAndWeapAnimsComponent.get())
        bob = anims->weapAngleAnim.x * IronsightsComponent->weapAngleBobAmt.x;
    bool sprinting = FPSWalkerComponent && FPSWalkerComponent->sprintActive;
    if (!swayLeadingMode || zoomed || sprinting) {
      // Without sway leading the crosshair is not tied to a raycast. With it, this branch still
      // covers zooming and sprinting, where the weapon only returns to centre.
      if (FPSPlayerComponent && !swayLeadingMode) FPSPlayerComponent->raycastCrosshair = false;
      if (FPSPlayerComponent && swayLeadingMode)
        FPSPlayerComponent->raycastCrosshair = swayLeadingFollowCrosshair && !thirdPerson;
      if (GunSwayComponent) GunSwayComponent->swayAmount = swayAmt;
      // The target step is a share of the remaining angle, so the return slows as the weapon nears
      // the centre. With an offset of 10 degrees and a neutralSpeed of 0.2 it is -2, before any
      // bob is subtracted.
      float targetX = rotateAmtNeutral.y * neutralSpeed - (swayLeadingMode ? 0.0f : bob);
      x = SmoothAngle(x, targetX, xVel_);
      y = SmoothAngle(y, rotateAmtNeutral.x * neutralSpeed, yVel_);
    } else {
      if (FPSPlayerComponent) FPSPlayerComponent->raycastCrosshair = swayLeadingFollowCrosshair && !thirdPerson;
      // The look input itself drives the weapon here, so the usual sway is switched off; the other
      // branches restore it from swayAmt.
      if (GunSwayComponent) GunSwayComponent->swayAmount = 0;
      x = SmoothAngle(x, Mathf::DeltaAngle(x, lookX * swayAmount + rotateAmtNeutral.y * neutralSpeed), xVel_);
      y = SmoothAngle(y, Mathf::DeltaAngle(y, rotateAmtNeutral.x * neutralSpeed - lookY * swayAmount), yVel_);
    }
  }
  // 6. and 7.
  ApplyLimits();
  // Comes after ApplyLimits, which may have shortened x and y. Yaw turns this transform and pitch
  // turns the child, both about the same point.
  Vector3 about = PivotPoint();
  transform().RotateAround(about, transform().up(), x);
  Child().RotateAround(about, transform().right(), y);
}

// 2. Why free aim is on or off this frame.
void WeaponPivot::ModeSwitches(float now) {
  const WeaponBehavior* w = WeaponBehaviorComponent.get();
  const FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
  // Toggle.
  if (!zoomed && InputComponent && InputComponent->deadzonePress) {
    if (!deadzoneLooking) {
      deadzoneLooking = true;
      deadzoneZooming = false;
    } else {
      deadzoneLooking = false;
      if (wasDeadzoneZooming) {
        deadzoneZooming = true;
        HideCrosshair();
      }
    }
  }
  if (walker) {
    // The earliest time at which free aim may resume after a sprint: a recoveryTime of 12 and a
    // recoveryTimeAmt of 0.5 give 12.6. Without a weapon it is 0, so there is no wait.
    float recovered = w ? w->recoveryTime + w->recoveryTimeAmt + 0.1f : 0.0f;
    // Sprint.
    if (walker->sprintActive && deadzoneLooking) {
      deadzoneLooking = false;
      // Remembers that sprinting was what suspended free aim, so it comes back only if it was on
      // before. The crawl and climb blocks follow the same pattern with flags of their own, and a
      // mode restored by one block can be suspended again by the next in the same frame.
      dzSprintState = true;
    } else if (!walker->sprintActive && now > recovered && dzSprintState) {
      deadzoneLooking = true;
      dzSprintState = false;
    }
    // Crawling.
    if (walker->moving && walker->prone && deadzoneLooking) {
      deadzoneLooking = false;
      // Crawling counts only while moving. Standing up restores free aim at once, but lying still
      // restores it only after the recovery time.
      dzProneState = true;
    } else if (dzProneState && (!walker->prone || (!walker->moving && now > recovered))) {
      deadzoneLooking = true;
      dzProneState = false;
    }
    // Climbing.
    if (walker->climbing && deadzoneLooking) {
      deadzoneLooking = false;
      dzClimbState = true;
    } else if (!walker->climbing && dzClimbState) {
      // Leaving a climb restores free aim without waiting for recovery.
      deadzoneLooking = true;
      dzClimbState = false;
    }
  }
  // Zoom.
  if (!deadzoneZooming) {
    if (IronsightsComponent) IronsightsComponent->dzAiming = false;
    if (zoomed && deadzoneLooking) {
      deadzoneLooking = false;
      // Zooming suspends ordinary free aim in the same way, and this flag marks it for return when
      // the zoom ends.
      dzAimState = true;
    } else if (!zoomed && dzAimState) {
      if (!dzZoomState) {
        deadzoneLooking = true;
        dzAimState = false;
      } else {
        dzAimState = dzZoomState = false;
      }
    }
  } else {
    // In this mode free aim exists only while zoomed, and only if the weapon's zoomFOV is above
    // maxFreeAimFOV, so strongly magnified sights are left out. The result overwrites whatever the
    // earlier blocks decided.
    bool freeZoom = zoomed && w && !w->zoomIsBlock && w->zoomFOV > maxFreeAimFOV;
    deadzoneLooking = freeZoom;
    if (IronsightsComponent) IronsightsComponent->dzAiming = freeZoom;
    dzZoomState = wasDeadzoneZooming = true;
  }
}

// 6. The weapon stops at the edge of the zone and the rest of the input turns the view.
void WeaponPivot::ApplyLimits() {
  const WeaponBehavior* w = WeaponBehaviorComponent.get();
  // Without a weapon a default zone is used: 48 degrees to each side, 31 up and 12 down.
  float h = w ? w->horizontalDZ : 48.0f;
  float up = w ? w->verticalDZUpper : 31.0f;
  float down = w ? w->verticalDZLower : 12.0f;
  if (sumX + x < -h || sumX + x > h) {
    float limit = sumX + x < -h ? -h : h;
    // Cuts the step so the total lands exactly on the edge: with a sum of 45, a step of 6 and a
    // limit of 48, x becomes 3. Changing to a weapon with a limit of 20 while at 48 gives x = -28,
    // which brings it inside in one frame.
    x = limit - sumX;
    sumX = limit;
    // Only free aim turns the view at the edge; while the weapon drifts back, the mouse look is
    // not touched from here.
    if (deadzoneLooking) HorizontalLook();
  } else {
    // The sum follows every step that OnFrame applies, in free aim and out of it, so steps must
    // not be applied without passing through here.
    sumX += x;
  }
  // Negative pitch is up, so the default range for the sum is -31 to 12. From a sum of 10, a step
  // of 5 is cut to 2.
  if (sumY + y < -up || sumY + y > down) {
    float limit = sumY + y < -up ? -up : down;
    y = limit - sumY;
    sumY = limit;
    if (deadzoneLooking) VerticalLook();
  } else {
    sumY += y;
  }
}

// The frame time serves both as the smoothing time and as the step, so the value follows its
// target closely. The velocity belongs to the caller and must persist between frames, one per
// axis.
float WeaponPivot::SmoothAngle(float current, float target, float& velocity) const {
  float dt = time().smoothDeltaTime;
  return Mathf::SmoothDampAngle(current, target, velocity, dt, dt);
}

// Adds the whole look input of the frame, scaled by sensitivity and time scale, to the view angle.
void WeaponPivot::HorizontalLook() {
  if (!MouseLookComponent || !InputComponent) return;
  MouseLookComponent->rotationX += InputComponent->lookX * MouseLookComponent->sensitivityAmt * time().timeScale;
}

// Adds lookY with a positive sign, unlike the weapon's pitch step, because rotationY grows upward.
void WeaponPivot::VerticalLook() {
  if (!MouseLookComponent || !InputComponent) return;
  MouseLookComponent->rotationY += InputComponent->lookY * MouseLookComponent->sensitivityAmt * time().timeScale;
}

// Switching on also clears ordinary free aim; ModeSwitches turns it on again during a suitable
// zoom. Both flags change together, since wasDeadzoneZooming is what lets the free aim key return
// to this mode.
void WeaponPivot::ToggleDeadzoneZooming() {
  if (deadzoneZooming) {
    deadzoneZooming = wasDeadzoneZooming = false;
    return;
  }
  deadzoneZooming = wasDeadzoneZooming = true;
  HideCrosshair();
  deadzoneLooking = false;
}

// The crosshair goes fully transparent.
void WeaponPivot::HideCrosshair() {
  // The stored reticle colour is changed as well as the image, so the two stay equal. Without a
  // player component nothing happens.
  if (!FPSPlayerComponent) return;
  FPSPlayerComponent->reticleColor.a = 0;
  if (FPSPlayerComponent->crosshairObj)
    if (Image* image = FPSPlayerComponent->crosshairObj->GetComponent<Image>())
      image->color = FPSPlayerComponent->reticleColor;
}

// Removes at most one turn before clamping: 400 becomes 40, but 800 becomes only 440 and is then
// cut to max if that is lower.
float WeaponPivot::ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return Mathf::Clamp(angle, min, max);
}

// The walker can veto the animation through jumpingAnims; with no walker linked it plays anyway.
void WeaponPivot::PlayJumpAnim() {
  if (FPSWalkerComponent && !FPSWalkerComponent->jumpingAnims) return;
  if (Animator* a = GetComponent<Animator>()) a->SetTrigger("WeaponJump");
}

// Follows the same veto as the jump, so both animations are switched together.
void WeaponPivot::PlayLandAnim() {
  if (FPSWalkerComponent && !FPSWalkerComponent->jumpingAnims) return;
  if (Animator* a = GetComponent<Animator>()) a->SetTrigger("WeaponLand");
}

}  // namespace fl
