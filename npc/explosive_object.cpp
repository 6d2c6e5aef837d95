/*
 * Turns accumulated damage into one delayed blast and holds the free functions that hand a blast's
 * damage and push to a victim, which the mine code shares. ApplyDamage drains the hit points and
 * starts DetonationRoutine once; that routine waits, calls Explode, polls until the sound is over
 * and then resets or destroys the object. Explode hands over to DamageVictims, which filters the
 * overlapped colliders by distance, by whether they can react and by a ray before delivering.
 * Another explosive among the victims gets the same ApplyDamage call, so a chain needs no code of
 * its own, and the detonated flag stops it from running in circles.
 */
#include "npc/explosive_object.h"

#include <algorithm>
#include <cmath>

#include "npc/apple_fall.h"
#include "npc/breakable_object.h"
#include "npc/breakable_remains.h"
#include "npc/mine_explosion.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "npc/character_damage.h"
#include "npc/location_damage.h"
#include "player/fps_player.h"
#include "weapons/orsk_object_pool.h"
#include "weapons/weapon_effects.h"

// The result speaks of the layer only: it is true even when no component on the object took the
// damage.
bool DeliverBlastDamage(fl::Collider& victim, float damage, BlastReceiverOrder order, fl::Vector3 centre) {
  fl::SceneObject& o = victim.object();
  switch (o.layer()) {
    case ExplosiveObject::kPlayerLayer:
      if (auto* player = o.GetComponent<FPSPlayer>()) player->ApplyDamage(damage, nullptr, false);
      return true;
    case ExplosiveObject::kNpcLayer: {
      // A blast is nobody's shot: no attacker, the explosion flag set (no back-stab, no retaliation
      // against the player, no slow motion).
      fl::Vector3 away = o.transform().position() - centre;
      // A victim standing on the centre has no direction to normalise, so it is thrown straight
      // up.
      fl::Vector3 dir = away.Magnitude() > 1e-4f ? away.Normalized() : fl::Vector3{0, 1, 0};
      // The root is asked first and takes the damage without a body or hit force. A body part adds
      // its own rigid body and force on the way to the same CharacterDamage, and with isPlayer
      // false its damage multiplier is not applied.
      if (auto* root = o.GetComponent<CharacterDamage>())
        root->ApplyDamage(damage, dir, centre, nullptr, false, true, nullptr, 0);
      else if (auto* part = o.GetComponent<LocationDamage>())
        part->ApplyDamage(damage, dir, centre, nullptr, false, true);
      return true;
    }
    case ExplosiveObject::kWorldLayer:
      // Only the first component found takes the damage, so the order matters just for objects
      // that carry several. AppleFall comes second for an explosive and last for a mine.
      if (order == BlastReceiverOrder::Explosive) {
        if (auto* b = o.GetComponent<BreakableObject>()) b->ApplyDamage(damage);
        else if (auto* a = o.GetComponent<AppleFall>()) a->ApplyDamage(damage);
        else if (auto* e = o.GetComponent<ExplosiveObject>()) e->ApplyDamage(damage);
        else if (auto* m = o.GetComponent<MineExplosion>()) m->ApplyDamage(damage);
      } else {
        if (auto* b = o.GetComponent<BreakableObject>()) b->ApplyDamage(damage);
        else if (auto* e = o.GetComponent<ExplosiveObject>()) e->ApplyDamage(damage);
        else if (auto* m = o.GetComponent<MineExplosion>()) m->ApplyDamage(damage);
        else if (auto* a = o.GetComponent<AppleFall>()) a->ApplyDamage(damage);
      }
      return true;
    default:
      return false;
  }
}

// A rigid body is enough on any layer, because it can be pushed even if nothing on it takes
// damage. Without one, the layer and the components decide.
bool CanBeHurtOrPushed(const fl::Collider& victim) {
  if (victim.attachedRigidbody()) return true;
  const fl::SceneObject& o = victim.object();
  switch (o.layer()) {
    case ExplosiveObject::kPlayerLayer:
    case ExplosiveObject::kNpcLayer:
      return true;
    case ExplosiveObject::kWorldLayer: {
      // What has already gone off or broken takes nothing more (a chain's other barrels).
      if (auto* b = o.GetComponent<BreakableObject>()) return !b->broken;
      if (o.GetComponent<AppleFall>()) return true;
      if (auto* e = o.GetComponent<ExplosiveObject>()) return !e->detonated;
      if (auto* m = o.GetComponent<MineExplosion>()) return !m->detonated;
      return false;
    }
    default:
      return false;
  }
}

// Impulse mode divides by mass, so multiplying by it first gives light and heavy bodies the same
// change of speed: force 7 on a mass of 50 is an impulse of 350, which is 7 again per unit of
// mass.
void PushFromBlast(fl::Rigidbody& body, float force, fl::Vector3 centre, float radius) {
  body.AddExplosionForce(force * body.mass, centre, radius, ExplosiveObject::kUpwardsModifier, fl::ForceMode::Impulse);
}

void ExplosiveObject::Describe(fl::TypeBuilder<ExplosiveObject>& t) {
  t.Field("hitPoints", &ExplosiveObject::hitPoints);
  t.Field("explosionDamage", &ExplosiveObject::explosionDamage);
  t.Field("damageDelay", &ExplosiveObject::damageDelay);
  t.Field("blastForce", &ExplosiveObject::blastForce);
  t.Field("radius", &ExplosiveObject::radius);
  t.Field("blastMask", &ExplosiveObject::blastMask);
  t.Field("obstructionMask", &ExplosiveObject::obstructionMask);
  t.Field("objectPoolIndex", &ExplosiveObject::objectPoolIndex);
  t.Field("aSource", &ExplosiveObject::aSource);
  t.Field("detonated", &ExplosiveObject::detonated);
  t.Field("audioPlayed", &ExplosiveObject::audioPlayed);
  t.Message("ApplyDamage", &ExplosiveObject::ApplyDamage);
}
FL_REGISTER_COMPONENT(ExplosiveObject)

void ExplosiveObject::OnStart() {
  // Both the engine and ApplyDamage may call this. A second run would append every collider to
  // ownColliders_ again.
  if (started_) return;
  started_ = true;
  initialHitPoints = hitPoints;
  myTransform = &transform();
  // A copy made from a template keeps its own source.
  if (!aSource || &aSource->object() != &object()) aSource = GetComponent<fl::AudioSource>();
  WeaponEffectsComponent = engine().FindObjectOfType<fl::WeaponEffects>();
  meshes_ = OwnRenderers(object());
  for (fl::Collider* c : object().GetComponents<fl::Collider>()) ownColliders_.emplace_back(c);
}

void ExplosiveObject::ApplyDamage(float damage) {
  hitPoints -= damage;
  // Exactly zero is enough: 100 hit points and hits of 60 and 40 set it off. Hits during the delay
  // still lower hitPoints but cannot start a second routine, because detonated is set before the
  // first one starts.
  if (hitPoints > 0 || detonated) return;
  detonated = true;
  // A hit can arrive before the first frame (a chain in the frame the object appears).
  OnStart();
  StartRoutine(DetonationRoutine(), "DetonationRoutine");
}

fl::Routine ExplosiveObject::DetonationRoutine() {
  if (damageDelay > 0) co_await fl::WaitSeconds{damageDelay};
  Explode();
  // The wait comes before the first test, so clean-up is at least one interval after the blast,
  // and can trail the end of the sound by up to about another.
  do co_await fl::WaitSeconds{kCleanUpInterval};
  while (!SoundFinished());
  if (objectPoolIndex != 0) ReturnToPool();
  else RemovePlacedObject();
}

void ExplosiveObject::Explode() {
  fl::Vector3 centre = transform().position();
  if (WeaponEffectsComponent) WeaponEffectsComponent->ExplosionEffect(centre);
  ShowRenderers(meshes_, false);
  if (fl::AudioSource* source = aSource.get(); source && source->clip) {
    // The time scale slows the sound along with the game: at 0.5 the pitch falls between 0.375 and
    // 0.5.
    source->pitch = engine().random().Range(0.75f, 1.0f) * time().timeScale;
    source->Play();
  }
  // Set even when there was nothing to play. SoundFinished stays false without it, and the
  // clean-up loop would never end.
  audioPlayed = true;
  DamageVictims(centre);
  // Only a placed explosive loses its colliders, and only after the victims are served. A pooled
  // one keeps them on, since ReturnToPool does not switch them back.
  if (objectPoolIndex == 0)
    for (auto& c : ownColliders_)
      if (c) c->SetEnabled(false);
}

void ExplosiveObject::DamageVictims(fl::Vector3 centre) {
  auto* physics = engine().Find<fl::Physics>();
  if (!physics) return;
  std::vector<fl::Collider*> found =
      physics->OverlapSphere({.center = centre, .radius = radius, .layerMask = blastMask.value});
  // Victims may go away while the blast is handed out (a chain, a breakable destroying itself):
  // hold them by safe references.
  std::vector<fl::Ref<fl::Collider>> victims(found.begin(), found.end());
  for (auto& ref : victims) {
    fl::Collider* victim = ref.get();
    if (!victim || !victim->isActiveAndEnabled()) continue;
    if (&victim->object() == &object() || victim->transform().IsChildOf(transform())) continue;
    // The damage and whether anything can take it are cheap; the line test is not, so it comes
    // last. The outcome is the same in any order.
    float distance = (victim->transform().position() - centre).Magnitude();
    // Distance runs to the victim's origin, not its surface. With damage 200 and radius 15, a
    // victim 6 away takes 200 × 0.6 = 120, and one at 14.95 gets about 0.67 and is skipped, push
    // included. The clamp matters for large colliders that overlap the sphere with their origin
    // outside it, where the factor would turn negative.
    float damage = explosionDamage * std::clamp(1.0f - distance / radius, 0.0f, 1.0f);
    if (damage < 1 || !CanBeHurtOrPushed(*victim)) continue;
    if (!ReachesFirst(centre, *victim)) continue;
    explosionDamageAmt = damage;
    hitCollider = victim;
    // Read before the delivery, which may take the victim away; the reference is tested again
    // before the push.
    hitRigidbody = victim->attachedRigidbody();
    DeliverBlastDamage(*victim, explosionDamageAmt, BlastReceiverOrder::Explosive, centre);
    if (fl::Rigidbody* body = hitRigidbody.get()) PushFromBlast(*body, blastForce, centre, radius);
  }
}

bool ExplosiveObject::ReachesFirst(fl::Vector3 centre, fl::Collider& victim) const {
  fl::Vector3 toVictim = victim.transform().position() - centre;
  // A victim whose origin is the centre itself cannot be aimed at; it stands in the blast.
  if (toVictim.SqrMagnitude() < 1e-8f) return true;
  // Nothing of the victim lies farther from the centre than the far corner of its bounds, so the
  // ray stops there instead of crossing the whole blast (2 × radius).
  fl::Bounds b = victim.bounds();
  // On each axis the farther of the two faces counts. With the centre at the origin and bounds of
  // 3..5, -1..1 and -1..1 this is (5, 1, 1), about 5.196 long, so the ray runs 5.206; the extra
  // 0.01 keeps a hit right on the corner in range.
  fl::Vector3 far{std::max(std::abs(b.min.x - centre.x), std::abs(b.max.x - centre.x)),
                  std::max(std::abs(b.min.y - centre.y), std::abs(b.max.y - centre.y)),
                  std::max(std::abs(b.min.z - centre.z), std::abs(b.max.z - centre.z))};
  float reach = std::min(2 * radius, far.Magnitude() + 0.01f);
  auto hit = engine().Get<fl::Physics>().Raycast(
      {.origin = centre, .direction = toVictim, .maxDistance = reach, .layerMask = fl::kAllLayers});
  // The ray must meet this very collider first. Hitting another collider of the same object, or
  // nothing at all, counts as not reached.
  return hit && hit->collider == &victim;
}

bool ExplosiveObject::SoundFinished() const {
  if (!audioPlayed) return false;
  fl::AudioSource* source = aSource.get();
  // A source that no longer exists counts as finished, so clean-up cannot hang on it.
  return !source || !source->isPlaying();
}

// The flags are cleared before the handover so that the object can detonate again when reused.
// started_ stays set, which keeps the references gathered by OnStart. Without a pool the object is
// only deactivated.
void ExplosiveObject::ReturnToPool() {
  hitPoints = initialHitPoints;
  detonated = false;
  audioPlayed = false;
  ShowRenderers(meshes_, true);
  if (fl::OrskObjectPool* pool = fl::OrskObjectPool::instance) pool->RecyclePooledObj(objectPoolIndex, &object());
  else object().SetActive(false);
}

void ExplosiveObject::RemovePlacedObject() {
  // Both releases must precede Destroy, while the object the marks and arrows are stuck to still
  // exists.
  FreeStuckDecals(object());
  ReleaseStuckArrows(object());
  engine().Destroy(&object());
}
