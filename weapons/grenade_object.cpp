// GrenadeObject: the fuse, from activation to setting off the explosive on the same object.
#include "weapons/grenade_object.h"

#include "platform/core/engine.h"

namespace fl {

void GrenadeObject::Describe(TypeBuilder<GrenadeObject>& t) {
  t.Field("fuseTimeAmt", &GrenadeObject::fuseTimeAmt);
  t.Field("startTime", &GrenadeObject::startTime);
}
FL_REGISTER_COMPONENT(GrenadeObject)

// 1. Taken from the pool: the fuse starts.
void GrenadeObject::OnEnable() {
  startTime = engine().time().time;
  fuseDone_ = false;
}

// 2. The fuse burns down, then the explosive goes off; later frames do nothing more.
void GrenadeObject::OnFrame() {
  if (fuseDone_ || engine().time().time <= startTime + fuseTimeAmt) return;
  fuseDone_ = true;
  Detonate();
}

void GrenadeObject::Detonate() {
  // The explosive beside the grenade answers the one-number "ApplyDamage" message: more than its
  // hit points sets it off (and it ignores hits once detonated). When the explosive's type is
  // linked here this becomes ExplosiveObjectComponent->ApplyDamage(hitPoints + 1).
  object().SendMessage("ApplyDamage", static_cast<double>(kSetOffDamage), SendOptions::DontRequireReceiver);
}

}  // namespace fl
