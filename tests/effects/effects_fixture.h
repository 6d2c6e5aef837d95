// The player's test engine plus an object pool built in code: entry 0 the one-shot sound objects,
// then one entry per mark template, and a wall to shoot at with real rays.
#pragma once

#include <string>

#include "platform/physics/physics.h"
#include "platform/render/decal.h"
#include "platform/render/particle_system.h"
#include "tests/player/player_fixture.h"
#include "weapons/fade_out_decals.h"
#include "weapons/orsk_object_pool.h"
#include "weapons/play_audio_at_pos.h"
#include "weapons/temp_audio_timer.h"
#include "weapons/weapon_effects.h"

namespace fl::test {

class EffectsTest : public PlayerTest {
 protected:
  // Pool indices of the mark templates made by MakePool.
  static constexpr int kStoneMark = 1, kDirtMark = 2, kDirtMeleeMark = 3, kMetalMark = 4;

  SceneObject* SoundTemplate() {
    SceneObject* t = engine.CreateObject("SoundTemplate");
    t->AddComponent<AudioSource>()->playOnAwake = false;
    t->AddComponent<TempAudioTimer>();
    t->SetActive(false);
    return t;
  }
  SceneObject* MarkTemplate(const std::string& name) {
    SceneObject* t = engine.CreateObject(name);
    SceneObject* decal = engine.CreateObject(name + "Decal");
    decal->transform().SetParent(&t->transform(), false);
    decal->AddComponent<Decal>()->size = {0.2f, 0.2f};
    decal->AddComponent<FadeOutDecals>();
    t->SetActive(false);
    return t;
  }
  // Makes the pool (started by one frame) with `sounds` sound objects and three copies per mark.
  OrskObjectPool* MakePool(int sounds = 3) {
    SceneObject* o = engine.CreateObject("ObjectPool");
    pool = o->AddComponent<OrskObjectPool>();
    auto entry = [&](SceneObject* prefab, int size) {
      MultiDimensionalPool e;
      e.prefab = prefab;
      e.poolSize = size;
      pool->objRegistry.push_back(e);
    };
    entry(SoundTemplate(), sounds);
    entry(MarkTemplate("StoneMark"), 3);
    entry(MarkTemplate("DirtMark"), 3);
    entry(MarkTemplate("DirtMeleeMark"), 3);
    entry(MarkTemplate("MetalMark"), 3);
    Steps(1);
    return pool;
  }
  // The effects component with a mark list and a sound list per surface.
  WeaponEffects* MakeEffects() {
    SceneObject* o = engine.CreateObject("Weapons");
    effects = o->AddComponent<WeaponEffects>();
    effects->stoneMarksID = {kStoneMark};
    effects->dirtMarksID = {kDirtMark};
    effects->dirtMarksMeleeID = {kDirtMeleeMark};
    effects->metalMarksID = {kMetalMark};
    effects->metalMarksMeleeID = {kMetalMark};
    effects->woodMarksID = {kDirtMark};
    effects->woodMarksMeleeID = {kDirtMeleeMark};
    effects->glassMarksID = {kDirtMark};
    auto clip = [&](const std::string& name) { return Clip(name); };
    effects->defaultImpactSounds = {clip("impact_dirt_1")};
    effects->stoneImpactSounds = {clip("impact_stone_1")};
    effects->metalImpactSounds = {clip("impact_metal_1")};
    effects->woodImpactSounds = {clip("impact_wood_1")};
    effects->waterImpactSounds = {clip("impact_water_1")};
    effects->fleshImpactSounds = {clip("impact_flesh_1")};
    effects->glassImpactSounds = {clip("impact_glass_1")};
    effects->defaultImpactSoundsMelee = {clip("melee_hit_default")};
    effects->stoneImpactSoundsMelee = {clip("melee_hit_stone")};
    effects->metalImpactSoundsMelee = {clip("melee_hit_metal")};
    effects->woodImpactSoundsMelee = {clip("melee_hit_wood")};
    effects->fleshImpactSoundsMelee = {clip("melee_hit_flesh_1")};
    Steps(1);
    return effects;
  }
  // A wall 5 m ahead along +Z, facing -Z, with the tag and layer given.
  SceneObject* Wall(const std::string& tag, int layer = 0, Vector3 scale = {1, 1, 1}) {
    SceneObject* w = StaticBox("Wall" + tag, {0, 1.5f, 5.25f}, {4, 3, 0.5f});
    w->SetTag(tag);
    w->SetLayer(layer);
    w->transform().SetLocalScale(scale);
    Steps(1);
    return w;
  }
  // A real ray from the origin straight at the wall.
  RaycastHit Shoot(Vector3 from = {0, 1.5f, 0}, Vector3 direction = {0, 0, 1}) {
    auto hit = engine.Get<Physics>().Raycast({.origin = from, .direction = direction, .maxDistance = 50});
    EXPECT_TRUE(hit.has_value());
    return hit.value_or(RaycastHit{});
  }
  Asset<AudioClip> Clip(const std::string& name) {
    Asset<AudioClip> a{name, std::const_pointer_cast<AudioClip>(audio->FindClip(name))};
    EXPECT_TRUE(a) << name;
    return a;
  }
  std::vector<SceneObject*> Copies(int entry) {
    std::vector<SceneObject*> out;
    for (auto& r : pool->objRegistry[static_cast<size_t>(entry)].pooledObjs)
      if (r) out.push_back(r.get());  // copies destroyed with a host are gone
    return out;
  }
  // The last clip started.
  std::string LastClip() const {
    std::string last;
    for (const AudioEvent& e : audio->mixer().history())
      if (e.kind == AudioEventKind::Start) last = e.clip;
    return last;
  }

  OrskObjectPool* pool = nullptr;
  WeaponEffects* effects = nullptr;
};

}  // namespace fl::test
