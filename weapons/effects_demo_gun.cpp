/*
 * Casts test shots and passes each result to the shared `WeaponEffects`. Messages and the
 * automatic timer both end in `Fire`, which draws a tracer, casts the ray and, on a hit, adds the
 * impact and the mark. Without effects or physics a shot does nothing and is not counted.
 */
#include "weapons/effects_demo_gun.h"

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "weapons/weapon_effects.h"

namespace fl {

void EffectsDemoGun::Describe(TypeBuilder<EffectsDemoGun>& t) {
  t.Field("effects", &EffectsDemoGun::effects);
  t.Field("range", &EffectsDemoGun::range);
  t.Field("spreadDegrees", &EffectsDemoGun::spreadDegrees);
  t.Field("melee", &EffectsDemoGun::melee);
  t.Field("autoFire", &EffectsDemoGun::autoFire);
  t.Field("fireRate", &EffectsDemoGun::fireRate);
  t.Field("shotsFired", &EffectsDemoGun::shotsFired);
  t.Message("Fire", &EffectsDemoGun::Fire);
  t.Message("FireBurst", &EffectsDemoGun::FireBurst);
}
FL_REGISTER_COMPONENT(EffectsDemoGun)

void EffectsDemoGun::OnStart() {
  if (!effects) effects = engine().FindObjectOfType<WeaponEffects>();
}

void EffectsDemoGun::OnFrame() {
  if (!autoFire || time().time < nextShot_) return;
  // Counted from now, so a long frame yields one shot and no catch-up burst.
  nextShot_ = time().time + fireRate;
  Fire();
}

void EffectsDemoGun::FireBurst(float count) {
  // The count is cut to a whole number: 2.9 fires two shots, zero or less none.
  for (int i = 0; i < static_cast<int>(count); ++i) Fire();
}

void EffectsDemoGun::Fire() {
  WeaponEffects* fx = effects.get();
  Physics* physics = engine().Find<Physics>();
  if (!fx || !physics) return;
  Random& random = engine().random();
  Quaternion spread = Quaternion::Euler({random.Range(-spreadDegrees, spreadDegrees),
                                         random.Range(-spreadDegrees, spreadDegrees), 0});
  // The spread turns the local forward axis first, so the cone follows the object's rotation.
  Vector3 direction = transform().rotation() * (spread * Vector3::Forward());
  Vector3 origin = transform().position();
  ++shotsFired;
  fx->BulletTracers(direction, origin, 1.5f, 0.5f, true);
  auto hit = physics->Raycast({.origin = origin, .direction = direction, .maxDistance = range});
  if (!hit) return;
  fx->ImpactEffects(hit->collider, hit->point, false, melee, hit->normal);
  fx->BulletMarks(*hit, melee);
}

}  // namespace fl
