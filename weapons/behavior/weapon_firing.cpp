// WeaponBehavior: the trigger logic, the gates and scheduling of Fire, the routine FireOneShot with
// its pellets, the spread and the hit step.
#include <cmath>

#include "platform/anim/animator.h"
#include "player/layers.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"
#include "platform/render/camera.h"
#include "weapons/arrow_object.h"
#include "weapons/grenade_object.h"
#include "weapons/ironsights.h"
#include "weapons/orsk_object_pool.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"
#include "weapons/weapon_effects.h"
#include "npc/ai.h"
#include "npc/character_damage.h"
#include "npc/location_damage.h"

namespace fl {

namespace {
constexpr int kNpcBodyLayer = fl::shooter::kNpcLayer;
using fl::shooter::kBreakableLayer;
using fl::shooter::kWorldLayer;
constexpr int kMaxFleshImpactsPerShot = 3;
}  // namespace

// ---- Trigger logic ------------------------------------------------------------------------------

void WeaponBehavior::TriggerLogic(float now) {
  const InputControl* in = InputComponent.get();
  if (!in) return;
  // 1. Shot flags age.
  if (now - shootStartTime > 0.2f) shooting = false;
  if (now - shootStartTime > fireRate + 0.2f) bulletsJustFired = 0;

  // 2. Trigger up: re-arm the click and sample the audio clock (a clock that stands still means
  //    no audio output, and shots then run on game time).
  if (!in->fireHold) {
    cantFireState = true;
    waterFireState = false;
    if (now - oldTimeChecked > 2.0f) {
      oldTime = AudioClock();
      oldTimeChecked = now;
    }
  }

  // 3. Empty click, once per press.
  if (in->fireHold && cantFireState && canShoot && bulletsLeft < 1 && doReload && ammo < 1 && !meleeIfNoAmmo) {
    const Animator* own = AnimatorComponent.get();
    if (!own || !own->isInitialized() || own->GetCurrentNormalizedTime() > 0.65f) EmptyClick();
  }

  // 4. Fire-mode switch, once per press.
  bool modePress = in->fireModePress || in->xboxDpadUpPress;
  if (!modePress) fireModeState = true;
  const Animator* own = AnimatorComponent.get();
  bool animSettled = !own || !own->isInitialized() || own->GetCurrentNormalizedTime() > 0.65f;
  if (modePress && fireModeState && canShoot && !Reloading() && animSettled) {
    fireModeState = false;
    burstState = false;
    burstShotsFired = 0;
    doReleaseFire = false;
    if (fireModeSelectable) {
      if (semiAuto) {
        semiAuto = false;
        if (burstAndAuto) burstFire = true;
        muzzleFlashReduction = 6.5f;
      } else if (burstFire && burstAndAuto) {
        burstFire = false;
      } else {
        semiAuto = true;  // a burst weapon without automatic keeps burstFire: single <-> burst
        muzzleFlashReduction = 3.5f;
      }
      if (projectileCount > 1) muzzleFlashReduction = 2;
      PlayOnce(otherfx, noammoSnd, 1);
    }
  }

  // 5. and 6. Which path fires, by mode.
  bool fireNow = false;
  if (in->fireHold) {
    if (fireOnRelease)
      fireNow = doReleaseFire && !waterFireState;
    else
      fireNow = !meleeActive;
  } else if (fireOnRelease && doReleaseFire && !waterFireState) {
    fireNow = true;
  } else {
    semiState = false;
    burstHold = false;
  }
  if (!fireNow) return;
  if (semiAuto && !fireOnRelease) {
    if (!semiState) {
      Fire();
      semiState = true;
    }
  } else if (burstFire && !fireOnRelease) {
    if (!burstState && !burstHold) {
      burstState = true;
      if (burstShotsFired < burstShots) burstHold = true;
    }
  } else {
    Fire();
  }
}

// 7. A burst keeps firing at the rate until its count is out or a condition fails.
void WeaponBehavior::BurstContinuation() {
  if (!burstState || !burstFire) return;
  if (canShoot && !Reloading() && !Switching() && engine().time().time >= startTime + readyTimeAmt) {
    if (burstShotsFired < burstShots) {
      Fire();
      return;
    }
  }
  burstState = false;
  burstShotsFired = 0;
}

void WeaponBehavior::EmptyClick() {
  if (otherfx && noammoSnd) otherfx->PlayOneShot(noammoSnd, otherfx->volume > 0 ? 1.0f / otherfx->volume : 1.0f);
  shooting = false;
  cantFireState = false;
}

// ---- Fire ---------------------------------------------------------------------------------------

bool WeaponBehavior::FireGatesPass(float now) {
  const FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  const CameraControl* cam = CameraControlComponent.get();
  bool striking = meleeActive;
  bool thirdPerson = cam && cam->thirdPersonActive;
  // 1. Ammunition and single mode.
  if (!striking) {
    if (doReload ? bulletsLeft < 1 : ammo < 1) return false;
    if (semiAuto && semiState && !fireOnRelease) return false;
  }
  // 2. The camera.
  if (cam && cam->rotating) return false;
  if (disableFiring && thirdPerson) return false;
  // 3. Under water.
  if (walker && walker->holdingBreath && !striking && (!fireableUnderwater || walker->lowerGunForSwim)) {
    if (cantFireState) {
      PlayOnce(otherfx, noammoSnd, 1);
      cantFireState = false;
      waterFireState = true;
    }
    return false;
  }
  // 4. Reloads: a magazine weapon fires while not reloading; a shell weapon may cut in once enough
  //    shells are in.
  bool reloading = Reloading();
  if (IsMagazineWeapon()) {
    if (reloading && !striking) return false;
  } else if (!(striking || (!doReload && ammo > 0))) {
    bool allowed = (!reloading && bulletsLeft > 0) ||
                   (reloading && bulletsLeft >= 2 * bulletsToReload && ShellStepDue(now));
    if (!allowed) return false;
  }
  // 5. The pose and the switch.
  if (!((canShoot && !Switching()) || doReleaseFire || striking)) return false;
  // 6. Sprint recovery.
  if (now < recoveryTime + recoveryTimeAmt && !(thirdPerson || doReleaseFire || striking)) return false;
  // 7. Drawn.
  return now > startTime + readyTimeAmt;
}

void WeaponBehavior::Fire() {
  const Time& t = engine().time();
  float now = t.time;
  if (!FireGatesPass(now)) return;

  // 8. The clock: the audio clock while it runs and the weapon is fast, else game time.
  double audioNow = AudioClock();
  if (audioNow == oldTime || fireRate >= 0.3f) {
    if (!audioDisabled) {
      lastFireTime = nextFireTime = 0;
      audioDisabled = true;
    }
    time = now;
  } else {
    time = audioNow;
    audioDisabled = false;
  }
  // 9. Rate, with a tolerance for a late frame; a pause restarts the schedule.
  if (lastFireTime + 0.8 * fireRate > time) return;
  if (lastFireTime + firingPauseMinimumTime < time) nextFireTime = time;
  // 10. The shot, once its scheduled time is within the look-ahead.
  if (!((t.timeScale >= 1 || now >= shootStartTime + fireRate) && nextFireTime - schedulingTime < time)) return;

  bool striking = meleeActive;
  firePitch = engine().random().Range(0.96f, 1.0f);
  if (!IsMelee() && !striking) {
    if (t.timeScale == 1 && !audioDisabled)
      PlayerAltAutoFireSources(nextFireTime);
    else if (firefx && fireSnd)
      firefx->PlayOneShot(fireSnd, fireVol);
    silentShots = initialSilentShots_;
  } else {
    if (firefx && meleeSnd) firefx->PlayOneShot(meleeSnd, fireVol);
    silentShots = true;
  }
  lastFireTime = nextFireTime;
  nextFireTime += fireRate;
  if (!IsMagazineWeapon()) {
    bulletsReloaded = 0;
    reloadStartTime = reloadEndTime = reloadLastStartTime = -16;
  }
  StopRoutine(fireOneShot_);
  StopReload();
  if (otherfx) otherfx->clip = {};
  if (!IsMelee() && !striking) {
    ++bulletsJustFired;
    MuzzFlash();
    if (spawnShell) SpawnShell();
  }
  if (!(FPSWalkerComponent && FPSWalkerComponent->holdingObject)) {
    shootStartTime = now;
    shooting = true;
    doReleaseFire = false;
  }
  fireOneShot_ = StartRoutine(FireOneShot(), "FireOneShot");
}

void WeaponBehavior::PlayerAltAutoFireSources(double playTime) {
  curAutofireAsource_ = !curAutofireAsource_;
  AudioSource* source = (curAutofireAsource_ || !autoFireAsource2) ? autoFireAsource1.get() : autoFireAsource2.get();
  if (!source || !fireSnd) return;
  source->clip = fireSnd;
  source->volume = fireVol;
  source->PlayScheduled(playTime);
}

double WeaponBehavior::AudioClock() const {
  const AudioSystem* audio = engine().Find<AudioSystem>();
  return audio ? audio->dspTime() : 0.0;
}

// ---- One shot -----------------------------------------------------------------------------------

Routine WeaponBehavior::FireOneShot() {
  bool striking = meleeActive;
  const FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  // 1. A strike started while sprinting waits for the weapon to come up.
  if (striking && walker && walker->sprintActive) co_await WaitSeconds{0.15f};
  // 2.
  hitCount = 0;
  bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
  if (!IsMelee() && !striking) {
    // 3. A gun: the kick, then the round leaves.
    if (useWeaponKick) WeaponKick();
    Trigger(WeaponAnimatorComponent, "Fire");
    if (doReload)
      --bulletsLeft;
    else
      --ammo;
    if (burstFire) ++burstShotsFired;
  } else {
    // 4. A swing: its side, then the delay to the hit.
    bool canBackstab = FPSPlayerComponent && FPSPlayerComponent->canBackstab;
    if (striking || (!swingSide && !canBackstab)) {
      if (Animator* cam = CameraAnimatorComponent.get(); cam && cam->isInitialized()) {
        cam->speed = 1.6f;
        cam->SetTrigger("CamMeleeSwingLeft");
      }
      if (striking) {
        Trigger(WeaponAnimatorComponent, "Melee");
      } else {
        Trigger(WeaponAnimatorComponent, "MeleeSwingLeft");
        swingSide = true;
      }
    } else {
      if (Animator* cam = CameraAnimatorComponent.get(); cam && cam->isInitialized()) {
        cam->speed = 1.7f;
        cam->SetTrigger("CamMeleeSwingRight");
      }
      Trigger(WeaponAnimatorComponent, "MeleeSwingRight");
      swingSide = false;
    }
    co_await WaitSeconds{striking ? offhandMeleeDelay : (thirdPerson ? tpMeleeSwingDelay : meleeSwingDelay)};
  }
  // 5. Every pellet.
  for (int i = 0; i < projectileCount; ++i) {
    Vector3 direction = SprayDirection();
    if (projectilePoolIndex != 0 && !striking) {
      LaunchProjectile(direction);
      continue;
    }
    CastPellet(direction, striking);
    if (striking) break;  // a strike ends after its first cast
  }
}

// One pellet: a hitscan ray for a gun, a sphere then a ray for a swing or strike.
bool WeaponBehavior::CastPellet(Vector3 direction, bool striking) {
  const Physics* physics = engine().Find<Physics>();
  if (!physics || !mainCamTransform) return false;
  Vector3 camPos = mainCamTransform->position();
  Vector3 weaponLook = mainCamTransform->forward();
  if (Transform* parent = myTransform ? myTransform->parent() : nullptr) {
    Vector3 aimed = camPos + parent->forward() * 20.0f;
    weaponLook = (aimed - camPos).Normalized();
  }
  bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
  bool dzAiming = MouseLookComponent && MouseLookComponent->dzAiming;

  if (!IsMelee() && !striking) {
    Vector3 along = weaponLook + direction;
    RaycastQuery q{camPos, dzAiming ? along : direction, range, bulletMask.value};
    if (thirdPerson) q.direction = mainCamTransform->forward() + direction;
    std::optional<RaycastHit> hit = physics->Raycast(q);
    if (!hit && dzAiming) {
      q.direction = direction;
      hit = physics->Raycast(q);
    }
    if (useTracers) EmitTracers(direction);  // hit or miss
    if (!hit) return false;
    HitObject(*hit, q.direction, false);
    // A shot into water goes on below the surface and hits what lies there.
    if (hit->transform && hit->transform->object().tag() == "Water") {
      RaycastQuery below{hit->point, direction, range, liquidMask.value};
      if (auto under = physics->Raycast(below)) HitObject(*under, q.direction, true);
    }
    return true;
  }

  rangeAmt = striking ? offhandMeleeRange : range;
  float heightMod = FPSWalkerComponent ? FPSWalkerComponent->playerHeightMod : 0.0f;
  float capsuleRadius = FPSWalkerComponent && FPSWalkerComponent->capsule ? FPSWalkerComponent->capsule->radius : 0.5f;
  Vector3 along = thirdPerson ? mainCamTransform->forward() : weaponLook + direction;
  float zoom = thirdPerson && CameraControlComponent ? CameraControlComponent->zoomDistance : 0.0f;
  float sweepLength = thirdPerson ? rangeAmt + zoom + 0.5f * rangeAmt * heightMod : rangeAmt * (1 + 0.5f * heightMod);
  SphereCastQuery sphere{camPos, 0.3f * capsuleRadius, along, sweepLength, bulletMask.value};
  std::optional<RaycastHit> hit = physics->SphereCast(sphere);
  if (!hit) hit = physics->Raycast(RaycastQuery{camPos, along, rangeAmt + zoom, bulletMask.value});
  if (!hit) return false;
  HitObject(*hit, thirdPerson ? mainCamTransform->forward() : direction, false);
  return true;
}

// The projectile path of one shot: a pooled arrow or grenade in front of the camera, pushed along
// the shot with a strength that grows with the hold.
void WeaponBehavior::LaunchProjectile(Vector3 direction) {
  ++projectilesLaunched;
  OrskObjectPool* pool = OrskObjectPool::instance;
  if (!pool || !mainCamTransform) return;
  bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
  bool dzAiming = MouseLookComponent && MouseLookComponent->dzAiming;
  Vector3 camPos = mainCamTransform->position();
  Vector3 camForward = mainCamTransform->forward();
  // Spawn distance ahead of the camera.
  float ahead = dzAiming ? 0.5f : projSpawnForward;
  if (thirdPerson && playerObj) ahead = 0.9f * Vector3::Distance(playerObj->transform().position(), camPos);
  SceneObject* copy = pool->SpawnPooledObj(projectilePoolIndex, camPos + camForward * ahead, mainCamTransform->rotation());
  if (!copy) return;
  projectile = copy;
  if (Collider* collider = copy->GetComponent<Collider>(); collider && FPSWalkerComponent && FPSWalkerComponent->capsule)
    if (Physics* physics = engine().Find<Physics>()) physics->IgnoreCollision(*collider, *FPSWalkerComponent->capsule);

  // An arrow: reset, then this shot's damage, look-ahead, pool entry and visibility delay.
  if (ArrowObject* arrow = copy->GetComponent<ArrowObject>()) {
    arrow->InitializeProjectile();
    arrow->damageAddAmt = arrow->damageAdd * fireHoldMult;
    arrow->velFactor = projectileForce != 0 ? (projectileForce * fireHoldMult) / projectileForce : 0.0f;
    arrow->objectPoolIndex = projectilePoolIndex;
    Camera* main = Camera::Main(engine());
    bool nearClip = main && main->nearClipPlane < 0.1f;
    arrow->visibleDelay = (nearClip || thirdPerson) && !dzAiming ? 0.2f : 0.0f;
  }

  // The push, stronger the longer the pull; and an optional tumble.
  projBody = copy->GetComponent<Rigidbody>();
  if (Rigidbody* body = projBody.get()) {
    body->SetVelocity({});
    body->SetAngularVelocity({});
    projectileForceAmt = pullProjectileForce ? projectileForce * fireHoldMult + minimumProjForce : projectileForce;
    body->AddForce((thirdPerson ? camForward : direction) * projectileForceAmt, ForceMode::Impulse);
    if (projRotUp > 0 || projRotSide > 0) {
      Random& random = engine().random();
      body->maxAngularVelocity = 10;
      body->AddRelativeTorque(Vector3::Up() * random.Range(projRotSide, 1.5f * projRotSide), ForceMode::Impulse);
      body->AddRelativeTorque(Vector3::Right() * random.Range(projRotUp, 1.5f * projRotUp), ForceMode::Impulse);
    }
  }

  // A grenade: the longer it was held, the shorter the fuse left.
  if (GrenadeObject* grenade = copy->GetComponent<GrenadeObject>()) grenade->fuseTimeAmt = fuseTime * (1 - fireHoldMult) + 0.2f;
  fireHoldTimer = fireHoldMult = 0;
}

// ---- Spread -------------------------------------------------------------------------------------

// The frame a first-person shot leaves in. In free aim the weapon is the aim. Otherwise the shot
// follows the weapon root, which turns with the look: the sway, the pivot's walking bob and the
// weapon's own angles only pose the view model, so they never pull the shot off the crosshair.
const Transform* WeaponBehavior::AimFrame() const {
  bool dzAiming = MouseLookComponent && MouseLookComponent->dzAiming;
  if (dzAiming || !weaponObj) return myTransform;
  return &weaponObj->transform();
}

Vector3 WeaponBehavior::SprayDirection() {
  bool crouched = FPSWalkerComponent && FPSWalkerComponent->crouched;
  bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
  float stance = crouched ? 0.75f : 1.0f;
  bool selectableSingle = fireModeSelectable && semiAuto;
  float spread;
  if (!zoomed || IsMelee())
    spread = selectableSingle ? shotSpread * 0.5f : shotSpread;
  else
    spread = selectableSingle ? shotSpread / 5.0f : shotSpread / 3.0f;
  shotSpreadAmt = stance * spread;
  float growth = 1;
  if (useRecoilIncrease)
    growth = bulletsJustFired > shotsBeforeRecoil
                 ? std::pow(static_cast<float>(bulletsJustFired + 1 - shotsBeforeRecoil), 1.2f / aimDirRecoilIncrease)
                 : 1.2f;
  Random& random = engine().random();
  float x = growth * shotSpreadAmt * (1 - 2 * random.Range(0.0f, 1.0f));
  float y = growth * shotSpreadAmt * (1 - 2 * random.Range(0.0f, 1.0f));
  bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
  const Transform* frame = thirdPerson && mainCamTransform ? mainCamTransform : AimFrame();
  return frame ? frame->TransformDirection(Vector3{x, y, 1}) : Vector3{x, y, 1};
}

// ---- Hit step -----------------------------------------------------------------------------------

namespace {

// The hit marker's time on the player state (its own call once the player state declares it).
template <class P>
void MarkHit(P* player, float now) {
  if (!player) return;
  if constexpr (requires { player->UpdateHitTime(); }) {
    player->UpdateHitTime();
  } else {
    player->hitTime = now;
    player->hitMarkerState = false;
  }
}

bool AIEnabled(const AI* ai) { return ai && ai->enabled(); }

}  // namespace

void WeaponBehavior::UpdateHitTime() const { MarkHit(FPSPlayerComponent.get(), engine().time().time); }

// Damage by the collider's layer. An NPC's root takes it typed with the direction and the camera
// as the attacker's place, else its body part does (which multiplies it); either only while the
// NPC thinks. Breakables and props of the world answer the one-number message.
void WeaponBehavior::DamageHitObject(const RaycastHit& hit, Vector3 directionArg) {
  if (!hit.collider) return;
  SceneObject& target = hit.collider->object();
  int layer = target.layer();
  Vector3 attackerPos = mainCamTransform ? mainCamTransform->position() : transform().position();
  if (layer == kNpcBodyLayer) {
    if (auto* character = target.GetComponent<CharacterDamage>(); character && AIEnabled(character->AIComponent.get())) {
      character->ApplyDamage(damageAmt, directionArg, attackerPos, myTransform, true, false, nullptr, 0);
      UpdateHitTime();
    }
    if (auto* part = target.GetComponent<LocationDamage>(); part && AIEnabled(part->AIComponent.get())) {
      part->ApplyDamage(damageAmt, directionArg, attackerPos, myTransform, true, false);
      UpdateHitTime();
    }
  } else if (layer == kBreakableLayer || layer == kWorldLayer) {
    bool answered = target.SendMessage("ApplyDamage", static_cast<double>(damageAmt), SendOptions::DontRequireReceiver);
    if (answered) UpdateHitTime();
  }
}

void WeaponBehavior::HitObject(const RaycastHit& hit, Vector3 directionArg, bool isSecondCast) {
  // 1. Push what moves.
  if (Rigidbody* body = hit.rigidbody; body && body->useGravity) {
    float step = engine().time().fixedDeltaTime;
    // A force for one physics step: the body takes force / 100 of momentum along the shot.
    body->AddForceAtPosition(directionArg * (static_cast<float>(force) / (step * 100.0f)), hit.point);
  }
  // 2. Damage.
  damageAmt = meleeActive ? offhandMeleeDamage : static_cast<float>(damage);
  DamageHitObject(hit, directionArg);
  // 3.
  if (isSecondCast) return;
  // 4. and 5. Impact effects; at most three on flesh per shot, and no marks there.
  bool meleeAttack = IsMelee() || meleeActive;
  bool flesh = hit.collider && hit.collider->object().tag() == "Flesh";
  if (flesh && ++hitCount > kMaxFleshImpactsPerShot) return;
  ShowImpact(hit, meleeAttack, flesh);
}

// Flesh shows its impact a little toward the camera, so the blood is not buried in the body.
void WeaponBehavior::ShowImpact(const RaycastHit& hit, bool meleeAttack, bool flesh) {
  WeaponEffects* effects = WeaponEffectsComponent.get();
  if (!effects || !hit.collider) return;
  if (flesh) {
    Vector3 back = mainCamTransform ? mainCamTransform->forward() * 0.2f : Vector3::Zero();
    effects->ImpactEffects(hit.collider, hit.point - back, false, meleeAttack, hit.normal);
    return;
  }
  effects->ImpactEffects(hit.collider, hit.point, false, meleeAttack, hit.normal);
  if (!hit.collider->isTrigger) effects->BulletMarks(hit, meleeAttack);
}

}  // namespace fl
