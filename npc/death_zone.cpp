/*
 * Hits the player once on entry for more than full health, and takes other bodies out of play by
 * deactivating their objects instead of destroying them.
 */
#include "npc/death_zone.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "player/fps_player.h"

void InstantDeathCollider::Describe(fl::TypeBuilder<InstantDeathCollider>& t) {
  t.Field("killInvulnerable", &InstantDeathCollider::killInvulnerable);
}
FL_REGISTER_COMPONENT(InstantDeathCollider)

void InstantDeathCollider::OnTriggerEnter(fl::Collider& other) {
  if (other.object().CompareTag("Player")) {
    auto* player = other.object().GetComponentInParent<FPSPlayer>();
    if (!player) return;
    if (killInvulnerable) player->invulnerable = false;
    // With a maximum of 100 the damage is 101.
    player->ApplyDamage(player->maximumHitPoints + 1, nullptr, false);
    return;
  }
  if (fl::Rigidbody* body = other.attachedRigidbody()) body->object().SetActive(false);
}
