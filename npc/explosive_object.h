#pragma once
// `ExplosiveObject`: a barrel (or a grenade's charge) that blows up once it has taken `hitPoints`
// of damage. Shots reach it by the one-argument "ApplyDamage" message or a typed ApplyDamage call;
// a grenade sets it off with ApplyDamage(hitPoints + 1).
//
// Contract:
// - The fatal hit starts the blast `damageDelay` seconds later (game time): the explosion
//   particles of the scene's WeaponEffects, the mesh hidden, the explosion sound on the object's own
//   audio source at a pitch of 0.75..1 × the time scale.
// - Victims are the non-trigger colliders on `blastMask` within `radius`, not the explosive's own,
//   that a ray from the centre towards them reaches first (a wall shields). Each takes
//   `explosionDamage` × (1 − distance / radius); less than 1 is nothing. By layer: 11 the player
//   (FPSPlayer::ApplyDamage), 13 an NPC's body part or root (the "ApplyDamage" message, no receiver
//   required), 0 the first of BreakableObject, AppleFall, ExplosiveObject, MineExplosion on it (so
//   barrels set each other off). A victim's rigid body is pushed with `blastForce` × its mass,
//   range `radius`, upward modifier 3.
// - A placed explosive (`objectPoolIndex` 0) switches its colliders off after the blast and, once
//   its sound has ended, frees the marks and arrows stuck to it and destroys itself. A pooled one
//   is reset (hit points, flags, mesh) and handed back to its pool entry instead.
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"

namespace fl {
class Collider;
class MeshRenderer;
class Rigidbody;
class WeaponEffects;
}  // namespace fl

// Who a blast reaches on layer 0 first, for objects that carry more than one destructible.
enum class BlastReceiverOrder { Explosive, Mine };

// Hands one victim its blast damage by its layer (see ExplosiveObject's contract). True when the
// victim's layer takes damage at all.
bool DeliverBlastDamage(fl::Collider& victim, float damage, BlastReceiverOrder order, fl::Vector3 centre);
// Whether a blast can do anything to this collider: hurt it by its layer, or push its body.
bool CanBeHurtOrPushed(const fl::Collider& victim);
// The physics push of a blast on a victim's rigid body: force × mass, upward modifier 3.
void PushFromBlast(fl::Rigidbody& body, float force, fl::Vector3 centre, float radius);

class ExplosiveObject : public fl::Component {
 public:
  static constexpr int kPlayerLayer = 11;
  static constexpr int kNpcLayer = 13;
  static constexpr int kWorldLayer = 0;
  static constexpr float kUpwardsModifier = 3;
  static constexpr float kCleanUpInterval = 0.2f;

  // ---- Settings ----
  float hitPoints = 100;
  float explosionDamage = 200;
  float damageDelay = 0.2f;
  float blastForce = 7;
  float radius = 15;
  fl::LayerMask blastMask;
  fl::LayerMask obstructionMask;  // kept for scene files; the line test uses every layer
  int objectPoolIndex = 0;

  // ---- State ----
  float initialHitPoints = 0;
  bool detonated = false;
  bool audioPlayed = false;
  float explosionDamageAmt = 0;
  fl::Ref<fl::Collider> hitCollider;
  fl::Ref<fl::Rigidbody> hitRigidbody;
  fl::Transform* myTransform = nullptr;
  fl::Ref<fl::AudioSource> aSource;
  fl::Ref<fl::WeaponEffects> WeaponEffectsComponent;

  void ApplyDamage(float damage);

  static void Describe(fl::TypeBuilder<ExplosiveObject>& t);
  void OnStart() override;

 private:
  fl::Routine DetonationRoutine();
  void Explode();
  void DamageVictims(fl::Vector3 centre);
  bool ReachesFirst(fl::Vector3 centre, fl::Collider& victim) const;
  bool SoundFinished() const;
  void ReturnToPool();
  void RemovePlacedObject();

  std::vector<fl::Ref<fl::MeshRenderer>> meshes_;
  std::vector<fl::Ref<fl::Collider>> ownColliders_;
  bool started_ = false;
};
