// Runs the texture generator into a temporary folder (twice, for determinism) and checks every
// file it wrote: it decodes at the listed size and channel count, sprites carry alpha and fade
// out at their corners, and tileable textures continue seamlessly across their edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>

#include "tests/gen/generator_run.h"

namespace fl::gen::test {
namespace {

// A manifest line with its decoded image. width, height, channels and tileable are the manifest's
// claims, kept apart from the values in png so that the two can be compared.
struct Texture {
  ManifestEntry entry;
  Png png;
  bool decoded = false;
  int width = 0, height = 0, channels = 0;
  bool tileable = false;
};

// Generates the textures once and shares them among all tests of the suite. Only the first folder
// is decoded; the second serves the byte comparison. The tests treat the shared map as read-only,
// so they can run in any order.
class GeneratedTextures : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    first_ = std::make_unique<ScratchFolder>("textures_a");
    second_ = std::make_unique<ScratchFolder>("textures_b");
    status_ = RunGenerator(FL_GEN_TEXTURES_EXE, first_->path().string());
    secondStatus_ = RunGenerator(FL_GEN_TEXTURES_EXE, second_->path().string());
    for (const ManifestEntry& e : ReadManifest(first_->path() / "manifest.txt")) {
      Texture t;
      t.entry = e;
      // A failed decode is recorded, not reported, here:
      // EveryFileDecodesAtItsListedSizeAndChannels fails on it, while the pixel tests skip the
      // file.
      t.decoded = LoadPng(first_->path() / e.file, t.png);
      // Columns 1 to 4 are width, height, channels and wrap. A shorter line keeps zeros and
      // tileable = false.
      if (e.columns.size() >= 5) {
        t.width = std::stoi(e.columns[1]);
        t.height = std::stoi(e.columns[2]);
        t.channels = std::stoi(e.columns[3]);
        t.tileable = e.columns[4] == "tile";
      }
      textures_[e.file] = std::move(t);
    }
  }
  // Deletes both folders, so no test may keep a path into them beyond the suite.
  static void TearDownTestSuite() {
    textures_.clear();
    first_.reset();
    second_.reset();
  }

  // Stops each test before its body when the first run failed or listed nothing; loops over an
  // empty map would otherwise pass. The second run's status is checked only where its files are
  // used.
  void SetUp() override {
    ASSERT_EQ(status_, 0) << "fl_gen_textures failed";
    ASSERT_FALSE(textures_.empty()) << "the manifest lists no textures";
  }

  static inline std::unique_ptr<ScratchFolder> first_, second_;
  static inline int status_ = -1, secondStatus_ = -1;
  static inline std::map<std::string, Texture> textures_;
};

TEST_F(GeneratedTextures, ManifestListsExactlyTheFilesWritten) {
  std::vector<std::string> listed;
  for (const auto& [file, t] : textures_) listed.push_back(file);
  // The map iterates in name order and the listing is sorted, so the vectors are equal only when
  // manifest and folder name the same PNGs.
  EXPECT_EQ(FilesWithExtension(first_->path(), ".png"), listed);
  for (const auto& [file, t] : textures_) {
    EXPECT_EQ(t.entry.columns.size(), 6u)
        << file << ": expected file, width, height, channels, wrap, purpose";
  }
}

TEST_F(GeneratedTextures, TheTexturesTheGameNeedsExist) {
  const std::vector<std::string> required = {"terrain_grass",
                                             "terrain_dirt",
                                             "terrain_rock",
                                             "terrain_sand",
                                             "mat_concrete",
                                             "mat_brick",
                                             "mat_wood_planks",
                                             "mat_metal_plate",
                                             "mat_camo",
                                             "decal_bullet_hole_stone",
                                             "decal_bullet_hole_wood",
                                             "decal_bullet_hole_metal",
                                             "decal_blood_splat",
                                             "decal_scorch",
                                             "particle_smoke_puff",
                                             "particle_spark",
                                             "particle_muzzle_flash",
                                             "particle_blood_droplet",
                                             "particle_water_splash",
                                             "ui_panel",
                                             "ui_button_normal",
                                             "ui_button_pressed",
                                             "icon_lock",
                                             "icon_star",
                                             "icon_back",
                                             "icon_arrow_left",
                                             "icon_arrow_right",
                                             "icon_settings",
                                             "icon_sound_on",
                                             "icon_sound_off",
                                             "icon_music_on",
                                             "icon_music_off",
                                             "icon_close",
                                             "icon_coin",
                                             "ui_joystick_base",
                                             "ui_joystick_knob",
                                             "ui_touch_button",
                                             "ui_fire_button",
                                             "ui_crosshair",
                                             "ui_hit_marker",
                                             "ui_pain_vignette",
                                             "logo_plate",
                                             "menu_background",
                                             "gun_pistol",
                                             "gun_smg",
                                             "gun_assault_rifle",
                                             "gun_shotgun",
                                             "gun_sniper",
                                             "gun_lmg",
                                             "ui_loading_bar_frame",
                                             "ui_loading_bar_fill"};
  // Checks against the manifest's names; that the files exist and decode is covered by other
  // tests.
  for (const std::string& name : required) EXPECT_TRUE(textures_.count(name + ".png")) << name;
}

TEST_F(GeneratedTextures, EveryFileDecodesAtItsListedSizeAndChannels) {
  for (const auto& [file, t] : textures_) {
    SCOPED_TRACE(file);
    // Ends the test at the first undecodable file, whose png would still hold zeros.
    ASSERT_TRUE(t.decoded);
    EXPECT_EQ(t.png.width, t.width);
    EXPECT_EQ(t.png.height, t.height);
    // Compares the channel count stored in the file, not the four channels that LoadPng always
    // decodes to.
    EXPECT_EQ(t.png.channels, t.channels);
    EXPECT_TRUE(t.channels == 3 || t.channels == 4);
  }
}

// Treats every texture listed with 4 channels as a sprite. Each needs at least one pixel of alpha
// 128 or more, and all but the vignette need fully transparent corners.
TEST_F(GeneratedTextures, SpritesHaveAlphaAndFadeOutAtTheCorners) {
  int sprites = 0;
  for (const auto& [file, t] : textures_) {
    if (t.channels != 4 || !t.decoded) continue;
    ++sprites;
    SCOPED_TRACE(file);
    int clear = 0, solid = 0;
    for (int y = 0; y < t.png.height; ++y) {
      for (int x = 0; x < t.png.width; ++x) {
        uint8_t a = t.png.Alpha(x, y);
        // A comparison adds 1 when true and 0 when false. Alpha from 1 to 127 counts as neither
        // clear nor solid, so a sprite made only of faint pixels fails.
        clear += a == 0;
        solid += a >= 128;
      }
    }
    EXPECT_GT(solid, 0) << "nothing visible";
    if (file == "ui_pain_vignette.png") {
      // The vignette fills the screen: clear in the middle, red at the edges.
      EXPECT_EQ(t.png.Alpha(t.png.width / 2, t.png.height / 2), 0);
      EXPECT_GT(t.png.Alpha(0, 0), 128);
      // Skips the corner checks below, which demand the opposite of what the vignette needs.
      continue;
    }
    EXPECT_GT(clear, 0) << "no transparent pixels";
    // The last valid column and row: for a 64 x 64 sprite the corners are 0 and 63.
    const int w = t.png.width - 1, h = t.png.height - 1;
    for (auto [x, y] : {std::pair{0, 0}, {w, 0}, {0, h}, {w, h}}) {
      EXPECT_EQ(t.png.Alpha(x, y), 0)
          << "corner " << x << "," << y << " is not transparent: the sprite is cut off";
    }
  }
  // Guards against a manifest that lists few 4-channel textures, where the loop would check little
  // or nothing.
  EXPECT_GT(sprites, 30);
}

TEST_F(GeneratedTextures, TileableTexturesAreOpaquePowerOfTwoSquares) {
  int tiles = 0;
  for (const auto& [file, t] : textures_) {
    if (!t.tileable) continue;
    ++tiles;
    SCOPED_TRACE(file);
    // Three channels mean the file stores no alpha, which is what makes the tile opaque.
    EXPECT_EQ(t.channels, 3);
    EXPECT_EQ(t.width, t.height);
    // A power of two has a single bit set, and subtracting 1 flips it and all bits below: 512 &
    // 511 is 0, but 768 & 767 is 512.
    EXPECT_EQ(t.width & (t.width - 1), 0) << "repeat wrapping wants a power of two";
  }
  EXPECT_GE(tiles, 9) << "four terrain layers and five materials at least";
}

TEST_F(GeneratedTextures, TileableTexturesContinueAcrossTheirEdges) {
  for (const auto& [file, t] : textures_) {
    if (!t.tileable || !t.decoded) continue;
    SCOPED_TRACE(file);
    // Both directions are needed: a texture may match from left to right and still break from top
    // to bottom. The allowed seam grows with the texture's own contrast: a largest inner step of
    // 40 permits 1.25 * 40 + 3 = 53.
    for (SeamReport r : {HorizontalSeam(t.png), VerticalSeam(t.png)}) {
      EXPECT_TRUE(r.Seamless()) << "seam step " << r.seam << ", largest inner step " << r.largest;
    }
  }
}

TEST_F(GeneratedTextures, TwoRunsWriteIdenticalFiles) {
  ASSERT_EQ(secondStatus_, 0);
  std::vector<std::string> files = FilesWithExtension(first_->path(), ".png");
  files.push_back("manifest.txt");
  // The + 1 accounts for the manifest added to files. Together with the loop this makes both
  // folders hold the same PNGs with the same bytes.
  EXPECT_EQ(FilesWithExtension(second_->path(), ".png").size() + 1, files.size());
  for (const std::string& f : files) {
    // A file missing from the second folder reads as an empty vector and so differs from the first
    // run's.
    EXPECT_TRUE(ReadBytes(first_->path() / f) == ReadBytes(second_->path() / f))
        << f << " differs between runs";
  }
}

// A suite of its own without the fixture, since googletest does not allow TEST and TEST_F in one
// suite and no generated textures are needed.
TEST(GeneratedTexturesErrors, MissingOrUnwritableFolderFails) {
  EXPECT_NE(RunGenerator(FL_GEN_TEXTURES_EXE, "", true), 0) << "no folder given";
  ScratchFolder scratch("textures_blocked");
  std::filesystem::path blocked = scratch.path() / "not_a_folder";
  { std::ofstream(blocked) << "x"; }
  // The parent of the requested folder is a plain file, so creating the folder has to fail
  // whatever the user's permissions are.
  EXPECT_NE(RunGenerator(FL_GEN_TEXTURES_EXE, (blocked / "textures").string(), true), 0);
  EXPECT_FALSE(std::filesystem::exists(blocked / "textures" / "manifest.txt"));
}

// The seam check itself must tell a seamless texture from one whose edges differ.
TEST(SeamCheck, TellsRepeatingPatternsFromOnesThatDoNotRepeat) {
  // value(x, y) for a 64 x 64 grey image.
  auto make = [](double (*value)(double, double)) {
    Png p;
    p.width = p.height = 64;
    p.channels = 3;
    // Four bytes per pixel although channels says 3, because PixelDifference steps through rgba in
    // fours.
    p.rgba.resize(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        uint8_t* px = &p.rgba[(y * 64 + x) * 4];
        // Converting a double outside 0 to 255 to uint8_t is undefined, hence the clamp.
        px[0] = px[1] = px[2] = static_cast<uint8_t>(std::clamp(value(x, y), 0.0, 255.0));
        px[3] = 255;
      }
    }
    return p;
  };
  // One full cycle over 64 pixels. Being static, k can be used in the lambdas below without a
  // capture, and only lambdas without captures convert to the function pointer in Case.
  static constexpr double k = 2 * 3.14159265358979 / 64.0;
  struct Case {
    const char* what;
    double (*value)(double, double);
    bool seamless;
  };
  // The ramp steps by 2 per column, 6 over three channels, so the limit is 1.25 * 6 + 3 = 10.5,
  // while its seam is 126 * 3 = 378. Whole cycles make pixel 64 equal pixel 0, so the seam is an
  // ordinary step. 1.4 cycles end 0.378 into the second cycle and jump back. The grid has a line
  // at 0 but none at 63; its seam of 450 equals the inner step from 15 to 16, which is why the
  // largest step is the yardstick.
  const Case cases[] = {
      {"ramp", [](double x, double y) { return 2.0 * x + y; }, false},
      {"waves with whole cycles",
       [](double x, double y) { return 128 + 100 * std::sin(k * x) * std::cos(2 * k * y); }, true},
      {"waves with 1.4 cycles",
       [](double x, double y) { return 128 + 100 * std::sin(1.4 * k * x) * std::cos(1.4 * k * y); }, false},
      {"grid lines on the seam",
       [](double x, double y) { return (int(x) % 16 == 0 || int(y) % 16 == 0) ? 40.0 : 200.0; }, true},
  };
  for (const Case& c : cases) {
    Png img = make(c.value);
    // Each pattern gives the same verdict in both directions, so one expected value serves for
    // both.
    EXPECT_EQ(HorizontalSeam(img).Seamless(), c.seamless) << c.what;
    EXPECT_EQ(VerticalSeam(img).Seamless(), c.seamless) << c.what;
  }
}

}  // namespace
}  // namespace fl::gen::test
