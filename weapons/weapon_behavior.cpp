// WeaponBehavior: type description, start-up, selection (InitializeWeapon) and the frame step in
// order. Firing is in behavior/weapon_firing.cpp, reloading and the display in
// behavior/weapon_reload.cpp, the offhand strike, the pull and the pose flags in
// behavior/weapon_poses.cpp.
#include "weapons/weapon_behavior.h"

#include <algorithm>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"
#include "weapons/ammo_text.h"
#include "weapons/ironsights.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_effects.h"
#include "weapons/weapon_pivot.h"

namespace fl {

// Registers the fields under names equal to their member names, so a renamed member needs its
// string changed with it. Registered values aren't all final: for an armed weapon OnStart replaces
// shootStartTime and muzzleFlashReduction outright and clamps ammo, bulletsLeft and
// bulletsToReload, so a number set outside those ranges doesn't survive the start.
void WeaponBehavior::Describe(TypeBuilder<WeaponBehavior>& t) {
  t.Field("weaponNumber", &WeaponBehavior::weaponNumber);
  t.Field("unarmed", &WeaponBehavior::unarmed);
  t.Field("haveWeapon", &WeaponBehavior::haveWeapon);
  t.Field("cycleSelect", &WeaponBehavior::cycleSelect);
  t.Field("droppable", &WeaponBehavior::droppable);
  t.Field("addsToTotalWeaps", &WeaponBehavior::addsToTotalWeaps);
  t.Field("dropWillDupe", &WeaponBehavior::dropWillDupe);
  t.Field("verticalWeapon", &WeaponBehavior::verticalWeapon);
  t.Field("weaponDropObj", &WeaponBehavior::weaponDropObj);
  t.Field("weaponMesh", &WeaponBehavior::weaponMesh);
  t.Field("fireRate", &WeaponBehavior::fireRate);
  t.Field("shootStartTime", &WeaponBehavior::shootStartTime);
  t.Field("shooting", &WeaponBehavior::shooting);
  t.Field("silentShots", &WeaponBehavior::silentShots);
  t.Field("meleeActive", &WeaponBehavior::meleeActive);
  t.Field("readyTimeAmt", &WeaponBehavior::readyTimeAmt);
  t.Field("readyTime", &WeaponBehavior::readyTime);
  t.Field("ammo", &WeaponBehavior::ammo);
  t.Field("bulletsLeft", &WeaponBehavior::bulletsLeft);
  t.Field("maxAmmo", &WeaponBehavior::maxAmmo);
  t.Field("bulletsPerClip", &WeaponBehavior::bulletsPerClip);
  t.Field("bulletsToReload", &WeaponBehavior::bulletsToReload);
  t.Field("doReload", &WeaponBehavior::doReload);
  t.Field("nonReloadWeapon", &WeaponBehavior::nonReloadWeapon);
  t.Field("reloadTime", &WeaponBehavior::reloadTime);
  t.Field("reloadLastTime", &WeaponBehavior::reloadLastTime);
  t.Field("bulletsReloaded", &WeaponBehavior::bulletsReloaded);
  t.Field("PistolSprintAnim", &WeaponBehavior::PistolSprintAnim);
  t.Field("reloadSnd", &WeaponBehavior::reloadSnd);
  t.Field("reloadLastSnd", &WeaponBehavior::reloadLastSnd);
  t.Field("zoomIsBlock", &WeaponBehavior::zoomIsBlock);
  t.Field("blockDefenseAmt", &WeaponBehavior::blockDefenseAmt);
  t.Field("onlyBlockMelee", &WeaponBehavior::onlyBlockMelee);
  t.Field("blockCoverage", &WeaponBehavior::blockCoverage);
  t.Field("blockSound", &WeaponBehavior::blockSound);
  t.Field("hitCancelsBlock", &WeaponBehavior::hitCancelsBlock);
  t.Field("canJumpZoom", &WeaponBehavior::canJumpZoom);
  t.Field("fpZoomForTp", &WeaponBehavior::fpZoomForTp);
  // The zoom, bob and sway values are absent from this list because DescribeAiming adds to the
  // same builder from weapons/ironsights.cpp.
  DescribeAiming(t);
  t.Field("damage", &WeaponBehavior::damage);
  t.Field("force", &WeaponBehavior::force);
  t.Field("range", &WeaponBehavior::range);
  t.Field("projectileCount", &WeaponBehavior::projectileCount);
  t.Field("bulletMask", &WeaponBehavior::bulletMask);
  t.Field("meleeSwingDelay", &WeaponBehavior::meleeSwingDelay);
  t.Field("tpMeleeSwingDelay", &WeaponBehavior::tpMeleeSwingDelay);
  t.Field("semiAuto", &WeaponBehavior::semiAuto);
  t.Field("burstFire", &WeaponBehavior::burstFire);
  t.Field("burstShots", &WeaponBehavior::burstShots);
  t.Field("burstAndAuto", &WeaponBehavior::burstAndAuto);
  t.Field("fireModeSelectable", &WeaponBehavior::fireModeSelectable);
  t.Field("fireableUnderwater", &WeaponBehavior::fireableUnderwater);
  t.Field("disableFiring", &WeaponBehavior::disableFiring);
  t.Field("canShoot", &WeaponBehavior::canShoot);
  t.Field("schedulingTime", &WeaponBehavior::schedulingTime);
  t.Field("fireOnRelease", &WeaponBehavior::fireOnRelease);
  t.Field("pullTime", &WeaponBehavior::pullTime);
  t.Field("releaseTime", &WeaponBehavior::releaseTime);
  t.Field("maxHoldTime", &WeaponBehavior::maxHoldTime);
  t.Field("fireHoldMult", &WeaponBehavior::fireHoldMult);
  t.Field("pullSnd", &WeaponBehavior::pullSnd);
  t.Field("projectilePoolIndex", &WeaponBehavior::projectilePoolIndex);
  t.Field("projSpawnForward", &WeaponBehavior::projSpawnForward);
  t.Field("projectileForce", &WeaponBehavior::projectileForce);
  t.Field("pullProjectileForce", &WeaponBehavior::pullProjectileForce);
  t.Field("minimumProjForce", &WeaponBehavior::minimumProjForce);
  t.Field("projectilesLaunched", &WeaponBehavior::projectilesLaunched);
  t.Field("projRotUp", &WeaponBehavior::projRotUp);
  t.Field("projRotSide", &WeaponBehavior::projRotSide);
  t.Field("fuseTime", &WeaponBehavior::fuseTime);
  t.Field("offhandMeleeAttack", &WeaponBehavior::offhandMeleeAttack);
  t.Field("offhandMeleeRange", &WeaponBehavior::offhandMeleeRange);
  t.Field("offhandMeleeDamage", &WeaponBehavior::offhandMeleeDamage);
  t.Field("offhandMeleeDelay", &WeaponBehavior::offhandMeleeDelay);
  t.Field("meleeAttackTime", &WeaponBehavior::meleeAttackTime);
  t.Field("meleeIfNoAmmo", &WeaponBehavior::meleeIfNoAmmo);
  t.Field("allowDownwardMelee", &WeaponBehavior::allowDownwardMelee);
  t.Field("meleeSnd", &WeaponBehavior::meleeSnd);
  t.Field("shotSpread", &WeaponBehavior::shotSpread);
  t.Field("useRecoilIncrease", &WeaponBehavior::useRecoilIncrease);
  t.Field("shotsBeforeRecoil", &WeaponBehavior::shotsBeforeRecoil);
  t.Field("aimDirRecoilIncrease", &WeaponBehavior::aimDirRecoilIncrease);
  t.Field("fireSnd", &WeaponBehavior::fireSnd);
  t.Field("noammoSnd", &WeaponBehavior::noammoSnd);
  t.Field("readySnd", &WeaponBehavior::readySnd);
  t.Field("fireVol", &WeaponBehavior::fireVol);
  t.Field("bulletsJustFired", &WeaponBehavior::bulletsJustFired);
  t.Field("burstShotsFired", &WeaponBehavior::burstShotsFired);
  t.Field("useWeaponKick", &WeaponBehavior::useWeaponKick);
  t.Field("kickUp", &WeaponBehavior::kickUp);
  t.Field("kickSide", &WeaponBehavior::kickSide);
  t.Field("kickRoll", &WeaponBehavior::kickRoll);
  t.Field("randZkick", &WeaponBehavior::randZkick);
  t.Field("useViewClimb", &WeaponBehavior::useViewClimb);
  t.Field("viewClimbUp", &WeaponBehavior::viewClimbUp);
  t.Field("viewClimbSide", &WeaponBehavior::viewClimbSide);
  t.Field("viewClimbRight", &WeaponBehavior::viewClimbRight);
  t.Field("viewKickIncrease", &WeaponBehavior::viewKickIncrease);
  t.Field("shotOrigin", &WeaponBehavior::shotOrigin);
  t.Field("shotOriginDist", &WeaponBehavior::shotOriginDist);
  t.Field("muzzleFlash", &WeaponBehavior::muzzleFlash);
  t.Field("FPmuzzleRenderer", &WeaponBehavior::FPmuzzleRenderer);
  t.Field("TPmuzzleRenderer", &WeaponBehavior::TPmuzzleRenderer);
  t.Field("waterMuzzleFlashColor", &WeaponBehavior::waterMuzzleFlashColor);
  t.Field("muzzleFlashReduction", &WeaponBehavior::muzzleFlashReduction);
  t.Field("muzzleLightObj", &WeaponBehavior::muzzleLightObj);
  t.Field("muzzleLightDelay", &WeaponBehavior::muzzleLightDelay);
  t.Field("muzzleLightReduction", &WeaponBehavior::muzzleLightReduction);
  t.Field("muzzActive", &WeaponBehavior::muzzActive);
  t.Field("useMuzzleSmoke", &WeaponBehavior::useMuzzleSmoke);
  t.Field("muzzleSmokeParticles", &WeaponBehavior::muzzleSmokeParticles);
  t.Field("muzzleSmokeOffset", &WeaponBehavior::muzzleSmokeOffset);
  t.Field("muzzleSmokeColor", &WeaponBehavior::muzzleSmokeColor);
  t.Field("muzzleSmokeAlpha", &WeaponBehavior::muzzleSmokeAlpha);
  t.Field("useBarrelSmoke", &WeaponBehavior::useBarrelSmoke);
  t.Field("barrelSmokeParticles", &WeaponBehavior::barrelSmokeParticles);
  t.Field("barrelSmokeOffset", &WeaponBehavior::barrelSmokeOffset);
  t.Field("barrelSmokeShots", &WeaponBehavior::barrelSmokeShots);
  t.Field("barrelSmokeDuration", &WeaponBehavior::barrelSmokeDuration);
  t.Field("smokeForward", &WeaponBehavior::smokeForward);
  t.Field("thirdPersonSmokePos", &WeaponBehavior::thirdPersonSmokePos);
  t.Field("useTracers", &WeaponBehavior::useTracers);
  t.Field("tracerOffset", &WeaponBehavior::tracerOffset);
  t.Field("tracerDist", &WeaponBehavior::tracerDist);
  t.Field("tracerSwimDist", &WeaponBehavior::tracerSwimDist);
  t.Field("tracerDistTp", &WeaponBehavior::tracerDistTp);
  t.Field("spawnShell", &WeaponBehavior::spawnShell);
  t.Field("shellRBPoolIndex", &WeaponBehavior::shellRBPoolIndex);
  t.Field("shellEjectPosition", &WeaponBehavior::shellEjectPosition);
  t.Field("shellEjectPositionZoom", &WeaponBehavior::shellEjectPositionZoom);
  t.Field("shellEjectPositionTP", &WeaponBehavior::shellEjectPositionTP);
  t.Field("shellScale", &WeaponBehavior::shellScale);
  t.Field("shellEjectDelay", &WeaponBehavior::shellEjectDelay);
  t.Field("shellForce", &WeaponBehavior::shellForce);
  t.Field("shellUp", &WeaponBehavior::shellUp);
  t.Field("shellSide", &WeaponBehavior::shellSide);
  t.Field("shellForward", &WeaponBehavior::shellForward);
  t.Field("shellRotateUp", &WeaponBehavior::shellRotateUp);
  t.Field("shellRotateSide", &WeaponBehavior::shellRotateSide);
  t.Field("shellDuration", &WeaponBehavior::shellDuration);
  t.Field("shellsEjected", &WeaponBehavior::shellsEjected);
  t.Field("useLight", &WeaponBehavior::useLight);
  t.Field("lightOn", &WeaponBehavior::lightOn);
  t.Field("lightConeMesh", &WeaponBehavior::lightConeMesh);
  t.Field("spot", &WeaponBehavior::spot);
  t.Field("point", &WeaponBehavior::point);
  t.Field("lightBaseObj", &WeaponBehavior::lightBaseObj);
  t.Field("flipLightFacing", &WeaponBehavior::flipLightFacing);
  t.Field("useZoomSwitch", &WeaponBehavior::useZoomSwitch);
  t.Field("shadeWeapon", &WeaponBehavior::shadeWeapon);
  t.Field("manualShadingMode", &WeaponBehavior::manualShadingMode);
  t.Field("shaded", &WeaponBehavior::shaded);
  t.Field("sunLightObj", &WeaponBehavior::sunLightObj);
  t.Field("shadeColor", &WeaponBehavior::shadeColor);
  t.Field("ignoreMeshShading", &WeaponBehavior::ignoreMeshShading);
  t.Field("updateInterval", &WeaponBehavior::updateInterval);
  // Makes CheckForReload reachable by its name as a message, so the string has to stay the same as
  // the one senders use.
  t.Message("CheckForReload", &WeaponBehavior::CheckForReload);
}
FL_REGISTER_COMPONENT(WeaponBehavior)

// ---- Start-up -----------------------------------------------------------------------------------

void WeaponBehavior::OnStart() {
  // Links come first because the steps after it may rely on them; InitializeWeapon looks them up
  // again at selection.
  FindLinks();
  started_ = true;
  PrepareShotEffects();
  RecordViewModelRest();
  // The unarmed slot has its links, shot effects and view model rest recorded by now but takes no
  // ammunition or timing setup, so those fields keep their earlier values.
  if (unarmed) return;
  // A melee weapon starts with a full count whatever was set. A gun keeps its own count cut to the
  // magazine: 45 rounds with bulletsPerClip 30 become 30, and the other 15 are dropped, not moved
  // to ammo. The clamps in this method need bulletsPerClip and maxAmmo to be 0 or more, since
  // std::clamp is undefined when the upper bound is below the lower.
  if (IsMelee())
    bulletsLeft = bulletsPerClip;
  else
    bulletsLeft = std::clamp(bulletsLeft, 0, bulletsPerClip);
  // At 3.5 per second a flash alpha of 1 takes about 0.29 s to run out, at 6.5 about 0.15 s, so
  // automatic weapons clear the flash sooner between their closer shots.
  muzzleFlashReduction = semiAuto ? 3.5f : 6.5f;
  // Comes after the fire mode choice on purpose: several pellets per shot win over semiAuto, and
  // an alpha of 1 then lasts 0.5 s.
  if (projectileCount > 1) muzzleFlashReduction = 2;
  // The same layers as bulletMask with only bit 18 cleared; bulletMask itself is unchanged. It is
  // worked out once, so a later change to bulletMask doesn't carry over to liquidMask.
  liquidMask = LayerMask(bulletMask.value & ~LayerBit(18));
  // At game time 0 this puts the last shot 1 s in the past, outside the 0.2 s window that counts
  // as shooting, so a fresh weapon doesn't look as if it had just fired.
  shootStartTime = -1;
  shotSpreadAmt = shotSpread;
  initialSilentShots_ = silentShots;
  ammo = std::clamp(ammo, 0, maxAmmo);
  // This clamp also decides the kind of reload, because IsMagazineWeapon compares the two numbers.
  // The default 50 with bulletsPerClip 30 becomes 30, equal, so a magazine weapon; 1 with
  // bulletsPerClip 8 stays 1, so shell by shell.
  bulletsToReload = std::clamp(bulletsToReload, 0, bulletsPerClip);
  recoveryTimeAmt = PistolSprintAnim ? 0.2f : 0.4f;
}

// The links of the weapon: the camera component on the main camera gives the player and the weapon
// root; the rest hangs off the player state. The root's audio sources are shared by all weapons:
// 0 firing, 1 other sounds, 2 the second firing source; a root with fewer skips the missing ones.
void WeaponBehavior::FindLinks() {
  myTransform = &transform();
  Engine& e = engine();
  Camera* main = Camera::Main(e);
  CameraControlComponent = main ? main->GetComponent<CameraControl>() : nullptr;
  // Used when there is no main camera or it carries no CameraControl. If this search fails too,
  // the player links below keep what they held before, which is null on a first call.
  if (!CameraControlComponent) CameraControlComponent = e.FindObjectOfType<CameraControl>(true);
  if (CameraControlComponent) {
    mainCamTransform = &CameraControlComponent->transform();
    playerObj = CameraControlComponent->playerObj;
    if (CameraControlComponent->FPSPlayerComponent)
      weaponObj = CameraControlComponent->FPSPlayerComponent->weaponObj;
    CameraAnimatorComponent = CameraControlComponent->GetComponent<Animator>();
  }
  // Reached when the player gave no weapon root. An inventory link already held is tried first,
  // then the nearest PlayerWeapons above this object, so a weapon placed under the root works
  // without a camera or player.
  if (!weaponObj) weaponObj = PlayerWeaponsComponent ? &PlayerWeaponsComponent->object() : nullptr;
  if (!weaponObj) {
    if (auto* inventory = GetComponentInParent<PlayerWeapons>()) weaponObj = &inventory->object();
  }
  if (playerObj) {
    FPSPlayerComponent = playerObj->GetComponent<::FPSPlayer>();
    FPSWalkerComponent = playerObj->GetComponent<::FPSRigidBodyWalker>();
    InputComponent = playerObj->GetComponent<::InputControl>();
    IronsightsComponent = playerObj->GetComponent<Ironsights>();
  }
  if (CameraControlComponent) MouseLookComponent = CameraControlComponent->MouseLookComponent;
  if (weaponObj) {
    // Looked up again from the root just chosen, so PlayerWeaponsComponent and weaponObj refer to
    // the same object whichever way the root was found.
    PlayerWeaponsComponent = weaponObj->GetComponent<PlayerWeapons>();
    std::vector<AudioSource*> sources = weaponObj->GetComponents<AudioSource>();
    // firefx and autoFireAsource1 are two names for source 0, so a clip or pitch set through one
    // holds for the other. The order of the sources on the root matters: swapping them swaps their
    // roles.
    firefx = autoFireAsource1 = !sources.empty() ? sources[0] : nullptr;
    otherfx = sources.size() > 1 ? sources[1] : nullptr;
    autoFireAsource2 = sources.size() > 2 ? sources[2] : nullptr;
  }
  WeaponEffectsComponent = weaponObj ? weaponObj->GetComponent<WeaponEffects>() : nullptr;
  // Effects on the weapon root win; otherwise one found anywhere in the scene serves.
  if (!WeaponEffectsComponent) WeaponEffectsComponent = e.FindObjectOfType<WeaponEffects>();
  WeaponPivotComponent = GetComponentInParent<WeaponPivot>();
  AnimatorComponent = GetComponent<Animator>();
  // Two separate animators: AnimatorComponent sits on the weapon object itself, this one on its
  // visible model, and it stays null when no weaponMesh is set.
  WeaponAnimatorComponent = weaponMesh ? weaponMesh->GetComponent<Animator>() : nullptr;
  if (FPSPlayerComponent) {
    if (FPSPlayerComponent->ammoUiObj) AmmoText1 = FPSPlayerComponent->ammoUiObj->GetComponent<AmmoText>();
    if (FPSPlayerComponent->ammoUiObjShadow)
      AmmoText2 = FPSPlayerComponent->ammoUiObjShadow->GetComponent<AmmoText>();
  }
}

// ---- Selection ----------------------------------------------------------------------------------

void WeaponBehavior::InitializeWeapon() {
  // Repeated at selection, so links that were missing or have changed since the start are picked
  // up before the code below uses them.
  FindLinks();
  // Source 0 is shared between weapons, so the selected one has to put its own clip on it;
  // otherwise the clip of the weapon before it would remain.
  if (firefx) {
    firefx->spatialBlend = 0;
    firefx->clip = fireSnd;
  }
  if (autoFireAsource2) autoFireAsource2->spatialBlend = 0;
  // Copies the rate at selection, replacing the 0.05 s default; a fireRate changed later takes
  // effect here only at the next selection.
  firingPauseMinimumTime = fireRate;
  CancelWeaponPull(false);
  ApplyLightOn();

  // The ammunition display shows for guns only.
  bool showAmmo = FPSPlayerComponent && FPSPlayerComponent->showAmmo && !unarmed && !IsMelee();
  // The canvas is switched on even for melee weapons and empty hands; only the two texts follow
  // showAmmo.
  if (FPSPlayerComponent && FPSPlayerComponent->canvasObj) FPSPlayerComponent->canvasObj->SetActive(true);
  for (const Ref<AmmoText>& text : {AmmoText1, AmmoText2})
    if (text) text->SetEnabled(showAmmo);
  UpdateAmmoDisplay();

  const Time& t = engine().time();
  bool switching = PlayerWeaponsComponent && PlayerWeaponsComponent->switching;
  // Everything above runs on any selection, what follows only for a real draw. A gun with ammo 0
  // and bulletsLeft 0 still draws if doReload is set; with doReload off it stops here, while a
  // melee weapon always passes this test.
  if (unarmed || !(ammo > 0 || bulletsLeft > 0 || doReload || IsMelee())) return;
  // No draw in the first 2 s of a level, 2.0 included, or outside a switch. startTime and
  // readyTimeAmt are then left alone, so no new wait begins and no ready sound plays.
  if (t.timeSinceLevelLoad <= 2.0f || !switching) return;
  gunAngles = gunAnglesTarget;  // a draw starts from the target pose
  // Ends a reload still under way so it can't carry on into the draw.
  StopReload();
  // Starts the wait that Ready() measures: a draw at 10 s with readyTimeAmt 0.6 makes the weapon
  // ready once the time is past 10.6 s.
  startTime = t.time;
  // The flag covers one draw and is cleared as it is used. The weapon comes back faster, 0.24 s
  // for a readyTime of 0.6, with no ready sound or trigger.
  if (isOffhandThrow) {
    isOffhandThrow = false;
    readyTimeAmt = readyTime * 0.4f;
    return;
  }
  readyTimeAmt = readyTime;
  PlayOnce(otherfx, readySnd, 1);
  // While a throw is active the weapon still gets its full wait and sound, but the "Ready"
  // animation is left out.
  bool offhand = PlayerWeaponsComponent && PlayerWeaponsComponent->offhandThrowActive;
  if (!offhand) Trigger(WeaponAnimatorComponent, "Ready");
}

// ---- Frame step ---------------------------------------------------------------------------------

void WeaponBehavior::OnFrame() {
  const Time& t = engine().time();
  // A paused game or an empty frame changes nothing here, neither sounds nor fading effects, and
  // the steps below can count on a deltaTime above 0. Empty hands have no frame step at all.
  if (t.timeScale <= 0 || t.deltaTime <= 0 || unarmed) return;
  float now = t.time;
  // Without a player component the weapon acts as if its holder were alive.
  float hitPoints = FPSPlayerComponent ? FPSPlayerComponent->hitPoints : 100.0f;

  // Slow motion lowers every weapon sound.
  if (otherfx) otherfx->pitch = t.timeScale;
  // Written every frame, so another pitch put on these shared sources lasts only until the next
  // step. A firePitch of 1 at half speed gives 0.5.
  if (firefx) firefx->pitch = firePitch * t.timeScale;
  // Only the second firing source needs the copy, since autoFireAsource1 is firefx itself.
  if (autoFireAsource2 && firefx) autoFireAsource2->pitch = firefx->pitch;

  // The two limits differ: with 0.5 hit points the trigger is no longer read, yet a burst, a
  // reload, an offhand strike and the poses still go on.
  if (hitPoints >= 1) TriggerLogic(now);
  if (hitPoints > 0) {
    BurstContinuation();
    // Start comes before cancel, so a reload begun in this frame already faces the cancel check in
    // the same frame.
    StartReloading(now);
    CancelReload(now);
    OffhandMelee(now);
    if (fireOnRelease) FireOnReleaseStep(now);
    PoseFlags(now);
  } else if (doReleaseFire && PlayerWeaponsComponent) {
    // FireOnReleaseStep no longer runs for a dead player, so a throw cut short by death gives up
    // the inventory's flag here. Left set, it would make InitializeWeapon skip the "Ready"
    // animation on later draws.
    PlayerWeaponsComponent->offhandThrowActive = false;
  }
  // Outside the hit point checks, so effects of a last shot keep being updated after the player
  // dies.
  ShotEffectsFrame(now);
  // Last, so that counts changed by the steps above show in the same frame.
  UpdateAmmoDisplay();
}

// ---- Helpers ------------------------------------------------------------------------------------

bool WeaponBehavior::Ready() const { return engine().time().time > startTime + readyTimeAmt; }

// The reload state is held by Ironsights, not by the weapon; without that component this reports
// false even while the reload routine runs.
bool WeaponBehavior::Reloading() const { return IronsightsComponent && IronsightsComponent->reloading; }

// Like its neighbours, answers false when its link is missing, so a weapon without an inventory is
// never held back by a switch.
bool WeaponBehavior::Switching() const { return PlayerWeaponsComponent && PlayerWeaponsComponent->switching; }

bool WeaponBehavior::Hidden() const { return FPSWalkerComponent && FPSWalkerComponent->hideWeapon; }

// Without an input component the trigger counts as released.
bool WeaponBehavior::FireHeld() const { return InputComponent && InputComponent->fireHold; }

void WeaponBehavior::Trigger(const Ref<Animator>& animator, const char* trigger) const {
  // A trigger for a missing or not yet initialised animator is dropped, not kept for later, so
  // callers can't count on the animation having started.
  if (Animator* a = animator.get(); a && a->isInitialized()) a->SetTrigger(trigger);
}

void WeaponBehavior::PlayOnce(const Ref<AudioSource>& source, const Asset<AudioClip>& clip, float volumeScale) const {
  // Either part may be missing, a root with fewer sources or a weapon with no such clip, and the
  // sound is then skipped without a message.
  if (source && clip) source->PlayOneShot(clip, volumeScale);
}

}  // namespace fl
