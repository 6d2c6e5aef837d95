// WeaponBehavior: what a shot does besides hitting (the camera kick and view climb, the muzzle
// flash with its light and smoke, barrel smoke, tracers, shell cases) and the frame steps of the
// view model's presentation (flash fading, the weapon light, the shading from the sun).
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/light.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "player/player_character.h"
#include "player/smooth_mouse_look.h"
#include "weapons/ironsights.h"
#include "weapons/orsk_object_pool.h"
#include "weapons/player_weapons.h"
#include "weapons/shell_ejection.h"
#include "weapons/weapon_behavior.h"
#include "weapons/weapon_effects.h"
#include "weapons/weapon_pivot.h"

namespace fl {

namespace {

// Produces the visible side of a shot and keeps it up to date between shots. PrepareShotEffects
// collects renderers, materials and lights once; WeaponKick, MuzzFlash, EmitTracers and SpawnShell
// then act per shot, while ShotEffectsFrame runs the frame steps. The two sides meet in shared
// state: MuzzFlash lights the flash and sets muzzleFlashColor, and FadeMuzzleFlash drains both
// colour and light until they switch off. UpdateAimDirections supplies the directions and origin
// that smoke and tracers start from. Barrel smoke and delayed shells run as routines that outlive
// the call that started them.
constexpr float kMuzzleLightIntensity = 8;
constexpr float kBarrelSmokeWait = 0.45f;

// The free-aim zooming switch of the weapon pivot, once the pivot declares it.
template <class P>
bool PivotDeadzoneZooming(const P* pivot) {
  // The test has to sit in a template: there a missing member makes the condition false, while in
  // ordinary code it would fail to compile. A null pivot gives false as well.
  if constexpr (requires { pivot->deadzoneZooming; })
    return pivot && pivot->deadzoneZooming;
  else
    return false;
}

// The rate is used as a particle count per call, so a caller that runs every frame emits that many
// every frame.
void EmitConstantRate(ParticleSystem& particles) { particles.Emit(Mathf::RoundToInt(particles.emissionRate)); }

}  // namespace

// ---- Shared state -------------------------------------------------------------------------------

bool WeaponBehavior::ThirdPerson() const { return CameraControlComponent && CameraControlComponent->thirdPersonActive; }

bool WeaponBehavior::Zoomed() const { return FPSPlayerComponent && FPSPlayerComponent->zoomed; }

bool WeaponBehavior::DeadzoneZooming() const { return PivotDeadzoneZooming(WeaponPivotComponent.get()); }

// First activation: the view model's materials for the shading, both flash renderers and the
// muzzle light off, the flash tint taken from the first-person flash material.
void WeaponBehavior::PrepareShotEffects() {
  // A second pass would read the flash tint again after shots had changed it and switch off a
  // flash in progress.
  if (effectsPrepared_) return;
  effectsPrepared_ = true;
  meshRenderers.clear();
  materialList.clear();
  if (weaponMesh) {
    for (Renderer* r : weaponMesh->GetComponentsInChildren<Renderer>(true)) {
      // The flash renderers are tinted by MuzzFlash and FadeMuzzleFlash, so the sun shading must
      // not write to them too.
      if (r == ignoreMeshShading.get() || r == FPmuzzleRenderer.get() || r == TPmuzzleRenderer.get()) continue;
      if (dynamic_cast<ParticleSystem*>(r)) continue;
      meshRenderers.push_back(r);
      // Raw pointers into the renderers' materials, which SunShadingFrame writes through; they are
      // valid only as long as those materials live.
      materialList.push_back(&r->MaterialInstance());
    }
  }
  if (muzzleFlash && !FPmuzzleRenderer) FPmuzzleRenderer = muzzleFlash->GetComponentInChildren<Renderer>(true);
  for (const Ref<Renderer>& flash : {FPmuzzleRenderer, TPmuzzleRenderer})
    if (flash) flash->SetEnabled(false);
  if (FPmuzzleRenderer) muzzleFlashColor = FPmuzzleRenderer->MaterialInstance().GetColor("_TintColor");
  if (TPmuzzleRenderer) TPmuzzleRenderer->MaterialInstance();
  // Starts on the first-person flash; FadeMuzzleFlash swaps it when the view changes.
  muzzleRendererComponent = FPmuzzleRenderer;
  if (muzzleLightObj && !muzzleLightComponent) muzzleLightComponent = muzzleLightObj->GetComponentInChildren<Light>(true);
  if (muzzleLightComponent) muzzleLightComponent->SetEnabled(false);
  if (muzzleSmokeParticles && !muzzleSmokeComponent) muzzleSmokeComponent = muzzleSmokeParticles;
  // Without a sun of its own the weapon is shaded from the first active directional light.
  if (shadeWeapon && !sunLightObj) {
    for (Light* light : engine().FindObjectsOfType<Light>())
      if (light->type == LightType::Directional) {
        sunLightObj = &light->object();
        break;
      }
  }
}

// ---- Recoil -------------------------------------------------------------------------------------

void WeaponBehavior::WeaponKick() {
  if (ThirdPerson() || !mainCamTransform) return;
  const FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  bool prone = walker && walker->prone;
  bool zoomed = Zoomed();
  // 1. Zoomed or prone the kick is plain; from the hip it is larger, most when crouched and moving.
  if ((zoomed || prone) && !IsMelee()) {
    kickUpAmt = kickUp;
    kickSideAmt = kickSide;
    kickRollAmt = kickRoll;
  } else {
    // From the hip the roll is halved while up and side grow: a kickUp of 2 becomes 3.5, or 5.5
    // when crouched and moving. Melee weapons take this branch even when zoomed or prone.
    kickRollAmt = kickRoll * 0.5f;
    bool crouchMoving = walker && walker->crouched && (walker->inputX != 0 || walker->inputY != 0);
    float f = crouchMoving ? 2.75f : 1.75f;
    kickUpAmt = kickUp * f;
    kickSideAmt = kickSide * f;
  }
  // 2.
  Random& random = engine().random();
  // Sideways the kick may go either way, but upward it has a floor: with kickUpAmt at 3.5 it lies
  // between 5.25 and 7, so no shot passes without a rise.
  float side = random.Range(-2 * kickSideAmt, 2 * kickSideAmt);
  float up = random.Range(1.5f * kickUpAmt, 2 * kickUpAmt);
  // 3. The roll the sway reads.
  bool dzAiming = MouseLookComponent && MouseLookComponent->dzAiming;
  if (!dzAiming) {
    float roll = kickRollAmt;
    // The sign is drawn first and the size kept to at least half the roll, so the sway never gets
    // a near-zero kick. A roll of 2 ends between 1.5 and 3 in either direction after the factor
    // below.
    float v = random.Value() > 0.5f ? random.Range(0.5f * roll, roll) : random.Range(-roll, -0.5f * roll);
    randZkick = 1.5f * v;
  }
  // 4. The camera turns a tenth of the way toward the kicked angles; the camera returns by itself.
  Vector3 angles = mainCamTransform->localEulerAngles();
  kickRotation = Quaternion::Euler(angles - Vector3{up, side, 0});
  mainCamTransform->SetLocalRotation(Quaternion::Slerp(mainCamTransform->localRotation(), kickRotation, 0.1f));
  // 5. The view climb moves the aim itself.
  SmoothMouseLook* look = MouseLookComponent.get();
  if (!useViewClimb || dzAiming || !look) return;
  bool climbSide = viewClimbSide > 0 || viewClimbRight > 0;
  if (useRecoilIncrease) {
    float c;
    // Past the threshold the climb grows with each shot. With shotsBeforeRecoil at 4 and
    // viewKickIncrease at 1.2 the exponent is 1, so bulletsJustFired of 5 gives 2 and 6 gives 3.
    // Earlier shots use 1.2, and prone holds 0.5 however long the burst.
    if (bulletsJustFired > shotsBeforeRecoil && !prone)
      c = std::pow(static_cast<float>(bulletsJustFired + 1 - shotsBeforeRecoil), 1.2f / viewKickIncrease);
    else
      c = prone ? 0.5f : 1.2f;
    if (viewClimbUp > 0) look->recoilY += (c / 6) * up * 0.125f * viewClimbUp;
    // viewClimbRight is a steady drift to one side, while viewClimbSide scales the random side
    // kick drawn above, so the two can be tuned apart.
    if (climbSide) look->recoilX += c * 0.5f * (viewClimbRight + side * 0.25f * viewClimbSide);
  } else {
    if (viewClimbUp > 0) look->recoilY += up * 0.125f * viewClimbUp;
    if (climbSide) look->recoilX += viewClimbRight + side * 0.25f * viewClimbSide;
  }
}

// ---- Muzzle flash, light and smoke --------------------------------------------------------------

Vector3 WeaponBehavior::SmokePosition(Vector3 offset, bool dropSideOffsets) const {
  if (ThirdPerson() && thirdPersonSmokePos) return thirdPersonSmokePos->transform().position();
  if (!mainCamTransform) return origin;
  const Transform& cam = *mainCamTransform;
  Vector3 p = cam.position() + cam.forward() * smokeForward + weaponLookDirection * offset.z;
  // The callers drop these offsets when zoomed, which puts the smoke on the line through the
  // camera instead of beside it.
  if (!dropSideOffsets) p += cam.right() * offset.x + cam.up() * offset.y;
  return p;
}

void WeaponBehavior::MuzzFlash() {
  if (!muzzleFlash) return;
  const FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  bool underwater = walker && walker->holdingBreath;
  if (underwater) return;  // no flash, light or smoke with the head under water
  bool thirdPerson = ThirdPerson();
  if (!thirdPerson && muzzleLightComponent) {
    muzzleLightComponent->intensity = kMuzzleLightIntensity;
    muzzleLightComponent->SetEnabled(true);
  }
  if (useMuzzleSmoke && muzzleSmokeParticles) {
    Color smoke = muzzleSmokeColor;
    smoke.a = muzzleSmokeAlpha;
    if (ParticleSystem* renderer = muzzleSmokeComponent.get()) renderer->MaterialInstance().SetColor("_TintColor", smoke);
    muzzleSmokeParticles->transform().SetPosition(SmokePosition(muzzleSmokeOffset, Zoomed()));
    EmitConstantRate(*muzzleSmokeParticles);
  }
  // One smoke routine at a time: the flag goes up before the start and comes down only at the end
  // of BarrelSmoke, so further shots of the burst do not stack routines.
  if (useBarrelSmoke && barrelSmokeParticles && bulletsJustFired >= barrelSmokeShots && !barrelSmokeActive) {
    barrelSmokeActive = true;
    barrelSmoke_ = StartRoutine(BarrelSmoke(), "BarrelSmoke");
  }
  // The flash: white (the water tint while swimming), a random alpha, a random roll.
  Color tint = walker && walker->swimming ? waterMuzzleFlashColor : Color::White();
  Random& random = engine().random();
  tint.a = random.Range(0.4f, 0.5f);
  // Stored as well as written to the material, because FadeMuzzleFlash lowers the alpha of this
  // copy and writes it back.
  muzzleFlashColor = tint;
  if (Renderer* flash = muzzleRendererComponent.get()) {
    flash->MaterialInstance().SetColor("_TintColor", muzzleFlashColor);
    flash->SetEnabled(true);
    if (!thirdPerson) {
      Transform& t = muzzleFlash->transform();
      // In first person the whole flash object spins about its own forward axis, given in world
      // space and so multiplied from the left. The third-person branch turns only the renderer, in
      // local space, from the right.
      t.SetRotation(Quaternion::AngleAxis(random.Range(0.0f, 360.0f), t.forward()) * t.rotation());
    } else {
      Transform& t = flash->transform();
      t.SetLocalRotation(t.localRotation() * Quaternion::AngleAxis(random.Range(0.0f, 360.0f), Vector3::Forward()));
    }
  }
}

Routine WeaponBehavior::BarrelSmoke() {
  while (!muzzActive && ThirdPerson()) co_await NextFrame{};
  // Taken before the wait, so the wait counts toward barrelSmokeDuration: a duration of 2 s leaves
  // about 1.55 s of smoke, and one below 0.45 s shows none.
  float start = engine().time().time;
  co_await WaitSeconds{kBarrelSmokeWait};
  while (engine().time().time - start < barrelSmokeDuration) {
    float now = engine().time().time;
    const FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    bool offhandThrow = PlayerWeaponsComponent && PlayerWeaponsComponent->offhandThrowActive;
    if (now - lastMeleeTime < meleeAttackTime || (walker && walker->sprintActive) || offhandThrow) break;
    // With fire held, smoke pauses for 0.1 s after each shot. A weapon firing faster than that
    // smokes only once the trigger is let go or the shots stop.
    bool stillFiring = FireHeld() && !Reloading() && now - shootStartTime <= 0.1f;
    if (!stillFiring && barrelSmokeParticles) {
      bool dropSides = Zoomed() && !DeadzoneZooming();
      barrelSmokeParticles->transform().SetPosition(SmokePosition(barrelSmokeOffset, dropSides));
      // Emission is counted per frame and not per elapsed second, so without this test a paused
      // game would keep adding particles.
      if (engine().time().timeScale > 0) EmitConstantRate(*barrelSmokeParticles);
    }
    co_await NextFrame{};
  }
  // Reached by the time limit and by the breaks alike; if it were skipped, barrel smoke could not
  // start again.
  barrelSmokeActive = false;
}

void WeaponBehavior::FadeMuzzleFlash(float now) {
  bool thirdPerson = ThirdPerson();
  Ref<Renderer> inUse = thirdPerson && TPmuzzleRenderer ? TPmuzzleRenderer : FPmuzzleRenderer;
  if (inUse != muzzleRendererComponent) {
    // The old renderer is switched off before the swap, since the fade below handles only the
    // current one and would leave the other lit.
    if (muzzleRendererComponent) muzzleRendererComponent->SetEnabled(false);
    muzzleRendererComponent = inUse;
  }
  if (thirdPerson && FPmuzzleRenderer && FPmuzzleRenderer != inUse) FPmuzzleRenderer->SetEnabled(false);
  if (Renderer* flash = muzzleRendererComponent.get(); flash && flash->enabled()) {
    if (muzzleFlashColor.a > 0) {
      // An alpha of 0.5 with a reduction of 5 is gone in 0.1 s. The clamp at zero lets the test
      // below switch the renderer off in the same frame.
      muzzleFlashColor.a = std::max(0.0f, muzzleFlashColor.a - muzzleFlashReduction * engine().time().deltaTime);
      flash->MaterialInstance().SetColor("_TintColor", muzzleFlashColor);
    }
    if (muzzleFlashColor.a <= 0) flash->SetEnabled(false);
  }
  if (Light* light = muzzleLightComponent.get(); light && light->enabled()) {
    if (thirdPerson) {
      light->intensity = 0;
      light->SetEnabled(false);
    } else if (now > shootStartTime + muzzleLightDelay) {
      // The light holds full intensity until muzzleLightDelay has passed since the shot, then
      // falls linearly: from 8 at a reduction of 100 it takes 0.08 s.
      light->intensity = std::max(0.0f, light->intensity - muzzleLightReduction * engine().time().deltaTime);
      if (light->intensity <= 0) light->SetEnabled(false);
    }
  }
}

// ---- Tracers ------------------------------------------------------------------------------------

void WeaponBehavior::EmitTracers(Vector3 tracerDirection) {
  WeaponEffects* effects = WeaponEffectsComponent.get();
  if (!effects || !mainCamTransform) return;
  if (!ThirdPerson()) {
    const Transform& cam = *mainCamTransform;
    Vector3 from = cam.position() + cam.right() * tracerOffset.x + cam.up() * tracerOffset.y +
                   cam.forward() * smokeForward + weaponLookDirection * tracerOffset.z;
    // A unit direction, so the tracer flies at its emitter's speed whatever the spread.
    Vector3 along = (weaponLookDirection + tracerDirection).Normalized();
    effects->BulletTracers(along, from, tracerDist, tracerSwimDist, true);
  } else {
    Vector3 from = thirdPersonSmokePos ? thirdPersonSmokePos->transform().position() : origin;
    // In third person the tracer follows lookDirection, which starts at the chest, and leaves from
    // the smoke point or else from origin.
    effects->BulletTracers((lookDirection + tracerDirection).Normalized(), from, tracerDistTp, 0, true);
  }
}

// ---- Shells -------------------------------------------------------------------------------------

void WeaponBehavior::SpawnShell() {
  if (shellEjectDelay > 0)
    StartRoutine(DelayedShell(), "SpawnShell");
  else
    EjectShell();
}

// The eject point is chosen after the wait, so a change of view or zoom during the delay decides
// where the case appears.
Routine WeaponBehavior::DelayedShell() {
  co_await WaitSeconds{shellEjectDelay};
  EjectShell();
}

void WeaponBehavior::EjectShell() {
  bool thirdPerson = ThirdPerson();
  if (thirdPerson)
    shellEjectPos = shellEjectPositionTP;
  else if (Zoomed() && shellEjectPositionZoom && !DeadzoneZooming())
    shellEjectPos = shellEjectPositionZoom;
  else
    shellEjectPos = shellEjectPosition;
  // The case rides with the parent of the hip eject point; without that point or its parent there
  // is nowhere to throw it from.
  Transform* ejectParent = shellEjectPosition ? shellEjectPosition->transform().parent() : nullptr;
  OrskObjectPool* pool = OrskObjectPool::instance;
  if (!shellEjectPos || !ejectParent || !pool) return;
  Transform& from = shellEjectPos->transform();
  SceneObject* spawned = pool->SpawnPooledObj(shellRBPoolIndex, from.position(), from.rotation());
  // The pool may return nothing, in which case the shot simply shows no case and shellsEjected is
  // not raised.
  if (!spawned) return;
  shell = spawned;
  auto* ejection = spawned->GetComponent<ShellEjection>();
  auto* body = spawned->GetComponent<Rigidbody>();
  // Pooled objects are reused, so every link is written again for each case, and all of it before
  // InitializeShell runs at the end.
  if (ejection) {
    ejection->playerObj = playerObj;
    ejection->dzAiming = MouseLookComponent && MouseLookComponent->dzAiming;
    ejection->PlayerRigidbodyComponent = playerObj ? playerObj->GetComponent<Rigidbody>() : nullptr;
    ejection->WeaponBehaviorComponent = this;
    ejection->RigidbodyComponent = body;
    ejection->FPSPlayerComponent = FPSPlayerComponent;
    ejection->gunObj = &object();
    ejection->RBPoolIndex = shellRBPoolIndex;
  }
  spawned->transform().SetParent(ejectParent, true);
  Vector3 scale = shellScale;
  if (thirdPerson) scale = scale * (shellScale.x <= 3 ? 1.5f : 0.65f);
  // Set after the parent, because a local scale is relative to it. In third person small cases are
  // enlarged and big ones shrunk: 2 becomes 3, and 4 becomes 2.6.
  spawned->transform().SetLocalScale(scale);

  Random& random = engine().random();
  // Each axis varies on its own: side by 0.7 to 1.1, up by 0.6 to 1.1, forward by 0.4 to 0.6. A
  // shellSide of 2 thus gives 1.4 to 2.2.
  Vector3 local{shellSide * (0.7f + 0.4f * random.Value()), shellUp * (0.6f + 0.5f * random.Value()),
                shellForward * (0.4f + 0.2f * random.Value())};
  shellEjectDirection = thirdPerson ? from.TransformDirection(local) : transform().TransformDirection(local);
  if (body) {
    float impulse = shellForce * (thirdPerson && shellScale.x < 3 ? 1.5f : 1.0f);
    body->AddForce(shellEjectDirection * impulse, ForceMode::Impulse);
  }
  ++shellsEjected;
  // Comes last, when parent, scale, links and impulse are all in place.
  if (ejection) ejection->InitializeShell();
}

// ---- Frame steps --------------------------------------------------------------------------------

void WeaponBehavior::UpdateAimDirections() {
  if (!mainCamTransform) return;
  Vector3 camPos = mainCamTransform->position();
  Vector3 along = mainCamTransform->forward();
  // The weapon's parent decides the direction when there is one, so the weapon can point away from
  // the centre of the camera's view.
  if (Transform* parent = myTransform ? myTransform->parent() : nullptr) along = parent->forward();
  weaponLookDirection = ((camPos + along * 20.0f) - camPos).Normalized();
  if (shotOrigin)
    origin = shotOrigin->transform().position();
  else if (muzzleFlash)
    origin = muzzleFlash->transform().position() - muzzleFlash->transform().forward() * shotOriginDist;
  else
    origin = camPos;
  if (ThirdPerson() && playerObj) {
    Vector3 chest = playerObj->transform().position() + Vector3::Up() * 0.4f;
    // The aim point lies at full range on the camera's line. Measuring from the chest to it makes
    // the two lines meet there, although the camera stands elsewhere. In first person
    // lookDirection keeps its last value.
    Vector3 aimed = camPos + mainCamTransform->forward() * range;
    lookDirection = (aimed - chest).Normalized();
  }
}

void WeaponBehavior::ApplyLightOn() {
  if (!useLight) return;
  if (lightConeMesh) lightConeMesh->SetActive(lightOn);
  for (const Ref<Light>& light : {spot, point})
    if (light) light->SetEnabled(lightOn);
}

void WeaponBehavior::WeaponLightFrame() {
  if (!useLight) return;
  if (spot && mainCamTransform) {
    Transform& s = spot->transform();
    if (!ThirdPerson() || Zoomed()) {
      Quaternion facing = lightBaseObj ? lightBaseObj->transform().rotation() : mainCamTransform->rotation();
      if (flipLightFacing) facing = Quaternion::AngleAxis(180, Vector3::Up()) * facing;
      // The position is the camera's even with a lightBaseObj, which only supplies the facing.
      s.SetPositionAndRotation(mainCamTransform->position(), facing);
    } else if (CameraControlComponent && CameraControlComponent->PlayerCharacterComponent) {
      const Transform& body = CameraControlComponent->PlayerCharacterComponent->transform();
      s.SetPositionAndRotation(body.position() - body.forward() * 1.2f + body.up() * 0.5f + body.right() * 0.5f,
                               body.rotation());
    }
  }
  const InputControl* in = InputComponent.get();
  if (in && (in->flashlightPress || (useZoomSwitch && in->zoomPress))) {
    lightOn = !lightOn;
    // Applied only on a toggle, so whatever else changes lightOn has to call ApplyLightOn itself
    // for the lamps to follow.
    ApplyLightOn();
    PlayOnce(otherfx, noammoSnd, 1);
  }
}

void WeaponBehavior::SunShadingFrame(float now) {
  if (materialList.empty()) return;
  bool canShade = shadeWeapon && sunLightObj;
  // The ray is cast at most once per updateInterval; the colour blend below still runs every
  // frame, so the change stays smooth between casts.
  if (canShade && now - lastUpdate >= updateInterval && mainCamTransform) {
    lastUpdate = now;
    litPos = mainCamTransform->position() - mainCamTransform->up() * 0.25f;
    // In manual mode no ray is cast and shaded keeps the value it was given.
    if (!manualShadingMode) {
      const Physics* physics = engine().Find<Physics>();
      shaded = physics && physics->Raycast(Linecast(litPos, sunLightObj->transform().position(), bulletMask.value));
    }
  }
  Color target = canShade && shaded ? shadeColor : Color::White();
  // At 60 frames a second this is about 0.08, so each frame covers a twelfth of the remaining
  // distance; the clamp stops a long frame from overshooting. With shading off the target is
  // white, so an earlier tint fades out.
  float k = Mathf::Clamp01(5 * engine().time().smoothDeltaTime);
  Color next = Color::Lerp(smoothedColor, target, k);
  // Once the colour has settled on its target the materials are left alone.
  if (next == smoothedColor && next == target) return;
  smoothedColor = next;
  for (Material* m : materialList) m->SetColor("_Color", smoothedColor);
}

void WeaponBehavior::ShotEffectsFrame(float now) {
  UpdateAimDirections();
  FadeMuzzleFlash(now);
  WeaponLightFrame();
  SunShadingFrame(now);
}

}  // namespace fl
