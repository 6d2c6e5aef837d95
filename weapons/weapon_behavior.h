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
// - HitObject sends NPC damage typed (CharacterDamage on the NPC root, else LocationDamage on the
//   body part, from the camera, as the player's hit) and the one-number "ApplyDamage" message to
//   layers 1 and 0; then the hit marker time, then the impact effects of `WeaponEffectsComponent`
//   (the scene's effects, on /ImpactEffects in "GamePlay"; every effect is skipped without it).
// - Each gun shot kicks the camera and climbs the view (WeaponKick), flashes and lights the
//   muzzle with its smoke (MuzzFlash, BarrelSmoke), draws one tracer per pellet (EmitTracers) and
//   throws a pooled shell case (SpawnShell, when `spawnShell`); the frame step fades the flash and
//   its light, places and switches the weapon light and shades the view model from the sun.
//   Missing optional parts (flash, light, smoke emitters, eject points, the sun) are skipped.
// - Reloading is the routine "Reload" (magazine or shell by shell); a shot, a switch, sprinting
//   or hiding the weapon ends it. Missing optional parts (audio sources beyond the first, animators,
//   ammunition texts) are skipped.
// - Late in each frame (not unarmed, smoothed frame time above 0) the weapon object's local angles
//   ease to `gunAnglesTarget` (plus the pivot's animation yaw), then the view model (`weaponMesh`)
//   rolls about its muzzle point around its forward axis to `rollRot`: its rest roll, the block or
//   backstab roll, the sway's lag (`Ironsights.side` × `rollSwayAmt`), the pivot's animation roll,
//   the strafe and the bob (behavior/weapon_roll.cpp).
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"

class CameraControl;
class FPSPlayer;
class FPSRigidBodyWalker;
class InputControl;
class SmoothMouseLook;

namespace fl {

class AmmoText;
class Animator;
class Ironsights;
class Light;
class ParticleSystem;
class PlayerWeapons;
class Renderer;
class Rigidbody;
class WeaponEffects;
class WeaponPivot;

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

  // ---- Aiming and the view-model pose (read by Ironsights, GunSway, WeaponPivot, FPSPlayer) ----
  bool canZoom = true;
  bool showZoomedCrosshair = false;
  bool showAimingCrosshair = true;
  bool shootFromBlock = false;
  float unzoomXPosition = -0.02f, unzoomYPosition = 0.0127f, unzoomZPosition = 0;
  float zoomXPosition = -0.07f, zoomYPosition = 0.032f, zoomZPosition = 0;
  float backstabXPosition = -0.07f, backstabYPosition = 0.032f, backstabZPosition = 0;
  float crouchXPosition = -0.005f, crouchYPosition = -0.005f, crouchWalkYPosition = -0.01f;
  float walkYPosition = -0.008f, sprintXPosition = 0.075f, sprintYPosition = 0.0075f;
  float zoomFOV = 55, zoomFOVTp = 0, zoomFOVDz = 53;
  float zoomSensitivity = 0.3f;
  Vector3 walkBobPosition{1, 1, 1}, walkBobAngles{1, 1, 1};
  Vector3 sprintBobPosition{1, 1, 1}, sprintBobAngles{1, 1, 1};
  Vector3 crouchBobPosition{1, 1, 1}, crouchBobAngles{1, 1, 1};
  Vector3 proneBobPosition{1, 1, 1}, proneBobAngles{1, 1, 1};
  Vector3 zoomBobPosition{1, 1, 1}, zoomBobAngles{1, 1, 1};
  float swayAmountUnzoomed = 1, swayAmountZoomed = 1;
  float idleSwayAmt = 1, swimIdleSwayAmt = 1, zoomIdleSwayAmt = 1;
  float strafeSideUnzoom = 0.5f, strafeSideZoom = 0.2f, strafeSideSprint = 0.2f;
  float kickBackAmtUnzoom = -0.025f, kickBackAmtZoom = -0.0175f;
  float pullBackAmt = 0;  // a bow draws the view model back by this much at a full pull
  float horizontalDZ = 48, verticalDZUpper = 31, verticalDZLower = 12;
  static void DescribeAiming(TypeBuilder<WeaponBehavior>& t);  // in weapons/ironsights.cpp

  // ---- Weapon angles and roll (behavior/weapon_roll.cpp) ----
  Vector3 gunAngles, gunAnglesTarget;  // the weapon object's local angles and their target
  Vector3 gunAngleVel;
  float weapRollAmt = 1;        // this frame's target of the block or backstab roll
  float weapRollAmtSmoothed = 0;
  float rollSwayAmt = 30;       // degrees of roll per unit of the sway's side lag
  float strafeRoll = 0.5f;      // degrees of roll per unit of strafe input
  float blockRoll = 30, backstabRoll = 30;
  float strafeSmoothed = 0;
  float initialRollAngle = 0;   // the view model's roll at first activation
  float rollRot = 0;            // the view model's roll this frame
  Vector3 viewModelStartPosition, viewModelStartScale;

  // ---- Recoil ----
  bool useWeaponKick = true;
  float kickUp = 7, kickSide = 2, kickRoll = 15;  // degrees
  float kickUpAmt = 0, kickSideAmt = 0, kickRollAmt = 20;
  Quaternion kickRotation;
  float randZkick = 0;  // roll of the last kick, read by the sway
  bool useViewClimb = false;
  float viewClimbUp = 1, viewClimbSide = 1, viewClimbRight = 0.75f;
  float viewKickIncrease = 1.75f;

  // ---- Muzzle, smoke, tracers ----
  Ref<SceneObject> shotOrigin;      // optional muzzle point
  Vector3 origin;                   // muzzle point, every frame
  float shotOriginDist = 0.5f;
  Ref<SceneObject> muzzleFlash;     // first-person flash object
  Ref<Renderer> FPmuzzleRenderer, TPmuzzleRenderer, muzzleRendererComponent;
  Color muzzleFlashColor = Color::White();
  Color waterMuzzleFlashColor{0.4f, 0.6f, 0.8f, 1};
  float muzzleFlashReduction = 6.5f;  // flash alpha lost per second
  Ref<SceneObject> muzzleLightObj;
  Ref<Light> muzzleLightComponent;
  float muzzleLightDelay = 0.1f, muzzleLightReduction = 100;
  bool muzzActive = true;
  bool useMuzzleSmoke = true;
  Ref<ParticleSystem> muzzleSmokeParticles;
  Vector3 muzzleSmokeOffset;
  Color muzzleSmokeColor = Color::White();
  float muzzleSmokeAlpha = 0.25f;
  Ref<ParticleSystem> muzzleSmokeComponent;
  bool useBarrelSmoke = true;
  Ref<ParticleSystem> barrelSmokeParticles;
  Vector3 barrelSmokeOffset;
  int barrelSmokeShots = 0;
  float barrelSmokeDuration = 0.35f;
  bool barrelSmokeActive = false;
  float smokeForward = 0.15f;
  Ref<SceneObject> thirdPersonSmokePos;
  bool useTracers = true;
  Vector3 tracerOffset;
  float tracerDist = 0, tracerSwimDist = 0, tracerDistTp = 0;
  Vector3 weaponLookDirection{0, 0, 1};  // camera to 20 m along the weapon's parent, every frame
  Vector3 lookDirection{0, 0, 1};        // third person: chest to the aimed point

  // ---- Shells ----
  bool spawnShell = false;
  int shellRBPoolIndex = 0;
  Ref<SceneObject> shell;  // the last case thrown
  Ref<SceneObject> shellEjectPosition, shellEjectPositionZoom, shellEjectPositionTP, shellEjectPos;
  Vector3 shellEjectDirection;
  Vector3 shellScale = Vector3::One();
  float shellEjectDelay = 0, shellForce = 0.2f, shellUp = 0.75f, shellSide = 1, shellForward = 0.1f;
  float shellRotateUp = 0.25f, shellRotateSide = 0.25f;
  int shellDuration = 5;
  int shellsEjected = 0;  // cases thrown (skipped ones not counted)

  // ---- Weapon light ----
  bool useLight = false;
  bool lightOn = false;
  Ref<SceneObject> lightConeMesh;
  Ref<Light> spot, point;
  Ref<SceneObject> lightBaseObj;
  bool flipLightFacing = false;
  bool useZoomSwitch = false;

  // ---- Sun shading of the view model ----
  bool shadeWeapon = false;
  bool manualShadingMode = false;
  bool shaded = false;
  Ref<SceneObject> sunLightObj;
  Color shadeColor{0.45f, 0.45f, 0.5f, 1};
  Color smoothedColor = Color::White();
  Ref<Renderer> ignoreMeshShading;
  std::vector<Ref<Renderer>> meshRenderers;
  std::vector<Material*> materialList;
  float updateInterval = 0.25f, lastUpdate = -16;
  Vector3 litPos;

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
  Ref<WeaponEffects> WeaponEffectsComponent;  // the scene's impact effects; optional
  Ref<WeaponPivot> WeaponPivotComponent;

  static void Describe(TypeBuilder<WeaponBehavior>& t);

  void OnStart() override;
  void OnFrame() override;
  void OnLateFrame() override;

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

  // ---- Recoil and shot effects ----
  // The camera kick and view climb of one gun shot.
  void WeaponKick();
  // Flash, light and muzzle smoke of one shot (at once: nothing in it waits).
  void MuzzFlash();
  // Smoke from the barrel after a string of shots (one at a time).
  Routine BarrelSmoke();
  // One tracer along a pellet.
  void EmitTracers(Vector3 tracerDirection);
  // Ejects one case from the pool: at once, or after `shellEjectDelay` as the routine "SpawnShell".
  void SpawnShell();
  // Switches the weapon light on or off (cone and both lights together).
  void ApplyLightOn();

  bool IsMelee() const { return meleeSwingDelay > 0; }
  bool IsMagazineWeapon() const { return bulletsToReload == bulletsPerClip; }
  bool Ready() const;
  bool Reloading() const;

 protected:
  // The projectile shot: takes a copy from pool `projectilePoolIndex` in front of the camera, sets
  // up an arrow or a grenade on it and pushes it along `direction` (counted in
  // `projectilesLaunched`). A projectile weapon never falls back to a hitscan ray.
  virtual void LaunchProjectile(Vector3 direction);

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
  const Transform* AimFrame() const;
  // Casts one pellet and resolves its hit; false when it hit nothing.
  bool CastPellet(Vector3 direction, bool striking);
  double AudioClock() const;
  bool Switching() const;
  bool Hidden() const;
  bool FireHeld() const;
  // Effects of the shot and the frame (behavior/weapon_shot_effects.cpp).
  void PrepareShotEffects();
  void ShotEffectsFrame(float now);
  void UpdateAimDirections();
  void FadeMuzzleFlash(float now);
  void WeaponLightFrame();
  void SunShadingFrame(float now);
  void ShowImpact(const RaycastHit& hit, bool meleeAttack, bool flesh);
  void DamageHitObject(const RaycastHit& hit, Vector3 directionArg);
  void UpdateHitTime() const;
  bool ThirdPerson() const;
  bool Zoomed() const;
  bool DeadzoneZooming() const;
  Vector3 SmokePosition(Vector3 offset, bool dropSideOffsets) const;
  Routine DelayedShell();
  void EjectShell();
  // Late frame steps (behavior/weapon_roll.cpp).
  void RecordViewModelRest();
  void WeaponAngles();
  void WeaponRoll(float now);
  float RollTarget(float now) const;
  float weapRollVel_ = 0;

  bool curAutofireAsource_ = false;
  bool initialSilentShots_ = false;
  bool started_ = false;
  RoutineHandle fireOneShot_;
  RoutineHandle reload_;
  RoutineHandle barrelSmoke_;
  bool effectsPrepared_ = false;
};

}  // namespace fl
