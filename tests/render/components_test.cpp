// The render components on a headless engine with the null renderer: what gets drawn, the main
// camera, materials shared and owned, material assets by name, scene settings, decals, lines
// and trails.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/decal.h"
#include "platform/render/image/image_io.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/trail_renderer.h"
#include "tests/render/render_fixture.h"

namespace fl::test {
namespace {

// Builds small scenes in code, or from JSON written to a scratch folder, and reads back what the
// renderer counted, gathered or loaded. Results come by three routes: Step followed by
// render->stats() for a whole frame, GatherScene or a component's own Submit for the contents of a
// FrameScene, and the Load and Find calls for assets and their error texts. Tests that read
// visible items or draw calls add a camera first. Assets are found relative to the content root
// and the texture directory, so tests that use files set those folders before loading.
class RenderComponents : public RenderEngineTest {
 protected:
  // The default tag keeps a camera out of the choice made by Camera::Main, so tests of the main
  // camera pass the tag themselves.
  Camera* AddCamera(const std::string& name, Vector3 at, const std::string& tag = "Untagged") {
    Camera* c = Make<Camera>(name, at);
    c->object().SetTag(tag);
    return c;
  }
  // The material is looked up by name, so boxes given the same name share one material and can be
  // batched together.
  MeshRenderer* AddBox(const std::string& name, Vector3 at, const std::string& material = "Default") {
    MeshRenderer* r = Make<MeshRenderer>(name, at);
    r->mesh = MeshAsset("Cube");
    r->material = MaterialAsset(material);
    return r;
  }
};

TEST_F(RenderComponents, EnabledRenderersOnActiveObjectsAreDrawn) {
  AddCamera("Cam", {0, 0, -10});
  MeshRenderer* a = AddBox("A", {0, 0, 0});
  MeshRenderer* b = AddBox("B", {2, 0, 0});
  // The camera at z -10 looks along +Z, so a box at z -30 lies 20 units behind it and the count
  // below is 2, not 3.
  MeshRenderer* offScreen = AddBox("Behind", {0, 0, -30});
  (void)offScreen;
  Step();
  EXPECT_EQ(render->stats().visibleItems, 2);
  // The two boxes are switched off in different ways, one by its own flag and one through its
  // object, and both must vanish from the count.
  a->SetEnabled(false);
  b->object().SetActive(false);
  Step();
  EXPECT_EQ(render->stats().visibleItems, 0);
  // B's object is still inactive, so the count rises to 1 and not 2.
  a->SetEnabled(true);
  Step();
  EXPECT_EQ(render->stats().visibleItems, 1);
}

TEST_F(RenderComponents, RenderersStayInTheOrderTheyWereEnabledThroughAnyEnablingAndDisabling) {
  std::vector<MeshRenderer*> boxes;
  for (int i = 0; i < 6; ++i) boxes.push_back(AddBox("Box" + std::to_string(i), {float(i), 0, 0}));
  // The model of the renderer list. It starts in creation order, because a box is enabled as it is
  // made.
  std::vector<Renderer*> expected(boxes.begin(), boxes.end());
  // Each step switches one renderer (by enabling, or by its object's activity) and may gather
  // between steps; a flash shown and hidden within one frame is among them.
  struct Switch {
    // Index into boxes, which keeps its creation order while expected is reshuffled.
    int box;
    bool on;
    // True switches the object's activity, false the component's own enabled flag.
    bool byObject;
    // Where this is false, the next switch lands before any gather has seen this one.
    bool gather;
  };
  // Traced from 0 1 2 3 4 5: the first three steps give 0 1 3 5 2, since box 2 returns at the end
  // and not to its old place. After the fifth step the order is 1 3 5 2 0, and after the last one
  // 2 0 4 1.
  const Switch steps[] = {{2, false, false, false}, {4, false, true, true},  {2, true, false, false},
                          {0, false, false, false}, {0, true, false, true},  {4, true, true, false},
                          {5, false, false, false}, {5, true, false, false}, {5, false, false, true},
                          {1, false, true, false},  {3, false, false, false}, {1, true, true, true}};
  for (const Switch& s : steps) {
    MeshRenderer* r = boxes[static_cast<size_t>(s.box)];
    if (s.byObject) r->object().SetActive(s.on);
    else r->SetEnabled(s.on);
    // Erasing comes first for both directions, so a renderer switched on is listed once and at the
    // end.
    std::erase(expected, r);
    if (s.on) expected.push_back(r);
    if (s.gather) {
      FrameScene scene;
      render->GatherScene(scene, false);
      // Must stop the test on a mismatch, because the loop below indexes draws by the length of
      // expected.
      ASSERT_EQ(scene.draws.size(), expected.size());
      // Each box was placed at its own x, so comparing x tells which box a draw belongs to.
      for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(scene.draws[i].localToWorld.m[3][0], expected[i]->transform().position().x) << "draw " << i;
    }
    // Checked after steps without a gather too: the list has to read correctly while no gather has
    // followed the switch.
    EXPECT_EQ(render->renderers(), expected);
  }
}

// A renderer that, when the gather reaches it, switches other renderers: as a soldier's shot
// shows its muzzle flash and another's hides it in the middle of a frame.
class SwitchingRenderer : public MeshRenderer {
 public:
  // Renderers to switch at the next Submit. They are raw pointers to components of the same scene,
  // which must still exist by then.
  std::vector<MeshRenderer*> hide, show;
  void Submit(RenderSystem& system, FrameScene& out) override {
    // Hiding goes before showing, so a renderer named in both lists would end up enabled. Both
    // lists are then cleared, which makes the switch happen once and not again at a later gather.
    for (MeshRenderer* r : hide) r->SetEnabled(false);
    for (MeshRenderer* r : show) r->SetEnabled(true);
    hide.clear();
    show.clear();
    // The switcher's own draw is added after the switching, so it also shows that the gather can
    // go on with the current renderer once the list has changed.
    MeshRenderer::Submit(system, out);
  }
};

TEST_F(RenderComponents, RenderersSwitchedByAnotherDuringTheGatherAreSkippedOrDrawnAtTheEnd) {
  // The gather reads renderers some way ahead of the one it draws; the switches land just ahead
  // of the switching renderer, far ahead, at the end, and enough new ones to move the list.
  SwitchingRenderer* switcher = Make<SwitchingRenderer>("Switcher", {-1, 0, 0});
  switcher->mesh = MeshAsset("Cube");
  std::vector<MeshRenderer*> boxes;
  for (int i = 0; i < 200; ++i) boxes.push_back(AddBox("Box" + std::to_string(i), {float(i), 0, 0}));
  // Boxes 60 to 199, 140 in all. Disabled here and gathered once, they leave the switcher and
  // boxes 0 to 59 in the list.
  std::vector<MeshRenderer*> late(boxes.begin() + 60, boxes.end());
  for (MeshRenderer* r : late) r->SetEnabled(false);
  FrameScene warmUp;
  render->GatherScene(warmUp, false);  // the disabled ones leave the list

  // All of these are below 60, so none is also in late. Box 0 follows right after the switcher and
  // box 59 is the last one listed when the gather starts.
  const std::vector<int> hidden{0, 1, 7, 15, 16, 30, 31, 59};
  for (int i : hidden) switcher->hide.push_back(boxes[static_cast<size_t>(i)]);
  // Showing these adds 140 renderers to a list of 61 while it is being walked.
  switcher->show = late;
  FrameScene scene;
  render->GatherScene(scene, false);
  std::vector<float> drawnAt;
  // Row 3 of the matrix holds the translation, so this is the x at which the item is drawn.
  for (const DrawItem& d : scene.draws) drawnAt.push_back(d.localToWorld.m[3][0]);
  // The switcher, then the 52 boxes of the first 60 that stay visible, then the 140 shown late:
  // 193 draws. Ascending x is the right order because late is enabled in index order.
  std::vector<float> expected{-1};
  for (int i = 0; i < 200; ++i)
    if (std::find(hidden.begin(), hidden.end(), i) == hidden.end()) expected.push_back(float(i));
  EXPECT_EQ(drawnAt, expected);
}

TEST_F(RenderComponents, CullingMaskOfTheCameraHidesLayers) {
  Camera* cam = AddCamera("Cam", {0, 0, -10});
  AddBox("World", {0, 0, 0});
  AddBox("Weapon", {1, 0, 0})->object().SetLayer(8);
  // Clears bit 8 and leaves the other bits set, so the box moved to layer 8 is hidden while the
  // one on its default layer still counts.
  cam->cullingMask = LayerMask(~(1u << 8));
  Step();
  EXPECT_EQ(render->stats().visibleItems, 1);
}

TEST_F(RenderComponents, MainCameraIsTheEnabledOneTaggedMainCamera) {
  Camera* other = AddCamera("Other", {}, "Untagged");
  Camera* first = AddCamera("First", {}, "MainCamera");
  Camera* second = AddCamera("Second", {}, "MainCamera");
  (void)other;
  // Both tagged cameras qualify here, and the one enabled earlier wins.
  EXPECT_EQ(Camera::Main(engine), first);
  first->SetEnabled(false);
  EXPECT_EQ(Camera::Main(engine), second);
  // An inactive object rules its camera out just as a disabled component does. The camera named
  // Other is still enabled, but without the tag it does not step in, so the result is null.
  second->object().SetActive(false);
  EXPECT_EQ(Camera::Main(engine), nullptr);
}

TEST_F(RenderComponents, CameraScreenPointsUseTheWindowSize) {
  Camera* cam = AddCamera("Cam", {0, 1, 0}, "MainCamera");
  // The point lies on the view axis, 20 units ahead, so it lands in the middle of a 1280 x 720
  // window. The z of the result is the distance in world units, not a 0 to 1 depth.
  Vector3 s = cam->WorldToScreenPoint({0, 1, 20});
  EXPECT_NEAR(s.x, 640, 1e-3);
  EXPECT_NEAR(s.y, 360, 1e-3);
  EXPECT_NEAR(s.z, 20, 1e-4);
  EXPECT_EQ(cam->pixelWidth(), 1280);
  // The way back: the ray through the window's centre runs straight along the camera's forward
  // axis, +Z.
  CameraRay ray = cam->ScreenPointToRay({640, 360});
  EXPECT_NEAR(ray.direction.z, 1, 1e-5);
}

TEST_F(RenderComponents, ShadowsOnlyRenderersCastWithoutBeingSeen) {
  AddCamera("Cam", {0, 2, -10});
  Light* sun = Make<Light>("Sun");
  sun->type = LightType::Directional;
  sun->shadows = true;
  sun->transform().SetRotation(Quaternion::Euler(50, 30, 0));
  MeshRenderer* body = AddBox("Body", {0, 0, 0});
  // Body and crate get opposite settings, so each count of 1 below stands for a different box. Had
  // either setting been ignored, one of the counts would be 2.
  body->SetShadowCasting(ShadowCasting::ShadowsOnly);
  AddBox("Crate", {3, 0, 0})->castShadows = false;
  Step();
  EXPECT_EQ(render->stats().visibleItems, 1) << "only the crate is seen";
  EXPECT_EQ(render->stats().shadowCasters, 1) << "only the body casts";
  // The mode is kept in two flags, castShadows and shadowsOnly. Going back to On has to set the
  // first and clear the second.
  body->SetShadowCasting(ShadowCasting::On);
  EXPECT_TRUE(body->castShadows);
  EXPECT_FALSE(body->shadowsOnly);
}

TEST_F(RenderComponents, OwnMaterialCopiesChangeOneRendererAndBreakItsBatch) {
  AddCamera("Cam", {0, 0, -10});
  Material red("Red");
  red.color = Color::Red();
  render->RegisterMaterial("Red", red);
  MeshRenderer* a = AddBox("A", {-1, 0, 0}, "Red");
  MeshRenderer* b = AddBox("B", {1, 0, 0}, "Red");
  Step();
  // The baseline while both boxes still share one material.
  int shared = render->stats().drawCalls;
  // Asking for the instance gives A a copy of its own, and the change goes into that copy.
  // SharedMaterial keeps returning the common one, even for A.
  a->MaterialInstance().SetColor("_Color", {1, 0, 0, 0.5f});
  EXPECT_FLOAT_EQ(b->SharedMaterial()->GetColor("_Color").a, 1) << "the shared material is untouched";
  EXPECT_FLOAT_EQ(a->SharedMaterial()->GetColor("_Color").a, 1);
  EXPECT_FLOAT_EQ(a->MaterialInstance().GetColor("_Color").a, 0.5f);
  Step();
  // A no longer matches B's material, so the one batch splits in two and costs one more draw call.
  EXPECT_EQ(render->stats().drawCalls, shared + 1);
  // Assigning a material drops the private copy, so A's changed alpha goes with it.
  a->SetMaterial(MaterialAsset("Red"));
  EXPECT_FALSE(a->hasMaterialInstance());
}

TEST_F(RenderComponents, MaterialAssetsByName) {
  ScratchDir dir;
  // Materials come from two places: named entries in materials.json, and single files in the
  // materials folder whose file name is the material's name.
  dir.Write("content/materials.json",
            R"({"Brick": {"color": [0.8, 0.4, 0.3], "texture": "mat_brick", "tiling": [2, 3]},
                "Flash": {"color": "#ffcc88", "blend": "Additive", "lit": false}})");
  dir.Write("content/materials/Glass.json", R"({"color": [0.6, 0.8, 1, 0.3], "blend": "Transparent"})");
  // The misspelt key is there to make the load fail; it is not skipped with the rest of the file
  // accepted.
  dir.Write("content/materials/Broken.json", R"({"colour": [1, 1, 1]})");
  engine.scenes().SetContentRoot((dir.path / "content").string());
  render->SetTextureDirectory((dir.path / "textures").string());
  std::string error;

  auto brick = render->LoadMaterialAsset(engine, "Brick", error);
  ASSERT_TRUE(brick) << error;
  EXPECT_NEAR(brick->color.g, 0.4f, 1e-6);
  EXPECT_EQ(brick->tiling, (Vector2{2, 3}));
  ASSERT_TRUE(brick->texture);
  EXPECT_TRUE(brick->texture->placeholder) << "no such file yet: a checker stands in";
  EXPECT_TRUE(Logged("Texture \"mat_brick\" not found"));

  auto flash = render->LoadMaterialAsset(engine, "Flash", error);
  ASSERT_TRUE(flash) << error;
  EXPECT_EQ(flash->blend, BlendMode::Additive);
  EXPECT_FALSE(flash->lit);

  auto glass = render->LoadMaterialAsset(engine, "Glass", error);
  ASSERT_TRUE(glass) << error;
  EXPECT_TRUE(glass->transparent());

  // A name that starts with # is read as a colour, with no file behind it. The last two digits are
  // alpha, 0x80 or 128 of 255, and an alpha below full selects the Transparent blend.
  auto colour = render->LoadMaterialAsset(engine, "#00ff0080", error);
  ASSERT_TRUE(colour) << error;
  EXPECT_FLOAT_EQ(colour->color.g, 1);
  EXPECT_EQ(colour->blend, BlendMode::Transparent) << "a colour with alpha blends";

  EXPECT_FALSE(render->LoadMaterialAsset(engine, "Broken", error));
  EXPECT_NE(error.find("unknown material key \"colour\""), std::string::npos) << error;
  EXPECT_FALSE(render->LoadMaterialAsset(engine, "Nowhere", error));
  EXPECT_NE(error.find("unknown material \"Nowhere\""), std::string::npos) << error;
}

TEST_F(RenderComponents, MaterialAndTextureNamesNeverLeaveTheirFolders) {
  ScratchDir dir;
  // Files outside the content and texture folders that a "../" name would reach.
  dir.Write("outside.json", R"({"color": [1, 0, 0]})");
  dir.Write("content/outside.json", R"({"color": [1, 0, 0]})");
  std::filesystem::create_directories(dir.path / "textures");
  PixelImage img;
  img.width = img.height = 1;
  img.rgba = {255, 0, 0, 255};
  ASSERT_TRUE(WritePng((dir.path / "red.png").string(), img));
  // The file itself lies in the right folder and has a valid name, so what must be refused is the
  // texture name inside it.
  dir.Write("content/materials/Sneaky.json", R"({"texture": "../red"})");
  engine.scenes().SetContentRoot((dir.path / "content").string());
  render->SetTextureDirectory((dir.path / "textures").string());
  std::string error;
  for (const char* name : {"../outside", "../../outside", "/etc/passwd", "a/../../outside"}) {
    EXPECT_FALSE(render->LoadMaterialAsset(engine, name, error)) << name;
    EXPECT_NE(error.find("bad material name"), std::string::npos) << error;
  }
  EXPECT_FALSE(render->LoadMaterialAsset(engine, "Sneaky", error));
  EXPECT_NE(error.find("bad texture name \"../red\""), std::string::npos) << error;
  // FindTexture still returns a texture for a bad name, the placeholder, while the asset lookup
  // below fails with an error text.
  auto texture = render->FindTexture("../red");
  ASSERT_TRUE(texture);
  EXPECT_TRUE(texture->placeholder) << "the file outside the texture folder is not read";
  EXPECT_FALSE(engine.assets().FindErased(typeid(Texture), "../../red", error));
  EXPECT_NE(error.find("bad texture name"), std::string::npos) << error;
}

TEST_F(RenderComponents, TexturesLoadFromTheGeneratedFolder) {
  ScratchDir dir;
  // A 2 x 1 PNG: red on the left, blue on the right.
  std::filesystem::create_directories(dir.path / "textures");
  PixelImage img;
  img.width = 2;
  img.height = 1;
  // Four bytes per pixel in the order red, green, blue, alpha, with the left pixel first.
  img.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
  ASSERT_TRUE(WritePng((dir.path / "textures" / "two.png").string(), img));
  render->SetTextureDirectory((dir.path / "textures").string());
  auto t = render->FindTexture("two");
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->placeholder);
  ASSERT_EQ(t->width(), 2);
  EXPECT_GT(t->GetPixel(0, 0).r, 0.9f);
  EXPECT_GT(t->GetPixel(1, 0).b, 0.9f);
  EXPECT_EQ(render->FindTexture("two.png"), t) << "loaded once, with or without the extension";
}

TEST_F(RenderComponents, SceneSettingsSetTheLookWhenTheSceneActivates) {
  ScratchDir dir;
  dir.Write("content/scenes/Foggy.json", R"({
    "settings": {"render": {"fog": true, "fogMode": "Linear", "fogColor": "#808080", "fogEndDistance": 90,
                            "ambientLight": [0.1, 0.2, 0.3]}},
    "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 70}]},
      {"name": "Crate", "position": [0, 0, 5],
       "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": "#aa5522", "shadowsOnly": true}]}
    ]})");
  dir.Write("content/scenes/Plain.json", R"({"objects": []})");
  dir.Write("content/scenes/Bad.json", R"({"settings": {"render": {"fogg": true}}, "objects": []})");
  engine.scenes().SetContentRoot((dir.path / "content").string());
  std::string error;
  ASSERT_TRUE(engine.scenes().LoadNow("Foggy", &error)) << error;
  // A reference to the renderer's settings, so these values are checked before the next scene is
  // loaded.
  const RenderSettings& s = render->settings();
  EXPECT_TRUE(s.fog);
  EXPECT_EQ(s.fogMode, FogMode::Linear);
  EXPECT_FLOAT_EQ(s.fogEndDistance, 90);
  // Hex 80 is 128 of 255, about 0.502.
  EXPECT_NEAR(s.fogColor.r, 128 / 255.0f, 1e-3);
  EXPECT_FLOAT_EQ(s.ambientLight.b, 0.3f);
  Camera* main = Camera::Main(engine);
  ASSERT_NE(main, nullptr);
  EXPECT_FLOAT_EQ(main->fieldOfView, 70);
  auto* crate = engine.Find("Crate")->GetComponent<MeshRenderer>();
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->shadowCasting(), ShadowCasting::ShadowsOnly);
  // Comparing pointers shows that the scene uses the library's cube and not a copy of it.
  EXPECT_EQ(crate->mesh.get(), render->FindMesh("Cube").get());

  EXPECT_FALSE(engine.scenes().LoadNow("Bad", &error));
  EXPECT_NE(error.find("unknown render setting \"fogg\""), std::string::npos) << error;

  // Foggy turned fog on, so this also shows that settings do not carry over from one scene to the
  // next.
  ASSERT_TRUE(engine.scenes().LoadNow("Plain", &error)) << error;
  EXPECT_FALSE(render->settings().fog) << "a scene without render settings gets the defaults";
}

TEST_F(RenderComponents, UnknownMeshInASceneFailsTheLoadWithItsName) {
  ScratchDir dir;
  // No mesh of this name is known and no file for it is written, so the component cannot be set up
  // and the whole scene load fails.
  dir.Write("content/scenes/Odd.json",
            R"({"objects": [{"name": "X", "components": [{"type": "MeshRenderer", "mesh": "Teapot"}]}]})");
  engine.scenes().SetContentRoot((dir.path / "content").string());
  std::string error;
  EXPECT_FALSE(engine.scenes().LoadNow("Odd", &error));
  EXPECT_NE(error.find("Teapot"), std::string::npos) << error;
}

TEST_F(RenderComponents, DecalLiesOnTheSurfaceAlongTheObjectsUp) {
  Decal* d = Make<Decal>("Mark", {0, 1, 0});
  d->size = {0.2f, 0.2f};
  d->offset = 0.01f;
  // A wall facing -Z: the mark's up axis points along the wall's normal.
  d->transform().SetRotation(Quaternion::FromToRotation(Vector3::Up(), Vector3::Back()));
  Matrix4x4 m = d->quadToWorld();
  Vector3 normal = m.MultiplyVector({0, 0, -1}).Normalized();  // the quad's front
  EXPECT_NEAR(normal.z, -1, 1e-5);
  // The object sits at z 0 and its up axis now points along -Z, so an offset of 0.01 puts the
  // centre at z -0.01.
  Vector3 center = m.MultiplyPoint3x4({});
  EXPECT_NEAR(center.z, -0.01f, 1e-5) << "lifted off the wall by the offset";
  // The quad is one unit wide before the matrix is applied, so the length of its transformed x
  // axis is the width from size.
  EXPECT_NEAR(m.MultiplyVector({1, 0, 0}).Magnitude(), 0.2f, 1e-5);
}

TEST_F(RenderComponents, LineInLocalSpaceFollowsItsObject) {
  AddCamera("Cam", {0, 0, -10});
  LineRenderer* line = Make<LineRenderer>("Laser", {0, 0, 0});
  line->useWorldSpace = false;
  line->positions = {{0, 0, 0}, {0, 0, 5}};
  line->startWidth = 0.2f;
  line->endWidth = 0.0f;
  FrameScene scene;
  // Moved after the points were set, so they have to be transformed when submitted: local (0, 0,
  // 5) becomes (3, 0, 5).
  line->transform().SetPosition({3, 0, 0});
  // Submit is called directly so that the line can be read from a scene the test owns.
  line->Submit(*render, scene);
  ASSERT_EQ(scene.lines.size(), 1u);
  ASSERT_EQ(scene.lines[0].points.size(), 2u);
  EXPECT_NEAR(scene.lines[0].points[1].position.x, 3, 1e-5);
  // Width runs from startWidth at the first point to endWidth at the last.
  EXPECT_NEAR(scene.lines[0].points[1].width, 0, 1e-6);
  EXPECT_NEAR(scene.lines[0].points[0].width, 0.2f, 1e-6);
}

TEST_F(RenderComponents, TrailRecordsTheWayAndForgetsOldPoints) {
  TrailRenderer* trail = Make<TrailRenderer>("Tracer", {0, 0, 0});
  trail->time = 0.25f;
  trail->minVertexDistance = 0.5f;
  // A sixteenth is exact in binary, so four frames add up to exactly 0.25 s and the point of that
  // age is not lost to rounding.
  const float dt = 1.0f / 16;
  for (int i = 0; i < 10; ++i) {
    trail->transform().SetPosition({0, 0, i * 1.0f});
    Step(1, dt);
  }
  // One point per frame (each 1 m apart); those up to 0.25 s old remain: ages 0 to 4/16 s.
  EXPECT_EQ(trail->positionCount(), 5);
  // The last point is at z 9, so this is a move of 0.2 against a minimum of 0.5. Time still
  // passes: the oldest point reaches 5/16 s and is dropped, which takes 5 points to 4.
  trail->transform().SetPosition({0, 0, 9.2f});
  Step(1, dt);
  EXPECT_EQ(trail->positionCount(), 4) << "moved less than minVertexDistance: no new point";
  trail->Clear();
  EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(RenderComponents, ScreenshotsAreRefusedByTheNullRenderer) {
  std::string note;
  // This call hands the reason back in note, while render->Screenshot below writes it to the log.
  // The refused request must not stay pending either.
  EXPECT_FALSE(TakeScreenshot(engine, "/tmp/never.png", note));
  EXPECT_NE(note.find("null renderer"), std::string::npos);
  EXPECT_FALSE(render->Screenshot("/tmp/never.png"));
  EXPECT_FALSE(render->screenshotPending());
  EXPECT_TRUE(Logged("skipped: the null renderer draws no pictures"));
}

}  // namespace
}  // namespace fl::test
