// Touch controls driven by synthetic touches: the joystick's axes and knob, the look pad's
// per-frame deltas, touch buttons as virtual buttons, several fingers at once, on a 1280 x 720
// and a 2400 x 1080 screen.
#include <gtest/gtest.h>

#include "input_fixture.h"
#include "platform/input/touch_button.h"
#include "platform/input/touch_joystick.h"
#include "platform/input/touch_pad.h"

namespace fl::test {
namespace {

class TouchControlsTest : public TouchTest {
 protected:
  explicit TouchControlsTest(int width = 1280, int height = 720) : TouchTest(width, height) {
    // Drawing order: pad (right half), then the buttons over it, then the stick.
    SceneObject* padObj = UiObject(canvas, "LookPad", {0.5f, 0}, {1, 1}, {}, {});
    padObj->GetComponent<Image>()->color = Color::Clear();
    pad = padObj->AddComponent<TouchPad>();
    fire = UiObject(canvas, "Fire", {1, 0}, {1, 0}, {-150, 150}, {120, 120})->AddComponent<TouchButton>();
    fire->buttonName = "Fire";
    jump = UiObject(canvas, "Jump", {1, 0}, {1, 0}, {-300, 150}, {120, 120})->AddComponent<TouchButton>();
    jump->buttonName = "Jump";
    SceneObject* stickObj = UiObject(canvas, "Stick", {0, 0}, {0, 0}, {200, 200}, {200, 200});
    stick = stickObj->AddComponent<TouchJoystick>();
    stick->knob = UiObject(stickObj, "Knob", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {80, 80})->GetComponent<RectTransform>();
    Step();
    scale = canvas->GetComponent<Canvas>()->scaleFactor();
  }

  // Canvas units (bottom-left origin) to screen pixels.
  Vector2 At(float x, float y) const { return {x * scale, y * scale}; }
  float Axis(const char* name) const { return input->virtualInput().GetAxis(name); }
  bool Held(const char* name) const { return input->virtualInput().GetButton(name); }
  bool Down(const char* name) const { return input->virtualInput().GetButtonDown(name); }
  bool Up(const char* name) const { return input->virtualInput().GetButtonUp(name); }

  TouchPad* pad = nullptr;
  TouchButton* fire = nullptr;
  TouchButton* jump = nullptr;
  TouchJoystick* stick = nullptr;
  float scale = 1;
};

TEST_F(TouchControlsTest, ThreeFingersDriveStickPadAndButtonAtOnce) {
  Frame({DeviceEvent::Finger(0, TouchPhase::Began, At(200, 200)), DeviceEvent::Finger(1, TouchPhase::Began, At(900, 500)),
         DeviceEvent::Finger(2, TouchPhase::Began, At(1130, 150))});
  EXPECT_TRUE(stick->held());
  EXPECT_TRUE(pad->held());
  EXPECT_TRUE(Held("Fire"));
  EXPECT_TRUE(Down("Fire"));
  EXPECT_EQ(Axis("Horizontal"), 0.0f);

  Frame({DeviceEvent::Finger(0, TouchPhase::Moved, At(250, 200)), DeviceEvent::Finger(1, TouchPhase::Moved, At(920, 490))});
  EXPECT_NEAR(Axis("Horizontal"), 0.5f, 1e-4f);
  EXPECT_NEAR(Axis("Vertical"), 0.0f, 1e-4f);
  EXPECT_NEAR(stick->Horizontal(), 0.5f, 1e-4f);
  EXPECT_NEAR(Axis("Mouse X"), 2.0f, 1e-4f) << "20 canvas units at sensitivity 0.1";
  EXPECT_NEAR(Axis("Mouse Y"), -1.0f, 1e-4f);
  EXPECT_TRUE(Held("Fire"));
  EXPECT_FALSE(Down("Fire"));

  Frame();  // nobody moves
  EXPECT_NEAR(Axis("Horizontal"), 0.5f, 1e-4f) << "the stick keeps its deflection";
  EXPECT_EQ(Axis("Mouse X"), 0.0f) << "the pad's delta is per frame";

  // The stick is clamped to its range and the knob follows within it; the fire finger slides
  // off its button and still holds it.
  Frame({DeviceEvent::Finger(0, TouchPhase::Moved, At(200, 500)), DeviceEvent::Finger(2, TouchPhase::Moved, At(700, 600))});
  EXPECT_NEAR(Axis("Vertical"), 1.0f, 1e-4f);
  EXPECT_NEAR(Axis("Horizontal"), 0.0f, 1e-4f);
  EXPECT_NEAR(stick->knob->anchoredPosition.y, 100.0f, 1e-3f);
  EXPECT_TRUE(Held("Fire"));

  Frame({DeviceEvent::Finger(0, TouchPhase::Ended, At(200, 500)), DeviceEvent::Finger(2, TouchPhase::Ended, At(700, 600))});
  EXPECT_EQ(Axis("Vertical"), 0.0f);
  EXPECT_EQ(stick->knob->anchoredPosition, (Vector2{}));
  EXPECT_FALSE(Held("Fire"));
  EXPECT_TRUE(Up("Fire"));
  EXPECT_TRUE(pad->held()) << "finger 1 is still on the pad";
}

TEST_F(TouchControlsTest, EachFingerBelongsToTheControlItBeganOn) {
  Frame({DeviceEvent::Finger(0, TouchPhase::Began, At(200, 200))});
  // A second finger on the stick is ignored; moving it changes nothing.
  Frame({DeviceEvent::Finger(1, TouchPhase::Began, At(210, 200)), DeviceEvent::Finger(1, TouchPhase::Moved, At(290, 200))});
  EXPECT_EQ(Axis("Horizontal"), 0.0f);
  // The stick's finger crossing onto the jump button does not press it.
  Frame({DeviceEvent::Finger(0, TouchPhase::Moved, At(980, 200))});
  EXPECT_FALSE(Held("Jump"));
  EXPECT_NEAR(Axis("Horizontal"), 1.0f, 1e-4f);
  // Lifting the ignored finger leaves the stick held by the first.
  Frame({DeviceEvent::Finger(1, TouchPhase::Ended, At(290, 200))});
  EXPECT_TRUE(stick->held());
}

TEST_F(TouchControlsTest, TheStickHasADeadZone) {
  stick->deadZone = 0.1f;
  Frame({DeviceEvent::Finger(0, TouchPhase::Began, At(200, 200)), DeviceEvent::Finger(0, TouchPhase::Moved, At(208, 204))});
  EXPECT_EQ(Axis("Horizontal"), 0.0f);
  EXPECT_EQ(Axis("Vertical"), 0.0f);
  Frame({DeviceEvent::Finger(0, TouchPhase::Moved, At(212, 200))});
  EXPECT_NEAR(Axis("Horizontal"), 0.12f, 1e-4f);
}

TEST_F(TouchControlsTest, TheEngineInputOfTheSameNameAnswersForATouchButton) {
  // The input record reads "Jump" from the engine inputs: an on-screen jump button must reach it.
  Frame({DeviceEvent::Finger(0, TouchPhase::Began, At(980, 150))});
  EXPECT_TRUE(input->GetButtonDown("Jump"));
  EXPECT_TRUE(input->GetButton("Jump"));
  Frame({DeviceEvent::Press("Space")});
  EXPECT_FALSE(input->GetButtonDown("Jump")) << "already held by the touch";
  Frame({DeviceEvent::Finger(0, TouchPhase::Ended, At(980, 150))});
  EXPECT_TRUE(input->GetButton("Jump")) << "Space still holds it";
  EXPECT_FALSE(input->GetButtonUp("Jump"));
  Frame({DeviceEvent::Release("Space")});
  EXPECT_TRUE(input->GetButtonUp("Jump"));
}

TEST_F(TouchControlsTest, ATapWithinOneFrameIsADownAndAnUp) {
  Frame({DeviceEvent::Finger(3, TouchPhase::Began, At(980, 150)), DeviceEvent::Finger(3, TouchPhase::Ended, At(980, 150))});
  EXPECT_TRUE(Down("Jump"));
  EXPECT_TRUE(Up("Jump"));
  EXPECT_FALSE(Held("Jump"));
}

TEST_F(TouchControlsTest, HidingAHeldButtonOrStickLetsGo) {
  Frame({DeviceEvent::Finger(0, TouchPhase::Began, At(200, 200)), DeviceEvent::Finger(0, TouchPhase::Moved, At(260, 200)),
         DeviceEvent::Finger(1, TouchPhase::Began, At(1130, 150))});
  ASSERT_TRUE(Held("Fire"));
  ASSERT_GT(Axis("Horizontal"), 0.5f);
  fire->object().SetActive(false);
  stick->object().SetActive(false);
  EXPECT_FALSE(Held("Fire"));
  EXPECT_EQ(Axis("Horizontal"), 0.0f);
  // The fingers' later events go nowhere.
  Frame({DeviceEvent::Finger(0, TouchPhase::Moved, At(300, 200)), DeviceEvent::Finger(1, TouchPhase::Ended, At(1130, 150))});
  EXPECT_EQ(Axis("Horizontal"), 0.0f);
}

TEST_F(TouchControlsTest, TheMouseIsOneMoreFinger) {
  Frame({DeviceEvent::MouseMove(At(1130, 150), {}), DeviceEvent::Press("Mouse Left")});
  EXPECT_TRUE(Held("Fire"));
  Frame({DeviceEvent::Finger(0, TouchPhase::Began, At(980, 150))});
  EXPECT_TRUE(Held("Jump")) << "a touch and the mouse at the same time";
  Frame({DeviceEvent::Release("Mouse Left")});
  EXPECT_FALSE(Held("Fire"));
}

class WideTouchControlsTest : public TouchControlsTest {
 protected:
  WideTouchControlsTest() : TouchControlsTest(2400, 1080) {}
};

TEST_F(WideTouchControlsTest, ControlsWorkInCanvasUnitsOnAWideScreen) {
  EXPECT_NEAR(scale, std::sqrt(2400.0f / 1280 * 1080.0f / 720), 1e-4f);
  Frame({DeviceEvent::Finger(0, TouchPhase::Began, At(200, 200)), DeviceEvent::Finger(1, TouchPhase::Began, At(900, 500))});
  Frame({DeviceEvent::Finger(0, TouchPhase::Moved, At(200, 150)), DeviceEvent::Finger(1, TouchPhase::Moved, At(930, 500))});
  EXPECT_NEAR(Axis("Vertical"), -0.5f, 1e-4f);
  EXPECT_NEAR(Axis("Mouse X"), 3.0f, 1e-3f);
  // The buttons sit at the right edge of the wider canvas.
  float canvasWidth = canvas->GetComponent<Canvas>()->size().x;
  Frame({DeviceEvent::Finger(2, TouchPhase::Began, At(canvasWidth - 150, 150))});
  EXPECT_TRUE(Held("Fire"));
}

}  // namespace
}  // namespace fl::test
