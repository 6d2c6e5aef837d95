// A headless engine with the services the player rig uses (real Bullet physics, scripted input,
// animation, the null renderer (the weapons' view models), the null audio device with the generated clips, the UI without drawing, a memory
// preference store), a flat floor and boxes built in code, and frames of exactly one physics
// step each.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/anim/animation_system.h"
#include "platform/audio/audio.h"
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
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"
#include "tests/core/engine_fixture.h"

namespace fl::test {

inline constexpr float kStep = 0.02f;

class PlayerTest : public EngineTest {
 protected:
  PlayerTest() {
    engine.time().fixedDeltaTime = kStep;
    physics = &PhysicsWorld::Install(engine);
    input = &InstallInput(engine, false, 1280, 720, FL_CONTENT_ROOT);
    AnimationSystem::Install(engine);
    InstallRenderSystem(engine, CreateRenderSystem(RenderBackend::Null));
    audio = &InstallAudioSystem(engine, CreateAudioSystem(AudioBackend::Null));
    audio->clips().LoadFolder(DefaultGeneratedRoot() + "/audio");
    InstallUI(engine, false, {});
    prefs = &engine.AddService<Prefs>(OpenMemoryPrefs());
    engine.scenes().SetContentRoot(FL_CONTENT_ROOT);
  }
  ~PlayerTest() override { engine.DestroyAllObjects(); }

  // Frames of one physics step each.
  void Steps(int n) { Step(n, kStep); }
  void Seconds(float s) { Steps(static_cast<int>(s / kStep + 0.5f)); }

  SceneObject* StaticBox(const std::string& name, Vector3 centre, Vector3 size) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetPosition(centre);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  // A 200 m slab whose top is at y = 0.
  SceneObject* Floor() { return StaticBox("Floor", {0, -0.5f, 0}, {200, 1, 200}); }

  // The player rig from its template with the feet at `feet`, started (one frame run).
  void SpawnRig(Vector3 feet = {0, 0, 0}) {
    std::string error;
    SceneObject* root = engine.scenes().InstantiateTemplate("PlayerRig", nullptr, &error);
    ASSERT_NE(root, nullptr) << error;
    root->transform().SetPosition(feet);
    Steps(1);
    body = engine.FindWithTag("Player");
    ASSERT_NE(body, nullptr);
    walker = body->GetComponent<FPSRigidBodyWalker>();
    player = body->GetComponent<FPSPlayer>();
    controls = body->GetComponent<InputControl>();
    rigidbody = body->GetComponent<Rigidbody>();
    look = engine.FindObjectOfType<SmoothMouseLook>();
    camera = engine.FindObjectOfType<CameraControl>();
    ASSERT_TRUE(walker && player && controls && rigidbody && look && camera);
  }
  // Lets the body settle on the ground and the level-start timers run out.
  void Settle() { Seconds(1.0f); }

  Vector3 BodyPosition() const { return body->transform().position(); }

  // Sound starts of a clip heard so far.
  int StartsOf(const std::string& clip) const {
    int n = 0;
    for (const AudioEvent& e : audio->mixer().history())
      if (e.kind == AudioEventKind::Start && e.clip == clip) ++n;
    return n;
  }

  PhysicsWorld* physics = nullptr;
  InputSystem* input = nullptr;
  AudioSystem* audio = nullptr;
  Prefs* prefs = nullptr;
  SceneObject* body = nullptr;
  FPSRigidBodyWalker* walker = nullptr;
  FPSPlayer* player = nullptr;
  InputControl* controls = nullptr;
  Rigidbody* rigidbody = nullptr;
  SmoothMouseLook* look = nullptr;
  CameraControl* camera = nullptr;
};

}  // namespace fl::test
