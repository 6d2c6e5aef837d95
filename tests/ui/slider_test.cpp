// Sliders: dragging picks the value from the finger's horizontal position within the slider's
// rectangle (clamped, rounded for whole numbers), the fill and handle follow, and the value calls
// run once per change with the new value; silent sets and non-interactable sliders call nothing.
#include <gtest/gtest.h>

#include "platform/ui/slider.h"
#include "ui_fixture.h"

namespace fl::test {

// The receiver of the test slider's value calls, like the game's settings controller.
class SliderProbe : public Component {
 public:
  // Received values in call order, so tests can check both how many calls came and what they
  // carried.
  std::vector<float> values;
  void ValueChanged(float v) { values.push_back(v); }
  // Makes the method reachable by its text name, which is how the entry in onValueChanged refers
  // to it.
  static void Describe(TypeBuilder<SliderProbe>& t) { t.Message("ValueChanged", &SliderProbe::ValueChanged); }
};
FL_REGISTER_COMPONENT(SliderProbe)

namespace {

using Values = std::vector<float>;

// Builds a slider whose track, fill and handle are separate UI objects, with a probe recording its
// value calls. Drag, Lift and Calls let a test move a finger along the track and then read what
// was reported.
class SliderTest : public UITest {
 protected:
  SliderTest() {
    SceneObject* canvas = NewCanvas();
    // A 400 x 40 track centred on the 1280 x 720 canvas: x from 440 to 840.
    track = UiObject(canvas, "Slider", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 40});
    track->AddComponent<Image>();
    fill = UiObject(track, "Fill", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    // The fill lies over the track, so it is kept out of raycasts and touches there reach the
    // track.
    fill->AddComponent<Image>()->raycastTarget = false;
    // The handle pokes out above and below the track.
    handle = UiObject(track, "Handle", {0, 0.5f}, {0, 0.5f}, {0, 0}, {40, 80});
    handle->AddComponent<Image>();
    probe = engine.CreateObject("Probe")->AddComponent<SliderProbe>();
    slider = track->AddComponent<Slider>();
    slider->fillRect = fill->GetComponent<RectTransform>();
    slider->handleRect = handle->GetComponent<RectTransform>();
    // The call names its target by object, component type and message, all resolved from text.
    slider->onValueChanged.push_back({Ref<SceneObject>(&probe->object()), "SliderProbe", "ValueChanged"});
    // Lays the objects out once, so the first touch meets real rectangles.
    Step();
  }
  static Vector2 AtX(float x) { return {x, 360}; }
  // Hands over the recorded values and empties the list, so each check sees just the calls since
  // the previous one.
  Values Calls() { return std::exchange(probe->values, {}); }
  // Sends one position per frame, the first as a press and the rest as moves. The finger stays
  // down afterwards; Lift ends the drag.
  void Drag(std::initializer_list<float> xs, int finger = 0) {
    TouchPhase phase = TouchPhase::Began;
    for (float x : xs) {
      Touch(finger, phase, AtX(x));
      Step();
      phase = TouchPhase::Moved;
    }
  }
  void Lift(float x, int finger = 0) {
    Touch(finger, TouchPhase::Ended, AtX(x));
    Step();
  }

  SceneObject* track = nullptr;
  SceneObject* fill = nullptr;
  SceneObject* handle = nullptr;
  Slider* slider = nullptr;
  SliderProbe* probe = nullptr;
};

TEST_F(SliderTest, DraggingSetsTheValueFromThePositionAndClampsBeyondTheEnds) {
  slider->minValue = 0.1f;
  slider->maxValue = 3;
  // The value is min + (x - 440) / 400 * (max - min): x 540 is a quarter of the way, giving 0.1 +
  // 0.25 * 2.9 = 0.825. Positions 100 and 1200 lie off the track and clamp to the ends.
  struct Case {
    float x;
    float value;
  } cases[] = {{440, 0.1f}, {840, 3}, {640, 1.55f}, {540, 0.825f}, {100, 0.1f}, {1200, 3}};
  Drag({640});
  for (const Case& c : cases) {
    Touch(0, TouchPhase::Moved, AtX(c.x));
    Step();
    EXPECT_NEAR(slider->value(), c.value, 1e-4) << "x " << c.x;
  }
  Lift(1200);
  EXPECT_FALSE(slider->dragging());
  EXPECT_FLOAT_EQ(slider->value(), 3);
  // A move after the lift belongs to no one.
  Touch(0, TouchPhase::Moved, AtX(540));
  Step();
  EXPECT_FLOAT_EQ(slider->value(), 3);
}

TEST_F(SliderTest, TheFillAndTheHandleFollowTheValue) {
  Drag({540});
  // The anchors move in the same step as the value, but the screen rectangle read below needs one
  // more layout.
  EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax.x, 0.25f) << "a plain fill stretches";
  EXPECT_FLOAT_EQ(handle->GetComponent<RectTransform>()->anchorMin.x, 0.25f);
  EXPECT_FLOAT_EQ(handle->GetComponent<RectTransform>()->anchorMax.x, 0.25f);
  Step();
  EXPECT_NEAR(Centre(handle).x, 540, 1e-3) << "the next layout puts the handle under the finger";
  Lift(540);

  Image* image = fill->GetComponent<Image>();
  image->type = ImageType::Filled;
  image->fillMethod = FillMethod::Horizontal;
  // The drag left this anchor at 0.25; resetting it shows that a filled image takes the value
  // through fillAmount and leaves the anchor alone.
  fill->GetComponent<RectTransform>()->anchorMax.x = 1;
  slider->SetValueWithoutNotify(0.75f);
  EXPECT_FLOAT_EQ(image->fillAmount(), 0.75f) << "a filled image fills";
  EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax.x, 1);
}

TEST_F(SliderTest, ADownOnTheHandleOutsideTheTrackStillDrags) {
  slider->SetValueWithoutNotify(0.5f);
  Step();
  Vector2 above = Centre(handle) + Vector2{10, 30};  // on the handle, above the track
  Touch(0, TouchPhase::Began, above);
  Step();
  EXPECT_TRUE(slider->dragging());
  // The handle's centre was at 640 and the finger is at 650, so the value is 210 / 400. The press
  // moves the value at once; the finger's offset from the handle's centre is not kept.
  EXPECT_NEAR(slider->value(), 0.525f, 1e-4);
  Touch(0, TouchPhase::Moved, AtX(740) + Vector2{0, 200});
  Step();
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4) << "the finger is followed off the slider";
  Lift(740);
}

TEST_F(SliderTest, WholeNumbersRound) {
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  // These positions stand for 2.6, 3.4 and 3.6, which round to 3, 3 and 4.
  Drag({440 + 400 * 0.26f, 440 + 400 * 0.34f, 440 + 400 * 0.36f});
  EXPECT_FLOAT_EQ(slider->value(), 4);
  Lift(440 + 400 * 0.36f);
  EXPECT_EQ(Calls(), (Values{3, 4})) << "3.4 rounds to 3, the same value calls nothing";
  slider->SetValue(7.6f);
  EXPECT_FLOAT_EQ(slider->value(), 8);
  slider->SetValue(-3);
  EXPECT_FLOAT_EQ(slider->value(), 0);
  EXPECT_EQ(Calls(), (Values{8, 0}));
}

TEST_F(SliderTest, ValueCallsRunOncePerChangeWithTheNewValue) {
  slider->SetValue(0.4f);
  slider->SetValue(0.4f);
  // The range here is 0 to 1, so 5 clamps to 1 and is reported; 7 clamps to the same 1 and is not.
  slider->SetValue(5);
  slider->SetValue(7);
  EXPECT_EQ(Calls(), (Values{0.4f, 1})) << "unchanged values (clamped ones too) call nothing";
  float heard = -1;
  slider->AddListener([&](float v) { heard = v; });
  Drag({640, 640, 740});
  EXPECT_EQ(Calls(), (Values{0.5f, 0.75f})) << "a finger that rests calls nothing";
  EXPECT_FLOAT_EQ(heard, 0.75f);
  Lift(740);
  EXPECT_TRUE(Calls().empty());

  slider->SetValueWithoutNotify(0.2f);
  EXPECT_FLOAT_EQ(slider->value(), 0.2f);
  slider->SetValueWithoutNotify(9);
  EXPECT_FLOAT_EQ(slider->value(), 1) << "a silent set clamps too";
  EXPECT_TRUE(Calls().empty());
  EXPECT_FLOAT_EQ(heard, 0.75f);
}

TEST_F(SliderTest, ABrokenCallIsLoggedAndTheOthersStillRun) {
  // The broken call goes in front, since only then does the working call's result show that the
  // list is carried on after a failure.
  slider->onValueChanged.insert(slider->onValueChanged.begin(),
                                {Ref<SceneObject>(&probe->object()), "SliderProbe", "NoSuchMessage"});
  slider->SetValue(0.3f);
  EXPECT_EQ(Calls(), (Values{0.3f}));
  EXPECT_TRUE(Logged("Slider /Canvas/Slider: SliderProbe on /Probe does not answer \"NoSuchMessage\""));
}

TEST_F(SliderTest, ANonInteractableOrHiddenSliderIgnoresTouchesAndStillCoversWhatIsBehind) {
  slider->interactable = false;
  Drag({740, 800});
  Lift(800);
  EXPECT_FLOAT_EQ(slider->value(), 0);
  Component* handler = nullptr;
  // With the value at 0 the handle spans x 420 to 460, so the hit at 740 is the track itself.
  EXPECT_EQ(ui->Raycast(AtX(740), &handler), track);
  EXPECT_EQ(handler, slider);
  EXPECT_TRUE(Calls().empty());

  // Made non-interactable while held: the drag stops there.
  slider->interactable = true;
  Drag({540});
  slider->interactable = false;
  Touch(0, TouchPhase::Moved, AtX(800));
  Step();
  Lift(800);
  // The value stays where x 540 put it; following the finger to 800 would have given 0.9.
  EXPECT_FLOAT_EQ(slider->value(), 0.25f);

  slider->interactable = true;
  // Discards the call made by the drag to 540, so the check below covers just the hidden slider.
  Calls();
  track->SetActive(false);
  Drag({740});
  Lift(740);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(SliderTest, TheMouseDragsLikeAFinger) {
  // The press event carries no position, so the pointer is moved onto the track first.
  input->Inject(DeviceEvent::MouseMove(AtX(540), {}));
  input->Inject(DeviceEvent::Press("Mouse Left"));
  Step();
  input->Inject(DeviceEvent::MouseMove(AtX(740), {200, 0}));
  Step();
  input->Inject(DeviceEvent::Release("Mouse Left"));
  Step();
  EXPECT_EQ(Calls(), (Values{0.25f, 0.75f}));
}

}  // namespace
}  // namespace fl::test
