/*
 * One component plays two roles, told apart by isRadiusCollider: the mine itself, and the trigger
 * sphere on a child that reports to it. The sphere's OnTriggerEnter finds the mine through Mine
 * and calls StepOn, while a shot goes to the mine's ApplyDamage. Both set detonated before
 * starting DetonationRoutine, so whichever comes first wins. The triggered flag then decides
 * whether the delay falls before or after the explosion, and only the shot path starts
 * CleanUpRoutine.
 */
#include "npc/mine_explosion.h"

#include <algorithm>
#include <vector>

#include "npc/breakable_remains.h"
#include "npc/explosive_object.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/mesh_renderer.h"
#include "weapons/play_audio_at_pos.h"
#include "weapons/weapon_effects.h"

void MineExplosion::Describe(fl::TypeBuilder<MineExplosion>& t) {
  t.Field("explosionDamage", &MineExplosion::explosionDamage);
  t.Field("damageDelay", &MineExplosion::damageDelay);
  t.Field("blastForce", &MineExplosion::blastForce);
  t.Field("explosionFX", &MineExplosion::explosionFX);
  t.Field("beepFx", &MineExplosion::beepFx);
  t.Field("isRadiusCollider", &MineExplosion::isRadiusCollider);
  t.Field("blastMask", &MineExplosion::blastMask);
  t.Field("initPosMask", &MineExplosion::initPosMask);
  t.Field("triggered", &MineExplosion::triggered);
  t.Field("detonated", &MineExplosion::detonated);
  t.Message("ApplyDamage", &MineExplosion::ApplyDamage);
}
FL_REGISTER_COMPONENT(MineExplosion)

void MineExplosion::OnStart() {
  // StepOn and ApplyDamage call this too, in case the mine goes off before its first frame. The
  // guard keeps the mine from being placed on the ground twice.
  if (started_) return;
  started_ = true;
  myTransform = &transform();
  WeaponEffectsComponent = engine().FindObjectOfType<fl::WeaponEffects>();
  // The sphere role needs no meshes, radius or ground placement.
  if (isRadiusCollider) return;
  meshes_ = OwnRenderers(object());
  if (fl::SphereCollider* sphere = ProximitySphere()) {
    fl::Vector3 scale = sphere->transform().lossyScale();
    // The largest axis counts, without its sign: a sphere of radius 4 under a scale of (1, -2, 1)
    // gives 8.
    radius = sphere->radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
  }
  PlaceOnGround();
}

void MineExplosion::PlaceOnGround() {
  auto* physics = engine().Find<fl::Physics>();
  if (!physics) return;
  auto ground = physics->Raycast({.origin = transform().position(),
                                  .direction = -transform().up(),
                                  .maxDistance = kGroundRayLength,
                                  .layerMask = initPosMask.value});
  // With no ground in reach the mine keeps its pose and hitInit stays false.
  if (!ground) return;
  hitInit = true;
  // The tilt is applied on top of the current rotation, so the mine keeps its heading as far as
  // the slope allows.
  transform().SetRotation(fl::Quaternion::FromToRotation(transform().up(), ground->normal) * transform().rotation());
  transform().SetPosition(ground->point);
  // Makes physics take over the new pose now, so queries made before the next step find the mine
  // where it stands.
  physics->SyncTransforms();
}

// The search starts at the parent so that the sphere's own MineExplosion is not taken for the
// mine. A sphere without a parent has no mine, and the result is null.
MineExplosion* MineExplosion::Mine() const {
  if (!isRadiusCollider) return const_cast<MineExplosion*>(this);
  fl::Transform* parent = transform().parent();
  return parent ? parent->object().GetComponentInParent<MineExplosion>() : nullptr;
}

fl::SphereCollider* MineExplosion::ProximitySphere() const {
  for (fl::Transform* child : transform().children())
    if (auto* sphere = child->object().GetComponentInChildren<fl::SphereCollider>(true)) return sphere;
  return nullptr;
}

bool MineExplosion::SetsOff(const fl::Collider& other) {
  // Triggers are ignored, so the proximity sphere of a neighbouring mine does not set this one
  // off.
  if (other.isTrigger) return false;
  int layer = other.object().layer();
  return layer == ExplosiveObject::kPlayerLayer || layer == ExplosiveObject::kNpcLayer ||
         other.attachedRigidbody() != nullptr;
}

void MineExplosion::OnTriggerEnter(fl::Collider& other) {
  if (!isRadiusCollider || hit || !SetsOff(other)) return;
  MineExplosion* mine = Mine();
  if (!mine || mine->detonated) return;
  hit = true;
  if (auto* sphere = GetComponent<fl::SphereCollider>()) sphere->SetEnabled(false);
  mine->StepOn();
}

void MineExplosion::StepOn() {
  // Must be set before the routine starts, which reads it to choose its order of steps.
  triggered = true;
  detonated = true;
  OnStart();
  StartRoutine(DetonationRoutine(), "DetonationRoutine");
}

void MineExplosion::ApplyDamage(float) {
  if (isRadiusCollider || detonated) return;
  detonated = true;
  OnStart();
  // Nobody can step on a mine that has already been shot.
  if (fl::SphereCollider* sphere = ProximitySphere()) sphere->SetEnabled(false);
  StartRoutine(DetonationRoutine(), "DetonationRoutine");
  StartRoutine(CleanUpRoutine(), "CleanUpRoutine");
}

// Stepped on, with a delay of 0.2: beep, 0.2 seconds of waiting, then explosion and damage
// together. Shot: the explosion at once and the damage 0.2 seconds later.
fl::Routine MineExplosion::DetonationRoutine() {
  if (triggered) {
    if (beepFx) fl::PlayAudioAtPos::PlayClipAt(beepFx, transform().position(), 1, 1, 1, 1, 500);
    if (damageDelay > 0) co_await fl::WaitSeconds{damageDelay};
  }
  Explode();
  if (!triggered && damageDelay > 0) co_await fl::WaitSeconds{damageDelay};
  DamageVictims();
}

void MineExplosion::Explode() {
  explodePos = transform().position();
  if (WeaponEffectsComponent) WeaponEffectsComponent->ExplosionEffect(explodePos);
  ShowRenderers(meshes_, false);
  if (explosionFX) {
    float pitch = engine().random().Range(0.75f, 1.0f) * time().timeScale;
    // The playing source is kept so that CleanUpRoutine can wait for it. It stays empty when there
    // is no clip, which counts as finished.
    explosionSound_ = fl::PlayAudioAtPos::PlayClipAt(explosionFX, explodePos, 1, 1, pitch, 1, 500);
  }
  audioPlayed = true;
}

void MineExplosion::DamageVictims() {
  auto* physics = engine().Find<fl::Physics>();
  if (physics) {
    fl::Vector3 centre = transform().position();
    // A proximity radius of 4 deals damage out to 6, in full at any distance. The push below is
    // given the plain radius of 4 instead.
    std::vector<fl::Collider*> found =
        physics->OverlapSphere({.center = centre, .radius = kBlastReach * radius, .layerMask = blastMask.value});
    std::vector<fl::Ref<fl::Collider>> victims(found.begin(), found.end());
    for (auto& ref : victims) {
      fl::Collider* victim = ref.get();
      if (!victim || !victim->isActiveAndEnabled() || &victim->object() == &object()) continue;
      if (victim->transform().IsChildOf(transform())) continue;
      if (!ReachesMine(*victim)) continue;
      DeliverBlastDamage(*victim, explosionDamage, BlastReceiverOrder::Mine, centre);
      if (fl::Rigidbody* body = victim->attachedRigidbody()) PushFromBlast(*body, blastForce, centre, radius);
    }
  }
  // Has to come last: ReachesMine counts a victim only if its ray hits a collider on the mine's
  // own object, so switching the box off earlier could spare everyone.
  if (auto* box = GetComponent<fl::BoxCollider>()) box->SetEnabled(false);
}

bool MineExplosion::ReachesMine(fl::Collider& victim) const {
  // The ray runs from the victim to the mine, so anything on blastMask in between shields the
  // victim. Hitting nothing also counts as not reached.
  auto hitMine = engine().Get<fl::Physics>().Raycast(
      fl::Linecast(victim.transform().position(), transform().position(), blastMask.value));
  return hitMine && &hitMine->collider->object() == &object();
}

fl::Routine MineExplosion::CleanUpRoutine() {
  for (;;) {
    co_await fl::WaitSeconds{kCleanUpInterval};
    fl::AudioSource* sound = explosionSound_.get();
    // The victims come damageDelay after the blast: a short or missing sound must not take the
    // mine away before it has dealt them.
    bool blastDone = !IsRoutineRunning("DetonationRoutine");
    if (audioPlayed && blastDone && (!sound || !sound->isPlaying())) break;
  }
  FreeStuckDecals(object());
  ReleaseStuckArrows(object());
  engine().Destroy(&object());
}
