// The weapons on the player rig in a level: a 200 m floor, 300 static boxes and, 5 m ahead, a
// dynamic crate that answers "ApplyDamage" as an NPC body part would.
// BM_ShotgunShot: one whole 8-pellet shot of the Breacher-12 (the gates, the scheduling, eight
// rays, the hit step's pushes and messages), the shot's rate state reset between shots and an
// untimed frame every 64 shots (frames clear finished routines).
// BM_IdleFrame / BM_AutomaticFiringFrame: a frame of the whole engine with the M191 held, idle and
// firing automatically (one shot every 0.1 s at 50 frames a second); the difference is what
// firing costs a frame.
#include <benchmark/benchmark.h>

#include "platform/anim/animation_system.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/input/input_system.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/ui/ui_system.h"
#include "player/camera_control.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace fl {

// Counts the damage messages a shot delivers.
class BenchTarget : public Component {
 public:
  int hits = 0;
  static void Describe(TypeBuilder<BenchTarget>& t) { t.Message("ApplyDamage", &BenchTarget::ApplyDamage); }
  void ApplyDamage(float) { ++hits; }
};
FL_REGISTER_COMPONENT(BenchTarget)

}  // namespace fl

namespace {

using namespace fl;

constexpr float kStep = 0.02f;

struct Level {
  EngineLoop engine;
  InputSystem* input = nullptr;
  PlayerWeapons* inventory = nullptr;
  BenchTarget* target = nullptr;

  Level() {
    Engine::SetCurrent(&engine);
    SetLogToStderr(false);
    engine.time().fixedDeltaTime = kStep;
    PhysicsWorld::Install(engine);
    input = &InstallInput(engine, false, 1280, 720, FL_CONTENT_ROOT);
    AnimationSystem::Install(engine);
    InstallRenderSystem(engine, CreateRenderSystem(RenderBackend::Null));
    AudioSystem& audio = InstallAudioSystem(engine, CreateAudioSystem(AudioBackend::Null));
    audio.clips().LoadFolder(DefaultGeneratedRoot() + "/audio");
    InstallUI(engine, false, {});
    engine.AddService<Prefs>(OpenMemoryPrefs());
    engine.scenes().SetContentRoot(FL_CONTENT_ROOT);

    Box("Floor", {0, -0.5f, 0}, {200, 1, 200});
    uint32_t state = 12345;
    auto next = [&state](float lo, float hi) {
      state = state * 1664525u + 1013904223u;
      return lo + (hi - lo) * (float(state >> 8) / float(1 << 24));
    };
    for (int i = 0; i < 300; ++i) {
      Vector3 size{next(0.5f, 4), next(0.3f, 3), next(0.5f, 4)};
      Vector3 at{next(-95, 95), size.y / 2, next(-95, 95)};
      if (at.x * at.x + at.z * at.z < 100) continue;  // a clear space around the player
      Box("Box", at, size);
    }
    engine.scenes().InstantiateTemplate("PlayerRig")->transform().SetPosition({0, 0, -5});
    for (int i = 0; i < 150; ++i) engine.Frame(kStep);  // settled, level-start timers over
    inventory = engine.FindObjectOfType<PlayerWeapons>();
    CameraControl* camera = engine.FindObjectOfType<CameraControl>();
    Transform& cam = camera->transform();
    SceneObject* crate = engine.CreateObject("Crate");
    crate->SetLayer(13);
    crate->transform().SetPosition(cam.position() + cam.forward() * 5);
    crate->AddComponent<BoxCollider>()->size = {2, 2, 2};
    Rigidbody* body = crate->AddComponent<Rigidbody>();
    body->mass = 1000;
    body->useGravity = false;
    target = crate->AddComponent<BenchTarget>();
    engine.Frame(kStep);
  }
  ~Level() {
    engine.DestroyAllObjects();
    Engine::SetCurrent(nullptr);
  }
  void Box(const char* name, Vector3 centre, Vector3 size) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetPosition(centre);
    o->AddComponent<BoxCollider>()->size = size;
    o->SetStatic(true);
  }
  void Select(int slot) {
    inventory->StartRoutine(inventory->SelectWeapon(slot, false, false));
    for (int i = 0; i < 75; ++i) engine.Frame(kStep);
  }
};

void BM_ShotgunShot(benchmark::State& state) {
  Level level;
  level.Select(6);
  WeaponBehavior& shotgun = *level.inventory->CurrentWeaponBehaviorComponent;
  int shots = 0;
  for (auto _ : state) {
    // Finished routines leave the engine's list at the next frame; run one now and then (untimed)
    // as the game would between shots.
    if (++shots % 64 == 0) {
      state.PauseTiming();
      level.engine.Frame(kStep);
      state.ResumeTiming();
    }
    shotgun.bulletsLeft = 8;
    shotgun.semiState = false;
    shotgun.lastFireTime = shotgun.nextFireTime = 0;
    shotgun.shootStartTime = -16;
    shotgun.Fire();
  }
  state.counters["hitsPerShot"] = benchmark::Counter(static_cast<double>(level.target->hits) /
                                                     static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ShotgunShot)->Unit(benchmark::kMicrosecond);

void FiringFrame(benchmark::State& state, bool firing) {
  Level level;
  WeaponBehavior& rifle = *level.inventory->CurrentWeaponBehaviorComponent;
  if (firing) level.input->Hold("Fire");
  int before = level.target->hits;
  for (auto _ : state) {
    rifle.bulletsLeft = 30;  // never reloads
    level.engine.Frame(kStep);
  }
  state.counters["shotsPerFrame"] = benchmark::Counter(static_cast<double>(level.target->hits - before) /
                                                       static_cast<double>(state.iterations()));
}

void BM_IdleFrame(benchmark::State& state) { FiringFrame(state, false); }
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

void BM_AutomaticFiringFrame(benchmark::State& state) { FiringFrame(state, true); }
BENCHMARK(BM_AutomaticFiringFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
