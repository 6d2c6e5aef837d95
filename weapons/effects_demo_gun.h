#pragma once
// `EffectsDemoGun`: a stand-in shooter for demonstration scenes and scripted runs of the impact
// effects, until scenes have real weapons. Each "Fire" message casts one ray along the object's
// forward axis (spread by up to `spreadDegrees`) and hands the hit to `WeaponEffects` the way a
// weapon's hit step does: impact particles and sound, a bullet mark and a tracer. "FireBurst" with
// a count fires that many shots at once; with `autoFire` it shoots by itself every `fireRate` s.
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {

class WeaponEffects;

class EffectsDemoGun : public Component {
 public:
  Ref<WeaponEffects> effects;  // found in the scene when left empty
  float range = 100;
  float spreadDegrees = 4;
  bool melee = false;
  bool autoFire = false;
  float fireRate = 0.1f;
  int shotsFired = 0;

  void Fire();
  void FireBurst(float count);

  static void Describe(TypeBuilder<EffectsDemoGun>& t);
  void OnStart() override;
  void OnFrame() override;

 private:
  float nextShot_ = 0;
};

}  // namespace fl
