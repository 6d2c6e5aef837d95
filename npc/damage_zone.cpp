/*
 * Turns lasting trigger contact into spaced ticks of damage. OnTriggerStay sorts the collider into
 * player or NPC, and the victim that finds TickDue true pushes damageTime on for the whole zone.
 */
#include "npc/damage_zone.h"

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "npc/character_damage.h"
#include "player/fps_player.h"

void DamageZone::Describe(fl::TypeBuilder<DamageZone>& t) {
  t.Field("damage", &DamageZone::damage);
  t.Field("delay", &DamageZone::delay);
  t.Field("damageTime", &DamageZone::damageTime);
}
FL_REGISTER_COMPONENT(DamageZone)

bool DamageZone::TickDue() const { return time().time > damageTime; }

void DamageZone::OnTriggerStay(fl::Collider& other) {
  fl::SceneObject& o = other.object();
  if (o.CompareTag("Player")) {
    if (!TickDue()) return;
    FPSPlayerComponent = o.GetComponentInParent<FPSPlayer>();
    if (FPSPlayerComponent) FPSPlayerComponent->ApplyDamage(damage, nullptr, false);
    // The tick is used up even if no FPSPlayer was found.
    damageTime = time().time + delay;
    return;
  }
  if (o.layer() != kNpcLayer) return;
  auto* character = o.GetComponent<CharacterDamage>();
  if (!character || !TickDue()) return;
  // Passing an explosion without an attacker keeps the NPC from retaliating.
  character->ApplyDamage(damage, fl::Vector3{0, 1, 0}, transform().position(), nullptr, false, true, nullptr, 0);
  damageTime = time().time + delay;
}
