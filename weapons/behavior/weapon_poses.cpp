// WeaponBehavior: the offhand melee strike, the pull and release of fire-on-release weapons, and
// the pose flags (hidden, climbing, sprinting) that block firing.
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"
#include "weapons/ironsights.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace fl {

// Decides when an offhand strike may start, walks a fire-on-release weapon from pull to shot, and
// turns the walker's state into the flags that allow or block firing. The pull is a small state
// machine in three flags: pullAnimState, fireOnReleaseState and releaseAnimState rise together,
// the first two fall at the release, and the last falls when the shot leaves. Hiding the weapon
// resets that machine through CancelWeaponPull. The steps also share meleeActive, which stops a
// pull from advancing, and fireHoldMult, which keeps a strike from starting while a pull is
// charged.
void WeaponBehavior::CancelWeaponPull(bool neutralAnim) {
  releaseAnimState = fireOnReleaseState = pullAnimState = false;
  fireHoldTimer = fireHoldMult = 0;
  if (otherfx) otherfx->Stop();
  if (neutralAnim && weaponNumber != 0) Trigger(WeaponAnimatorComponent, "Neutral");
}

// ---- Offhand strike -----------------------------------------------------------------------------

void WeaponBehavior::OffhandMelee(float now) {
  if (!offhandMeleeAttack) return;
  const InputControl* in = InputComponent.get();
  const FPSRigidBodyWalker* w = FPSWalkerComponent.get();
  bool rotating = CameraControlComponent && CameraControlComponent->rotating;
  float pitch = MouseLookComponent ? MouseLookComponent->inputY : 0.0f;
  if (!in || (w && w->holdingObject) || Hidden() || rotating || !(pitch > -70.0f || allowDownwardMelee)) return;

  bool outOfAmmo = !IsMelee() && meleeIfNoAmmo && ammo == 0 && bulletsLeft == 0;
  bool pressed = in->meleePress || (in->firePress && outOfAmmo);
  bool offhandThrow = PlayerWeaponsComponent && PlayerWeaponsComponent->offhandThrowActive;
  bool crawling = w && w->prone && w->moving;
  // A press refused during a running strike falls to the else branch, which keeps meleeActive up
  // until meleeAttackTime has passed. A pull with any charge, a burst or a prone crawl also
  // refuses the strike.
  if (pressed && !meleeActive && now - shootStartTime > fireRate && now - lastMeleeTime > meleeAttackTime &&
      !offhandThrow && fireHoldMult == 0 && Ready() && !crawling && !burstState) {
    // Raised before Fire() runs, so the call already sees the shot as a strike.
    meleeActive = true;
    lastMeleeTime = now;
    nextFireTime = lastFireTime = 0;
    StopReload();
    if (otherfx) otherfx->clip = {};
    Fire();
  } else if (now - lastMeleeTime > meleeAttackTime) {
    meleeActive = false;
  }
}

// ---- Pull and release ---------------------------------------------------------------------------

void WeaponBehavior::FireOnReleaseStep(float now) {
  const InputControl* in = InputComponent.get();
  const FPSRigidBodyWalker* w = FPSWalkerComponent.get();
  PlayerWeapons* inventory = PlayerWeaponsComponent.get();
  bool rotating = CameraControlComponent && CameraControlComponent->rotating;
  if (!in || ammo <= 0 || meleeActive || rotating || (w && w->holdingObject) || Hidden() || hideAnimState) return;
  if (inventory && inventory->displayingGrenade) return;

  // 1. Pulling.
  bool offhand = inventory && inventory->offhandThrowActive;
  // The fire button does not count during an offhand throw; then only pullGrenadeState can pull,
  // and only on the weapon that is the grenade.
  bool pulling = (in->fireHold && !offhand) ||
                 (inventory && inventory->pullGrenadeState && inventory->grenadeWeapon == weaponNumber);
  pulling = pulling && now - shootStartTime > fireRate && now - releaseTimer > releaseTime;
  if (pulling) {
    // The charge is capped at maxHoldTime, so fireHoldMult stays within 0 to 1: with a maximum of
    // 2 s, a hold of 0.5 s gives 0.25. A maximum of zero counts as fully charged.
    fireHoldTimer = std::min(fireHoldTimer + engine().time().deltaTime, maxHoldTime);
    fireHoldMult = maxHoldTime > 0 ? fireHoldTimer / maxHoldTime : 1.0f;
    // Both flags must be down, so the trigger is sent once per pull and not again before the
    // previous shot has left.
    if (!pullAnimState && !releaseAnimState) {
      Trigger(WeaponAnimatorComponent, "Pull");
      if (otherfx && pullSnd) otherfx->PlayOneShot(pullSnd, 1);
      pullTimer = now;
      pullAnimState = fireOnReleaseState = releaseAnimState = true;
      doReleaseFire = false;
    }
    // Letting go of the grenade key only ends the pull here; the release is handled from the next
    // frame on.
    if (inventory && inventory->pullGrenadeState && !in->grenadeHold) inventory->pullGrenadeState = false;
    return;
  }
  // 2. Release.
  if (fireOnReleaseState && now - pullTimer > pullTime && Ready()) {
    // A quick tap still waits out pullTime. Since releaseTimer becomes now, step 3 cannot pass in
    // this same frame unless releaseTime is negative.
    pullAnimState = false;
    releaseTimer = now;
    if (!Reloading()) Trigger(WeaponAnimatorComponent, "Fire");
    fireOnReleaseState = false;
  }
  // 3. The shot leaves `releaseTime` after the release.
  if (releaseAnimState && !pullAnimState && !fireOnReleaseState && now - releaseTimer > releaseTime) {
    if (!Reloading()) {
      doReleaseFire = true;
      if (otherfx) otherfx->Stop();
    }
    // Dropped even when a reload swallowed the shot, otherwise no later pull could start.
    releaseAnimState = false;
    if (inventory && offhand && inventory->grenadeWeapon == weaponNumber) inventory->grenadeThrownState = true;
  }
}

// ---- Pose flags ---------------------------------------------------------------------------------

void WeaponBehavior::PoseFlags(float now) {
  const FPSRigidBodyWalker* w = FPSWalkerComponent.get();
  if (!w) return;
  bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
  auto leaveSprintPose = [&](bool onlyMovementFailed) {
    // sprintState is true outside the sprint pose, so recoveryTime is stamped once, on the way
    // out, and not every frame.
    if (!sprintState) {
      recoveryTime = now;
      sprintState = true;
    }
    canShoot = true;
    // Kept when the player merely stopped moving with sprint still active; CancelReload reads this
    // flag to complete a magazine only once.
    if (!onlyMovementFailed) sprintReloadState = false;
  };

  if (w->hideWeapon) {
    CancelWeaponPull(false);
    hideAnimState = true;
    if (PlayerWeapons* inventory = PlayerWeaponsComponent.get())
      inventory->pullGrenadeState = inventory->offhandThrowActive = inventory->grenadeThrownState = false;
    if (w->lowerGunForClimb) {
      if (IronsightsComponent) IronsightsComponent->climbMove = IsMelee() ? -1.4f : -0.4f;
      canShoot = false;
      sprintState = false;
    } else {
      if (!sprintState) {
        recoveryTime = now;
        sprintState = true;
      }
      canShoot = true;
    }
  } else {
    hideAnimState = false;
    if (IronsightsComponent) IronsightsComponent->climbMove = 0;
    const InputControl* in = InputComponent.get();
    bool fireHeld = in && in->fireHold;
    // Held fire breaks the sprint pose when upright but not when prone, and zooming breaks it only
    // for weapons that are not melee.
    bool others = (w->sprintActive || w->prone) && (!Reloading() || w->sprintReload) && !w->crouched &&
                  !(zoomed && !IsMelee()) && !w->cancelSprint && !(!w->grounded && w->jumping) &&
                  w->fallingDistance <= 0.75f && !(fireHeld && !w->prone);
    bool movementCounts = (w->forwardSprintOnly && w->inputY != 0) || (!w->forwardSprintOnly && w->moving) ||
                          (w->prone && w->inputX != 0);
    if (others && movementCounts) {
      canShoot = false;
      sprintState = false;
    } else {
      leaveSprintPose(others && !movementCounts);
    }
  }

  // The sprint animation on the weapon object.
  bool sprintAnim = !canShoot && !w->hideWeapon && !w->crouched && !(w->midPos < w->standingCamHeight && w->proneRisen) &&
                    !Reloading() && !w->cancelSprint && w->moving;
  // Compared with sprintAnimState so that each trigger goes out only on a change.
  if (sprintAnim && !sprintAnimState) {
    Trigger(AnimatorComponent, "Sprinting");
    if (PlayerWeaponsComponent) PlayerWeaponsComponent->sprintSwitchTime = now;
    sprintAnimState = true;
  } else if (!sprintAnim && sprintAnimState) {
    Trigger(AnimatorComponent, "SprintingReverse");
    if (PlayerWeaponsComponent) PlayerWeaponsComponent->sprintSwitchTime = now;
    sprintAnimState = false;
  }
}

}  // namespace fl
