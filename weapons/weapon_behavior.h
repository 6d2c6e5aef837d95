#pragma once
// `WeaponBehavior`: one weapon of the player's inventory (firing, hit resolution, ammunition and
// reloading). One per weapon object under the weapon root; the inventory (`PlayerWeapons`) sets
// `weaponNumber` and selects it. Other parts of the shooter core read the public state below
// directly (the player's blocking and camera, NPC hearing): keep these names.
//
// Contract:
// - Only the selected weapon's object is active; its frame step turns the input record into shots
//   in this order: trigger logic (mode, burst), reload start and cancel, the offhand strike, the
//   fire-on-release pull, the pose flags (sprint, climb), the ammunition display.
// - Fire() applies every gate (ammunition, reload, readiness, sprint recovery, rate) and either does
//   nothing or schedules the shot (on the audio clock, or on game time when the clock stalls or
//   the weapon is slow) and restarts the routine FireOneShot, which casts one ray per pellet
//   (hitscan), sweeps a sphere (melee) or hands the shot to LaunchProjectile (projectile weapons).
// - HitObject pushes bodies that use gravity and sends "ApplyDamage" (one number, no receiver
//   required) to what was hit on layers 13 (NPC body parts), 1 and 0 (breakables and props).
// - Impact effects are asked for at ShowImpact, recoil and muzzle effects at ShotEffects: hook
//   points that do nothing until the effects component is linked there.
// - Reloading is the routine "Reload" (magazine or shell by shell); a shot, a switch, sprinting
//   or hiding the weapon ends it. Missing optional parts (audio sources beyond the first, animators,
//   ammunition texts) are skipped.
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"

class CameraControl;
class FPSPlayer;
class FPSRigidBodyWalker;
class InputControl;
class SmoothMouseLook;

namespace fl {

class AmmoText;
class Animator;
class Ironsights;
class PlayerWeapons;
class Rigidbody;

class WeaponBehavior : public Component {
 public:
  // ---- Identity in the inventory ----
  int weaponNumber = 0;          // index in PlayerWeapons.weaponOrder; 0 is the unarmed slot
  bool unarmed = false;          // the empty hands: no firing, no ammunition display
  bool haveWeapon = false;       // owned
  bool cycleSelect = true;       // reachable by cycling and selection
  bool droppable = true;
  bool addsToTotalWeaps = true;
  bool dropWillDupe = false;
  bool verticalWeapon = false;
  bool isOffhandThrow = false;
  Ref<SceneObject> weaponDropObj;  // template thrown when dropped
  Ref<SceneObject> weaponMesh;     // the visible first-person model (its animator takes the triggers)

  // ---- Firing state read by other components ----
  float fireRate = 0.097f;       // seconds between shots
  float shootStartTime = -16;    // game time of the last shot (-1 once started)
  bool shooting = false;         // a shot happened within the last 0.2 s
  bool silentShots = false;      // shots make no noise for NPC hearing
  bool meleeActive = false;      // an offhand strike is in progress
  float readyTimeAmt = 0.5f;     // time after a switch before the weapon may act

  // ---- Ammunition ----
  int ammo = 150;                // rounds in reserve
  int bulletsLeft = 0;           // rounds in the weapon
  int maxAmmo = 999;
  int bulletsPerClip = 30;
  int bulletsToReload = 50;      // clamped at start to 0..bulletsPerClip; = bulletsPerClip: magazine
  bool doReload = true;
  bool nonReloadWeapon = false;
  float reloadTime = 1.75f;
  float reloadStartTime = -16;
  float reloadEndTime = -16;
  float reloadLastTime = 1.2f;
  float reloadLastStartTime = -16;
  int bulletsNeeded = 0;
  int bulletsReloaded = 0;
  bool sprintReloadState = false;
  bool PistolSprintAnim = false;
  Asset<AudioClip> reloadSnd, reloadLastSnd;

  // ---- Blocking and zoom, read by the player ----
  bool zoomIsBlock = false;
  float blockDefenseAmt = 0;
  bool onlyBlockMelee = false;
  float blockCoverage = 0.5f;
  std::string blockSound;
  bool hitCancelsBlock = false;
  bool canJumpZoom = true;
  bool fpZoomForTp = false;

  // ---- Damage and reach ----
  int damage = 10;
  float damageAmt = 0;
  int force = 200;
  float range = 100;
  float rangeAmt = 0;
  int projectileCount = 1;
  int hitCount = 0;
  LayerMask bulletMask;
  LayerMask liquidMask;
  float meleeSwingDelay = 0;     // 0: a gun; above 0: a melee weapon, delay from swing to hit
  float tpMeleeSwingDelay = 1;

  // ---- Fire modes and timing ----
  bool semiAuto = false;
  bool burstFire = false;
  int burstShots = 3;
  bool burstAndAuto = false;
  bool fireModeSelectable = false;
  bool fireableUnderwater = true;
  bool disableFiring = false;
  bool semiState = false, burstState = false, burstHold = false, fireModeState = false;
  bool cantFireState = true, waterFireState = false;
  int burstShotsFired = 0;
  bool canShoot = true;
  float startTime = 0;
  float readyTime = 0.6f;
  float recoveryTime = 0;
  float recoveryTimeAmt = 0.4f;
  double nextFireTime = 0, lastFireTime = 0, time = 0;
  double schedulingTime = 0.1;
  double firingPauseMinimumTime = 0.05;
  double oldTime = 0;
  float oldTimeChecked = 0;
  bool audioDisabled = false;
  int bulletsJustFired = 0;
  float muzzleFlashReduction = 3.5f;

  // ---- Fire on release (bows, thrown grenades) ----
  bool fireOnRelease = false;
  float pullTime = 0.5f, releaseTime = 0.5f;
  float pullTimer = 0.5f, releaseTimer = 0.5f;
  float maxHoldTime = 3;
  float fireHoldTimer = 0, fireHoldMult = 0;
  bool pullAnimState = false, releaseAnimState = false, fireOnReleaseState = false, doReleaseFire = false;
  Asset<AudioClip> pullSnd;

  // ---- Projectiles ----
  int projectilePoolIndex = 0;   // 0: hitscan; otherwise the pool entry of the projectile
  float projSpawnForward = 0.5f;
  float projectileForce = 0;
  float projectileForceAmt = 0;
  bool pullProjectileForce = false;
  float minimumProjForce = 1.5f;
  int projectilesLaunched = 0;   // shots handed to LaunchProjectile
  // Launch and grenade values of the projectile path (LaunchProjectile).
  float projRotUp = 0, projRotSide = 0;  // random spin given to the projectile (0: none)
  float fuseTime = 2;                    // grenade fuse at zero hold strength
  Ref<SceneObject> projectile;           // the projectile last launched
  Ref<Rigidbody> projBody;               // and its body

  // ---- Melee ----
  bool offhandMeleeAttack = false;
  float offhandMeleeRange = 1.5f;
  float offhandMeleeDamage = 100;
  float offhandMeleeDelay = 0.15f;
  float meleeAttackTime = 0.3f;
  float lastMeleeTime = -16;
  bool meleeIfNoAmmo = false;
  bool allowDownwardMelee = true;
  bool swingSide = false;
  Asset<AudioClip> meleeSnd;

  // ---- Spread ----
  float shotSpread = 0;
  float shotSpreadAmt = 0;
  bool useRecoilIncrease = false;
  int shotsBeforeRecoil = 4;
  float aimDirRecoilIncrease = 2;

  // ---- Sounds ----
  Asset<AudioClip> fireSnd, noammoSnd, readySnd;
  float fireVol = 0.9f;
  float firePitch = 1;

  // ---- Poses ----
  bool sprintState = false, sprintAnimState = false, hideAnimState = false;

  // ---- Links, found at start and again by InitializeWeapon ----
  Transform* myTransform = nullptr;
  Transform* mainCamTransform = nullptr;
  Ref<SceneObject> playerObj, weaponObj;
  Ref<::FPSPlayer> FPSPlayerComponent;
  Ref<::FPSRigidBodyWalker> FPSWalkerComponent;
  Ref<::InputControl> InputComponent;
  Ref<::SmoothMouseLook> MouseLookComponent;
  Ref<::CameraControl> CameraControlComponent;
  Ref<Ironsights> IronsightsComponent;
  Ref<PlayerWeapons> PlayerWeaponsComponent;
  Ref<Animator> AnimatorComponent, WeaponAnimatorComponent, CameraAnimatorComponent;
  Ref<AmmoText> AmmoText1, AmmoText2;
  Ref<AudioSource> firefx, otherfx, autoFireAsource1, autoFireAsource2;

  static void Describe(TypeBuilder<WeaponBehavior>& t);

  void OnStart() override;
  void OnFrame() override;

  // Requests one shot now (every gate applies).
  void Fire();
  // One shot or swing: ammunition, then every pellet.
  Routine FireOneShot();
  // Resolves one hit of a ray or sphere cast.
  void HitObject(const RaycastHit& hit, Vector3 directionArg, bool isSecondCast);
  // A fresh spread direction in world space (not normalised).
  Vector3 SprayDirection();
  // Schedules the firing sound on the two alternating sources at `playTime` on the audio clock.
  void PlayerAltAutoFireSources(double playTime);
  void CancelWeaponPull(bool neutralAnim);
  // Asks for a reload; true when "Reload" started.
  bool CheckForReload();
  // Called on the new weapon during a switch.
  void InitializeWeapon();
  void StopReload();

  bool IsMelee() const { return meleeSwingDelay > 0; }
  bool IsMagazineWeapon() const { return bulletsToReload == bulletsPerClip; }
  bool Ready() const;
  bool Reloading() const;

 protected:
  // The projectile shot: takes a copy from pool `projectilePoolIndex` in front of the camera, sets
  // up an arrow or a grenade on it and pushes it along `direction` (counted in
  // `projectilesLaunched`). A projectile weapon never falls back to a hitscan ray.
  virtual void LaunchProjectile(Vector3 direction);
  // The effects component's impact particles, sounds and bullet marks go here (flesh: no mark).
  virtual void ShowImpact(const RaycastHit&, bool /*meleeAttack*/, bool /*flesh*/) {}
  // Recoil, muzzle flash and shell ejection of one shot go here.
  virtual void ShotEffects() {}

 private:
  void FindLinks();
  void TriggerLogic(float now);
  void BurstContinuation();
  bool FireGatesPass(float now);
  void StartReloading(float now);
  void CancelReload(float now);
  void OffhandMelee(float now);
  void FireOnReleaseStep(float now);
  void PoseFlags(float now);
  void UpdateAmmoDisplay();
  Routine Reload();
  void TransferMagazine();
  bool ShellStepDue(float now) const;
  void EmptyClick();
  void Trigger(const Ref<Animator>& animator, const char* trigger) const;
  void PlayOnce(const Ref<AudioSource>& source, const Asset<AudioClip>& clip, float volumeScale) const;
  // Casts one pellet and resolves its hit; false when it hit nothing.
  bool CastPellet(Vector3 direction, bool striking);
  double AudioClock() const;
  bool Switching() const;
  bool Hidden() const;
  bool FireHeld() const;

  bool curAutofireAsource_ = false;
  bool initialSilentShots_ = false;
  bool started_ = false;
  RoutineHandle fireOneShot_;
  RoutineHandle reload_;
};

}  // namespace fl
