// The demonstration scene loaded headless: every service of the game with its null backend (no
// window, no sound), content/scenes/Demo.json loaded and one frame run so that the UI is laid out.
// Both presentation test programs use it: the touch tests drive the scene's controls with
// synthetic pointer events; the screenshot test asks it where the scene's objects and UI
// rectangles land on a 1280 x 720 screen, so that its pixel checks follow the scene file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "tests/core/engine_fixture.h"

namespace fl::test {

class DemoSceneTest : public EngineTest {
 protected:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  DemoSceneTest() {
    engine.scenes().SetContentRoot(FL_CONTENT_ROOT);
    RunConfig config;
    config.headless = true;
    config.width = kWidth;
    config.height = kHeight;
    config.contentRoot = FL_CONTENT_ROOT;
    InstallServices(engine, config);
  }

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(engine.scenes().LoadNow("Demo", &error)) << error;
    Step();  // the first frame lays the canvases out
  }

  SceneObject& Object(const std::string& path) {
    SceneObject* o = engine.FindByPath(path);
    if (!o) ADD_FAILURE() << "Demo has no object at " << path;
    return o ? *o : *engine.CreateObject("missing " + path);
  }

  // The last layout of a UI object's rectangle, in screen pixels from the bottom-left.
  Rect UiRect(const std::string& path) {
    auto* rt = Object(path).GetComponent<RectTransform>();
    if (!rt) {
      ADD_FAILURE() << path << " has no RectTransform";
      return {};
    }
    return rt->screenRect();
  }

  // Where a world point lands on the screen (pixels from the bottom-left; z is the depth).
  Vector3 ScreenPoint(Vector3 world) {
    Camera* camera = Camera::Main(engine);
    if (!camera) {
      ADD_FAILURE() << "Demo has no main camera";
      return {};
    }
    return camera->WorldToScreenPoint(world);
  }
};

}  // namespace fl::test
