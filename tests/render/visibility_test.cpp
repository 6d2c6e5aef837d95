// Renderer::isVisible on a headless engine with the null renderer: which renderers the cameras drew
// in the last frame, by frustum, culling mask, shadow volume, enabled state and camera count.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "tests/render/render_fixture.h"

namespace fl::test {
namespace {

// Checks that a renderer's visibility answer tells what the last drawn frame showed, not how the
// scene stands now. The tests place cameras, boxes, a light or a particle system around the
// origin, call Step to draw a frame and then read isVisible. A moved box or a turned camera
// therefore needs another Step before the answer changes, while disabling a renderer shows at
// once.
class RendererVisibility : public RenderEngineTest {
 protected:
  // A camera at the origin looking along +Z (60 degrees, near 0.3 m, far 100 m).
  Camera* AddCamera(const std::string& name = "Cam") {
    Camera* c = Make<Camera>(name);
    // The case table relies on this distance: its box at depth 150 has to lie past the far plane.
    c->farClipPlane = 100;
    return c;
  }
  MeshRenderer* AddBox(const std::string& name, Vector3 at) {
    MeshRenderer* r = Make<MeshRenderer>(name, at);
    r->mesh = MeshAsset("Cube");
    return r;
  }
};

TEST_F(RendererVisibility, FollowsTheCameraFrustumAndCullingMask) {
  struct Case {
    const char* what;
    Vector3 at;
    int layer;
    bool visible;
  };
  // With 30 degrees to each side, the view is 10 * tan 30 = 5.77 wide at depth 10, so a box
  // centred at x = 6.3 has its centre outside. Its far inner corner, x = 5.8 at depth 10.5, is
  // still inside the 6.06 reached there, so testing centres alone would fail this case.
  const Case cases[] = {
      {"ahead", {0, 0, 10}, 0, true},
      {"ahead, off to the side but inside the 60 degree cone", {8, 0, 20}, 0, true},
      {"reaching into the view from the side (its unit box crosses the edge)", {6.3f, 0, 10}, 0, true},
      {"far off to the side", {30, 0, 10}, 0, false},
      {"behind the camera", {0, 0, -10}, 0, false},
      {"beyond the far plane", {0, 0, 150}, 0, false},
      {"ahead, on a layer the camera does not draw", {0, 0, 10}, 8, false},
  };
  Camera* cam = AddCamera();
  // Clears bit 8 only, so the last box, which stands at the same place as the first, can be
  // rejected by nothing but its layer.
  cam->cullingMask = LayerMask(~(1u << 8));
  std::vector<MeshRenderer*> boxes;
  for (const Case& c : cases) {
    boxes.push_back(AddBox(c.what, c.at));
    boxes.back()->object().SetLayer(c.layer);
  }
  for (MeshRenderer* b : boxes) EXPECT_FALSE(b->isVisible()) << "nothing drawn yet: " << b->object().name();
  Step();
  for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i]->isVisible(), cases[i].visible) << cases[i].what;
}

TEST_F(RendererVisibility, ChangesWithTheNextDrawnFrameAsThingsMove) {
  Camera* cam = AddCamera();
  MeshRenderer* box = AddBox("Box", {0, 0, 10});
  Step();
  EXPECT_TRUE(box->isVisible());
  box->transform().SetPosition({0, 0, -10});
  EXPECT_TRUE(box->isVisible()) << "until the next frame is drawn, it tells what the last one showed";
  Step();
  EXPECT_FALSE(box->isVisible());
  // Half a turn about Y points the camera along -Z, where the box now stands.
  cam->transform().SetRotation(Quaternion::Euler(0, 180, 0));
  Step();
  EXPECT_TRUE(box->isVisible()) << "the camera turned round to it";
}

TEST_F(RendererVisibility, AnyCameraCountsAndNoCameraSeesNothing) {
  Camera* ahead = AddCamera("Ahead");
  Camera* back = AddCamera("Back");
  back->transform().SetRotation(Quaternion::Euler(0, 180, 0));
  MeshRenderer* front = AddBox("Front", {0, 0, 10});
  MeshRenderer* rear = AddBox("Rear", {0, 0, -10});
  Step();
  EXPECT_TRUE(render->lastFrameHadCamera());
  EXPECT_TRUE(front->isVisible());
  EXPECT_TRUE(rear->isVisible());
  back->SetEnabled(false);
  Step();
  EXPECT_TRUE(front->isVisible());
  EXPECT_FALSE(rear->isVisible());
  // Takes the camera away through its object, where the step before disabled the component. The
  // frame without a camera must also reset the front box, which was visible until now.
  ahead->object().SetActive(false);
  Step();
  EXPECT_FALSE(render->lastFrameHadCamera());
  EXPECT_FALSE(front->isVisible());
  EXPECT_FALSE(rear->isVisible());
}

TEST_F(RendererVisibility, DisabledRenderersAreNotVisibleEvenInView) {
  AddCamera();
  MeshRenderer* box = AddBox("Box", {0, 0, 10});
  Step();
  ASSERT_TRUE(box->isVisible());
  box->SetEnabled(false);
  EXPECT_FALSE(box->isVisible()) << "at once";
  // This frame is drawn without the box, which is why enabling it again is not enough until one
  // more frame is drawn.
  Step();
  box->SetEnabled(true);
  EXPECT_FALSE(box->isVisible()) << "the last frame drawn did not have it";
  Step();
  EXPECT_TRUE(box->isVisible());
}

TEST_F(RendererVisibility, ShadowCastersOutsideTheViewAreVisible) {
  AddCamera();
  Light* sun = Make<Light>("Sun");
  sun->type = LightType::Directional;
  sun->shadows = true;
  sun->transform().SetRotation(Quaternion::Euler(50, 0, 0));
  // Just behind the camera, within the shadow distance: its shadow can fall into the view.
  MeshRenderer* caster = AddBox("Caster", {0, 2, -3});
  MeshRenderer* noShadow = AddBox("NoShadow", {1, 2, -3});
  // Both boxes are behind the camera and differ otherwise only by 1 m in x, so casting a shadow is
  // what must make the first one visible.
  noShadow->castShadows = false;
  Step();
  EXPECT_TRUE(caster->isVisible());
  EXPECT_FALSE(noShadow->isVisible());
}

TEST_F(RendererVisibility, ParticleSystemsAreVisibleWhileTheirParticlesAreInView) {
  AddCamera();
  ParticleSystem* ps = Make<ParticleSystem>("Sparks", {0, 0, 10});
  ps->Emit(5);
  Step();
  EXPECT_TRUE(ps->isVisible());
  ps->transform().SetPosition({0, 0, -20});
  // Emptied and refilled after the move, so that particles left from the first burst in front of
  // the camera cannot decide the result.
  ps->Clear();
  ps->Emit(5);
  Step();
  EXPECT_FALSE(ps->isVisible());
}

}  // namespace
}  // namespace fl::test
