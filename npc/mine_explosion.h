#pragma once
// `MineExplosion`: a land mine, and (with `isRadiusCollider`) its proximity sphere, a trigger
// sphere on a child object.
//
// Contract:
// - At start the mine reads `radius` from the sphere collider among its children (scaled as the
//   world sees it) and settles on the ground: a ray of 2 units along its down axis against
//   `initPosMask`; on a hit it stands on the hit point with its up axis along the ground normal.
// - A non-trigger collider entering the sphere on layer 11 (the player) or 13 (an NPC), or one
//   with a rigid body, sets the mine off once: `beepFx`, then the blast `damageDelay` later. Such a
//   mine stays, hidden and without colliders.
// - A shot (ApplyDamage, any amount, on the mine itself) sets it off at once; the blast follows
//   `damageDelay` later, and once its sound has ended and the victims have been dealt with the mine
//   frees what is stuck to it and destroys itself.
// - The blast: explosion particles, the mesh hidden, `explosionFX` through the pooled one-shot
//   sounds at a pitch of 0.75..1 × the time scale; then every collider within 1.5 × `radius` on
//   `blastMask` whose line to the mine's centre against `blastMask` ends on the mine's own collider
//   takes the full `explosionDamage` (by layer as for ExplosiveObject, layer 0 in the order
//   BreakableObject, ExplosiveObject, MineExplosion, AppleFall) and a push of `blastForce` × its
//   mass. The mine's own layer must therefore be in `blastMask`.
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"

namespace fl {
class BoxCollider;
class MeshRenderer;
class Collider;
class SphereCollider;
class WeaponEffects;
}  // namespace fl

class MineExplosion : public fl::Component {
 public:
  // Reports a mine whose own solid collider would set off its proximity sphere.
  void CheckContent(std::vector<std::string>& problems) const override;
  static constexpr float kGroundRayLength = 2;
  static constexpr float kBlastReach = 1.5f;  // times the proximity sphere's radius
  static constexpr float kCleanUpInterval = 0.5f;

  // ---- Settings ----
  float explosionDamage = 200;
  float damageDelay = 0.2f;
  float blastForce = 15;
  fl::Asset<fl::AudioClip> explosionFX;
  fl::Asset<fl::AudioClip> beepFx;
  bool isRadiusCollider = false;
  fl::LayerMask blastMask;
  fl::LayerMask initPosMask;

  // ---- State ----
  float radius = 0;
  bool triggered = false;
  bool detonated = false;
  bool audioPlayed = false;
  bool hit = false;      // the proximity sphere has fired
  bool hitInit = false;  // the ground placement found ground
  fl::Vector3 explodePos;
  fl::Transform* myTransform = nullptr;
  fl::Ref<fl::WeaponEffects> WeaponEffectsComponent;

  // Any hit sets the mine off; the amount does not matter.
  void ApplyDamage(float damage);
  // True when a collider entering the proximity sphere sets the mine off.
  static bool SetsOff(const fl::Collider& other);

  static void Describe(fl::TypeBuilder<MineExplosion>& t);
  void OnStart() override;
  void OnTriggerEnter(fl::Collider& other) override;

 private:
  MineExplosion* Mine() const;
  fl::SphereCollider* ProximitySphere() const;
  void PlaceOnGround();
  void StepOn();
  fl::Routine DetonationRoutine();
  void Explode();
  void DamageVictims();
  bool ReachesMine(fl::Collider& victim) const;
  fl::Routine CleanUpRoutine();

  std::vector<fl::Ref<fl::MeshRenderer>> meshes_;
  fl::Ref<fl::AudioSource> explosionSound_;
  bool started_ = false;
};
