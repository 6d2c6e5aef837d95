// Images: fill amounts and their geometry, sliced borders, sprites loaded from PNG files, and what
// the draw list receives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stb_image_write.h>
#include <unistd.h>

#include "platform/ui/backend/geometry.h"
#include "ui_fixture.h"

namespace fl::test {
namespace {

// Checks UI images at two levels. The geometry tests call the append functions directly and
// measure the triangles by bounds, area and texture coordinates, without an engine. The ImageTest
// cases go through components, scenes and sprite files, and read the resulting draw commands.
// Those commands are read after a Step, and the sprite folder must be set before a sprite is
// looked up by name.
float Area(const std::vector<UIVertex>& v) { return TriangleArea(v); }

// Starts inside out, so the first vertex replaces all four limits. With no vertices the limits
// stay at plus and minus 1e9 and no expected rectangle matches them.
struct Bounds2 {
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
};
Bounds2 BoundsOf(const std::vector<UIVertex>& v) {
  Bounds2 b;
  for (auto& p : v) {
    b.minX = std::min(b.minX, p.position.x);
    b.minY = std::min(b.minY, p.position.y);
    b.maxX = std::max(b.maxX, p.position.x);
    b.maxY = std::max(b.maxY, p.position.y);
  }
  return b;
}

TEST(FillGeometryTest, LinearFillsCoverTheirFractionFromTheirOrigin) {
  const Rect r{100, 50, 200, 40};  // top-left pixels
  struct Case {
    FillMethod method;
    int origin;
    float amount;
    Bounds2 expected;
  } cases[] = {
      {FillMethod::Horizontal, 0, 0.25f, {100, 50, 150, 90}},  // from the left
      {FillMethod::Horizontal, 1, 0.25f, {250, 50, 300, 90}},  // from the right
      {FillMethod::Vertical, 0, 0.5f, {100, 70, 300, 90}},     // from the bottom (y grows down)
      {FillMethod::Vertical, 1, 0.5f, {100, 50, 300, 70}},     // from the top
      {FillMethod::Horizontal, 0, 1.0f, {100, 50, 300, 90}},
  };
  for (auto& c : cases) {
    std::vector<UIVertex> v;
    AppendFilled(v, r, c.method, c.origin, c.amount, true);
    Bounds2 b = BoundsOf(v);
    EXPECT_NEAR(b.minX, c.expected.minX, 1e-3f);
    EXPECT_NEAR(b.minY, c.expected.minY, 1e-3f);
    EXPECT_NEAR(b.maxX, c.expected.maxX, 1e-3f);
    EXPECT_NEAR(b.maxY, c.expected.maxY, 1e-3f);
    // Bounds alone would accept a shape with holes or overlaps, so the area is checked too: a
    // quarter of 200 x 40 must be 2000.
    EXPECT_NEAR(Area(v), r.width * r.height * c.amount, 1e-2f);
  }
  // The texture is cut, not squeezed: a quarter from the left shows the left quarter of the sprite.
  std::vector<UIVertex> v;
  AppendFilled(v, r, FillMethod::Horizontal, 0, 0.25f, true);
  float maxU = 0;
  // Cutting leaves u at 0.25 on the right edge; squeezing the whole sprite into the quarter would
  // take it to 1.
  for (auto& p : v) maxU = std::max(maxU, p.uv.x);
  EXPECT_NEAR(maxU, 0.25f, 1e-5f);
}

TEST(FillGeometryTest, RadialFillSweepsClockwiseFromTheBottom) {
  const Rect r{0, 0, 100, 60};
  // Area must grow evenly with the amount although the rectangle is not square. An eighth has to
  // give 750, half of the 50 x 30 quarter, so the sweep's edge runs through the corner. A true 45
  // degree angle would cut off just 30 * 30 / 2 = 450.
  for (float amount : {0.125f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    std::vector<UIVertex> v;
    AppendFilled(v, r, FillMethod::Radial360, 0, amount, true);
    EXPECT_NEAR(Area(v), 6000 * amount, 0.5f) << amount;
  }
  // A quarter clockwise from the bottom covers the bottom-left quarter (left of centre, below it).
  std::vector<UIVertex> q;
  AppendFilled(q, r, FillMethod::Radial360, 0, 0.25f, true);
  Bounds2 b = BoundsOf(q);
  EXPECT_NEAR(b.maxX, 50, 1e-3f);
  EXPECT_NEAR(b.minX, 0, 1e-3f);
  EXPECT_NEAR(b.minY, 30, 1e-3f);
  EXPECT_NEAR(b.maxY, 60, 1e-3f);
  // Counter-clockwise from the top: the top-left quarter.
  std::vector<UIVertex> t;
  // Origin 2 starts at the top and the last argument reverses the sweep, so a quarter ends on the
  // left side: x from 0 to 50 and y down to 30.
  AppendFilled(t, r, FillMethod::Radial360, 2, 0.25f, false);
  b = BoundsOf(t);
  EXPECT_NEAR(b.maxX, 50, 1e-3f);
  EXPECT_NEAR(b.maxY, 30, 1e-3f);
  std::vector<UIVertex> none;
  // An amount of zero must add no vertices at all, not triangles without area.
  AppendFilled(none, r, FillMethod::Radial360, 0, 0, true);
  EXPECT_TRUE(none.empty());
}

TEST(FillGeometryTest, SlicedKeepsItsCornersAndShrinksThemWhenTooSmall) {
  std::vector<UIVertex> v;
  AppendSliced(v, {0, 0, 200, 100}, {10, 10, 10, 10}, {40, 40}, 2.0f);
  // Nine patches of two triangles each, with no vertices shared: 54 in all.
  EXPECT_EQ(v.size(), 9u * 6);
  // The top-left patch is 20 x 20 screen pixels and shows the sprite's top-left 10 x 10 pixels.
  EXPECT_EQ(v[1].position, (Vector2{20, 0}));
  // The second vertex is the top-left patch's right corner: a 10 pixel border at scale 2 puts it
  // at x = 20, and 10 of the sprite's 40 pixels give u = 0.25.
  EXPECT_NEAR(v[1].uv.x, 0.25f, 1e-6f);
  EXPECT_NEAR(Area(v), 200 * 100, 1e-2f);
  std::vector<UIVertex> small;
  // The side borders want 20 + 20 pixels but the width is 20, so each is halved to 10. Without
  // that the corners would overlap and the area would exceed 20 * 100.
  AppendSliced(small, {0, 0, 20, 100}, {10, 10, 10, 10}, {40, 40}, 2.0f);
  EXPECT_NEAR(Area(small), 20 * 100, 1e-2f);
  EXPECT_EQ(small[1].position.x, 10.0f);
}

class ImageTest : public UITest {
 protected:
  // Gives the same path on every call within a process, so the destructor can find the folder
  // again. The process id keeps concurrent runs from deleting each other's files.
  std::string SpriteDir() {
    auto dir = std::filesystem::temp_directory_path() / ("fl_sprites_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
  }
  ~ImageTest() override { std::filesystem::remove_all(SpriteDir()); }
};

TEST_F(ImageTest, FillAmountStaysWithinZeroAndOne) {
  SceneObject* canvas = NewCanvas();
  Image* img = UiObject(canvas, "Bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {400, 40})->AddComponent<Image>();
  img->SetFillAmount(0.5f);
  // Asks for 0.5 + 0.7 = 1.2, which must be stored as exactly 1.
  img->SetFillAmount(img->fillAmount() + 0.7f);
  EXPECT_EQ(img->fillAmount(), 1.0f) << "so that a filling bar reads exactly 1 when full";
  img->SetFillAmount(-3);
  EXPECT_EQ(img->fillAmount(), 0.0f);

  ASSERT_TRUE(engine.scenes().LoadNow("Filled"));
  Image* bar = engine.FindByPath("/Canvas/Bar")->GetComponent<Image>();
  EXPECT_EQ(bar->type, ImageType::Filled);
  EXPECT_EQ(bar->fillMethod, FillMethod::Horizontal);
  EXPECT_EQ(bar->fillAmount(), 1.0f) << "the scene's 1.5 is kept within range";
  bar->SetFillAmount(0.3f);
  Step();
  const UIDrawCommand* cmd = nullptr;
  for (auto& c : ui->drawList().commands)
    if (c.source == "/Canvas/Bar") cmd = &c;
  // Stops here if no command came from the bar, since the next line reads through the pointer.
  ASSERT_NE(cmd, nullptr);
  EXPECT_NEAR(TriangleArea(cmd->vertices), 400 * 40 * 0.3f, 0.5f);
}

TEST_F(ImageTest, SpritesLoadFromPngFilesByName) {
  std::string dir = SpriteDir();
  std::vector<uint8_t> px(4 * 3 * 4, 255);
  // One odd byte among the 255s shows the row order: if the rows were flipped on loading, the
  // first byte would read 255.
  px[0] = 10;  // the top-left pixel's red
  ASSERT_TRUE(stbi_write_png((dir + "/badge.png").c_str(), 4, 3, 4, px.data(), 4 * 4));
  // The temporary stream closes at the end of this statement, so the border file is fully written
  // before the sprite is looked up.
  std::ofstream(dir + "/badge.sprite.json") << R"({"border": [1, 0, 1, 0]})";
  ui->spriteDirectories = {dir};

  auto sprite = engine.assets().Find<Sprite>("badge");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->width(), 4);
  EXPECT_EQ(sprite->height(), 3);
  EXPECT_EQ(sprite->border, (Vector4{1, 0, 1, 0}));
  EXPECT_EQ(sprite->pixels().size(), 4u * 3 * 4);
  EXPECT_EQ(sprite->pixels()[0], 10) << "top row first";

  std::string error;
  EXPECT_FALSE(engine.scenes().LoadNow("BadSprite", &error));
  EXPECT_NE(error.find("unknown sprite \"no_such_sprite\""), std::string::npos) << error;
  EXPECT_NE(error.find(dir), std::string::npos) << "the message names the folders searched: " << error;
}

TEST_F(ImageTest, TheDrawListFollowsHierarchyOrderAndTints) {
  SceneObject* canvas = NewCanvas();
  SceneObject* back = UiObject(canvas, "Back", {0, 0}, {1, 1}, {}, {});
  back->AddComponent<Image>()->color = Color{0, 0, 0, 0.5f};
  SceneObject* btn = UiObject(back, "Btn", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 100});
  btn->AddComponent<Image>()->color = Color{1, 0, 0, 1};
  Text* label = UiObject(btn, "Label", {0, 0}, {1, 1}, {}, {})->AddComponent<Text>();
  // The colour tag splits the text into two runs, the plain start and then "now", so the coloured
  // word is at index 1.
  label->text = "Go <color=yellow>now</color>";
  Button* b = btn->AddComponent<Button>();
  b->interactable = false;
  SceneObject* hidden = UiObject(canvas, "Hidden", {0, 0}, {1, 1}, {}, {});
  hidden->AddComponent<Image>();
  hidden->SetActive(false);
  Step();

  const auto& cmds = ui->drawList().commands;
  // Back, button and label give one command each; the inactive object adds none.
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].source, "/Canvas/Back");
  EXPECT_EQ(cmds[1].source, "/Canvas/Back/Btn");
  EXPECT_EQ(cmds[2].source, "/Canvas/Back/Btn/Label");
  // The tint multiplies the image's own colour (1, 0, 0, 1), so red and alpha take the disabled
  // colour's values while green and blue stay 0.
  EXPECT_EQ(cmds[1].color, (Color{b->disabledColor.r, 0, 0, b->disabledColor.a})) << "disabled tint";
  EXPECT_EQ(cmds[2].kind, UIDrawCommand::Kind::Text);
  ASSERT_EQ(cmds[2].runs.size(), 2u);
  EXPECT_EQ(cmds[2].runs[1].text, "now");
  // The label stretches over its 200 x 100 button, which is centred at (640, 360): 640 - 100 = 540
  // and 360 - 50 = 310.
  EXPECT_EQ(cmds[2].rect, (Rect{540, 310, 200, 100})) << "top-left pixels";
}

}  // namespace
}  // namespace fl::test
