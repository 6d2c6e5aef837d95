// The demonstration scene, headless: its touch controls driven by synthetic touches at the places
// where the scene anchors them (the stick's axes, the look pad's deltas, the five named buttons,
// several fingers at once), its title panel's button, and the animated content running.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "platform/input/device_event.h"
#include "platform/input/input_system.h"
#include "platform/input/touch_joystick.h"
#include "platform/render/particle_system.h"
#include "platform/render/trail_renderer.h"
#include "platform/ui/canvas.h"

namespace fl::test {
namespace {

// The root of the control paths. Being a plain pointer, it has to be wrapped in std::string before
// a child path can be appended with +.
const char* const kControls = "/Canvas/TouchControls";

// Pairs the name of a scene object under kControls with the button name that virtual input reports
// while that object is pressed.
struct NamedButton {
  const char* object;
  const char* buttonName;
};
// Adding an entry extends the anchoring test, the one-button-at-a-time test and the overlap check
// in PadPoint together.
const std::vector<NamedButton> kButtons = {
    {"FireButton", "Fire"}, {"JumpButton", "Jump"},   {"ZoomButton", "Zoom"},
    {"ReloadButton", "Reload"}, {"CrouchButton", "Crouch"},
};

// Each test gets a freshly loaded scene, so a finger still down at the end of one test cannot leak
// into the next. Tests take positions from the last layout, feed touches through Frame and read
// the result back through Axis and Held.
class DemoTouchTest : public DemoSceneTest {
 protected:
  void SetUp() override {
    // The base loads the scene and runs the frame that lays it out; the canvas lookup below
    // depends on it.
    DemoSceneTest::SetUp();
    input = &engine.Get<InputSystem>();
    auto* canvas = Object("/Canvas").GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    // Screen pixels per canvas unit. Touches are in pixels but the controls measure in canvas
    // units, so drag lengths are multiplied by this: at a scale of 1.5, a drag of 30 units is 45
    // pixels.
    scale = canvas->scaleFactor();
  }

  static Vector2 Centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

  // Runs one frame after feeding the touches (read at that frame's poll).
  void Frame(std::initializer_list<DeviceEvent> events = {}) {
    // Events are queued before the step so that this same frame sees them. A press and its drag
    // therefore go in separate Frame calls.
    for (const DeviceEvent& e : events) input->Inject(e);
    Step();
  }

  float Axis(const char* name) const { return input->virtualInput().GetAxis(name); }
  bool Held(const char* name) const { return input->virtualInput().GetButton(name); }

  // A point on the look pad that no other control covers.
  Vector2 PadPoint() {
    Rect pad = UiRect(std::string(kControls) + "/LookPad");
    // Fractions of the pad keep the point inside it when the layout changes. With a pad from x =
    // 640 to 1280, the point is at x = 640 + 0.35 * 640 = 864.
    Vector2 p{pad.x + pad.width * 0.35f, pad.y + pad.height * 0.8f};
    EXPECT_TRUE(pad.Contains(p));
    for (const NamedButton& b : kButtons)
      EXPECT_FALSE(UiRect(std::string(kControls) + "/" + b.object).Contains(p)) << b.object;
    return p;
  }

  // Not owned: it belongs to the engine and is set in SetUp.
  InputSystem* input = nullptr;
  float scale = 1;
};

TEST_F(DemoTouchTest, ControlsAreAnchoredWhereAThumbReachesThem) {
  Rect stick = UiRect(std::string(kControls) + "/Joystick");
  EXPECT_LT(Centre(stick).x, kWidth / 4.0f);
  EXPECT_LT(Centre(stick).y, kHeight / 2.0f);
  Rect pad = UiRect(std::string(kControls) + "/LookPad");
  // Together with the width check below, this puts the pad over the right half, x from 640 to
  // 1280, within a pixel.
  EXPECT_NEAR(pad.x + pad.width, kWidth, 1.0f) << "the pad reaches the right edge";
  EXPECT_NEAR(pad.width, kWidth / 2.0f, 1.0f);
  for (const NamedButton& b : kButtons) {
    Rect r = UiRect(std::string(kControls) + "/" + b.object);
    // r.x is the left edge, so the whole button has to lie right of x = 640, not just its centre.
    EXPECT_GT(r.x, kWidth / 2.0f) << b.object << " sits on the right";
    EXPECT_GT(r.width, 80.0f) << b.object << " is big enough for a thumb";
  }
  Rect panel = UiRect("/Canvas/TitlePanel");
  EXPECT_LT(panel.x, 40.0f);
  EXPECT_GT(panel.y + panel.height, kHeight - 40.0f) << "the title panel hangs from the top-left corner";
}

TEST_F(DemoTouchTest, TheStickDeliversHorizontalAndVertical) {
  auto* stick = Object(std::string(kControls) + "/Joystick").GetComponent<TouchJoystick>();
  ASSERT_NE(stick, nullptr);
  Vector2 c = Centre(UiRect(std::string(kControls) + "/Joystick"));
  // movementRange is in canvas units, hence the scale.
  float half = stick->movementRange / 2 * scale;  // half deflection, in pixels

  Frame({DeviceEvent::Finger(0, TouchPhase::Began, c)});
  Frame({DeviceEvent::Finger(0, TouchPhase::Moved, {c.x + half, c.y})});
  EXPECT_NEAR(Axis("Horizontal"), 0.5f, 1e-3f);
  EXPECT_NEAR(Axis("Vertical"), 0.0f, 1e-3f);

  // Beyond the range the stick is clamped, and the knob follows within it.
  Frame({DeviceEvent::Finger(0, TouchPhase::Moved, {c.x, c.y - 4 * half})});
  // The finger is 4 * half, twice the range, below the centre, so an unclamped axis would read -2.
  EXPECT_NEAR(Axis("Vertical"), -1.0f, 1e-3f);
  EXPECT_NEAR(Axis("Horizontal"), 0.0f, 1e-3f);
  ASSERT_TRUE(stick->knob);
  // The knob's offset is in canvas units, so the range is compared without the scale.
  EXPECT_NEAR(stick->knob->anchoredPosition.y, -stick->movementRange, 1e-2f);

  Frame({DeviceEvent::Finger(0, TouchPhase::Ended, {c.x, c.y - 4 * half})});
  EXPECT_EQ(Axis("Vertical"), 0.0f);
  EXPECT_EQ(stick->knob->anchoredPosition, (Vector2{}));
}

TEST_F(DemoTouchTest, ThePadDeliversLookDeltasPerFrame) {
  Vector2 p = PadPoint();
  Frame({DeviceEvent::Finger(1, TouchPhase::Began, p)});
  Frame({DeviceEvent::Finger(1, TouchPhase::Moved, {p.x + 30 * scale, p.y - 20 * scale})});
  EXPECT_NEAR(Axis("Mouse X"), 3.0f, 1e-3f) << "30 canvas units at sensitivity 0.1";
  EXPECT_NEAR(Axis("Mouse Y"), -2.0f, 1e-3f);
  EXPECT_FALSE(Held("Fire")) << "a drag on the pad presses nothing";
  // The finger stays down but sends no move, so the delta must fall back to exactly zero instead
  // of repeating.
  Frame();
  EXPECT_EQ(Axis("Mouse X"), 0.0f);
  Frame({DeviceEvent::Finger(1, TouchPhase::Ended, {p.x + 30 * scale, p.y - 20 * scale})});
}

TEST_F(DemoTouchTest, EachButtonHoldsItsNameAndNoOther) {
  for (const NamedButton& b : kButtons) {
    SCOPED_TRACE(b.object);
    Vector2 c = Centre(UiRect(std::string(kControls) + "/" + b.object));
    Frame({DeviceEvent::Finger(2, TouchPhase::Began, c)});
    EXPECT_TRUE(Held(b.buttonName));
    EXPECT_TRUE(input->virtualInput().GetButtonDown(b.buttonName));
    EXPECT_TRUE(input->GetButton(b.buttonName)) << "the engine input of that name answers for it";
    for (const NamedButton& other : kButtons) {
      // Comparing addresses works because both loops take references into the same vector.
      if (&other != &b) {
        EXPECT_FALSE(Held(other.buttonName)) << other.buttonName;
      }
    }
    // The release also frees finger 2, which the next button's press uses again.
    Frame({DeviceEvent::Finger(2, TouchPhase::Ended, c)});
    EXPECT_FALSE(Held(b.buttonName));
    EXPECT_TRUE(input->virtualInput().GetButtonUp(b.buttonName));
  }
}

TEST_F(DemoTouchTest, StickPadAndFireWorkAtOnce) {
  Vector2 stick = Centre(UiRect(std::string(kControls) + "/Joystick"));
  Vector2 fire = Centre(UiRect(std::string(kControls) + "/FireButton"));
  Vector2 pad = PadPoint();
  Frame({DeviceEvent::Finger(0, TouchPhase::Began, stick), DeviceEvent::Finger(1, TouchPhase::Began, pad),
         DeviceEvent::Finger(2, TouchPhase::Began, fire)});
  Frame({DeviceEvent::Finger(0, TouchPhase::Moved, {stick.x - 45 * scale, stick.y}),
         DeviceEvent::Finger(1, TouchPhase::Moved, {pad.x + 10 * scale, pad.y})});
  // The drag of 45 units is half of a movementRange of 90. Unlike the stick test, this number is
  // fixed here, so changing the range in the scene means changing it too.
  EXPECT_NEAR(Axis("Horizontal"), -0.5f, 1e-3f);
  EXPECT_NEAR(Axis("Mouse X"), 1.0f, 1e-3f);
  EXPECT_TRUE(Held("Fire"));
  // The fire finger slides onto the jump button: it still holds fire only.
  Vector2 jump = Centre(UiRect(std::string(kControls) + "/JumpButton"));
  // A press belongs to the control it began on, so moving over another button neither releases the
  // first nor presses the second.
  Frame({DeviceEvent::Finger(2, TouchPhase::Moved, jump)});
  EXPECT_TRUE(Held("Fire"));
  EXPECT_FALSE(Held("Jump"));
}

TEST_F(DemoTouchTest, TheHideButtonClosesTheTitlePanelAndThePanelSwallowsTouches) {
  SceneObject& panel = Object("/Canvas/TitlePanel");
  Rect panelRect = UiRect("/Canvas/TitlePanel");
  // A touch on the panel itself (not its button) reaches nothing behind it and closes nothing.
  Vector2 onPanel{panelRect.x + 40, panelRect.y + panelRect.height - 20};
  Frame({DeviceEvent::Finger(3, TouchPhase::Began, onPanel)});
  Frame({DeviceEvent::Finger(3, TouchPhase::Ended, onPanel)});
  // Longer than the 0.6 s that the hide button is given below, so a close wrongly started by this
  // touch would have shown by now.
  StepSeconds(1);
  ASSERT_TRUE(panel.activeSelf());

  Vector2 hide = Centre(UiRect("/Canvas/TitlePanel/HideButton"));
  Frame({DeviceEvent::Finger(3, TouchPhase::Began, hide)});
  Frame({DeviceEvent::Finger(3, TouchPhase::Ended, hide)});
  EXPECT_TRUE(panel.activeSelf()) << "the panel closes after a short delay";
  StepSeconds(0.6f);
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_TRUE(Object(kControls).activeInHierarchy()) << "the touch controls stay";
}

TEST_F(DemoTouchTest, TheBeaconTurnsSlowlyAndTheEffectsRun) {
  SceneObject& spinner = Object("/Spinner");
  SceneObject& core = Object("/Spinner/Core");
  // Taken after the frame run in SetUp, so the lift is measured from the pose the clip has already
  // applied.
  float coreStart = core.transform().localPosition().y;
  StepSeconds(3);
  // The clip turns a quarter in 3 s and lifts the core.
  Vector3 forward = spinner.transform().forward();
  // The heading is measured from +z towards +x: a forward of (0, 0, 1) gives 0 degrees and (1, 0,
  // 0) gives 90. The 2 degrees of tolerance absorb the extra frame from SetUp, about 0.07 s at the
  // average 30 degrees a second.
  EXPECT_NEAR(std::atan2(forward.x, forward.z) * 180 / 3.14159265f, 90.0f, 2.0f);
  EXPECT_GT(core.transform().localPosition().y, coreStart + 0.2f);

  auto* trail = Object("/Spinner/Orbiter").GetComponent<TrailRenderer>();
  ASSERT_NE(trail, nullptr);
  EXPECT_GT(trail->positionCount(), 20) << "the orbiter leaves a trail as it circles";
  for (const char* path : {"/Smoke", "/Sparks"}) {
    auto* ps = Object(path).GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr) << path;
    EXPECT_TRUE(ps->isPlaying()) << path;
    EXPECT_GT(ps->particleCount(), 10) << path;
  }
}

}  // namespace
}  // namespace fl::test
