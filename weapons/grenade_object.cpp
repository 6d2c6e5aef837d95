// GrenadeObject: the fuse, from activation to setting off the explosive on the same object.
#include "weapons/grenade_object.h"

#include "npc/explosive_object.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace fl {

void GrenadeObject::Describe(TypeBuilder<GrenadeObject>& t) {
  t.Field("fuseTimeAmt", &GrenadeObject::fuseTimeAmt);
  t.Field("startTime", &GrenadeObject::startTime);
}
FL_REGISTER_COMPONENT(GrenadeObject)

// 1. Taken from the pool: the fuse starts.
void GrenadeObject::OnEnable() {
  FindExplosive();
  startTime = engine().time().time;
  fuseDone_ = false;
}

// 2. The fuse burns down, then the charge goes off; later frames do nothing more.
void GrenadeObject::OnFrame() {
  if (fuseDone_ || engine().time().time <= startTime + fuseTimeAmt) return;
  fuseDone_ = true;
  Detonate();
}

void GrenadeObject::FindExplosive() {
  if (explosiveLooked_) return;
  explosiveLooked_ = true;
  ExplosiveObjectComponent = GetComponent<::ExplosiveObject>();
  if (!ExplosiveObjectComponent)
    LogError("<color=red>GrenadeObject:</color> " + object().Path() +
             " has no ExplosiveObject on its object: the grenade will not explode.");
}

// More damage than the charge has left sets it off; a charge already detonated (shot before the
// fuse ran out) ignores it.
void GrenadeObject::Detonate() {
  ::ExplosiveObject* explosive = ExplosiveObjectComponent.get();
  if (!explosive) return;
  explosive->ApplyDamage(explosive->hitPoints + 1);
}

}  // namespace fl
