// The player rig in a level: a 200 m floor and 300 static boxes, the rig walking in a circle with
// the look turning. BM_LevelFrame is the same level without the rig (the world step and the
// engine loop); BM_RigFrame adds the rig, so the difference is what the player costs a frame;
// BM_RigSteps runs only the rig's own hooks (input poll, walker, player state, look, camera).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/anim/animation_system.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/input/input_system.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/ui/ui_system.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"

namespace {

using namespace fl;

constexpr float kStep = 0.02f;

struct Level {
  EngineLoop engine;
  InputSystem* input = nullptr;
  SceneObject* body = nullptr;

  explicit Level(bool withRig) {
    Engine::SetCurrent(&engine);
    SetLogToStderr(false);
    engine.time().fixedDeltaTime = kStep;
    PhysicsWorld::Install(engine);
    input = &InstallInput(engine, false, 1280, 720, FL_CONTENT_ROOT);
    AnimationSystem::Install(engine);
    InstallRenderSystem(engine, CreateRenderSystem(RenderBackend::Null));  // the weapons' view models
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
      if (at.x * at.x + at.z * at.z < 400) continue;  // keep the walking circle clear
      Box("Box", at, size);
    }
    if (withRig) {
      SceneObject* root = engine.scenes().InstantiateTemplate("PlayerRig");
      root->transform().SetPosition({0, 0, -8});
      body = engine.FindWithTag("Player");
    }
    for (int i = 0; i < 60; ++i) engine.Frame(kStep);
    // Walk forward while turning: a circle of about 8 m.
    input->SetAxis("Vertical", 1);
    input->SetAxis("Mouse X", 0.7f);
    for (int i = 0; i < 60; ++i) engine.Frame(kStep);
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
};

void BM_LevelFrame(benchmark::State& state) {
  Level level(false);
  for (auto _ : state) level.engine.Frame(kStep);
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);

void BM_RigFrame(benchmark::State& state) {
  Level level(true);
  for (auto _ : state) level.engine.Frame(kStep);
  state.counters["grounded"] = level.body->GetComponent<FPSRigidBodyWalker>()->grounded ? 1 : 0;
}
BENCHMARK(BM_RigFrame)->Unit(benchmark::kMicrosecond);

// The rig's hooks alone, in frame order, one physics step per frame.
void BM_RigSteps(benchmark::State& state) {
  Level level(true);
  SceneObject* body = level.body;
  auto* walker = body->GetComponent<FPSRigidBodyWalker>();
  auto* player = body->GetComponent<FPSPlayer>();
  auto* controls = body->GetComponent<InputControl>();
  auto* look = level.engine.FindObjectOfType<SmoothMouseLook>();
  auto* camera = level.engine.FindObjectOfType<CameraControl>();
  for (auto _ : state) {
    walker->OnPhysicsStep();
    controls->OnFrame();
    walker->OnFrame();
    player->OnFrame();
    look->OnFrame();
    camera->OnFrame();
  }
}
BENCHMARK(BM_RigSteps)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
