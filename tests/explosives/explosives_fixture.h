// The effects test engine (player services, object pool, impact effects) with the destructibles
// built in code: barrels, targets that record what reaches them, walls and bodies to push.
#pragma once

#include <string>
#include <vector>

#include "npc/apple_fall.h"
#include "npc/breakable_object.h"
#include "npc/character_damage.h"
#include "npc/damage_zone.h"
#include "npc/death_zone.h"
#include "npc/explosive_object.h"
#include "npc/mine_explosion.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/mesh_renderer.h"
#include "tests/effects/effects_fixture.h"

namespace fl::test {

// Keeps the damage a target was dealt, one entry a frame: what it was sent as the "ApplyDamage"
// message, or what the NPC damage component beside it lost.
class DamageProbe : public Component {
 public:
  std::vector<float> hits;
  CharacterDamage* watched = nullptr;
  float Total() const {
    float sum = 0;
    for (float h : hits) sum += h;
    return sum;
  }
  void ApplyDamage(float damage) { hits.push_back(damage); }
  void OnLateFrame() override {
    if (!watched || watched->hitPoints == last_) return;
    hits.push_back(last_ - watched->hitPoints);
    last_ = watched->hitPoints;
  }
  void Watch(CharacterDamage* npc) {
    watched = npc;
    last_ = npc->hitPoints;
  }
  static void Describe(TypeBuilder<DamageProbe>& t) { t.Message("ApplyDamage", &DamageProbe::ApplyDamage); }

 private:
  float last_ = 0;
};

class ExplosivesTest : public EffectsTest {
 protected:
  ExplosivesTest() {
    Floor();
    MakePool();
    MakeEffects();
  }

  // A placed barrel (static box 1 × 2 × 1 on the floor, layer 0) with its explosion sound.
  ExplosiveObject* Barrel(const std::string& name, Vector3 foot) {
    SceneObject* o = StaticBox(name, foot + Vector3{0, 1, 0}, {1, 2, 1});
    o->AddComponent<MeshRenderer>();
    auto* source = o->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->clip = Clip("explosion");
    auto* barrel = o->AddComponent<ExplosiveObject>();
    barrel->aSource = source;
    return barrel;
  }
  // A crate that takes (nearly) any amount, to read the damage it was dealt.
  BreakableObject* Target(const std::string& name, Vector3 centre, float hitPoints = 1e6f) {
    SceneObject* o = StaticBox(name, centre, {1, 1, 1});
    auto* b = o->AddComponent<BreakableObject>();
    b->hitPoints = hitPoints;
    return b;
  }
  // A kinematic box on the NPC layer with an NPC's damage component (hit points to spare), and a
  // probe that keeps what it was dealt.
  DamageProbe* Npc(const std::string& name, Vector3 centre) {
    SceneObject* o = StaticBox(name, centre, {0.6f, 1.8f, 0.6f});
    o->SetLayer(13);
    o->AddComponent<Rigidbody>()->isKinematic = true;
    auto* character = o->AddComponent<CharacterDamage>();
    character->hitPoints = 1e6f;
    auto* probe = o->AddComponent<DamageProbe>();
    probe->Watch(character);
    return probe;
  }
  Rigidbody* LooseBox(const std::string& name, Vector3 centre, float mass) {
    SceneObject* o = StaticBox(name, centre, {0.5f, 0.5f, 0.5f});
    o->SetLayer(5);
    auto* body = o->AddComponent<Rigidbody>();
    body->mass = mass;
    return body;
  }
  float Dealt(const BreakableObject* target) const { return 1e6f - target->hitPoints; }
};

}  // namespace fl::test
