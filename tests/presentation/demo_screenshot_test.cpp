// The demonstration scene in a real window: runs the game binary under Xvfb on the Demo scene with
// --screenshot, decodes the PNG and checks what must be visible where the scene puts it — a
// picture at all, the sky at the top, the red marker box, the sun's shadow beside it, the title
// panel and the touch controls. Where things are is not written here: the scene is loaded
// headless (demo_fixture.h) and the main camera and the UI layout say where each check looks.
//
// The binary and xvfb-run come from CMake (FL_FRONTLINE_BINARY, FL_XVFB_RUN); without xvfb-run
// every test is skipped.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "platform/render/render.h"

extern char** environ;

namespace fl::test {
namespace {

namespace fs = std::filesystem;

struct Pixel {
  float r = 0, g = 0, b = 0;
  float luminance() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

std::string Describe(Pixel p) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", p.r, p.g, p.b);
  return text;
}

// A decoded screenshot, addressed like the screen: pixels from the bottom-left.
class Picture {
 public:
  bool Load(const std::string& path, std::string& error) {
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &width_, &height_, &channels, 3);
    if (!data) {
      error = "cannot decode " + path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown");
      return false;
    }
    pixels_.assign(data, data + static_cast<size_t>(width_) * height_ * 3);
    stbi_image_free(data);
    return true;
  }
  int width() const { return width_; }
  int height() const { return height_; }

  Pixel At(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    size_t i = (static_cast<size_t>(height_ - 1 - y) * width_ + x) * 3;  // PNG rows run top-down
    return {pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f};
  }
  // Mean over a square of (2 * radius + 1) pixels a side.
  Pixel Mean(Vector2 centre, int radius) const {
    Pixel sum;
    int n = 0;
    for (int y = -radius; y <= radius; ++y)
      for (int x = -radius; x <= radius; ++x) {
        Pixel p = At(static_cast<int>(centre.x) + x, static_cast<int>(centre.y) + y);
        sum.r += p.r;
        sum.g += p.g;
        sum.b += p.b;
        ++n;
      }
    return {sum.r / n, sum.g / n, sum.b / n};
  }
  // Fraction of the pixels of a rectangle that pass a test.
  template <class Test>
  float Fraction(const Rect& r, Test test) const {
    int hits = 0, n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
        hits += test(At(x, y)) ? 1 : 0;
        ++n;
      }
    return n ? static_cast<float>(hits) / n : 0;
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<unsigned char> pixels_;
};

// Runs a program with an argument vector (no shell) and returns its exit status.
int Run(const std::vector<std::string>& args, std::string& error) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    error = "cannot start " + args[0] + ": " + std::strerror(rc);
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) {
      error = "waitpid failed";
      return -1;
    }
  if (!WIFEXITED(status)) {
    error = args[0] + " did not exit normally";
    return -1;
  }
  return WEXITSTATUS(status);
}

// One windowed run of the game per test program; every test reads the same picture.
struct Shot {
  bool taken = false;
  std::string error;
  Picture picture;
};

Shot& TakeShot() {
  static Shot shot;
  static bool tried = false;
  if (tried) return shot;
  tried = true;
  fs::path dir = fs::temp_directory_path() / ("frontline-presentation-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string png = (dir / "demo.png").string();
  // Progress goes to a throw-away file: a test run never touches a player's preferences.
  std::vector<std::string> args = {FL_XVFB_RUN, "-a", "-s", "-screen 0 1280x720x24", FL_FRONTLINE_BINARY,
                                   "--scene", "Demo", "--size", "1280x720", "--prefs", (dir / "prefs.sqlite").string(),
                                   "--screenshot", png + "@2", "--seconds", "2.3"};
  int status = Run(args, shot.error);
  if (status != 0) {
    if (shot.error.empty()) shot.error = "frontline exited with status " + std::to_string(status);
  } else if (shot.picture.Load(png, shot.error)) {
    shot.taken = true;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return shot;
}

bool XvfbAvailable() {
  std::string xvfb = FL_XVFB_RUN;
  return !xvfb.empty() && access(xvfb.c_str(), X_OK) == 0;
}

class DemoScreenshotTest : public DemoSceneTest {
 protected:
  void SetUp() override {
    if (!XvfbAvailable()) GTEST_SKIP() << "xvfb-run is not installed: no window to draw in";
    DemoSceneTest::SetUp();
    Shot& shot = TakeShot();
    ASSERT_TRUE(shot.taken) << shot.error;
    picture = &shot.picture;
    ASSERT_EQ(picture->width(), kWidth);
    ASSERT_EQ(picture->height(), kHeight);
  }

  // The screen point of a world point, which must lie on the screen in front of the camera.
  Vector2 OnScreen(Vector3 world) {
    Vector3 s = ScreenPoint(world);
    EXPECT_GT(s.z, 0) << "behind the camera";
    EXPECT_TRUE(s.x >= 0 && s.x < kWidth && s.y >= 0 && s.y < kHeight) << "off screen: " << s.x << ", " << s.y;
    return {s.x, s.y};
  }

  static Vector2 Centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

  const Picture* picture = nullptr;
};

// Does the ray from `origin` along `dir` (not normalised) hit the unit cube of `box` before t = 1
// (or anywhere ahead when `unbounded`)? Slab test in the box's own space.
bool HitsBox(const Transform& box, Vector3 origin, Vector3 dir, bool unbounded) {
  Matrix4x4 toLocal = box.worldToLocal();
  Vector3 o = toLocal.MultiplyPoint3x4(origin);
  Vector3 d = toLocal.MultiplyVector(dir);
  float tMin = 0, tMax = unbounded ? 1e30f : 1;
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  for (int axis = 0; axis < 3; ++axis) {
    if (std::fabs(ds[axis]) < 1e-8f) {
      if (os[axis] < -0.5f || os[axis] > 0.5f) return false;
      continue;
    }
    float t0 = (-0.5f - os[axis]) / ds[axis], t1 = (0.5f - os[axis]) / ds[axis];
    if (t0 > t1) std::swap(t0, t1);
    tMin = std::max(tMin, t0);
    tMax = std::min(tMax, t1);
    if (tMin > tMax) return false;
  }
  return true;
}

TEST_F(DemoScreenshotTest, ThePictureIsNotBlank) {
  // Luminance spread over a coarse grid, and the number of distinct colours.
  float lo = 1, hi = 0;
  std::vector<int> seen;
  for (int y = 0; y < kHeight; y += 16)
    for (int x = 0; x < kWidth; x += 16) {
      Pixel p = picture->At(x, y);
      lo = std::min(lo, p.luminance());
      hi = std::max(hi, p.luminance());
      seen.push_back((static_cast<int>(p.r * 31) << 10) | (static_cast<int>(p.g * 31) << 5) | static_cast<int>(p.b * 31));
    }
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_GT(hi - lo, 0.5f);
  EXPECT_GT(seen.size(), 300u);
}

TEST_F(DemoScreenshotTest, TheSkyFillsTheTopWithTheScenesColours) {
  const RenderSettings& s = engine.Get<RenderSystem>().settings();
  // The top rows lie between the zenith and horizon colours of the scene (right of the title
  // panel, away from the smoke and the tower).
  for (float fx : {0.5f, 0.62f, 0.78f}) {
    Pixel p = picture->Mean({kWidth * fx, kHeight - 12.0f}, 4);
    SCOPED_TRACE("sky at x = " + std::to_string(static_cast<int>(kWidth * fx)) + ": " + Describe(p));
    EXPECT_GT(p.b, p.r + 0.15f);
    EXPECT_GT(p.b, p.g);
    const float zenith[3] = {s.skyColor.r, s.skyColor.g, s.skyColor.b};
    const float horizon[3] = {s.skyHorizonColor.r, s.skyHorizonColor.g, s.skyHorizonColor.b};
    const float got[3] = {p.r, p.g, p.b};
    for (int c = 0; c < 3; ++c) {
      EXPECT_GE(got[c], std::min(zenith[c], horizon[c]) - 0.08f) << "channel " << c;
      EXPECT_LE(got[c], std::max(zenith[c], horizon[c]) + 0.08f) << "channel " << c;
    }
  }
}

TEST_F(DemoScreenshotTest, TheRedMarkerBoxIsRedWhereItStands) {
  // Its centre lands on whichever face turns to the camera, lit or in the shade: red either way.
  Vector2 at = OnScreen(Object("/Marker").transform().position());
  Pixel p = picture->Mean(at, 5);
  SCOPED_TRACE("marker " + Describe(p));
  EXPECT_GT(p.r, 0.35f);
  EXPECT_LT(p.g, 0.35f * p.r);
  EXPECT_LT(p.b, 0.35f * p.r);
}

TEST_F(DemoScreenshotTest, TheSunsShadowDarkensTheGroundBesideTheMarker) {
  Transform& marker = Object("/Marker").transform();
  Vector3 toSun = -Object("/Sun").transform().forward();
  ASSERT_GT(toSun.y, 0.2f) << "the sun stands above the horizon";
  Vector3 eye = Camera::Main(engine)->transform().position();
  const float groundY = 0.03f;  // the top of the pad, just above it

  // Ground points around the marker that the camera sees (neither the marker nor a UI control
  // is in the way) and that lie in the marker's shadow with all their neighbours 0.25 m away:
  // well inside it.
  std::vector<Rect> ui = {UiRect("/Canvas/TitlePanel")};
  for (const char* c : {"Joystick", "FireButton", "JumpButton", "ZoomButton", "ReloadButton", "CrouchButton"})
    ui.push_back(UiRect(std::string("/Canvas/TouchControls/") + c));
  auto shadowed = [&](Vector3 p) { return HitsBox(marker, p, toSun, true); };
  auto seen = [&](Vector3 p) {
    if (HitsBox(marker, p, eye - p, false)) return false;
    Vector3 s = ScreenPoint(p);
    for (const Rect& r : ui)
      if (r.Contains({s.x, s.y})) return false;
    return s.z > 0 && s.x >= 0 && s.x < kWidth && s.y >= 0 && s.y < kHeight;
  };
  Vector3 base = marker.position();
  std::optional<Vector3> inShadow;
  float bestDepth = 1e30f;
  for (float dz = -3; dz <= 3; dz += 0.1f)
    for (float dx = -3; dx <= 3; dx += 0.1f) {
      Vector3 p{base.x + dx, groundY, base.z + dz};
      bool inside = shadowed(p) && seen(p);
      for (Vector3 n : {Vector3{0.25f, 0, 0}, Vector3{-0.25f, 0, 0}, Vector3{0, 0, 0.25f}, Vector3{0, 0, -0.25f}})
        inside = inside && shadowed(p + n) && seen(p + n);
      float depth = (p - eye).Magnitude();
      if (inside && depth < bestDepth) {
        bestDepth = depth;
        inShadow = p;
      }
    }
  ASSERT_TRUE(inShadow) << "no visible ground point in the marker's shadow";
  // The lit reference: the ground in front of the marker on the camera's side, just beyond the
  // box's half diagonal.
  Vector3 toEye = eye - base;
  toEye.y = 0;
  Vector3 lit = Vector3{base.x, groundY, base.z} + toEye.Normalized() * (0.75f * marker.lossyScale().x + 0.6f);
  ASSERT_FALSE(shadowed(lit));
  ASSERT_TRUE(seen(lit));

  Pixel dark = picture->Mean(OnScreen(*inShadow), 3);
  Pixel bright = picture->Mean(OnScreen(lit), 3);
  SCOPED_TRACE("shadow " + Describe(dark) + ", lit " + Describe(bright));
  EXPECT_LT(dark.luminance(), 0.8f * bright.luminance());
  EXPECT_GT(dark.luminance(), 0.05f) << "the ambient light still reaches the shadow";
}

TEST_F(DemoScreenshotTest, TheTitlePanelShowsItsAccentBodyAndTitle) {
  Pixel accent = picture->Mean(Centre(UiRect("/Canvas/TitlePanel/Accent")), 2);
  SCOPED_TRACE("accent " + Describe(accent));
  EXPECT_GT(accent.r, 0.85f);
  EXPECT_GT(accent.g, 0.45f);
  EXPECT_LT(accent.g, 0.75f);
  EXPECT_LT(accent.b, 0.3f);

  // The body is dark between the text and the bottom edge.
  Rect panel = UiRect("/Canvas/TitlePanel");
  Pixel body = picture->Mean({panel.x + 60, panel.y + 24}, 3);
  EXPECT_LT(body.luminance(), 0.25f) << "panel body " << Describe(body);

  // The title's white letters.
  Rect title = UiRect("/Canvas/TitlePanel/Title");
  float white = picture->Fraction(title, [](Pixel p) { return p.r > 0.85f && p.g > 0.85f && p.b > 0.85f; });
  EXPECT_GT(white, 0.05f) << "title letters";
  EXPECT_LT(white, 0.7f) << "letters, not a white box";
}

TEST_F(DemoScreenshotTest, TheTouchControlsAreDrawnWhereTheyAreAnchored) {
  const std::string controls = "/Canvas/TouchControls";
  // The stick's green knob in its middle.
  Rect knob = UiRect(controls + "/Joystick/Knob");
  float green = picture->Fraction(knob, [](Pixel p) { return p.g > p.r + 0.03f && p.g > p.b + 0.08f; });
  EXPECT_GT(green, 0.3f) << "knob " << Describe(picture->Mean(Centre(knob), 3));
  // The fire button's orange disc.
  Rect fire = UiRect(controls + "/FireButton");
  float orange = picture->Fraction(fire, [](Pixel p) { return p.r > 0.6f && p.r > p.g + 0.25f && p.r > p.b + 0.35f; });
  EXPECT_GT(orange, 0.3f) << "fire " << Describe(picture->Mean(Centre(fire), 3));
  // The round buttons' light rims and glyphs.
  for (const char* name : {"JumpButton", "ZoomButton", "ReloadButton", "CrouchButton"}) {
    Rect r = UiRect(controls + "/" + name);
    float rim = picture->Fraction(r, [](Pixel p) {
      return p.r > 0.7f && p.r > p.b + 0.12f && std::fabs(p.r - p.g) < 0.12f;
    });
    EXPECT_GT(rim, 0.08f) << name << " " << Describe(picture->Mean(Centre(r), 3));
  }
}

}  // namespace
}  // namespace fl::test
