// Impact effects under an automatic weapon: the effects demonstration scene (a concrete wall, a
// metal plate, a crate, the object pool and the impact effects from the game's content) with its
// stand-in gun firing every 0.1 s into the wall. Each case first runs 10 s of frames so that every
// pooled copy, material instance and particle buffer has been used once.
//
//   BM_FrameWhileFiring  one whole frame (physics, effects, particles, null renderer), with the
//                        draw calls of the scene and the allocations per frame after warm-up;
//                        _GL draws it for real (SDL_VIDEODRIVER=offscreen or under Xvfb)
//   BM_FrameNotFiring    the same frame with the gun silent (the scene's own cost)
//   BM_OneShotEffects    the effects calls of one shot alone: the ray, ImpactEffects (particles
//                        and the pooled sound), BulletMarks (a pooled mark) and BulletTracers
//   BM_RealGunFrameWhileFiring  the gun range: the player rig's real rifle held on automatic into
//                        the concrete wall with every effect on (kick, view climb, flash and light,
//                        smoke, barrel smoke, tracers, shells from the pool, impacts and marks);
//                        _NotFiring the same frame with the trigger up, _GL drawn for real
//
// allocs_per_frame counts operator new and the blocks the physics engine takes from the heap.
// FL_ALLOC_TRACE=1 prints the call stacks of the measured frames' first allocations to stderr.
#include <benchmark/benchmark.h>

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/anim/animation_system.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/input/input_system.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/world.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/ui/ui_system.h"
#include "weapons/effects_demo_gun.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

// Counts every allocation of the program, to show that the effects allocate nothing after warm-up.
// With FL_ALLOC_TRACE set, the call stacks of the first allocations of the measured frames are
// printed to stderr (module+offset lines, for addr2line).
namespace {
std::atomic<long long> g_allocations{0};

struct AllocationTrace {
  static constexpr int kMaxStacks = 4096, kMaxDepth = 16;
  void* frames[kMaxStacks][kMaxDepth];
  int depth[kMaxStacks];
  int count = 0;
  bool recording = false;
};
AllocationTrace g_trace;

void RecordStack() {
  if (!g_trace.recording || g_trace.count >= AllocationTrace::kMaxStacks) return;
  g_trace.recording = false;  // backtrace itself must not recurse into the record
  int i = g_trace.count++;
  g_trace.depth[i] = backtrace(g_trace.frames[i], AllocationTrace::kMaxDepth);
  g_trace.recording = true;
}

// Starts recording when FL_ALLOC_TRACE is set; the first backtrace loads its unwinder here.
void StartTrace() {
  if (!std::getenv("FL_ALLOC_TRACE")) return;
  void* warm[4];
  backtrace(warm, 4);
  g_trace.count = 0;
  g_trace.recording = true;
}

void PrintTrace(const char* name) {
  if (!g_trace.recording) return;
  g_trace.recording = false;
  for (int i = 0; i < g_trace.count; ++i) {
    dprintf(2, "== %s allocation %d\n", name, i);
    backtrace_symbols_fd(g_trace.frames[i], g_trace.depth[i], 2);
  }
}

// Everything allocated so far: the program's operator new plus the blocks the physics engine took
// from the heap (it allocates through its own hook, not operator new).
long long Allocations() { return g_allocations.load(std::memory_order_relaxed) + fl::phys::PhysicsHeapBlocks(); }
}  // namespace
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  RecordStack();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace fl;

constexpr float kFrame = 1.0f / 60;

// The measured frames of a scene: their allocations (traced with FL_ALLOC_TRACE) and the most
// draw calls of any one frame.
void MeasureFrames(benchmark::State& state, EngineLoop& engine, RenderSystem& render, const char* name) {
  StartTrace();
  long long allocationsBefore = Allocations();
  long long frames = 0;
  int maxDrawCalls = 0;
  for (auto _ : state) {
    engine.Frame(kFrame);
    ++frames;
    maxDrawCalls = std::max(maxDrawCalls, render.stats().drawCalls);
  }
  PrintTrace(name);
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(Allocations() - allocationsBefore) / static_cast<double>(frames));
  state.counters["max_draw_calls"] = maxDrawCalls;
}

struct FiringScene {
  EngineLoop engine;
  RenderSystem* render = nullptr;
  AudioSystem* audio = nullptr;
  EffectsDemoGun* gun = nullptr;

  explicit FiringScene(RenderBackend backend = RenderBackend::Null) {
    Engine::SetCurrent(&engine);
    SetLogToStderr(false);
    PhysicsWorld::Install(engine);
    InstallInput(engine, false, 1280, 720, FL_CONTENT_ROOT);
    AnimationSystem::Install(engine);
    audio = &InstallAudioSystem(engine, CreateAudioSystem(AudioBackend::Null));
    audio->clips().LoadFolder(DefaultGeneratedRoot() + "/audio");
    WindowSettings window;
    window.vsync = false;
    auto renderSystem = CreateRenderSystem(backend, window);
    if (!renderSystem) return;
    render = &InstallRenderSystem(engine, std::move(renderSystem));
    InstallUI(engine, false, {});
    engine.AddService<Prefs>(OpenMemoryPrefs());
    engine.scenes().SetContentRoot(FL_CONTENT_ROOT);
    std::string error;
    if (!engine.scenes().LoadNow("EffectsDemo", &error)) return;
    gun = engine.FindObjectOfType<EffectsDemoGun>();
    if (!gun) return;
    gun->spreadDegrees = 5;  // a burst into the concrete wall
    gun->transform().SetRotation(Quaternion::Euler(0, -8, 0));
    gun->autoFire = true;
    gun->fireRate = 0.1f;
    for (int i = 0; i < 600; ++i) engine.Frame(kFrame);  // 10 s of warm-up
  }
  ~FiringScene() { engine.DestroyAllObjects(); }
};

void RunFramesWhileFiring(benchmark::State& state, RenderBackend backend, bool firing = true) {
  FiringScene scene(backend);
  if (!scene.gun) {
    state.SkipWithError("EffectsDemo did not load (or no GL window)");
    return;
  }
  scene.gun->autoFire = firing;
  int shotsBefore = scene.gun->shotsFired;
  MeasureFrames(state, scene.engine, *scene.render, firing ? "firing" : "not firing");
  state.counters["shots"] = scene.gun->shotsFired - shotsBefore;
  state.counters["particles"] = scene.render->stats().particles;
}

void BM_FrameWhileFiring(benchmark::State& state) { RunFramesWhileFiring(state, RenderBackend::Null); }
// The same scene after the same warm-up with the gun silent: what the frame costs without shots.
void BM_FrameNotFiring(benchmark::State& state) { RunFramesWhileFiring(state, RenderBackend::Null, false); }
// The same frame drawn by the GL renderer (software GL without a GPU): its draw calls are the
// scene's real ones.
void BM_FrameWhileFiring_GL(benchmark::State& state) { RunFramesWhileFiring(state, RenderBackend::GL); }

void BM_OneShotEffects(benchmark::State& state) {
  FiringScene scene;
  if (!scene.gun) {
    state.SkipWithError("EffectsDemo did not load");
    return;
  }
  scene.gun->autoFire = false;
  long long allocations = 0;
  long long shots = 0;
  for (auto _ : state) {
    long long before = Allocations();
    scene.gun->Fire();
    allocations += Allocations() - before;
    ++shots;
    if (shots % 6 == 0) {  // let the particles and timers age as they would between shots
      state.PauseTiming();
      scene.engine.Frame(kFrame);
      state.ResumeTiming();
    }
  }
  state.counters["allocs_per_shot"] = static_cast<double>(allocations) / static_cast<double>(shots);
}

// The gun range with the player rig; the rifle's magazine never runs dry so the 10 s of warm-up
// and the measured frames are all automatic fire.
struct RealGunScene {
  EngineLoop engine;
  RenderSystem* render = nullptr;
  InputSystem* input = nullptr;
  WeaponBehavior* rifle = nullptr;

  RealGunScene(RenderBackend backend, bool firing) {
    Engine::SetCurrent(&engine);
    SetLogToStderr(false);
    PhysicsWorld::Install(engine);
    input = &InstallInput(engine, false, 1280, 720, FL_CONTENT_ROOT);
    AnimationSystem::Install(engine);
    AudioSystem& audio = InstallAudioSystem(engine, CreateAudioSystem(AudioBackend::Null));
    audio.clips().LoadFolder(DefaultGeneratedRoot() + "/audio");
    WindowSettings window;
    window.vsync = false;
    auto renderSystem = CreateRenderSystem(backend, window);
    if (!renderSystem) return;
    render = &InstallRenderSystem(engine, std::move(renderSystem));
    InstallUI(engine, false, {});
    engine.AddService<Prefs>(OpenMemoryPrefs());
    engine.scenes().SetContentRoot(FL_CONTENT_ROOT);
    std::string error;
    if (!engine.scenes().LoadNow("GunRange", &error)) return;
    for (int i = 0; i < 160; ++i) engine.Frame(kFrame);  // the level-start timers
    auto* inventory = engine.FindObjectOfType<PlayerWeapons>();
    rifle = inventory ? inventory->CurrentWeaponBehaviorComponent.get() : nullptr;
    if (!rifle) return;
    rifle->bulletsPerClip = rifle->bulletsLeft = 1000000;
    rifle->useViewClimb = false;  // the string stays on the wall for the whole run
    if (firing) input->Hold("Fire");
    for (int i = 0; i < 600; ++i) engine.Frame(kFrame);  // 10 s of automatic fire
  }
  ~RealGunScene() { engine.DestroyAllObjects(); }
};

void RunRealGun(benchmark::State& state, RenderBackend backend, bool firing) {
  RealGunScene scene(backend, firing);
  if (!scene.rifle) {
    state.SkipWithError("GunRange did not load (or no GL window)");
    return;
  }
  int roundsBefore = scene.rifle->bulletsLeft;
  int shellsBefore = scene.rifle->shellsEjected;
  MeasureFrames(state, scene.engine, *scene.render, firing ? "firing" : "not firing");
  state.counters["shots"] = roundsBefore - scene.rifle->bulletsLeft;
  state.counters["shells"] = scene.rifle->shellsEjected - shellsBefore;
}

void BM_RealGunFrameWhileFiring(benchmark::State& state) { RunRealGun(state, RenderBackend::Null, true); }
void BM_RealGunFrameNotFiring(benchmark::State& state) { RunRealGun(state, RenderBackend::Null, false); }
void BM_RealGunFrameWhileFiring_GL(benchmark::State& state) { RunRealGun(state, RenderBackend::GL, true); }

BENCHMARK(BM_RealGunFrameWhileFiring)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_RealGunFrameNotFiring)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_RealGunFrameWhileFiring_GL)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FrameWhileFiring)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_FrameNotFiring)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_FrameWhileFiring_GL)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_OneShotEffects)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
BENCHMARK_MAIN();
