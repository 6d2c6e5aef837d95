// What one camera pass holds: culling by frustum and layer, instancing batches, shadow casters,
// the transparent queue, the chosen lights and the draw calls that result (null renderer).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/render/backend/frame_builder.h"
#include "platform/render/render.h"

namespace fl {
namespace {

// Fills a hand-made FrameScene with boxes, lights and particles, turns it into a CameraPass for
// one camera on the null renderer, and checks what the pass holds. Tests put items in the scene
// first, then call Build, which reads the scene, settings and quality afresh on every call. The
// pass refers back to the scene's lights by address, so the scene must stay unchanged while a pass
// is being examined. The last test skips the fixture and runs a whole RenderFrame, judging it by
// the renderer's statistics.
class FramePass : public ::testing::Test {
 protected:
  // The shared pointers returned in here are dropped at once. The raw mesh and material pointers
  // kept by the fixture therefore rely on the render system holding its own references for the
  // whole test.
  FramePass() : rs(CreateRenderSystem(RenderBackend::Null)) {
    cube = rs->FindMesh("Cube").get();
    Material a("A"), b("B"), glass("Glass");
    glass.blend = BlendMode::Transparent;
    matA = rs->RegisterMaterial("A", a).get();
    matB = rs->RegisterMaterial("B", b).get();
    matGlass = rs->RegisterMaterial("Glass", glass).get();
    // With no rotation set the camera looks along +Z, so the far plane lies at z = -10 + 200 =
    // 190.
    camera.position = {0, 0, -10};
    camera.farClip = 200;
  }

  DrawItem Box(Vector3 at, const Material* m, int layer = 0) {
    DrawItem d;
    d.mesh = cube;
    d.material = m;
    d.localToWorld = Matrix4x4::TRS(at, Quaternion::Identity(), Vector3::One());
    d.layer = layer;
    return d;
  }

  CameraPass Build(const CameraView& cam) {
    PassInputs in{&scene, &rs->settings(), &rs->quality(), 1280, 720};
    CameraPass pass;
    BuildCameraPass(in, cam, pass);
    return pass;
  }

  // Counts objects in the opaque batches only; transparent items are queued separately and do not
  // add to the sum.
  int CountInstances(const CameraPass& p) {
    int n = 0;
    for (auto& b : p.opaque) n += b.count;
    return n;
  }

  std::unique_ptr<RenderSystem> rs;
  FrameScene scene;
  CameraView camera;
  const Mesh* cube = nullptr;
  const Material *matA = nullptr, *matB = nullptr, *matGlass = nullptr;
};

TEST_F(FramePass, OnlyItemsInsideTheFrustumAreDrawn) {
  // In order: 10 m ahead of the camera, behind it, far off to the side at the same depth, and past
  // the far plane at z = 190. Only the first survives.
  scene.draws = {Box({0, 0, 0}, matA), Box({0, 0, -30}, matA), Box({80, 0, 0}, matA), Box({0, 0, 300}, matA)};
  CameraPass p = Build(camera);
  EXPECT_EQ(p.visibleItems, 1);
  ASSERT_EQ(p.opaque.size(), 1u);
  EXPECT_EQ(p.opaque[0].count, 1);
  // A batch is a range of the pass's shared instance array that starts at first. The translation
  // sits in m[3], so m[3][2] is the world z of the box.
  EXPECT_NEAR(p.instances[p.opaque[0].first].m[3][2], 0, 1e-6);  // the one at the origin
}

TEST_F(FramePass, CullingMaskPicksLayersPerCamera) {
  // Layers 0 and 31 are the two ends of the 32-bit mask, so a shift that is off by one bit shows
  // up here.
  scene.draws = {Box({0, 0, 0}, matA, 0), Box({1, 0, 0}, matA, 8), Box({-1, 0, 0}, matA, 31)};
  struct Case {
    const char* what;
    uint32_t mask;
    int visible;
  };
  const Case cases[] = {{"everything", 0xFFFFFFFFu, 3},
                        {"nothing", 0, 0},
                        {"layer 8 only", 1u << 8, 1},
                        {"all but layer 8", ~(1u << 8), 2},
                        {"layer 31 and 0", (1u << 31) | 1u, 2}};
  for (const Case& k : cases) {
    // Each case works on a copy, so that its mask does not carry over into the next case.
    CameraView c = camera;
    c.cullingMask = k.mask;
    EXPECT_EQ(Build(c).visibleItems, k.visible) << k.what;
  }
}

TEST_F(FramePass, SameMeshAndMaterialShareOneInstancedBatch) {
  // The materials alternate from box to box, so merging only neighbours would give ten batches.
  // Two batches require grouping by mesh and material across the whole list.
  for (int i = 0; i < 10; ++i) scene.draws.push_back(Box({i * 1.0f - 5, 0, 0}, i % 2 ? matA : matB));
  CameraPass p = Build(camera);
  EXPECT_EQ(p.opaque.size(), 2u);
  EXPECT_EQ(CountInstances(p), 10);
  for (const InstanceBatch& b : p.opaque) {
    EXPECT_EQ(b.count, 5);
    for (int i = b.first; i < b.first + b.count; ++i) {
      // Each batch holds only the matrices of its own material's boxes.
      int index = static_cast<int>(std::lround(p.instances[i].m[3][0] + 5));
      // The boxes were placed at x = i - 5, so x + 5 gives i back: x = -2 is box 3, which is odd
      // and uses matA. Rounding absorbs any float error.
      EXPECT_EQ(b.material, index % 2 ? matA : matB);
    }
  }
}

TEST_F(FramePass, ShadowsOnlyItemsCastButAreNotSeen) {
  LightDesc sun;
  sun.type = LightType::Directional;
  sun.direction = Vector3{0.3f, -1, 0.4f}.Normalized();
  sun.shadows = true;
  scene.lights = {sun};
  DrawItem body = Box({0, 0, 0}, matA);
  body.shadows = ShadowCasting::ShadowsOnly;
  DrawItem crate = Box({2, 0, 0}, matB);
  DrawItem noShadow = Box({-2, 0, 0}, matB);
  noShadow.shadows = ShadowCasting::Off;
  scene.draws = {body, crate, noShadow};
  CameraPass p = Build(camera);
  ASSERT_TRUE(p.shadow.enabled);
  // The crate and noShadow are seen. The body is not counted, although it lies inside the view.
  EXPECT_EQ(p.visibleItems, 2);
  int casters = 0;
  for (auto& b : p.shadow.casters) casters += b.count;
  EXPECT_EQ(casters, 2);  // body and crate
  // Only the body uses matA, so a batch with that material would mean the shadow-only item was
  // drawn in colour.
  for (auto& b : p.opaque) EXPECT_NE(b.material, matA);
}

TEST_F(FramePass, NoShadowPassWithoutAShadowedSunOrWithShadowsOff) {
  LightDesc sun;
  sun.type = LightType::Directional;
  sun.direction = {0, -1, 0};
  scene.draws = {Box({0, 0, 0}, matA)};
  scene.lights = {sun};
  EXPECT_FALSE(Build(camera).shadow.enabled);  // the sun casts no shadows
  // The scene holds its own copy of the light, so the change has to be made there; setting it on
  // the local sun would do nothing.
  scene.lights[0].shadows = true;
  EXPECT_TRUE(Build(camera).shadow.enabled);
  QualitySettings low = QualitySettings::Low();
  // The quality level can switch shadows off even though the sun still asks for them. It stays set
  // on the render system, so this check comes last.
  rs->SetQuality(low);
  EXPECT_FALSE(Build(camera).shadow.enabled);
}

TEST_F(FramePass, TransparentItemsAreDrawnFarthestFirst) {
  // From the camera at z = -10 the glass boxes are 15, 50 and 30 m away and the particles about 40
  // m, so the queue runs 50, 40, 30, 15.
  scene.draws = {Box({0, 0, 5}, matGlass), Box({0, 0, 40}, matGlass), Box({0, 0, 20}, matGlass), Box({0, 0, 0}, matA)};
  ParticleSettings ps;
  ParticleEmitter e;
  e.Emit(ps, 3, Matrix4x4::TRS({0, 0, 30}, Quaternion::Identity(), Vector3::One()));
  ParticleDraw pd;
  // The draw only points at the emitter's particle list, so the emitter has to outlive the pass.
  pd.particles = &e.particles();
  pd.material = matGlass;
  scene.particles = {pd};
  CameraPass p = Build(camera);
  // Three glass boxes and one entry for the whole particle system, however many particles it
  // holds. The matA box goes to the opaque list.
  ASSERT_EQ(p.transparent.size(), 4u);
  EXPECT_EQ(p.opaque.size(), 1u);
  for (size_t i = 1; i < p.transparent.size(); ++i) EXPECT_GE(p.transparent[i - 1].distance, p.transparent[i].distance);
  EXPECT_EQ(p.transparent[1].kind, TransparentItem::Kind::Particles);  // 40 m box, particles at ~30 m, ...
}

TEST_F(FramePass, TheBrightestNearbyLightsAreKept) {
  LightDesc weakSun, strongSun;
  weakSun.type = strongSun.type = LightType::Directional;
  weakSun.intensity = 0.3f;
  strongSun.intensity = 1.2f;
  scene.lights = {weakSun, strongSun};
  // The lights stand in a row running away from the camera, from z = 0 to z = 38. There are more
  // of them than a pass may keep, so some have to be dropped.
  for (int i = 0; i < 20; ++i) {
    LightDesc l;
    l.position = {static_cast<float>(i % 5) - 2, 0, static_cast<float>(i) * 2};
    l.range = 5;
    l.intensity = i == 19 ? 50.0f : 1.0f;  // the farthest one is very bright
    scene.lights.push_back(l);
  }
  LightDesc behind;
  // It reaches only to z = -37, well behind the camera at z = -10, so its high intensity must not
  // win it a place.
  behind.position = {0, 0, -40};
  behind.range = 3;
  behind.intensity = 100;
  scene.lights.push_back(behind);
  CameraPass p = Build(camera);
  ASSERT_NE(p.sun, nullptr);
  EXPECT_FLOAT_EQ(p.sun->intensity, 1.2f);
  ASSERT_EQ(static_cast<int>(p.lights.size()), kMaxPassLights);
  EXPECT_TRUE(std::find(p.lights.begin(), p.lights.end(), &scene.lights.back()) == p.lights.end())
      << "a light behind the camera whose range does not reach the view is left out";
  // The two suns take the first two slots of scene.lights, so point light i sits at index 2 + i.
  // Light 19 leads although it is the farthest, which shows that the ranking weighs intensity as
  // well as distance.
  EXPECT_EQ(p.lights.front(), &scene.lights[2 + 19]);
  // The nearest lights made the cut; the far, ordinary ones did not.
  std::set<const LightDesc*> kept(p.lights.begin(), p.lights.end());
  EXPECT_TRUE(kept.count(&scene.lights[2 + 0]));
  EXPECT_FALSE(kept.count(&scene.lights[2 + 18]));
}

TEST_F(FramePass, CamerasDrawByDepthKeepingTheOrderOfEqualDepths) {
  std::vector<CameraView> cams(4);
  cams[0].depth = 1;
  cams[1].depth = -1;
  cams[2].depth = 1;
  cams[3].depth = 0;
  // Depth -1 comes first, then 0, then the two cameras of depth 1 in list order, 0 before 2. An
  // unstable sort could swap that last pair.
  EXPECT_EQ(CameraDrawOrder(cams), (std::vector<int>{1, 3, 0, 2}));
}

// 500 objects made of 20 distinct meshes (two materials each), lit by a shadow-casting sun, drawn
// through the whole null renderer: instancing keeps the draw calls far below one per object.
TEST(FrameDrawCalls, FiveHundredObjectsOfTwentyMeshesTakeFewDrawCalls) {
  auto rs = CreateRenderSystem(RenderBackend::Null);
  std::vector<std::shared_ptr<Mesh>> meshes;
  for (int i = 0; i < 20; ++i)
    meshes.push_back(rs->RegisterMesh("prop" + std::to_string(i),
                                      Primitives::Box({1.0f + i * 0.1f, 1, 1}, {0, 0.5f, 0})));
  std::vector<std::shared_ptr<Material>> mats;
  for (int i = 0; i < 2; ++i) mats.push_back(rs->RegisterMaterial("m" + std::to_string(i), Material()));
  FrameScene& f = rs->scene();
  CameraView cam;
  cam.position = {0, 15, -30};
  cam.rotation = Quaternion::Euler(30, 0, 0);
  LightDesc sun;
  sun.type = LightType::Directional;
  sun.direction = Vector3{0.4f, -1, 0.6f}.Normalized();
  sun.shadows = true;
  f.cameras = {cam};
  f.lights = {sun};
  for (int i = 0; i < 500; ++i) {
    DrawItem d;
    d.mesh = meshes[i % 20].get();
    // The material changes after every 20 objects while the mesh changes with each one, which
    // gives 40 distinct pairs of 12 or 13 objects. Object 25, for example, gets mesh 5 and
    // material 1.
    d.material = mats[(i / 20) % 2].get();
    // A grid of 25 columns and 20 rows, with x from -25 to 23 and z from 0 to 38.
    d.localToWorld = Matrix4x4::TRS({static_cast<float>(i % 25) * 2 - 25, 0, static_cast<float>(i / 25) * 2},
                                    Quaternion::Identity(), Vector3::One());
    f.draws.push_back(d);
  }
  rs->RenderFrame();
  EXPECT_GT(rs->stats().visibleItems, 300);
  EXPECT_LE(rs->stats().drawCalls, 150);
  // The lower bound catches a frame that passes the upper limit merely because it drew next to
  // nothing.
  EXPECT_GT(rs->stats().drawCalls, 20);
  EXPECT_TRUE(f.draws.empty()) << "RenderFrame clears the frame's lists";
}

}  // namespace
}  // namespace fl
