// Soldiers in combat on a 200 m floor with a baked navigation mesh: two lines of soldiers of
// enemy factions 20 m apart, who see each other, close in and fire bursts (hit points high enough
// that nobody dies, so the fight lasts). One frame is one 60 Hz frame with one physics step: the
// AI routines, perception rays, the crowd, the attacks, the animators and the physics world.
// Counters: the median and 95th-percentile frame in ms, the median per soldier in us, and the
// set-up (building the scene and its first 180 frames) in s.
// The camera cases add the player's view: a main camera at eye height at one end of the field,
// looking along the lines (60 degrees), so that only part of the soldiers is on screen; their
// second argument sets the soldiers' animators to always animate (0) or to leave the bones of
// unseen soldiers unposed (1). Counter `seen_share`: the share of soldiers on screen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "npc/ai.h"
#include "npc/character_damage.h"
#include "npc/npc_registry.h"
#include "platform/anim/animation_system.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/nav/navigation_system.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/anim/animator.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"
#include "weapons/weapon_effects.h"

namespace {

using namespace fl;

constexpr float kFrame = 1.0f / 60.0f;

struct Battle {
  EngineLoop engine;

  std::vector<SceneObject*> roster;  // every soldier placed

  explicit Battle(int soldiers, bool withCamera = false,
                  AnimatorCullingMode culling = AnimatorCullingMode::AlwaysAnimate) {
    Engine::SetCurrent(&engine);
    SetLogToStderr(false);
    engine.time().fixedDeltaTime = kFrame;
    PhysicsWorld::Install(engine);
    AnimationSystem::Install(engine);
    AudioSystem& audio = InstallAudioSystem(engine, CreateAudioSystem(AudioBackend::Null));
    audio.clips().LoadFolder(DefaultGeneratedRoot() + "/audio");
    InstallRenderSystem(engine, CreateRenderSystem(RenderBackend::Null, WindowSettings{}));
    NavigationSystem& nav = InstallNavigationSystem(engine);
    nav.SetCacheDirectory("");
    nav.AddGeometryProvider([](Engine&, NavMeshBuildInput& in) { in.AddBox({0, -0.5f, 0}, {200, 1, 200}); });
    nav.BuildNavMesh("npc-bench");
    engine.scenes().SetContentRoot(FL_CONTENT_ROOT);
    SceneObject* floor = engine.CreateObject("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {200, 1, 200};
    engine.CreateObject("NPC Manager")->AddComponent<NPCRegistry>();
    // Levels have an effects object; without one every shot would search the scene for it. This
    // one has no particle systems or impact prefabs, so shots show nothing and cost nothing.
    engine.CreateObject("ImpactEffects")->AddComponent<WeaponEffects>();

    // Pairs of opposing lines, 20 m apart, soldiers 3 m apart along a line.
    int perLine = std::min(soldiers / 2, 60);
    int pairs = (soldiers + 2 * perLine - 1) / (2 * perLine);
    int placed = 0;
    for (int pair = 0; pair < pairs && placed < soldiers; ++pair) {
      float z0 = -90.0f + 30.0f * static_cast<float>(pair % 7);
      float xShift = pair >= 7 ? 1.5f : 0.0f;
      for (int side = 0; side < 2; ++side)
        for (int i = 0; i < perLine && placed < soldiers; ++i, ++placed) {
          SceneObject* o = engine.scenes().InstantiateTemplate("Soldier");
          float x = -90.0f + 3.0f * static_cast<float>(i) + xShift;
          float z = z0 + (side == 0 ? 0.0f : 20.0f);
          o->transform().SetPositionAndRotation({x, 0, z}, Quaternion::Euler(0, side == 0 ? 0.0f : 180.0f, 0));
          o->GetComponent<AI>()->factionNum = side == 0 ? 2 : 1;
          CharacterDamage* damage = o->GetComponent<CharacterDamage>();
          damage->hitPoints = 1e9f;
          damage->OnEnable();
          o->GetComponent<Animator>()->cullingMode = culling;
          roster.push_back(o);
        }
    }
    if (withCamera) {
      // The west end of the field, at eye height, looking east along the lines.
      SceneObject* eye = engine.CreateObject("Main Camera");
      eye->SetTag("MainCamera");
      eye->transform().SetPositionAndRotation({-100, 1.7f, 0}, Quaternion::Euler(0, 90, 0));
      eye->AddComponent<Camera>()->fieldOfView = 60;
    }
    Frames(180);  // start-up, grace second, first engagements
  }
  ~Battle() {
    engine.DestroyAllObjects();
    Engine::SetCurrent(nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kFrame);
  }
};

void MeasureFrames(benchmark::State& state, Battle& battle, int soldiers, double setup) {
  std::vector<double> frames;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    battle.engine.Frame(kFrame);
    frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(frames.begin(), frames.end());
  double median = frames[frames.size() / 2];
  double p95 = frames[std::min(frames.size() - 1, frames.size() * 95 / 100)];
  state.counters["median_ms"] = median;
  state.counters["p95_ms"] = p95;
  state.counters["per_soldier_us"] = median * 1000.0 / soldiers;
  state.counters["setup_s"] = setup;
}

void BM_SoldiersInCombat(benchmark::State& state) {
  const int soldiers = static_cast<int>(state.range(0));
  auto setupStart = std::chrono::steady_clock::now();
  Battle battle(soldiers);
  const double setup = std::chrono::duration<double>(std::chrono::steady_clock::now() - setupStart).count();
  MeasureFrames(state, battle, soldiers, setup);
}
BENCHMARK(BM_SoldiersInCombat)->Arg(30)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoldiersInCombat)->Arg(1000)->Iterations(300)->Unit(benchmark::kMillisecond);

// True when a camera drew any renderer of the soldier in the last frame.
bool OnScreen(SceneObject& soldier) {
  for (Renderer* r : soldier.GetComponentsInChildren<Renderer>())
    if (r->isVisible()) return true;
  return false;
}

void BM_SoldiersInCombatSeen(benchmark::State& state) {
  const int soldiers = static_cast<int>(state.range(0));
  const auto culling = state.range(1) ? AnimatorCullingMode::CullUpdateTransforms : AnimatorCullingMode::AlwaysAnimate;
  auto setupStart = std::chrono::steady_clock::now();
  Battle battle(soldiers, true, culling);
  const double setup = std::chrono::duration<double>(std::chrono::steady_clock::now() - setupStart).count();
  MeasureFrames(state, battle, soldiers, setup);
  int seen = 0;
  for (SceneObject* o : battle.roster) seen += OnScreen(*o);
  state.counters["seen_share"] = static_cast<double>(seen) / soldiers;
}
BENCHMARK(BM_SoldiersInCombatSeen)->Args({1000, 0})->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoldiersInCombatSeen)->Args({1000, 1})->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
