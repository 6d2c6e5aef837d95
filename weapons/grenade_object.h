#pragma once
// `GrenadeObject`: a thrown grenade, a pooled projectile beside its explosive component. Its fuse
// runs from the moment the copy is taken from the pool (activated): once the game time passes
// `startTime` + `fuseTimeAmt` it sets the explosive off, once per activation. The throwing weapon
// sets `fuseTimeAmt` (its `fuseTime` × (1 − hold strength) + 0.2); the explosive then blasts and
// returns the copy to the pool.
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {

class GrenadeObject : public Component {
 public:
  // Damage that sets off any explosive until the explosive's type is linked here (see Detonate).
  static constexpr float kSetOffDamage = 1.0e9f;

  float fuseTimeAmt = 2.2f;  // seconds from activation to detonation, set by the weapon
  float startTime = 0;       // game time the copy was last activated

  static void Describe(TypeBuilder<GrenadeObject>& t);
  void OnEnable() override;
  void OnFrame() override;

  // True once this activation's fuse has burnt down.
  bool FuseDone() const { return fuseDone_; }

 private:
  void Detonate();
  bool fuseDone_ = false;
};

}  // namespace fl
