/*
 * Turns an NPC's decision to attack into ray shots with push, damage, sound and effects. A call to
 * Fire takes the first shot and clears doneShooting, which lets OnFrame keep calling Fire until
 * the burst is out or the target is lost. FireOneShot does the work of one shot: it picks the aim
 * point, stores the first foreign hit in `hit`, rolls damageAmt and leaves both for
 * DamageHitObject. shootStartTime is shared by the shot pacing and by the muzzle flash timing in
 * OnLateFrame.
 */
#include "npc/npc_attack.h"
#include "player/layers.h"

#include "npc/ai.h"
#include "npc/character_damage.h"
#include "npc/lean_collider_damage.h"
#include "npc/location_damage.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/renderer.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "weapons/weapon_effects.h"

FL_REGISTER_COMPONENT(NPCAttack)

using fl::Vector3;

namespace {
constexpr float kNoSpreadDistance = 2.5f;
constexpr float kShotVolume = 0.8f;
using fl::shooter::kLeanLayer;
using fl::shooter::kNpcLayer;
using fl::shooter::kPlayerLayer;
}  // namespace

void NPCAttack::Describe(fl::TypeBuilder<NPCAttack>& t) {
  t.Field("range", &NPCAttack::range);
  t.Field("inaccuracy", &NPCAttack::inaccuracy);
  t.Field("fireRate", &NPCAttack::fireRate);
  t.Field("burstShots", &NPCAttack::burstShots);
  t.Field("randomShots", &NPCAttack::randomShots);
  t.Field("force", &NPCAttack::force);
  t.Field("damage", &NPCAttack::damage);
  t.Field("isMeleeAttack", &NPCAttack::isMeleeAttack);
  t.Field("muzzleFlash", &NPCAttack::muzzleFlash);
  t.Field("firesnd", &NPCAttack::firesnd);
  t.Field("fireFxRandPitch", &NPCAttack::fireFxRandPitch);
  t.Field("shotsFired", &NPCAttack::shotsFired);
}

float NPCAttack::Now() const { return engine().time().time; }

void NPCAttack::OnEnable() {
  AIComponent = GetComponent<AI>();
  aSource = GetComponent<fl::AudioSource>();
  if (AIComponent) playerObj = AIComponent->playerObj;
  muzzleFlashTransform = muzzleFlash ? &muzzleFlash->transform() : nullptr;
  // The player's effects: on the weapon root, else wherever the scene keeps them.
  FPSPlayer* player = playerObj ? playerObj->GetComponent<FPSPlayer>() : nullptr;
  if (player && player->weaponObj) WeaponEffectsComponent = player->weaponObj->GetComponent<fl::WeaponEffects>();
  if (!WeaponEffectsComponent) WeaponEffectsComponent = engine().FindObjectOfType<fl::WeaponEffects>();
  // Each enabling gives FireOneShot one more search for the effects.
  effectsSearchedAgain = false;
  // Puts the last shot two intervals before time zero, so even at time 0 the first shot is not
  // held back and no flash shows: with 0.097 that is -0.194.
  shootStartTime = -2 * fireRate;
}

bool NPCAttack::TargetStillValid() const {
  if (!AIComponent || !AIComponent->target) return false;
  // The player and the lean object have no AI to check, so having them as the target is enough; an
  // NPC counts only while its AI is enabled.
  if (AIComponent->TargetIsPlayer() || AIComponent->TargetIsLeanObject()) return true;
  return AIComponent->TargetAIComponent && AIComponent->TargetAIComponent->enabled();
}

// Takes at most one shot per call. While the interval runs the call does nothing, so it may be
// called every frame.
void NPCAttack::Fire() {
  if (reloading) {
    shooting = false;
    return;
  }
  if (shooting) {
    // This only clears the flag; the shot itself waits for the next call.
    if (shootStartTime + fireRate < Now()) shooting = false;
    return;
  }
  FireOneShot();
  shootStartTime = Now();
  shooting = true;
  doneShooting = false;
}

void NPCAttack::OnFrame() {
  // Clearing the flag before Fire is called lets the next shot go out in this same frame instead
  // of one call later.
  if (shootStartTime + fireRate < Now()) shooting = false;
  // With burstShots 3 and no extras, the outside call fires shot 1, this branch fires shots 2 and
  // 3, and then 3 < 3 fails and the burst ends. With burstShots 0 it ends right after the first
  // shot.
  if (!doneShooting && shotsFired < burstShots + randShotsAmt && TargetStillValid()) {
    Fire();
    // The extras are rolled once per burst; rolling every frame would keep moving its end.
    if (!randBurstState) {
      // No extra shots when randomShots is 0 (an empty random range otherwise).
      randShotsAmt = randomShots > 0 ? engine().random().Range(0, randomShots) : 0;
      randBurstState = true;
    }
  } else {
    doneShooting = true;
    shotsFired = 0;
    randBurstState = false;
  }
}

void NPCAttack::OnLateFrame() {
  if (!muzzleFlash) return;
  // With a fireRate of 0.097 the flash lasts about 0.032 s. mFlashState is armed by each shot and
  // used up here, so the renderer is switched on once per shot.
  if (Now() - shootStartTime < 0.33f * fireRate) {
    if (mFlashState) {
      muzzleFlash->SetEnabled(true);
      mFlashState = false;
    }
  } else if (!mFlashState) {
    muzzleFlash->SetEnabled(false);
  }
}

void NPCAttack::FireOneShot() {
  if (!AIComponent) return;
  AI& ai = *AIComponent;
  fl::Random& random = engine().random();

  // 1. Aim point.
  const Vector3 aim = ai.lastVisibleTargetPosition;
  const float d = Vector3::Distance(transform().position(), aim);
  // Each axis is offset on its own, so at 0.5 the aim can move up to about 0.87 diagonally. The
  // draws happen even when the near branch ignores them.
  Vector3 r{random.Range(-inaccuracy, inaccuracy), random.Range(-inaccuracy, inaccuracy),
            random.Range(-inaccuracy, inaccuracy)};
  FPSRigidBodyWalker* walker = ai.FPSWalker.get();
  if (d <= kNoSpreadDistance) {
    targetPos = aim;
  } else if (ai.TargetAIComponent) {
    // No height is added for an NPC: NPCRegistry::FindClosestTarget stores its position already
    // raised by its eye height.
    targetPos = aim + r;
  } else if (walker && (walker->crouched || walker->prone)) {
    targetPos = aim + r;
  } else {
    Vector3 playerUp = ai.playerTransform ? ai.playerTransform->transform().up() : Vector3::Up();
    targetPos = aim + r + playerUp * ai.targetEyeHeight;
  }

  // 2-4. The ray from the eyes; the first hit that is not the NPC itself.
  rayOrigin = transform().position() + ai.upVec * ai.eyeHeight;
  Vector3 toTarget = targetPos - rayOrigin;
  float length = toTarget.Magnitude();
  // An aim point exactly at the eyes has no direction, so the NPC's forward replaces a division by
  // zero.
  targetDir = length > 0 ? toTarget / length : transform().forward();
  // An NPC enabled before the effects object was made looks once more, at its first shot; a scene
  // without effects is not searched again at every shot (a search visits every object).
  if (!WeaponEffectsComponent && !effectsSearchedAgain) {
    WeaponEffectsComponent = engine().FindObjectOfType<fl::WeaponEffects>();
    effectsSearchedAgain = true;
  }
  fl::WeaponEffects* effects = WeaponEffectsComponent.get();
  if (effects && muzzleFlashTransform)
    effects->BulletTracers(targetDir, muzzleFlashTransform->position(), -3, 0, false);
  hitObject = false;
  // The ray ends at targetPos, so nothing behind the aim point is hit. The loop does not sort, so
  // it relies on the hits coming nearest first.
  for (const fl::RaycastHit& h : engine().Get<fl::Physics>().RaycastAll({rayOrigin, targetDir, length, ai.searchMask})) {
    bool own = false;
    // Walks up the parents so that colliders on the NPC's child objects also count as its own.
    for (const fl::Transform* t = &h.collider->object().transform(); t; t = t->parent())
      if (t == &transform()) own = true;
    if (own) continue;
    hit = h;
    hitObject = true;
    break;
  }

  // 5. Push and damage.
  if (hitObject) {
    // Dividing by the step length keeps push times step constant: 20 at a 0.02 s step gives 10,
    // and 10 * 0.02 = 0.2, the same as at any other step.
    if (hit.rigidbody && !hit.rigidbody->isKinematic)
      hit.rigidbody->AddForceAtPosition(targetDir * force / (engine().time().fixedDeltaTime * 100), hit.point);
    const int layer = hit.collider->object().layer();
    if (effects && layer != kPlayerLayer && layer != kLeanLayer)
      effects->ImpactEffects(hit.collider, hit.point, true, isMeleeAttack, hit.normal);
    damageAmt = random.Range(damage, 2 * damage);
    DamageHitObject();
  }

  // 6. Sound at an absolute volume of 0.8.
  if (aSource && firesnd) {
    aSource->clip = firesnd;
    aSource->pitch = random.Range(fireFxRandPitch, 1.0f);
    // Dividing by the source's volume cancels it out: at 0.5 the scale is 1.6, and 1.6 * 0.5 =
    // 0.8. A muted source is skipped, which also avoids dividing by zero.
    if (aSource->volume > 0) aSource->PlayOneShot(firesnd, kShotVolume / aSource->volume);
  }

  // 7.
  ++shotsFired;
  mFlashState = true;
  SetEnabled(true);
}

// Needs `hit` and damageAmt from the current shot. Components are looked up on the hit collider's
// own object, not on its parents.
void NPCAttack::DamageHitObject() {
  fl::SceneObject& victim = hit.collider->object();
  const int layer = victim.layer();
  if (layer == kPlayerLayer || layer == kLeanLayer) {
    if (auto* player = victim.GetComponent<FPSPlayer>()) player->ApplyDamage(damageAmt, &transform(), isMeleeAttack);
    if (auto* lean = victim.GetComponent<LeanColliderDamage>()) lean->ApplyDamage(damageAmt);
  } else if (layer == kNpcLayer) {
    const Vector3 from = transform().position();
    if (auto* character = victim.GetComponent<CharacterDamage>())
      character->ApplyDamage(damageAmt, Vector3::Zero(), from, &transform(), false, false, nullptr, 0);
    if (auto* part = victim.GetComponent<LocationDamage>())
      part->ApplyDamage(damageAmt, Vector3::Zero(), from, &transform(), false, false);
  }
  // Layer 0 breakables and explosives take their damage once those components exist.
}
