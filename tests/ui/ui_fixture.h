// A headless engine with input and UI (nothing drawn, the draw list kept), the UI test scenes as
// content, and helpers to build UI objects in code and to touch the screen.
#pragma once

#include <string>

#include "platform/core/scene.h"
#include "platform/input/input_system.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "tests/core/engine_fixture.h"

namespace fl::test {

class UITest : public EngineTest {
 protected:
  explicit UITest(int width = 1280, int height = 720) {
    engine.scenes().SetContentRoot(FL_TEST_DATA);
    input = &InstallInput(engine, false, width, height, FL_CONTENT_ROOT);
    ui = &InstallUI(engine, false, {std::string(FL_TEST_DATA) + "/sprites"});
  }

  SceneObject* NewCanvas(const std::string& name = "Canvas") {
    SceneObject* o = engine.CreateObject(name);
    o->AddComponent<Canvas>();
    return o;
  }

  SceneObject* UiObject(SceneObject* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                        Vector2 position, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetParent(&parent->transform(), false);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return o;
  }

  // The centre of an object's last layout, in screen pixels (origin bottom-left).
  static Vector2 Centre(SceneObject* o) {
    Rect r = o->GetComponent<RectTransform>()->screenRect();
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  }

  void Touch(int finger, TouchPhase phase, Vector2 at) { input->Inject(DeviceEvent::Finger(finger, phase, at)); }
  // A finger that goes down in one frame and lifts in the next.
  void Tap(Vector2 at, int finger = 0) {
    Touch(finger, TouchPhase::Began, at);
    Step();
    Touch(finger, TouchPhase::Ended, at);
    Step();
  }

  InputSystem* input = nullptr;
  UISystem* ui = nullptr;
};

}  // namespace fl::test
