// The immediate-mode overlay: buttons that report the frame they are released in, presses by
// label headless, the record of what was drawn, and overlay items covering canvas controls.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/overlay.h"
#include "ui_fixture.h"

namespace fl::test {
namespace {

// Draws a small menu from its frame step, the way gameplay uses the overlay.
class MenuDrawer : public Component {
 public:
  std::function<void(Overlay&)> draw;
  void OnFrame() override { draw(engine().Get<Overlay>()); }
};

class OverlayTest : public UITest {
 protected:
  OverlayTest() {
    auto* d = engine.CreateObject("Menu")->AddComponent<MenuDrawer>();
    d->draw = [this](Overlay& o) {
      o.Box({100, 100, 400, 300}, "Main Menu");
      if (o.Button(kResume, "Resume Game")) ++resumed;
      if (o.Button({120, 220, 180, 40}, "Exit Game")) ++exited;
    };
    Step();
  }
  // Overlay rectangles are top-left pixels; touches are bottom-left.
  Vector2 Screen(float x, float y) const { return {x, 720 - y}; }

  static constexpr Rect kResume{120, 160, 180, 40};
  int resumed = 0;
  int exited = 0;
};

TEST_F(OverlayTest, AButtonReportsTheFrameTheFingerLiftsInsideIt) {
  Touch(0, TouchPhase::Began, Screen(200, 180));
  Step();
  EXPECT_EQ(resumed, 0);
  EXPECT_TRUE(engine.Get<Overlay>().FindDrawn("Resume Game")->pressed);
  Touch(0, TouchPhase::Ended, Screen(205, 175));
  Step();
  EXPECT_EQ(resumed, 1);
  Step();
  EXPECT_EQ(resumed, 1) << "once";

  // Down on one button, up on another: neither.
  Touch(1, TouchPhase::Began, Screen(200, 180));
  Step();
  Touch(1, TouchPhase::Ended, Screen(200, 240));
  Step();
  EXPECT_EQ(resumed + exited, 1);
}

TEST_F(OverlayTest, HeadlessPressesByLabelAndTheRecordOfItems) {
  Overlay& o = engine.Get<Overlay>();
  ASSERT_EQ(o.drawnItems().size(), 3u);
  EXPECT_EQ(o.drawnItems()[0].kind, OverlayItemKind::Box);
  EXPECT_EQ(o.drawnItems()[1].text, "Resume Game");
  EXPECT_EQ(o.drawnItems()[1].rect, kResume);

  EXPECT_TRUE(o.PressButton("Exit Game"));
  Step();
  EXPECT_EQ(exited, 1);
  EXPECT_FALSE(o.PressButton("Give All Weapons")) << "no such button is drawn";
  Step(2);
  EXPECT_TRUE(Logged("Overlay: no button \"Give All Weapons\" was drawn; the press was dropped"));
  EXPECT_EQ(resumed + exited, 1);

  // The draw list gets a box and a text per item, after the canvases.
  int texts = 0;
  for (auto& c : ui->drawList().commands) texts += c.kind == UIDrawCommand::Kind::Text;
  EXPECT_EQ(texts, 3);
}

TEST_F(OverlayTest, AnOverlayItemCoversTheCanvasButtonBelowIt) {
  SceneObject* canvas = NewCanvas();
  SceneObject* b = UiObject(canvas, "Under", {0, 1}, {0, 1}, {210, -180}, {100, 40});
  b->AddComponent<Image>();
  int canvasClicks = 0;
  b->AddComponent<Button>()->AddListener([&] { ++canvasClicks; });
  Step();
  Tap(Screen(210, 180));
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(canvasClicks, 0);
  // Where the overlay draws nothing the canvas button works.
  engine.FindByPath("/Menu")->SetActive(false);
  Step(2);
  Tap(Screen(210, 180));
  EXPECT_EQ(canvasClicks, 1);
}

TEST_F(OverlayTest, TintAppliesToWhatFollowsAndEndsWithTheFrame) {
  auto* d = engine.FindByPath("/Menu")->GetComponent<MenuDrawer>();
  d->draw = [](Overlay& o) {
    o.Label({0, 0, 100, 20}, "plain");
    o.tint = Color{1, 1, 1, 0.5f};
    o.Label({0, 20, 100, 20}, "faded");
  };
  Step();
  Overlay& o = engine.Get<Overlay>();
  EXPECT_EQ(o.FindDrawn("plain")->tint, Color::White());
  EXPECT_EQ(o.FindDrawn("faded")->tint.a, 0.5f);
  EXPECT_EQ(o.tint, Color::White());
}

}  // namespace
}  // namespace fl::test
