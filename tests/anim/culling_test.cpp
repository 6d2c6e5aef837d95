// Animator culling: an animator set to cull leaves its bones alone while no camera draws any of its
// renderers, keeps its state machine, events and root motion going, and poses where it has got to
// once it is seen again. Drawn by the null renderer with a real camera.
#include <gtest/gtest.h>

#include <vector>

#include "anim_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render.h"

namespace fl::test {
namespace {

// Counts the "Step" messages its object receives.
class StepCounter : public Component {
 public:
  int steps = 0;
  void OnCreate() override { AnswerMessage("Step", [this](const Value&) { ++steps; }); }
};

// A rig walks in a loop: the arm swings along x (0 -> 1 -> 0 over 1 s), the rig itself moves along
// its own y (root motion), and a "Step" event fires at 0.25 s. The arm carries a box.
constexpr const char* kWalk = R"({"length": 1, "loop": true, "tracks": [
    {"path": "Arm", "position": [[0, [0, 0, 0]], [0.5, [1, 0, 0]], [1, [0, 0, 0]]]},
    {"path": "", "position": [[0, [0, 0, 0]], [1, [0, 1, 0]]]}],
  "events": [{"time": 0.25, "message": "Step"}]})";
constexpr const char* kController = R"({"states": [{"name": "Walk", "clip": "walk"}]})";

class AnimatorCulling : public AnimTest {
 protected:
  AnimatorCulling() {
    WindowSettings w;
    render = &InstallRenderSystem(engine, CreateRenderSystem(RenderBackend::Null, w));
    AddClip("walk", kWalk);
  }

  struct Walker {
    Animator* animator;
    SceneObject* root;
    SceneObject* arm;
    Transform& mover() const { return *root->transform().parent(); }
    StepCounter* steps;
    float ArmX() const { return arm->transform().localPosition().x; }
    float RootY() const { return root->transform().localPosition().y; }
  };

  // The animated rig hangs below a mover, which the tests place (the root's own position is the
  // animation's).
  Walker MakeWalker(const std::string& name, Vector3 at, AnimatorCullingMode mode) {
    SceneObject* mover = engine.CreateObject(name);
    mover->transform().SetPosition(at);
    SceneObject* root = engine.CreateObject("Root");
    root->transform().SetParent(&mover->transform(), false);
    SceneObject* armObject = engine.CreateObject("Arm");
    armObject->transform().SetParent(&root->transform(), false);
    auto* box = armObject->AddComponent<MeshRenderer>();
    box->mesh = {"Cube", render->FindMesh("Cube")};
    Animator* a = root->AddComponent<Animator>();
    a->cullingMode = mode;
    a->SetController(MakeController(kController));
    return {a, root, armObject, root->AddComponent<StepCounter>()};
  }

  // A camera at the origin looking along +Z.
  Camera* AddCamera() { return engine.CreateObject("Camera")->AddComponent<Camera>(); }

  RenderSystem* render = nullptr;
};

TEST_F(AnimatorCulling, UnseenBonesStayPutWhileStatesEventsAndRootMotionGoOn) {
  AddCamera();
  // Both behind the camera: one culls, its twin always animates.
  Walker culled = MakeWalker("Culled", {0, 0, -10}, AnimatorCullingMode::CullUpdateTransforms);
  Walker twin = MakeWalker("Twin", {3, 0, -10}, AnimatorCullingMode::AlwaysAnimate);
  Step(2);  // the first frame is drawn before anything was seen
  ASSERT_TRUE(culled.animator->isCulled());
  EXPECT_FALSE(twin.animator->isCulled());
  float heldArm = culled.ArmX();
  Step(40);
  EXPECT_EQ(culled.ArmX(), heldArm) << "the bone is not posed while unseen";
  EXPECT_NE(twin.ArmX(), heldArm);
  EXPECT_NEAR(culled.animator->GetCurrentNormalizedTime(), twin.animator->GetCurrentNormalizedTime(), 1e-5)
      << "the state's time goes on";
  EXPECT_NEAR(culled.RootY(), twin.RootY(), 1e-5) << "root motion goes on";
  EXPECT_GT(twin.steps->steps, 0);
  EXPECT_EQ(culled.steps->steps, twin.steps->steps) << "events fire while culled";
}

TEST_F(AnimatorCulling, ResumesAtTheTwinsPoseOnceSeenAgain) {
  AddCamera();
  Walker culled = MakeWalker("Culled", {0, 0, -10}, AnimatorCullingMode::CullUpdateTransforms);
  Walker twin = MakeWalker("Twin", {0, 0, -10}, AnimatorCullingMode::AlwaysAnimate);
  Step(20);
  ASSERT_TRUE(culled.animator->isCulled());
  float heldArm = culled.ArmX();
  // Walk it into view: the frame that draws it still leaves the bone alone (it was unseen in the
  // frame before), the next one poses it where its twin is.
  culled.mover().SetPosition({0, 0, 10});
  Step();
  EXPECT_TRUE(culled.animator->isCulled());
  EXPECT_EQ(culled.ArmX(), heldArm);
  Step();
  EXPECT_FALSE(culled.animator->isCulled());
  EXPECT_NEAR(culled.ArmX(), twin.ArmX(), 1e-5);
  for (int i = 0; i < 10; ++i) {
    Step();
    EXPECT_NEAR(culled.ArmX(), twin.ArmX(), 1e-5) << "frame " << i;
  }
}

TEST_F(AnimatorCulling, AnimatesWhereNothingCanBeSeen) {
  // No camera at all: nothing is culled, as without a render system.
  Walker walker = MakeWalker("Walker", {0, 0, -10}, AnimatorCullingMode::CullUpdateTransforms);
  Step(2);
  float before = walker.ArmX();
  Step(5);
  EXPECT_FALSE(walker.animator->isCulled());
  EXPECT_NE(walker.ArmX(), before);
}

TEST_F(AnimatorCulling, AnyRendererBelowTheAnimatorKeepsItPosed) {
  AddCamera();
  Walker walker = MakeWalker("Walker", {0, 0, -10}, AnimatorCullingMode::CullUpdateTransforms);
  // A second box, deep below the arm, out in front of the camera.
  SceneObject* hand = engine.CreateObject("Hand");
  hand->transform().SetParent(&walker.arm->transform(), false);
  hand->transform().SetPosition({0, 0, 10});
  hand->AddComponent<MeshRenderer>()->mesh = {"Cube", render->FindMesh("Cube")};
  walker.animator->Rebind();
  Step(3);
  EXPECT_FALSE(walker.animator->isCulled());
  float before = walker.ArmX();
  Step(5);
  EXPECT_NE(walker.ArmX(), before);
  hand->GetComponent<MeshRenderer>()->SetEnabled(false);
  Step(2);
  EXPECT_TRUE(walker.animator->isCulled()) << "a disabled renderer is not seen";
}

TEST_F(AnimatorCulling, ARendererBelowTwoAnimatorsKeepsBothPosedWhicheverBindsFirst) {
  AddCamera();
  for (bool innerFirst : {false, true}) {
    SCOPED_TRACE(innerFirst ? "inner animator bound first" : "outer animator bound first");
    // A walker behind the camera whose arm holds a gun with an animator of its own; the gun's
    // box is the only thing of either in view.
    SceneObject* mover = engine.CreateObject("Walker");
    mover->transform().SetPosition({0, 0, -10});
    SceneObject* root = engine.CreateObject("Root");
    root->transform().SetParent(&mover->transform(), false);
    SceneObject* armObject = engine.CreateObject("Arm");
    armObject->transform().SetParent(&root->transform(), false);
    armObject->AddComponent<MeshRenderer>()->mesh = {"Cube", render->FindMesh("Cube")};
    SceneObject* gun = engine.CreateObject("Gun");
    gun->transform().SetParent(&armObject->transform(), false);
    SceneObject* sight = engine.CreateObject("Sight");
    sight->transform().SetParent(&gun->transform(), false);
    sight->transform().SetPosition({0, 0, 20});
    auto* sightBox = sight->AddComponent<MeshRenderer>();
    sightBox->mesh = {"Cube", render->FindMesh("Cube")};
    auto addAnimator = [&](SceneObject* o) {
      Animator* a = o->AddComponent<Animator>();
      a->cullingMode = AnimatorCullingMode::CullUpdateTransforms;
      a->SetController(MakeController(kController));
      return a;
    };
    Animator* inner = innerFirst ? addAnimator(gun) : nullptr;
    Animator* outer = addAnimator(root);
    if (!inner) inner = addAnimator(gun);
    Step(3);
    EXPECT_FALSE(outer->isCulled());
    EXPECT_FALSE(inner->isCulled());
    sightBox->SetEnabled(false);
    Step(2);
    EXPECT_TRUE(outer->isCulled());
    EXPECT_TRUE(inner->isCulled());
    engine.Destroy(mover);
    Step();
  }
}

}  // namespace
}  // namespace fl::test
