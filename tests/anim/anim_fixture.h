// Animation tests: an engine with the animation system installed, controllers and clips written
// inline as JSON, and animated objects built in code.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/anim/animation_clip.h"
#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/core/scene.h"
#include "tests/core/engine_fixture.h"

namespace fl::test {

class AnimTest : public EngineTest {
 protected:
  AnimTest() : system(AnimationSystem::Install(engine)) {}

  // Adds a clip under `name` to the engine's assets.
  std::shared_ptr<AnimationClip> AddClip(const std::string& name, std::string_view json) {
    std::string error;
    auto doc = ParseJson(json, error);
    EXPECT_TRUE(doc) << error;
    if (!doc) return nullptr;
    auto clip = AnimationClip::FromValue(*doc, name, name + ".json", error);
    EXPECT_TRUE(clip) << error;
    if (clip) engine.assets().Add<AnimationClip>(name, clip);
    return clip;
  }

  std::shared_ptr<AnimatorController> MakeController(std::string_view json) {
    std::string error;
    auto doc = ParseJson(json, error);
    EXPECT_TRUE(doc) << error;
    if (!doc) return nullptr;
    auto c = AnimatorController::FromValue(
        *doc, "test", "test.json",
        [this](const std::string& n, std::string& e) -> std::shared_ptr<const AnimationClip> {
          return std::static_pointer_cast<AnimationClip>(engine.assets().FindErased(typeid(AnimationClip), n, e));
        },
        error);
    EXPECT_TRUE(c) << error;
    return c;
  }

  // An object "Rig" with a child "Arm", and an animator running `controllerJson`.
  Animator* MakeRig(std::string_view controllerJson) {
    rig = engine.CreateObject("Rig");
    arm = engine.CreateObject("Arm");
    arm->transform().SetParent(&rig->transform(), false);
    Animator* a = rig->AddComponent<Animator>();
    a->SetController(MakeController(controllerJson));
    return a;
  }

  float ArmX() const { return arm->transform().localPosition().x; }

  AnimationSystem& system;
  SceneObject* rig = nullptr;
  SceneObject* arm = nullptr;
};

// A clip holding the arm at x = `x` (absolute).
inline std::string ArmAt(float x) {
  return R"({"tracks": [{"path": "Arm", "position": [[0, [)" + std::to_string(x) + R"(, 0, 0]]]}]})";
}

}  // namespace fl::test
