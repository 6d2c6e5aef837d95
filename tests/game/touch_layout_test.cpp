// The gameplay controls on phone and tablet screens: at every common shape no control covers
// another, a HUD panel or text, or the full-width ad banner, and every one lies on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay_fixture.h"
#include "platform/input/input_system.h"
#include "platform/ui/rect_transform.h"

namespace gameplay_test {
namespace {

const char* const kItems[] = {
    "/GameCanvas/HUD/TimePanel",
    "/GameCanvas/HUD/EnemyPanel",
    "/GameCanvas/GameplayButtons/Joystick",
    "/GameCanvas/GameplayButtons/FireButton",
    "/GameCanvas/GameplayButtons/ReloadButton",
    "/GameCanvas/GameplayButtons/NextWeaponButton",
    "/GameCanvas/GameplayButtons/GrenadeButton",
    "/GameCanvas/GameplayButtons/CrouchButton",
    "/GameCanvas/GameplayButtons/JumpButton",
    "/GameCanvas/GameplayButtons/AimButton",
    "/GameCanvas/GameplayButtons/PauseButton",
    "/HUD/HealthPanel",
    "/HUD/Hunger",
    "/HUD/Thirst",
    "/HUD/Ammo",
};

// The full-width banner shown during play: the bottom 50 of the ad layer's 720 reference rows,
// stretched across the screen (screen rectangles have their origin bottom-left).
fl::Rect BannerStrip(int width, int height) {
  return {0, 0, static_cast<float>(width), 50.0f * static_cast<float>(height) / 720.0f};
}

bool Overlap(const fl::Rect& a, const fl::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

struct Screen {
  const char* shape;
  int width, height;
};

class TouchLayoutTest : public GameplaySceneTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(TouchLayoutTest, NoControlCoversAnotherOrTheHudOrTheBanner) {
  const Screen screen = GetParam();
  LoadLevel(1);
  engine.Get<fl::InputSystem>().SetScreenSize(screen.width, screen.height);
  Step(2);
  std::vector<fl::Rect> rects;
  for (const char* path : kItems) {
    fl::SceneObject* o = Object(path);
    ASSERT_NE(o, nullptr) << path;
    fl::Rect r = o->GetComponent<fl::RectTransform>()->screenRect();
    EXPECT_GE(r.x, 0) << path;
    EXPECT_GE(r.y, 0) << path;
    EXPECT_LE(r.x + r.width, screen.width) << path;
    EXPECT_LE(r.y + r.height, screen.height) << path;
    rects.push_back(r);
  }
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = i + 1; j < rects.size(); ++j)
      EXPECT_FALSE(Overlap(rects[i], rects[j])) << kItems[i] << " overlaps " << kItems[j];
  const fl::Rect banner = BannerStrip(screen.width, screen.height);
  for (size_t i = 0; i < rects.size(); ++i)
    EXPECT_FALSE(Overlap(rects[i], banner)) << kItems[i] << " lies under the full-width banner";
}

INSTANTIATE_TEST_SUITE_P(Shapes, TouchLayoutTest,
                         ::testing::Values(Screen{"16x9", 1920, 1080}, Screen{"19_5x9", 2340, 1080},
                                           Screen{"20x9", 2400, 1080}, Screen{"4x3", 2048, 1536},
                                           Screen{"16x9_small", 1280, 720}),
                         [](const ::testing::TestParamInfo<Screen>& p) { return std::string(p.param.shape); });

}  // namespace
}  // namespace gameplay_test
