// Frame cost of the object model, routine resumption and scene loading.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"

namespace fl {

// A component with a frame step that does almost nothing: the cost measured is the engine's.
class IdleStep : public Component {
 public:
  int ticks = 0;
  void OnFrame() override { benchmark::DoNotOptimize(++ticks); }
  static void Describe(TypeBuilder<IdleStep>& t) { t.Field("ticks", &IdleStep::ticks); }
};
FL_REGISTER_COMPONENT(IdleStep)

class RoutineHost : public Component {
 public:
  Routine Loop() {
    for (;;) co_await NextFrame();
  }
  // A guard's pass every 0.3 s of game time, as the soldiers' watch and patrol loops wait.
  Routine Pass() {
    for (;;) co_await WaitSeconds{0.3f};
  }
  // An engagement loop: it starts a routine and awaits its end, as the soldiers' loops await their
  // attack and shot routines, and starts the next one when it has ended.
  Routine Engage() {
    for (;;) co_await StartRoutine(Attack());
  }
  Routine Attack() { co_await WaitSeconds{0.5f}; }
};

namespace {

void BM_IdleFrame(benchmark::State& state) {
  SetLogToStderr(false);
  EngineLoop engine;
  for (int64_t i = 0; i < state.range(0); ++i) engine.CreateObject("O")->AddComponent<IdleStep>();
  engine.Frame(1.0f / 60.0f);
  for (auto _ : state) engine.Frame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["ns_per_component"] =
      benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_IdleFrame)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Resume1000Routines(benchmark::State& state) {
  SetLogToStderr(false);
  EngineLoop engine;
  auto* host = engine.CreateObject("Host")->AddComponent<RoutineHost>();
  for (int i = 0; i < 1000; ++i) host->StartRoutine(host->Loop());
  engine.Frame(1.0f / 60.0f);
  for (auto _ : state) engine.Frame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Resume1000Routines)->Unit(benchmark::kMicrosecond);

// 10,000 routines each on its own component waiting 0.3 s: in most frames none is due, and a frame
// pays only for passing over them (their states scattered over the heap, as in a level).
void BM_PassOverWaitingRoutines(benchmark::State& state) {
  SetLogToStderr(false);
  EngineLoop engine;
  std::vector<RoutineHost*> hosts;
  for (int i = 0; i < 10000; ++i) hosts.push_back(engine.CreateObject("Host")->AddComponent<RoutineHost>());
  for (int i = 0; i < 10000; ++i) {
    RoutineHost* host = hosts[static_cast<size_t>(i * 7919 % 10000)];  // start order unlike creation order
    host->StartRoutine(host->Pass());
  }
  engine.Frame(1.0f / 60.0f);
  for (auto _ : state) engine.Frame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PassOverWaitingRoutines)->Unit(benchmark::kMicrosecond);

// 1000 loops, each on its own component, awaiting a routine that ends after 0.5 s: in most frames
// every loop is still waiting, and a frame pays for passing over them and their awaited routines.
void BM_AwaitRunningRoutines(benchmark::State& state) {
  SetLogToStderr(false);
  EngineLoop engine;
  std::vector<RoutineHost*> hosts;
  for (int i = 0; i < 1000; ++i) hosts.push_back(engine.CreateObject("Host")->AddComponent<RoutineHost>());
  for (int i = 0; i < 1000; ++i) {
    RoutineHost* host = hosts[static_cast<size_t>(i * 7919 % 1000)];
    host->StartRoutine(host->Engage());
  }
  engine.Frame(1.0f / 60.0f);
  for (auto _ : state) engine.Frame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AwaitRunningRoutines)->Unit(benchmark::kMicrosecond);

void BM_Load1000ObjectScene(benchmark::State& state) {
  SetLogToStderr(false);
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / "fl_bench_scene";
  fs::create_directories(root / "scenes");
  {
    std::ofstream out(root / "scenes" / "Big.json");
    out << "{\"objects\": [";
    for (int i = 0; i < 1000; ++i) {
      out << (i ? "," : "") << "{\"name\": \"Box" << i << "\", \"position\": [" << i << ", 0, 0], \"rotation\": [0, "
          << i % 360 << ", 0], \"components\": [{\"type\": \"IdleStep\", \"ticks\": " << i << "}]}";
    }
    out << "]}";
  }
  EngineLoop engine;
  engine.scenes().SetContentRoot(root.string());
  for (auto _ : state) {
    engine.scenes().ClearCache();  // measure reading and parsing too
    if (!engine.scenes().LoadNow("Big")) state.SkipWithError("load failed");
  }
  fs::remove_all(root);
}
BENCHMARK(BM_Load1000ObjectScene)->Unit(benchmark::kMillisecond);


// Soldier-shaped transform trees (the Soldier template's shape: a root, hips, six body parts under
// them at depth 2-4, 20 mesh leaves, a gun), moved as in combat every frame: the root by its
// navigation agent, the seven body parts by the animator, then read as the physics sync reads
// them (versions, world poses of the parts) and as the renderer's gather reads them (the leaves'
// world matrices). Per item: one soldier's transforms for one frame. The second argument is the
// memory laid between consecutive objects (0: the objects of a soldier lie next to each other and
// fit the caches; 2048: about what a real soldier's components, names and lists put between them,
// so that 1000 soldiers span some 80 MB and every frame reads them from memory, as in a level).
struct SoldierTree {
  Transform* root = nullptr;
  std::vector<Transform*> parts;   // animated, with rigid bodies
  std::vector<Transform*> leaves;  // mesh renderers
};

SoldierTree MakeSoldierTree(Engine& engine, size_t padding, std::vector<std::unique_ptr<char[]>>& pads) {
  SoldierTree s;
  auto create = [&](const char* name) {
    SceneObject* o = engine.CreateObject(name);
    if (padding > 0) pads.push_back(std::make_unique<char[]>(padding));
    return o;
  };
  auto child = [&](Transform* parent, const char* name, Vector3 at) {
    Transform& t = create(name)->transform();
    t.SetParent(parent, false);
    t.SetLocalPosition(at);
    return &t;
  };
  s.root = &create("Soldier")->transform();
  Transform* hips = child(s.root, "Hips", {0, 1, 0});
  Transform* torso = child(hips, "Torso", {0, 0.3f, 0});
  Transform* head = child(torso, "Head", {0, 0.5f, 0});
  Transform* leftArm = child(torso, "LeftArm", {-0.3f, 0.4f, 0});
  Transform* rightArm = child(torso, "RightArm", {0.3f, 0.4f, 0});
  Transform* leftLeg = child(hips, "LeftLeg", {-0.15f, -0.1f, 0});
  Transform* rightLeg = child(hips, "RightLeg", {0.15f, -0.1f, 0});
  s.parts = {hips, torso, head, leftArm, rightArm, leftLeg, rightLeg};
  Transform* gun = child(rightArm, "Gun", {0, -0.3f, 0.2f});
  const std::pair<Transform*, int> leafCounts[] = {{hips, 1}, {torso, 4}, {head, 4}, {leftArm, 2},
                                                   {rightArm, 2}, {gun, 5}, {leftLeg, 2}, {rightLeg, 2}};
  for (auto [parent, n] : leafCounts)
    for (int i = 0; i < n; ++i) s.leaves.push_back(child(parent, "Leaf", {0.01f * static_cast<float>(i), 0.05f, 0}));
  return s;
}

void BM_SoldierTransformsInCombat(benchmark::State& state) {
  SetLogToStderr(false);
  EngineLoop engine;
  std::vector<SoldierTree> soldiers;
  std::vector<std::unique_ptr<char[]>> pads;
  for (int64_t i = 0; i < state.range(0); ++i)
    soldiers.push_back(MakeSoldierTree(engine, static_cast<size_t>(state.range(1)), pads));
  std::vector<uint64_t> seen(soldiers.size() * 7);
  float t = 0;
  for (auto _ : state) {
    t += 1.0f / 60.0f;
    for (size_t i = 0; i < soldiers.size(); ++i) {
      SoldierTree& s = soldiers[i];
      s.root->SetPositionAndRotation({static_cast<float>(i) + t, 0, t}, Quaternion::Euler(0, 10 * t, 0));
      for (size_t p = 0; p < s.parts.size(); ++p)
        s.parts[p]->SetLocalRotation(Quaternion::Euler(5 * std::sin(t + static_cast<float>(p)), 0, 0));
    }
    for (size_t i = 0; i < soldiers.size(); ++i)
      for (size_t p = 0; p < 7; ++p) {
        Transform& part = *soldiers[i].parts[p];
        uint64_t v = part.version();
        if (v != seen[i * 7 + p]) {
          seen[i * 7 + p] = v;
          benchmark::DoNotOptimize(part.position());
          benchmark::DoNotOptimize(part.rotation());
        }
      }
    for (SoldierTree& s : soldiers)
      for (Transform* leaf : s.leaves) benchmark::DoNotOptimize(leaf->localToWorld().m[3][0]);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SoldierTransformsInCombat)
    ->Args({30, 0})
    ->Args({1000, 0})
    ->Args({30, 2048})
    ->Args({1000, 2048})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fl

BENCHMARK_MAIN();
