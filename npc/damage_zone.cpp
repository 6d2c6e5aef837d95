#include "npc/damage_zone.h"

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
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
    damageTime = time().time + delay;
    return;
  }
  if (o.layer() != kNpcLayer) return;
  fl::Component* character = o.GetComponentByName(kNpcDamageType);
  if (!character || !TickDue()) return;
  character->ReceiveMessage("ApplyDamage", damage);
  damageTime = time().time + delay;
}
