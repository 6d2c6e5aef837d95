// A chain of barrels: twenty barrels from the game's template, packed 1.5 m apart, all hit in the
// same frame so that their blasts go off together 0.2 s later, among thirty loose bodies on the
// NPC layer (each a victim: line test, damage message, push) with the game's object pool and
// impact effects (explosion particles, pooled sounds). Each iteration builds the scene afresh.
//
//   BM_ChainFrame/N    the one frame in which the twenty blasts go off (physics, blasts, particles,
//                      null renderer), timed by hand: the goal is under 2 ms. N = 3 the whole scene,
//                      1 without the thirty bodies, 2 without the impact effects, 0 without both
//   BM_OneBlastQueries the physics queries of one blast: /0 the overlap alone, /1 with the line tests
//   BM_QuietFrame      a frame of the same scene with nothing going off (its own cost)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "npc/explosive_object.h"
#include "platform/anim/animation_system.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/input/input_system.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/ui/ui_system.h"

namespace {

using namespace fl;

constexpr float kFrame = 1.0f / 60;
constexpr int kBarrels = 20;
constexpr int kBodies = 30;

struct ChainScene {
  EngineLoop engine;
  std::vector<ExplosiveObject*> barrels;

  explicit ChainScene(bool effects = true, bool bodies = true) {
    Engine::SetCurrent(&engine);
    SetLogToStderr(false);
    PhysicsWorld::Install(engine);
    InstallInput(engine, false, 1280, 720, FL_CONTENT_ROOT);
    AnimationSystem::Install(engine);
    auto& audio = InstallAudioSystem(engine, CreateAudioSystem(AudioBackend::Null));
    audio.clips().LoadFolder(DefaultGeneratedRoot() + "/audio");
    InstallRenderSystem(engine, CreateRenderSystem(RenderBackend::Null, {}));
    InstallUI(engine, false, {});
    engine.AddService<Prefs>(OpenMemoryPrefs());
    engine.scenes().SetContentRoot(FL_CONTENT_ROOT);
    SceneObject* floor = engine.CreateObject("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {200, 1, 200};
    std::string error;
    engine.scenes().InstantiateTemplate("ObjectPool", nullptr, &error);
    if (effects) engine.scenes().InstantiateTemplate("ImpactEffects", nullptr, &error);
    for (int i = 0; i < kBarrels; ++i) {
      SceneObject* b = engine.scenes().InstantiateTemplate("Barrel", nullptr, &error);
      if (!b) continue;
      b->transform().SetPosition({static_cast<float>(i % 5) * 1.5f - 3, 1, static_cast<float>(i / 5) * 1.5f});
      barrels.push_back(b->GetComponent<ExplosiveObject>());
    }
    // Thirty bodies around the barrels, 4 to 12 m out: capsules on the NPC layer.
    for (int i = 0; i < (bodies ? kBodies : 0); ++i) {
      SceneObject* o = engine.CreateObject("Body" + std::to_string(i));
      o->SetLayer(13);
      float angle = static_cast<float>(i) * 12.0f * kDeg2Rad;
      float distance = 4 + static_cast<float>(i % 5) * 2;
      o->transform().SetPosition({std::cos(angle) * distance, 0.9f, 2.25f + std::sin(angle) * distance});
      o->AddComponent<CapsuleCollider>();
      o->AddComponent<Rigidbody>()->mass = 70;
    }
    for (int i = 0; i < 30; ++i) engine.Frame(kFrame);  // start and settle
  }
  ~ChainScene() { engine.DestroyAllObjects(); }
  bool ready() const { return barrels.size() == kBarrels && barrels[0]; }
};

void BM_ChainFrame(benchmark::State& state) {
  double worst = 0;
  for (auto _ : state) {
    ChainScene scene(state.range(0) & 1, state.range(0) & 2);
    if (!scene.ready()) {
      state.SkipWithError("the Barrel template did not load");
      return;
    }
    for (ExplosiveObject* b : scene.barrels) b->ApplyDamage(b->hitPoints);
    // The blasts fall in the frame that reaches damageDelay: time every frame until all went off
    // and keep the dearest one, which is that frame.
    double dearest = 0;
    for (int frame = 0; frame < 20; ++frame) {
      auto start = std::chrono::steady_clock::now();
      scene.engine.Frame(kFrame);
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      dearest = std::max(dearest, seconds);
    }
    bool allWent = std::all_of(scene.barrels.begin(), scene.barrels.end(),
                               [](ExplosiveObject* b) { return b->audioPlayed; });
    if (!allWent) {
      state.SkipWithError("not every barrel went off");
      return;
    }
    worst = std::max(worst, dearest);
    state.SetLabel(std::string(state.range(0) & 2 ? "30 bodies" : "no bodies") +
                   (state.range(0) & 1 ? ", effects" : ", no effects"));
    state.SetIterationTime(dearest);
  }
  state.counters["worst_ms"] = worst * 1000;
}

void BM_QuietFrame(benchmark::State& state) {
  ChainScene scene;
  if (!scene.ready()) {
    state.SkipWithError("the Barrel template did not load");
    return;
  }
  for (auto _ : state) scene.engine.Frame(kFrame);
}

// The physics queries of one blast in that scene, without handing anything out: the overlap of
// the blast sphere alone (0) and with one line test per collider found (1).
void BM_OneBlastQueries(benchmark::State& state) {
  ChainScene scene;
  if (!scene.ready()) {
    state.SkipWithError("the Barrel template did not load");
    return;
  }
  auto& physics = scene.engine.Get<Physics>();
  Vector3 centre = scene.barrels[7]->transform().position();
  size_t found = 0;
  for (auto _ : state) {
    std::vector<Collider*> hits = physics.OverlapSphere({.center = centre, .radius = 15, .layerMask = kAllLayers});
    found = hits.size();
    for (Collider* c : hits) {
      if (!state.range(0)) break;
      auto hit = physics.Raycast({.origin = centre, .direction = c->transform().position() - centre, .maxDistance = 30});
      benchmark::DoNotOptimize(hit);
    }
  }
  state.counters["colliders"] = static_cast<double>(found);
}

BENCHMARK(BM_OneBlastQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ChainFrame)->Arg(3)->Arg(1)->Arg(2)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_QuietFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
BENCHMARK_MAIN();
