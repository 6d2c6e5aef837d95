// A headless engine with the input service (no device: injected and scripted input only) and,
// for the touch controls, the UI service; helpers to build UI objects in code.
#pragma once

#include <string>

#include "platform/input/input_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "tests/core/engine_fixture.h"

namespace fl::test {

class InputTest : public EngineTest {
 protected:
  explicit InputTest(int width = 1280, int height = 720) {
    input = &InstallInput(engine, false, width, height, FL_CONTENT_ROOT);
  }

  // Runs one frame after feeding `events` (read at that frame's poll).
  void Frame(std::initializer_list<DeviceEvent> events = {}) {
    for (const DeviceEvent& e : events) input->Inject(e);
    Step();
  }

  InputSystem* input = nullptr;
};

class TouchTest : public InputTest {
 protected:
  explicit TouchTest(int width = 1280, int height = 720) : InputTest(width, height) {
    ui = &InstallUI(engine, false, {});
    canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }

  // A UI object under `parent` with a RectTransform and, when `graphic`, a raycast Image.
  SceneObject* UiObject(SceneObject* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                        Vector2 position, Vector2 size, bool graphic = true) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetParent(&parent->transform(), false);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    if (graphic) o->AddComponent<Image>();
    return o;
  }

  UISystem* ui = nullptr;
  SceneObject* canvas = nullptr;
};

}  // namespace fl::test
