// The one real-window test program: draws the demo scene (lit boxes and a ball on a ground plane,
// sun shadows, a spark burst, fog and sky) through SDL2 and OpenGL, takes screenshots and checks
// regions of the pictures. Runs under Xvfb (or SDL's offscreen driver) on machines without a
// display; see CMakeLists.txt.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <optional>

#include <imgui.h>
#include <imgui_internal.h>

#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/render/composite_mesh.h"
#include "platform/render/image/image_io.h"
#include "platform/render/render.h"
#include "platform/render/view_math.h"
#include "tests/render/demo_scene.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

struct Rgb {
  float r = 0, g = 0, b = 0;
  float luma() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

Rgb At(const PixelImage& img, int x, int y) {
  x = std::clamp(x, 0, img.width - 1);
  y = std::clamp(y, 0, img.height - 1);
  const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// Mean colour of a (2r+1)^2 square around a pixel.
Rgb Around(const PixelImage& img, int x, int y, int r = 3) {
  Rgb sum;
  int n = 0;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      Rgb c = At(img, x + dx, y + dy);
      sum.r += c.r;
      sum.g += c.g;
      sum.b += c.b;
      ++n;
    }
  return {sum.r / n, sum.g / n, sum.b / n};
}

// Distance along a ray to an axis-aligned box, if it hits.
std::optional<float> HitBox(Vector3 o, Vector3 d, Vector3 lo, Vector3 hi) {
  float t0 = 0, t1 = 1e9f;
  for (int a = 0; a < 3; ++a) {
    if (std::fabs(d[a]) < 1e-9f) {
      if (o[a] < lo[a] || o[a] > hi[a]) return std::nullopt;
      continue;
    }
    float ta = (lo[a] - o[a]) / d[a], tb = (hi[a] - o[a]) / d[a];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return std::nullopt;
  }
  return t0;
}

class WindowRendering : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs of the suite (two build trees, two checkouts) apart.
    dir = fs::temp_directory_path() / ("fl_render_window_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
    else std::printf("pictures kept in %s\n", dir.string().c_str());
  }

  std::unique_ptr<RenderSystem> Open(GraphicsApi api = GraphicsApi::OpenGL33) {
    WindowSettings w;
    w.vsync = false;
    w.api = api;
    auto rs = CreateRenderSystem(RenderBackend::GL, w);
    if (!rs) {
      ADD_FAILURE() << "no GL window (run under xvfb-run or with SDL_VIDEODRIVER=offscreen)";
    }
    return rs;
  }

  // Draws two frames of the demo scene and returns the screenshot of the second.
  PixelImage Shoot(RenderSystem& rs, testing::DemoScene& demo, const std::string& name, bool withBurst = true) {
    std::string path = (dir / name).string();
    for (int frame = 0; frame < 2; ++frame) {
      rs.PumpEvents();
      demo.Submit(rs, withBurst);
      rs.RenderFrame();
      if (frame == 1) {
        EXPECT_TRUE(rs.Screenshot(path));
      }
      rs.Present();
    }
    PixelImage img;
    std::string error;
    EXPECT_TRUE(ReadPng(path, img, &error)) << error;
    return img;
  }

  Vector3 Pixel(const RenderSystem& rs, const testing::DemoScene& demo, Vector3 world) {
    return WorldToScreenPoint(demo.camera, world, rs.screenWidth(), rs.screenHeight());
  }

  // Ground points seen from the camera, split into those in a box's sun shadow and those lit.
  void GroundSamples(const testing::DemoScene& demo, std::vector<Vector3>& shadowed, std::vector<Vector3>& lit) {
    Vector3 toSun = -demo.sun.direction.Normalized();
    for (float x = -8; x <= 8; x += 0.25f)
      for (float z = -4; z <= 10; z += 0.25f) {
        Vector3 p{x, 0.001f, z};
        bool hidden = false, inShadow = false, nearEdge = false;
        Vector3 toEye = demo.camera.position - p;
        float eyeDist = toEye.Magnitude();
        auto boxes = demo.boxes;
        boxes.push_back({demo.ballPosition, {1.2f, 1.2f, 1.2f}, nullptr});
        for (const auto& b : boxes) {
          Vector3 lo = b.position - b.size * 0.5f, hi = b.position + b.size * 0.5f;
          if (auto t = HitBox(p, toEye / eyeDist, lo, hi); t && *t < eyeDist) hidden = true;
          if (HitBox(p, toSun, lo, hi)) inShadow = true;
          // Stay clear of shadow edges (soft) and of the objects' feet.
          for (Vector3 off : {Vector3{0.5f, 0, 0}, Vector3{-0.5f, 0, 0}, Vector3{0, 0, 0.5f}, Vector3{0, 0, -0.5f}})
            if (static_cast<bool>(HitBox(p + off, toSun, lo, hi)) != static_cast<bool>(HitBox(p, toSun, lo, hi)))
              nearEdge = true;
          Vector3 grown = b.size * 0.5f + Vector3{0.6f, 0, 0.6f};
          if (std::fabs(p.x - b.position.x) < grown.x && std::fabs(p.z - b.position.z) < grown.z) nearEdge = true;
        }
        if (hidden || nearEdge) continue;
        (inShadow ? shadowed : lit).push_back(p);
      }
  }

  fs::path dir;
};

TEST_F(WindowRendering, LitShadowedFoggedSceneWithASparkBurst) {
  auto rs = Open();
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->screenWidth(), 1280);
  EXPECT_EQ(rs->screenHeight(), 720);
  testing::DemoScene demo;
  demo.Build(*rs);
  demo.Advance(0.35f);
  PixelImage img = Shoot(*rs, demo, "scene.png");
  ASSERT_EQ(img.width, 1280);
  ASSERT_EQ(img.height, 720);

  // Not blank: many distinct colours over the picture.
  std::vector<int> seen;
  for (int y = 0; y < img.height; y += 8)
    for (int x = 0; x < img.width; x += 8) {
      Rgb c = At(img, x, y);
      seen.push_back(static_cast<int>(c.r * 15) * 256 + static_cast<int>(c.g * 15) * 16 + static_cast<int>(c.b * 15));
    }
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_GT(seen.size(), 20u);

  // The sky overhead is blue, and lighter towards the horizon.
  Rgb top = Around(img, 640, 700), nearHorizon = Around(img, 640, 560);
  EXPECT_GT(top.b, top.r + 0.25f);
  EXPECT_GT(nearHorizon.luma(), top.luma());

  // Each box shows its colour in the middle of the face towards the camera.
  struct BoxCase {
    const char* what;
    int index;
    bool (*looks)(Rgb);
  };
  const BoxCase boxes[] = {
      {"red box", 0, [](Rgb c) { return c.r > 0.45f && c.r > 2 * c.g && c.r > 2 * c.b; }},
      {"blue box", 1, [](Rgb c) { return c.b > 0.45f && c.b > 1.6f * c.r && c.b > 1.3f * c.g; }},
      {"yellow box", 2, [](Rgb c) { return c.r > 0.4f && c.g > 0.35f && c.b < 0.55f * c.g; }},
  };
  for (const BoxCase& k : boxes) {
    const auto& b = demo.boxes[k.index];
    Vector3 face = b.position - Vector3{0, 0, b.size.z * 0.5f + 0.01f};
    Vector3 s = Pixel(*rs, demo, face);
    Rgb c = Around(img, static_cast<int>(s.x), static_cast<int>(s.y));
    EXPECT_TRUE(k.looks(c)) << k.what << " at (" << s.x << ", " << s.y << ") is " << c.r << " " << c.g << " " << c.b;
  }
  Vector3 ball = Pixel(*rs, demo, demo.ballPosition - Vector3{0, 0, 0.59f});
  Rgb ballColour = Around(img, static_cast<int>(ball.x), static_cast<int>(ball.y), 2);
  EXPECT_GT(ballColour.luma(), 0.55f) << "the white ball is bright";

  // The ground is darker where a box blocks the sun than where the sun reaches it.
  std::vector<Vector3> shadowed, lit;
  GroundSamples(demo, shadowed, lit);
  ASSERT_GT(shadowed.size(), 10u);
  ASSERT_GT(lit.size(), 50u);
  auto meanLuma = [&](const std::vector<Vector3>& pts) {
    float sum = 0;
    for (Vector3 p : pts) {
      Vector3 s = Pixel(*rs, demo, p);
      sum += At(img, static_cast<int>(s.x), static_cast<int>(s.y)).luma();
    }
    return sum / static_cast<float>(pts.size());
  };
  float inShadow = meanLuma(shadowed), inSun = meanLuma(lit);
  EXPECT_LT(inShadow, 0.75f * inSun) << "shadow " << inShadow << " vs sun " << inSun;
  EXPECT_GT(inShadow, 0.15f) << "ambient light keeps shadows from going black";

  // Far ground melts into the fog colour.
  Vector3 far = Pixel(*rs, demo, {0, 0, 180});
  Rgb distant = Around(img, static_cast<int>(far.x), static_cast<int>(far.y), 1);
  const Color& fog = rs->settings().fogColor;
  EXPECT_LT(std::fabs(distant.r - fog.r) + std::fabs(distant.g - fog.g) + std::fabs(distant.b - fog.b), 0.12f);

  // The sparks brighten the picture around the burst compared with a frame without them.
  PixelImage without = Shoot(*rs, demo, "scene_without_sparks.png", false);
  Vector3 burst = Pixel(*rs, demo, {-2.5f, 3.0f, 1.0f});
  int brighter = 0;
  for (int dy = -50; dy <= 50; dy += 2)
    for (int dx = -50; dx <= 50; dx += 2) {
      int x = static_cast<int>(burst.x) + dx, y = static_cast<int>(burst.y) + dy;
      if (At(img, x, y).luma() > At(without, x, y).luma() + 0.08f) ++brighter;
    }
  EXPECT_GT(brighter, 60) << "pixels lit up by the burst";
  EXPECT_GT(rs->stats().drawCalls, 4);
}

TEST_F(WindowRendering, OpenGLES3DrawsTheSamePicture) {
  PixelImage desktop, es;
  {
    auto rs = Open(GraphicsApi::OpenGL33);
    ASSERT_TRUE(rs);
    testing::DemoScene demo;
    demo.Build(*rs);
    desktop = Shoot(*rs, demo, "gl33.png", false);
  }
  {
    auto rs = Open(GraphicsApi::OpenGLES30);
    ASSERT_TRUE(rs);
    testing::DemoScene demo;
    demo.Build(*rs);
    es = Shoot(*rs, demo, "gles30.png", false);
  }
  ASSERT_EQ(desktop.rgba.size(), es.rgba.size());
  int differing = 0;
  for (size_t i = 0; i < es.rgba.size(); i += 4 * 97)
    if (std::abs(static_cast<int>(es.rgba[i]) - static_cast<int>(desktop.rgba[i])) > 6) ++differing;
  EXPECT_LT(differing, 50);
}

TEST_F(WindowRendering, RenderScaleDrawsFewerPixelsIntoTheSameWindow) {
  auto rs = Open();
  ASSERT_TRUE(rs);
  QualitySettings q = QualitySettings::High();
  q.renderScale = 0.5f;
  rs->SetQuality(q);
  testing::DemoScene demo;
  demo.Build(*rs);
  PixelImage img = Shoot(*rs, demo, "half.png", false);
  ASSERT_EQ(img.width, 1280);
  const auto& red = demo.boxes[0];
  Vector3 s = Pixel(*rs, demo, red.position - Vector3{0, 0, red.size.z * 0.5f + 0.01f});
  Rgb c = Around(img, static_cast<int>(s.x), static_cast<int>(s.y));
  EXPECT_GT(c.r, 2 * c.g) << "the red box is where it was";
  EXPECT_GT(Around(img, 640, 700).b, 0.5f) << "the sky fills the top";
}

TEST_F(WindowRendering, CameraIntoATextureReadsBackWhatItSaw) {
  auto rs = Open();
  ASSERT_TRUE(rs);
  auto target = rs->CreateTexture("probe", 16, 16);
  Material green("Green");
  green.color = Color::Green();
  green.lit = false;
  auto mat = rs->RegisterMaterial("Green", green);
  CameraView probe;
  probe.position = {0, 0, -5};
  probe.clearFlags = ClearFlags::SolidColor;
  probe.clearColor = Color::Blue();
  probe.targetTexture = target;
  FrameScene& f = rs->scene();
  f.cameras.push_back(probe);
  // A green wall covering the left half of the probe's view.
  f.draws.push_back({rs->FindMesh("Quad").get(), mat.get(),
                     Matrix4x4::TRS({-10, 0, 0}, Quaternion::Identity(), {20, 20, 1}), 0});
  rs->RenderFrame();
  rs->Present();
  EXPECT_GT(target->GetPixel(3, 8).g, 0.9f);
  EXPECT_LT(target->GetPixel(3, 8).b, 0.1f);
  EXPECT_GT(target->GetPixel(12, 8).b, 0.9f);
  EXPECT_LT(target->GetPixel(12, 8).g, 0.1f);
}

// A composite mesh with the white material draws each part in its colour, as the parts did when
// each was drawn with its own colour material (lit, under the same sun).
TEST_F(WindowRendering, VertexColoursUnderAWhiteMaterialMatchColourMaterials) {
  auto rs = Open();
  ASSERT_TRUE(rs);
  auto target = rs->CreateTexture("parts", 16, 16);
  const char* left = "#4a5233";
  const char* right = "#c68e62";
  std::string error;
  std::optional<Value> desc = ParseJson(std::string(R"({"parts": [
      {"primitive": "Quad", "position": [-5, 0, 0], "scale": [10, 20, 1], "color": ")") + left + R"("},
      {"primitive": "Quad", "position": [5, 0, 0], "scale": [10, 20, 1], "color": ")" + right + R"("}]})",
                                        error);
  ASSERT_TRUE(desc) << error;
  MeshData merged;
  auto primitives = [&](std::string_view n) -> const MeshData* { return &rs->FindMesh(n)->data(); };
  ASSERT_TRUE(CompositeMeshFromValue(*desc, primitives, merged, error)) << error;
  auto mesh = rs->RegisterMesh("TwoParts", std::move(merged));
  auto colourMaterial = [&](const char* hex) {
    Material m(hex);
    FieldContext ctx;
    EXPECT_TRUE(FieldCodec<Color>::Read(Value(hex), m.color, ctx));
    return rs->RegisterMaterial(hex, m);
  };
  auto leftMat = colourMaterial(left), rightMat = colourMaterial(right), white = colourMaterial("#ffffff");
  LightDesc sun;
  sun.type = LightType::Directional;
  sun.direction = Vector3{0.3f, -0.5f, 1}.Normalized();
  auto draw = [&](const std::vector<DrawItem>& items) {
    CameraView probe;
    probe.position = {0, 0, -5};
    probe.clearFlags = ClearFlags::SolidColor;
    probe.clearColor = Color::Black();
    probe.targetTexture = target;
    FrameScene& f = rs->scene();
    f.cameras.push_back(probe);
    f.lights.push_back(sun);
    for (const DrawItem& d : items) f.draws.push_back(d);
    rs->RenderFrame();
    rs->Present();
    std::vector<Color> pixels;
    for (int x : {3, 12}) pixels.push_back(target->GetPixel(x, 8));
    return pixels;
  };
  Matrix4x4 place = Matrix4x4::TRS({0, 0, 1}, Quaternion::Euler(0, 20, 0), {1, 1, 1});
  Mesh* quad = rs->FindMesh("Quad").get();
  std::vector<Color> separate =
      draw({{quad, leftMat.get(), place * Matrix4x4::TRS({-5, 0, 0}, Quaternion::Identity(), {10, 20, 1}), 0},
            {quad, rightMat.get(), place * Matrix4x4::TRS({5, 0, 0}, Quaternion::Identity(), {10, 20, 1}), 0}});
  std::vector<Color> together = draw({{mesh.get(), white.get(), place, 0}});
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "left part" : "right part");
    EXPECT_GT(separate[i].r + separate[i].g + separate[i].b, 0.1f) << "the part is drawn and lit";
    EXPECT_NEAR(separate[i].r, together[i].r, 1.5f / 255);
    EXPECT_NEAR(separate[i].g, together[i].g, 1.5f / 255);
    EXPECT_NEAR(separate[i].b, together[i].b, 1.5f / 255);
  }
  EXPECT_GT(together[1].r, together[0].r + 0.1f) << "each part keeps its own colour";
}

TEST_F(WindowRendering, FrameTimeOverlayJoinsAnOpenImGuiFrame) {
  auto rs = Open();
  ASSERT_TRUE(rs);
  rs->SetOverlayVisible(true);
  // Without an ImGui frame the overlay draws its own bars: the top-left corner turns dark.
  rs->scene().cameras.push_back({});
  rs->RenderFrame();
  std::string bars = (dir / "bars.png").string();
  ASSERT_TRUE(rs->Screenshot(bars));
  rs->Present();
  PixelImage img;
  ASSERT_TRUE(ReadPng(bars, img));
  EXPECT_LT(Around(img, 200, 700).luma(), Around(img, 640, 360).luma());

  // With the UI's ImGui frame open, the overlay becomes an ImGui window of that frame instead.
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1280, 720);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  ImGui::NewFrame();
  rs->scene().cameras.push_back({});
  rs->RenderFrame();
  rs->Present();
  EXPECT_NE(ImGui::FindWindowByName("##frametime"), nullptr);
  ImGui::Render();
  ImGui::DestroyContext(ctx);
}

}  // namespace
}  // namespace fl
