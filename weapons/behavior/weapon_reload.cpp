// WeaponBehavior: starting, running and cancelling the routine "Reload" (a magazine at a time or
// shell by shell), and the ammunition display.
#include <algorithm>
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "weapons/ammo_text.h"
#include "weapons/ironsights.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace fl {

bool WeaponBehavior::CheckForReload() {
  float now = engine().time().time;
  if (Reloading() || ammo <= 0 || !doReload || bulletsLeft >= bulletsPerClip) return false;
  if (now - shootStartTime <= fireRate || FireHeld()) return false;
  sprintReloadState = true;
  StopReload();
  reload_ = StartRoutine(Reload(), "Reload");
  return true;
}

void WeaponBehavior::StopReload() {
  StopRoutine(reload_);
  StopRoutine("Reload");
  if (IronsightsComponent) IronsightsComponent->reloading = false;
}

// 1. The reload command, or an empty magazine once the weapon may act.
void WeaponBehavior::StartReloading(float now) {
  const InputControl* in = InputComponent.get();
  if (in && in->reloadPress) {
    CheckForReload();
    return;
  }
  bool sprintReload = FPSWalkerComponent && FPSWalkerComponent->sprintReload;
  if (doReload && !meleeActive && bulletsLeft < 1 && now - shootStartTime > fireRate &&
      (canShoot || sprintReload) && ammo > 0 && !Reloading() && !IsRoutineRunning("Reload") && !Switching() &&
      !Hidden() && Ready()) {
    reload_ = StartRoutine(Reload(), "Reload");
  }
}

Routine WeaponBehavior::Reload() {
  const Time& t = engine().time();
  const FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  // 1. Refusals.
  if (meleeActive || Hidden() || t.timeSinceLevelLoad < 2.0f || ammo < 1) co_return;
  if (walker && walker->sprintActive) {
    bool gentle = std::abs(walker->inputX) <= 0.75f && std::abs(walker->inputY) <= 0.75f;
    if (!(gentle || walker->cancelSprint || walker->sprintReload)) co_return;
  }
  // 2. Out of the sights.
  if (FPSPlayerComponent) FPSPlayerComponent->zoomed = false;
  // 3. A magazine: the sound and the animations.
  bool magazine = IsMagazineWeapon();
  if (magazine) {
    if (otherfx && reloadSnd) otherfx->PlayOneShot(reloadSnd, 1);
    if (Animator* cam = CameraAnimatorComponent.get(); cam && cam->isInitialized()) {
      cam->speed = 1;
      const char* camTrigger = PistolSprintAnim                                       ? "CamReloadPistol"
                               : (weaponNumber >= 5 && weaponNumber <= 7) ? "CamReloadAK47"
                                                                                       : "CamReloadMP5";
      cam->SetTrigger(camTrigger);
    }
    Trigger(WeaponAnimatorComponent, "Reload");
  }
  // 4.
  if (IronsightsComponent) IronsightsComponent->reloading = true;
  reloadStartTime = t.time;
  burstState = false;
  burstShotsFired = 0;
  // 5. The wait (a shell reload loads its first shell at once).
  if (magazine || bulletsReloaded > 0) co_await WaitSeconds{reloadTime};

  // Second part.
  bulletsNeeded = bulletsPerClip - bulletsLeft;
  if (magazine) {
    if (IronsightsComponent) IronsightsComponent->reloading = false;
    TransferMagazine();
    co_return;
  }
  int n = bulletsNeeded >= bulletsToReload ? bulletsToReload : bulletsNeeded;
  if (ammo < n) {
    bulletsLeft += ammo;
    ammo = 0;
  } else {
    bulletsLeft += n;
    ammo -= n;
    bulletsReloaded += bulletsToReload;
  }
  if (bulletsNeeded < 1) {
    if (IronsightsComponent) IronsightsComponent->reloading = false;
    bulletsReloaded = 0;
    co_return;
  }
  float now = engine().time().time;
  bool moreToCome = bulletsNeeded > bulletsToReload && ammo > 0;
  Asset<AudioClip> clip = moreToCome ? reloadSnd : reloadLastSnd;
  if (!moreToCome) {
    Trigger(WeaponAnimatorComponent, "Neutral");
    reloadLastStartTime = now;
  }
  if (otherfx && clip) {
    otherfx->pitch = engine().random().Range(0.95f * t.timeScale, t.timeScale);
    otherfx->PlayOneShot(clip, otherfx->volume > 0 ? 1.0f / otherfx->volume : 1.0f);
  }
  reloadEndTime = now;
  // The next step: a routine of its own, started last so this one has finished its work.
  Trigger(WeaponAnimatorComponent, "Reload");
  if (Animator* cam = CameraAnimatorComponent.get(); cam && cam->isInitialized()) cam->SetTrigger("CamReloadSingle");
  reload_ = StartRoutine(Reload(), "Reload");
  if (!moreToCome && IronsightsComponent) IronsightsComponent->reloading = false;
}

// The next shell is due: `reloadTime` has passed since the last step. The step's routine resumes in
// the same frame, after the frame steps, so "passed" includes the frame it falls due; a strict
// comparison would never see it on a fixed frame grid.
bool WeaponBehavior::ShellStepDue(float now) const { return now >= reloadEndTime + reloadTime - 1e-4f; }

void WeaponBehavior::TransferMagazine() {
  int needed = bulletsPerClip - bulletsLeft;
  if (ammo < needed) {
    bulletsLeft += ammo;
    ammo = 0;
  } else {
    ammo -= needed;
    bulletsLeft = bulletsPerClip;
  }
}

// 4. Sprinting away, firing into a shell reload, or hiding the weapon cancels the reload; a
//    magazine past half way is completed at once (once).
void WeaponBehavior::CancelReload(float now) {
  if (!doReload || meleeActive) return;
  const FPSRigidBodyWalker* w = FPSWalkerComponent.get();
  bool sprintAway = w && w->sprintActive && w->moving && !w->sprintReload && !FireHeld() && !w->cancelSprint;
  bool fireIntoShells =
      FireHeld() && !IsMagazineWeapon() && bulletsReloaded >= 2 * bulletsToReload && ShellStepDue(now);
  if (!(sprintAway || fireIntoShells || Hidden())) return;
  if (!Reloading()) return;
  StopReload();
  if (!IsMagazineWeapon()) {
    bulletsReloaded = 0;
    reloadStartTime = reloadEndTime = reloadLastStartTime = -16;
  }
  if (Animator* cam = CameraAnimatorComponent.get(); cam && cam->isInitialized()) {
    cam->speed = 1;
    cam->SetTrigger("CamIdle");
  }
  if (IsMagazineWeapon() && now > reloadStartTime + 0.5f * reloadTime && !sprintReloadState) {
    TransferMagazine();
    sprintReloadState = true;
    return;
  }
  if (otherfx) otherfx->clip = {};
  if (IsMagazineWeapon()) Trigger(WeaponAnimatorComponent, "Reload");
}

void WeaponBehavior::UpdateAmmoDisplay() {
  for (const Ref<AmmoText>& ref : {AmmoText1, AmmoText2}) {
    AmmoText* text = ref.get();
    if (!text) continue;
    text->ammoGui = bulletsLeft;
    text->ammoGui2 = ammo;
    if (!IsMelee()) text->showMags = doReload;
  }
}

}  // namespace fl
