#pragma once
// `WeaponEffects`: what a shot leaves behind, chosen by the surface tag of what it hit. One on the
// scene (on /ImpactEffects in "GamePlay"); the player's weapons, NPC shots, arrows and explosives
// call it.
//
// Contract:
// - `ImpactEffects` moves that surface's one impact object to the hit, fires its particle systems
//   (re-aimed along the surface normal for dirt, metal, wood and stone) and plays an impact sound
//   through `PlayAudioAtPos::PlayClipAt`. An empty sound list keeps the last sound chosen; before any
//   sound has been chosen, nothing plays. A missing impact object skips the particles only.
// - `BulletMarks` sticks a pooled mark to the hit object, compensating its scale so the mark keeps
//   its shape. No mark on "Water", "Flesh", "NoHitMark", "PickUp" or "Usable" objects, on layers 9
//   and 13, with an empty mark list, or when the pool has no copy to give.
// - `BulletTracers` fires a tracer along a shot, or a bubble trail while the player's head is
//   under water; `ExplosionEffect` fires the explosion particles.
// - Nothing is allocated per call: the particle buffer is sized once when the scene begins.
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "platform/render/particle_system.h"

class FPSRigidBodyWalker;

namespace fl {

class Collider;
class PlayerWeapons;
class WeaponBehavior;

// The loudness of an impact: 1 for NPC shots and melee strikes, 0.2 for a weapon firing several
// pellets, 0.8 for an automatic weapon, else 1; 1 without a weapon.
float ImpactVolume(const WeaponBehavior* weapon, bool npcAttack);

class WeaponEffects : public Component {
 public:
  static constexpr int kParticleBufferSize = 256;
  static constexpr int kNoMarkLayer = 9;
  static constexpr int kNpcBodyLayer = 13;

  // ---- Links ----
  Ref<PlayerWeapons> PlayerWeaponsComponent;
  Ref<WeaponBehavior> WeaponBehaviorComponent;
  Ref<::FPSRigidBodyWalker> FPSWalkerComponent;
  Ref<SceneObject> weaponObj;

  // ---- Impact objects, one per surface ----
  Ref<SceneObject> dirtImpact, metalImpact, woodImpact, waterImpact, glassImpact, fleshImpact, stoneImpact;
  Ref<SceneObject> explosion;
  Ref<SceneObject> explosionObj;
  Ref<SceneObject> impactObj;
  bool rotateParticle = false;

  // ---- Impact sounds ----
  using SoundList = std::vector<Asset<AudioClip>>;
  SoundList defaultImpactSounds, metalImpactSounds, woodImpactSounds, waterImpactSounds, glassImpactSounds,
      fleshImpactSounds, stoneImpactSounds;
  SoundList defaultImpactSoundsMelee, metalImpactSoundsMelee, woodImpactSoundsMelee, fleshImpactSoundsMelee,
      stoneImpactSoundsMelee;
  Asset<AudioClip> hitSound;
  float hitVolumeAmt = 1;

  // ---- Bullet marks: pool indices per surface ----
  using MarkList = std::vector<int>;
  MarkList dirtMarksID, metalMarksID, woodMarksID, glassMarksID, stoneMarksID;
  MarkList dirtMarksMeleeID, metalMarksMeleeID, woodMarksMeleeID;
  int markObjID = 0;

  // ---- Tracers and particles ----
  Ref<ParticleSystem> npcTracerParticles, playerTracerParticles, bubbleParticles;
  Ref<ParticleSystem> tracerParticles;
  Ref<ParticleSystem> partSys;
  std::vector<Particle> activeParticles;
  int numParticlesAlive = 0;
  float randvel = 0;

  bool ImpactEffects(Collider* hitcol, Vector3 hitPoint, bool NpcAttack, bool meleeAttack, Vector3 rayNormal);
  void EmitRotatedParticle(ParticleSystem* partSysToRotate, Vector3 direction);
  void BulletMarks(const RaycastHit& hit, bool meleeAttack);
  void BulletTracers(Vector3 direction, Vector3 position, float tracerDist, float tracerDistSwim, bool isPlayer);
  void ExplosionEffect(Vector3 position);

  static void Describe(TypeBuilder<WeaponEffects>& t);
  void OnCreate() override;
  void OnStart() override;

 private:
  // One row of the surface table.
  struct Surface {
    SceneObject* impact;
    bool rotate;
    const SoundList* bulletSounds;
    const SoundList* meleeSounds;
    const MarkList* bulletMarks;  // nullptr: this surface takes no marks
    const MarkList* meleeMarks;
  };
  Surface SurfaceFor(const SceneObject& hitObject) const;
  bool HeadUnderWater() const;
  bool PlayerInThirdPerson() const;
  void EnsureParticleBuffer();
};

}  // namespace fl
