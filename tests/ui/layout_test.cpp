// Layout: anchors, pivots and sizes inside parents, and the canvas scaled from 1280 x 720 to other
// screens.
#include <gtest/gtest.h>

#include <cmath>

#include "ui_fixture.h"

namespace fl::test {
namespace {

// Checks the layout arithmetic twice: directly, by calling LayoutRect and CanvasScaleFactor with
// worked numbers, and through the engine, by building a small object tree, stepping it and reading
// the rectangles it stored. Rectangles hold the lower-left corner, width and height, with y
// growing upward. The parameterised fixture starts the engine at each listed screen size, so its
// expectations are written in canvas units derived from the scale.
void ExpectRect(const Rect& r, Rect e, const std::string& what) {
  EXPECT_NEAR(r.x, e.x, 1e-3f) << what;
  EXPECT_NEAR(r.y, e.y, 1e-3f) << what;
  EXPECT_NEAR(r.width, e.width, 1e-3f) << what;
  EXPECT_NEAR(r.height, e.height, 1e-3f) << what;
}

TEST(LayoutRectTest, AnchorsPivotPositionAndSize) {
  const Rect parent{0, 0, 1280, 720};
  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, position, size;
    Rect expected;
  } cases[] = {
      {"centred box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 80}, {490, 320, 300, 80}},
      {"centred, moved up", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 100}, {300, 80}, {490, 420, 300, 80}},
      {"stretched with 20 margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 1240, 680}},
      {"top-right corner, pivot at its own corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1170, 660, 100, 50}},
      {"bottom-left, pivot bottom-left", {0, 0}, {0, 0}, {0, 0}, {30, 40}, {100, 100}, {30, 40, 100, 100}},
      {"bottom bar, full width", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 60}, {0, 10, 1280, 60}},
      {"right half", {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {640, 0, 640, 720}},
      {"stretched, pivot off centre and shifted", {0, 0}, {1, 1}, {0, 1}, {15, -5}, {-100, -100}, {15, 95, 1180, 620}},
  };
  // The last row shows the whole rule: the anchors span 1280 x 720 and the size is added to that,
  // giving 1180 x 620. The pivot (0, 1) lands at x 0 + 15 and y 720 - 5 = 715, so the bottom edge
  // is 715 - 620 = 95.
  for (auto& c : cases)
    ExpectRect(LayoutRect(parent, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size), c.expected, c.what);
  // Inside a parent that is not at the origin.
  ExpectRect(LayoutRect({100, 200, 400, 300}, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-20, -20}), {110, 210, 380, 280},
             "offset parent");
}

TEST(CanvasScaleTest, MatchHalfWayBetweenWidthAndHeight) {
  Vector2 ref{1280, 720};
  EXPECT_NEAR(CanvasScaleFactor({1280, 720}, ref, 0.5f), 1.0f, 1e-6f);
  EXPECT_NEAR(CanvasScaleFactor({640, 360}, ref, 0.5f), 0.5f, 1e-6f);
  EXPECT_NEAR(CanvasScaleFactor({2560, 1440}, ref, 0.5f), 2.0f, 1e-5f);
  // The half-way match is the geometric mean of 2400 / 1280 and 1080 / 720, about 1.677; the
  // arithmetic mean, 1.6875, would fail this tolerance.
  EXPECT_NEAR(CanvasScaleFactor({2400, 1080}, ref, 0.5f), std::sqrt(1.875f * 1.5f), 1e-5f);
  EXPECT_NEAR(CanvasScaleFactor({2400, 1080}, ref, 0.0f), 1.875f, 1e-5f) << "match width";
  EXPECT_NEAR(CanvasScaleFactor({2400, 1080}, ref, 1.0f), 1.5f, 1e-5f) << "match height";
}

struct ScreenCase {
  int width, height;
  // GoogleTest finds this friend by argument-dependent lookup and prints the screen size in
  // failure messages instead of raw bytes.
  friend void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }
};

class ScreenLayoutTest : public UITest, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam() may be used
  // here.
  ScreenLayoutTest() : UITest(GetParam().width, GetParam().height) {}
};

TEST_P(ScreenLayoutTest, ChildrenLayOutInsideTheirParentsOnAnyScreen) {
  SceneObject* canvas = NewCanvas();
  SceneObject* panel = UiObject(canvas, "Panel", {0, 0}, {1, 1}, {}, {-40, -40});
  SceneObject* corner = UiObject(panel, "Corner", {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1, 1});
  SceneObject* group = engine.CreateObject("Group");  // no RectTransform: takes its parent's rectangle
  group->transform().SetParent(&panel->transform(), false);
  SceneObject* centred = UiObject(group, "Centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 100}, {300, 80});
  Step();

  // At 800 x 600 the ratios are 0.625 and 0.8333, so s is about 0.7217 and the canvas measures
  // about 1108.5 x 831.4 units.
  float s = CanvasScaleFactor({static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)}, {1280, 720}, 0.5f);
  Canvas* c = canvas->GetComponent<Canvas>();
  EXPECT_NEAR(c->scaleFactor(), s, 1e-5f);
  float w = GetParam().width / s, h = GetParam().height / s;
  EXPECT_NEAR(c->size().x, w, 1e-2f);
  EXPECT_NEAR(c->size().y, h, 1e-2f);

  ExpectRect(panel->GetComponent<RectTransform>()->rect(), {20, 20, w - 40, h - 40}, "panel");
  // The panel's top-right corner is 20 in from the canvas edges; the offset takes 10 more, and the
  // pivot at the object's own corner takes its full size.
  ExpectRect(corner->GetComponent<RectTransform>()->rect(), {w - 20 - 10 - 100, h - 20 - 10 - 50, 100, 50}, "corner");
  ExpectRect(centred->GetComponent<RectTransform>()->rect(), {w / 2 - 150, h / 2 + 100 - 40, 300, 80}, "centred");
  Rect sr = corner->GetComponent<RectTransform>()->screenRect();
  EXPECT_NEAR(sr.x + sr.width, (w - 30) * s, 1e-2f) << "screen pixels are canvas units times the scale";
  EXPECT_NEAR(sr.height, 50 * s, 1e-3f);

  // Layout follows changes made during a frame before the frame is drawn.
  centred->GetComponent<RectTransform>()->anchoredPosition = {0, 0};
  // The stored rectangle changes with the next step, not with the assignment above.
  Step();
  EXPECT_NEAR(centred->GetComponent<RectTransform>()->rect().y, h / 2 - 40, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayoutTest,
                         ::testing::Values(ScreenCase{1280, 720}, ScreenCase{2400, 1080}, ScreenCase{1920, 1080},
                                           ScreenCase{800, 600}),
                         [](const auto& p) {
                           // Test names may hold only letters, digits and underscores, and must be
                           // unique within the suite.
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

}  // namespace
}  // namespace fl::test
