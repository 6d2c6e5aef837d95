/*
 * Routes hits on one body part to the CharacterDamage its NPC's parts share, which holds the hit
 * points. The message form first works out an attacker and a direction in ApplyDamageFromPlayer,
 * then joins the typed calls in ApplyDamage. Only after the damage is delivered does a player's
 * hit get checked for the head-shot sound and slow motion.
 */
#include "npc/location_damage.h"

#include "npc/ai.h"
#include "npc/character_damage.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigidbody.h"
#include "player/fps_player.h"
#include "player/one_shot_sound.h"

FL_REGISTER_COMPONENT(LocationDamage)

using fl::Vector3;

void LocationDamage::Describe(fl::TypeBuilder<LocationDamage>& t) {
  t.Field("AIComponent", &LocationDamage::AIComponent);
  t.Field("damageMultiplier", &LocationDamage::damageMultiplier);
  t.Field("damageForce", &LocationDamage::damageForce);
  t.Field("headShot", &LocationDamage::headShot);
  t.Field("sloMoKillChance", &LocationDamage::sloMoKillChance);
  t.Field("sloMoTime", &LocationDamage::sloMoTime);
  t.Message("ApplyDamage", &LocationDamage::ApplyDamageFromPlayer);
}

void LocationDamage::OnEnable() {
  // Enabling the part again rearms the head-shot sound.
  headShotState = false;
  thisRigidBody = GetComponent<fl::Rigidbody>();
}

void LocationDamage::ApplyDamageFromPlayer(float damage) {
  // Without a known player the attacker is placed one unit behind the part, which makes the hit
  // direction the part's own forward axis.
  Vector3 from = transform().position() - transform().forward();
  fl::Transform* attacker = nullptr;
  if (AIComponent && AIComponent->playerTransform) {
    from = AIComponent->playerTransform->transform().position();
    attacker = &AIComponent->playerTransform->transform();
  }
  ApplyDamage(damage, (transform().position() - from).Normalized(), from, attacker, true, false);
}

void LocationDamage::ApplyDamage(float damage, Vector3 attackDir, Vector3 attackerPos, fl::Transform* attacker,
                                 bool isPlayer, bool isExplosion) {
  CharacterDamage* character = AIComponent ? AIComponent->CharacterDamageComponent.get() : nullptr;
  if (!character) {
    fl::LogError("<color=red>LocationDamage:</color> the NPC body part " + object().Path() +
                 " was hit but has no reference to its main AI component: set AIComponent on the body part.");
    return;
  }
  if (!isPlayer) {
    character->ApplyDamage(damage, attackDir, attackerPos, attacker, false, isExplosion, thisRigidBody.get(), damageForce);
    return;
  }
  // With a multiplier of 2.5, a hit of 20 arrives as 50.
  character->ApplyDamage(damage * damageMultiplier, attackDir, attackerPos, attacker, true, isExplosion,
                         thisRigidBody.get(), damageForce);
  // Must follow the delivery, because it reads the hit points this hit has left. headShotState
  // keeps later hits on the body from playing the sound again.
  if (headShot && !headShotState && character->hitPoints <= 0 &&
      Vector3::Distance(transform().position(), attackerPos) < kHeadShotRange && !isExplosion) {
    PlayClipAt(engine(), headShot, transform().position(), 0.6f, 0, 1, 1, 500);
    // The test for a chance above zero is needed because a drawn 0 would pass 0 <= 0 and slow time
    // for an NPC set to never do so.
    if (engine().random().Value() <= sloMoKillChance && sloMoKillChance > 0 && AIComponent->playerObj)
      if (FPSPlayer* player = AIComponent->playerObj->GetComponent<FPSPlayer>()) player->ActivateBulletTime(sloMoTime);
    headShotState = true;
  }
}

void LocationDamage::OnContactBegin(const fl::Contact& contact) {
  if (!contact.otherCollider || !contact.thisCollider) return;
  if (!AIComponent || !AIComponent->enabled()) return;
  LocationDamage* other = contact.otherCollider->object().GetComponent<LocationDamage>();
  // Only a part whose own AI is enabled acts, and a disabled AI marks the other NPC as dead. Parts
  // of the same NPC are left alone, and just this pair of colliders is ignored.
  if (other && other->AIComponent && other->AIComponent != AIComponent && !other->AIComponent->enabled())
    engine().Get<fl::Physics>().IgnoreCollision(*contact.otherCollider, *contact.thisCollider, true);
}
