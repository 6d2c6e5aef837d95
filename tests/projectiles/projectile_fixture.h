// The player rig with its bow and grenades, the game's object pool (arrows in entry 12, grenades with
// their charges in entry 13) and impact effects from their templates, on the soldiers' test floor
// with a baked navigation mesh; past the level-start timers. A stand-in answers the one-number
// "ApplyDamage" message the way breakables, props and explosives do.
#pragma once

#include <string>
#include <vector>

#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "tests/npc/npc_fixture.h"
#include "weapons/ammo_pickup.h"
#include "weapons/arrow_object.h"
#include "weapons/grenade_object.h"
#include "weapons/orsk_object_pool.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace fl::test {

// Answers "ApplyDamage" like a breakable, a prop or an explosive, and notes when.
class DamageReceiver : public Component {
 public:
  std::vector<float> hits;
  std::vector<float> times;
  static void Describe(TypeBuilder<DamageReceiver>& t) { t.Message("ApplyDamage", &DamageReceiver::ApplyDamage); }
  void ApplyDamage(float damage) {
    hits.push_back(damage);
    times.push_back(engine().time().time);
  }
};

inline constexpr int kBowSlot = 3, kRifleSlot = 2, kGrenadeSlot = 8;
inline constexpr int kArrowPool = 12, kGrenadePool = 13;

class ProjectileTest : public NpcTest {
 protected:
  void SetUp() override {
    SpawnRig();
    player->invulnerable = true;
    std::string error;
    ASSERT_NE(engine.scenes().InstantiateTemplate("ObjectPool", nullptr, &error), nullptr) << error;
    ASSERT_NE(engine.scenes().InstantiateTemplate("ImpactEffects", nullptr, &error), nullptr) << error;
    inventory = engine.FindObjectOfType<PlayerWeapons>(true);
    ASSERT_NE(inventory, nullptr);
    Seconds(2.5f);  // the level-start timers run out
    pool = OrskObjectPool::instance;
    ASSERT_NE(pool, nullptr);
    ASSERT_TRUE(pool->HasCopies(kArrowPool) && pool->HasCopies(kGrenadePool));
  }

  WeaponBehavior* Weapon(int slot) const { return inventory->WeaponAt(slot); }

  void Select(int slot) {
    inventory->StartRoutine(inventory->SelectWeapon(slot, false, false));
    Seconds(1.2f);
    ASSERT_EQ(inventory->currentWeapon, slot);
  }

  // Pulls the bow for `hold` seconds and lets go; returns the arrow once it has left.
  ArrowObject* Loose(float hold) {
    WeaponBehavior& bow = *Weapon(kBowSlot);
    int before = bow.projectilesLaunched;
    input->Hold("Fire");
    Seconds(hold);
    input->Release("Fire");
    for (int i = 0; i < 60 && bow.projectilesLaunched == before; ++i) Steps(1);
    EXPECT_EQ(bow.projectilesLaunched, before + 1);
    return bow.projectile ? bow.projectile->GetComponent<ArrowObject>() : nullptr;
  }

  // An arrow from the pool set off by hand from `from` along `dir`, as the bow would with a draw of
  // `draw` (0 to 1): at the bow's speed for that draw, or at `speed` when it is given.
  ArrowObject* Shoot(Vector3 from, Vector3 dir, float draw = 0, float speed = -1) {
    SceneObject* copy = pool->SpawnPooledObj(kArrowPool, from, Quaternion::LookRotation(dir));
    if (!copy) return nullptr;
    auto* arrow = copy->GetComponent<ArrowObject>();
    arrow->InitializeProjectile();
    arrow->damageAddAmt = arrow->damageAdd * draw;
    arrow->velFactor = draw;
    arrow->objectPoolIndex = kArrowPool;
    auto* body = copy->GetComponent<Rigidbody>();
    const WeaponBehavior& bow = *Weapon(kBowSlot);
    if (speed < 0) speed = (bow.projectileForce * draw + bow.minimumProjForce) / body->mass;
    body->SetVelocity(dir.Normalized() * speed);
    return arrow;
  }

  // A box on `layer`; dynamic boxes weigh `mass` kg.
  SceneObject* Box(const std::string& name, Vector3 centre, Vector3 size, int layer = 0, float mass = 0) {
    SceneObject* o = StaticBox(name, centre, size);
    o->SetLayer(layer);
    if (mass > 0) o->AddComponent<Rigidbody>()->mass = mass;
    physics->SyncTransforms();
    return o;
  }

  // Steps until the arrow has hit, at most `seconds`.
  bool UntilHit(const ArrowObject* arrow, float seconds = 2) {
    for (int i = 0; i < static_cast<int>(seconds / kStep) && !arrow->hit; ++i) Steps(1);
    return arrow->hit;
  }

  bool InPool(const SceneObject& copy) const {
    return !copy.activeSelf() && copy.transform().parent() == pool->myTransform;
  }

  PlayerWeapons* inventory = nullptr;
  OrskObjectPool* pool = nullptr;
};

}  // namespace fl::test
