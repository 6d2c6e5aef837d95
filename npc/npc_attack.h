// NPCAttack: the NPC's weapon, on the NPC's root beside AI.
//
// Contract:
// - AI::Shoot calls Fire() once per attack. A shot is one ray from the NPC's eyes towards the AI's
//   last visible target position with a random offset (none within 2.5 m); the first thing the ray
//   meets that is not the NPC itself takes the damage, chosen by its layer: 11 or 20 the player
//   (FPSPlayer, or the lean collider's LeanColliderDamage), 13 an NPC (CharacterDamage and/or
//   LocationDamage, never as the player's hit), anything else none. Walls stop the shot.
// - Bursts: with burstShots above 1, the frame step keeps firing every fireRate seconds until
//   burstShots plus a random 0..randomShots-1 extra shots are out, and stops early when the
//   target is gone or dead.
// - The muzzle flash renderer is shown for a third of fireRate after each shot. Each shot plays
//   `firesnd` at an absolute volume of 0.8 on the NPC's audio source.
// - Effects go through the scene's WeaponEffects when there is one (none is required): a tracer
//   from the muzzle along each shot, and the impact (blood on flesh, the surface's particles and
//   sound elsewhere) where the shot meets anything but the player.
#pragma once

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"

namespace fl {
class Renderer;
class WeaponEffects;
}
class AI;

class NPCAttack : public fl::Component {
 public:
  // ---- Settings ----
  float range = 100;  // kept for scene files; the ray reaches the aim point
  float inaccuracy = 0.5f;
  float fireRate = 0.097f;
  int burstShots = 0;
  int randomShots = 0;
  float force = 20;
  float damage = 10;
  bool isMeleeAttack = false;
  fl::Ref<fl::Renderer> muzzleFlash;
  fl::Asset<fl::AudioClip> firesnd;
  float fireFxRandPitch = 0.86f;

  // ---- Links ----
  fl::Ref<AI> AIComponent;
  fl::Ref<fl::SceneObject> playerObj;
  fl::Ref<fl::AudioSource> aSource;
  fl::Ref<fl::WeaponEffects> WeaponEffectsComponent;  // the scene's impact effects; optional
  fl::Transform* muzzleFlashTransform = nullptr;      // the flash's transform, the tracers' origin
  bool effectsSearchedAgain = false;                  // the first shot's second look for the effects

  // ---- State ----
  float shootStartTime = 0;
  bool shooting = false;
  bool doneShooting = true;
  int shotsFired = 0;
  bool randBurstState = false;
  int randShotsAmt = 0;
  bool reloading = false;
  bool mFlashState = false;
  fl::Vector3 targetPos, rayOrigin, targetDir;
  bool hitObject = false;
  fl::RaycastHit hit;
  float damageAmt = 0;

  void OnEnable() override;
  void OnFrame() override;      // the burst
  void OnLateFrame() override;  // the muzzle flash

  void Fire();
  void FireOneShot();
  // The AI's target is still worth shooting at: the player, the lean object or a living NPC.
  bool TargetStillValid() const;

  static void Describe(fl::TypeBuilder<NPCAttack>& t);

 private:
  void DamageHitObject();
  float Now() const;
};
