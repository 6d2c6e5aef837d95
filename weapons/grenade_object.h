#pragma once
// `GrenadeObject`: a thrown grenade, a pooled projectile beside its explosive charge
// (`ExplosiveObject` on the same object).
//
// Contract:
// - Each time the copy is activated (taken from the pool) the fuse starts: `startTime` = now. The
//   throwing weapon sets `fuseTimeAmt` (its `fuseTime` × (1 − hold strength) + 0.2) in the same
//   frame.
// - Once the game time passes `startTime` + `fuseTimeAmt` the grenade sets its charge off with
//   `ApplyDamage(hitPoints + 1)`, once per activation. The charge then blasts and, being pooled,
//   resets itself and hands the copy back to the pool, ready for its next throw.
// - `ExplosiveObjectComponent` is taken on the first activation. A grenade without a charge logs
//   that once and never explodes; its fuse still runs.
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

class ExplosiveObject;

namespace fl {

class GrenadeObject : public Component {
 public:
  float fuseTimeAmt = 2.2f;  // seconds from activation to detonation, set by the weapon
  float startTime = 0;       // game time the copy was last activated
  Ref<::ExplosiveObject> ExplosiveObjectComponent;

  static void Describe(TypeBuilder<GrenadeObject>& t);
  void OnEnable() override;
  void OnFrame() override;

  // True once this activation's fuse has burnt down.
  bool FuseDone() const { return fuseDone_; }

 private:
  void FindExplosive();
  void Detonate();
  bool fuseDone_ = false;
  bool explosiveLooked_ = false;
};

}  // namespace fl
