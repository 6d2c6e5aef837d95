// The game's own animation content: every file loads, and the controllers do what gameplay asks of
// them on the rigs documented in docs/animation.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "platform/core/registry.h"

namespace fl::test {

// Stand-in for the player's animated-value holder that the walking bob writes; the clips name the
// component "CamAndWeapAnims", so the double answers to that name too.
class TestCamAndWeapAnims : public Component {
 public:
  Vector3 camPosAnim, camAngleAnim, weapPosAnim, weapAngleAnim;
  static void Describe(TypeBuilder<TestCamAndWeapAnims>& t) {
    t.AlsoKnownAs("CamAndWeapAnims");
    // The string, not the member's C++ name, is what a clip's track has to match, so renaming one
    // of these would detach the bob from its value.
    t.Field("camPosAnim", &TestCamAndWeapAnims::camPosAnim);
    t.Field("camAngleAnim", &TestCamAndWeapAnims::camAngleAnim);
    t.Field("weapPosAnim", &TestCamAndWeapAnims::weapPosAnim);
    t.Field("weapAngleAnim", &TestCamAndWeapAnims::weapAngleAnim);
  }
};
// Registration lets the component be found by name, which the clips need; HoldPose is only added
// by type and goes without it.
FL_REGISTER_COMPONENT(TestCamAndWeapAnims)

namespace {

namespace fs = std::filesystem;

// Gameplay code that puts its object at a fixed local pose every frame.
class HoldPose : public Component {
 public:
  Vector3 position;
  // Rewriting the whole local pose each frame gives the animator a fresh base, so offsets cannot
  // pile up from frame to frame. The camera and gun tests still see the clip's movement after a
  // step, so the animator has to apply its pose after this runs.
  void OnFrame() override { transform().SetLocalPositionAndRotation(position, Quaternion::Identity()); }
};

class ContentTest : public AnimTest {
 protected:
  // The position is set after parenting, so it is an offset from the parent joint, not a world
  // position.
  SceneObject* Bone(SceneObject* parent, const char* name, Vector3 position) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetParent(&parent->transform(), false);
    o->transform().SetLocalPosition(position);
    return o;
  }
  // The box-built humanoid of docs/animation.md (joints only; the boxes hang below them).
  Animator* BoxHumanoid(const std::string& controllerName) {
    // Offsets add up along the chain: the head ends at 0.95 + 0.1 + 0.6 = 1.65 above the root, the
    // arms at 1.55 and the legs at 0.90. The joints are built before the controller is set, and
    // their names are what the clips are matched against.
    SceneObject* root = engine.CreateObject("Soldier");
    SceneObject* hips = Bone(root, "Hips", {0, 0.95f, 0});
    SceneObject* torso = Bone(hips, "Torso", {0, 0.1f, 0});
    Bone(torso, "Head", {0, 0.6f, 0});
    Bone(torso, "LeftArm", {-0.26f, 0.5f, 0});
    Bone(torso, "RightArm", {0.26f, 0.5f, 0});
    Bone(hips, "LeftLeg", {-0.1f, -0.05f, 0});
    Bone(hips, "RightLeg", {0.1f, -0.05f, 0});
    Animator* a = root->AddComponent<Animator>();
    // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value; the
    // animator is returned even if the load failed.
    EXPECT_TRUE(a->SetController(controllerName));
    return a;
  }
  // Euler angles may come back as 0 to 360, so the difference from 0 turns 335 into -25 and lets
  // the tests compare signed swings. The bone must exist, since the result of FindBone is
  // dereferenced.
  float Pitch(Animator* a, const char* bone) { return Mathf::DeltaAngle(0, a->FindBone(bone)->localEulerAngles().x); }
  // Range of a bone's pitch over `frames` frames.
  std::pair<float, float> PitchRange(Animator* a, const char* bone, int frames) {
    // Starting far outside the range of angles makes the first sample replace both ends. The
    // helper steps the engine itself, so a call also moves the animation on by that many frames,
    // and the pose before the first step is not sampled.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < frames; ++i) {
      Step();
      lo = std::min(lo, Pitch(a, bone));
      hi = std::max(hi, Pitch(a, bone));
    }
    return {lo, hi};
  }
};

// Each file is loaded by its stem, and a failure prints the loader's own message, so one run lists
// all the broken files. Files without the .json extension are skipped.
TEST_F(ContentTest, EveryClipAndControllerLoads) {
  std::string root = engine.scenes().contentRoot();
  int count = 0;
  for (const char* kind : {"animations", "animators"}) {
    for (auto& f : fs::directory_iterator(root + "/" + kind)) {
      if (f.path().extension() != ".json") continue;
      std::string error;
      std::string name = f.path().stem().string();
      bool ok = std::string(kind) == "animations" ? system.LoadClip(name, error) != nullptr
                                                  : system.LoadController(name, error) != nullptr;
      EXPECT_TRUE(ok) << error;
      ++count;
    }
  }
  // Without this, empty content directories would pass, as the loops would have nothing to check.
  EXPECT_GT(count, 10);
}

// Walks one rig through the states in sequence, so each check also depends on the controller
// having left the state before. The steps after each parameter change give the transition time to
// finish before poses are measured.
TEST_F(ContentTest, SoldierPlaysEveryAnimStateOnTheBoxRig) {
  Animator* a = BoxHumanoid("soldier");
  Step();
  EXPECT_TRUE(a->IsInState("Idle"));
  EXPECT_FALSE(Logged("Animator on")) << "every bone of the rig resolves";

  a->SetInteger("AnimState", 1);
  Step(20);
  EXPECT_TRUE(a->IsInState("Walk"));
  auto walk = PitchRange(a, "LeftLeg", 60);
  EXPECT_NEAR(walk.first, -25, 1.0f);
  EXPECT_NEAR(walk.second, 25, 1.0f);

  a->SetInteger("AnimState", 2);
  Step(20);
  EXPECT_TRUE(a->IsInState("Run"));
  auto run = PitchRange(a, "RightLeg", 40);
  // Checks the full swing from end to end, 80 degrees, without fixing where its middle lies.
  EXPECT_NEAR(run.second - run.first, 80, 2.0f);

  // AnimState stays at 3 while the trigger plays the attack once, which is why the animator
  // settles in Aim afterwards and not in Idle.
  a->SetInteger("AnimState", 3);
  a->SetTrigger("Attack");
  Step(5);
  EXPECT_TRUE(a->IsInState("Attack"));
  EXPECT_LT(Pitch(a, "RightArm"), -80) << "the rifle arm is raised";
  Step(30);
  EXPECT_TRUE(a->IsInState("Aim")) << "after the attack, back to the attack stance";

  a->SetInteger("AnimState", 4);
  Step(5);
  EXPECT_TRUE(a->IsInState("Hit"));
  a->SetInteger("AnimState", 0);
  Step(20);
  EXPECT_TRUE(a->IsInState("Idle"));

  a->SetBool("Death", true);
  Step(90);
  EXPECT_TRUE(a->IsInState("Death"));
  EXPECT_LT(a->FindBone("Hips")->localPosition().y, 0.3f) << "the body lies on the ground";
}

TEST_F(ContentTest, CivilianRunsWhileRunIsSetAndDies) {
  Animator* a = BoxHumanoid("civilian");
  Step();
  a->SetBool("Run", true);
  Step(15);
  EXPECT_TRUE(a->IsInState("Run"));
  a->SetBool("Run", false);
  Step(20);
  EXPECT_TRUE(a->IsInState("Idle"));
  a->SetBool("Death", true);
  Step(10);
  EXPECT_TRUE(a->IsInState("Death"));
}

// HoldPose keeps the camera at 1.6, so any other height comes from the clip. Seven frames after
// the trigger the landing is under way, with the camera over 5 cm down.
TEST_F(ContentTest, CameraLandingDipsTheCodeDrivenCameraAndEndsExactlyOnIt) {
  SceneObject* cam = engine.CreateObject("Main Camera");
  auto* code = cam->AddComponent<HoldPose>();
  code->position = {0, 1.6f, 0};
  Animator* a = cam->AddComponent<Animator>();
  ASSERT_TRUE(a->SetController("player_camera"));
  Step(30);
  EXPECT_GT(a->GetCurrentNormalizedTime(), 0.99f);
  a->speed = 1;
  a->SetTrigger("CamLand");
  Step(7);
  EXPECT_TRUE(a->IsInState("CamLand"));
  EXPECT_LT(cam->transform().localPosition().y, 1.55f);
  EXPECT_GT(Mathf::DeltaAngle(0, cam->transform().localEulerAngles().x), 1.0f) << "the view dips forward";
  EXPECT_LT(a->GetCurrentNormalizedTime(), 0.99f);
  Step(30);
  EXPECT_GT(a->GetCurrentNormalizedTime(), 0.99f);
  // Exact comparison is intended: once the clip has ended its offset must be zero, not merely
  // small, or the view would rest slightly off the pose set by code.
  EXPECT_EQ(cam->transform().localPosition().y, 1.6f);
  EXPECT_EQ(cam->transform().localRotation(), Quaternion::Identity());
  // GetBool on a trigger tells whether it is still waiting. Only three frames separate the
  // triggers, so each must be taken up soon after the one before.
  for (const char* trigger : {"CamJump", "CamSwitch", "CamIdle", "CamReloadAK47", "CamMeleeSwingLeft"}) {
    a->SetTrigger(trigger);
    Step(3);
    EXPECT_FALSE(a->GetBool(trigger)) << trigger << " is consumed";
  }
}

TEST_F(ContentTest, ViewModelReloadTiltsForTheReloadTimeAndALaterReloadTriggerLeavesIt) {
  SceneObject* gun = engine.CreateObject("Gun");
  auto* code = gun->AddComponent<HoldPose>();
  code->position = {0.2f, -0.2f, 0.4f};
  Animator* a = gun->AddComponent<Animator>();
  ASSERT_TRUE(a->SetController("weapon_viewmodel"));
  Step();
  a->SetTrigger("Reload");
  Step(60);
  EXPECT_TRUE(a->IsInState("Reload"));
  EXPECT_NEAR(a->GetCurrentStateLength(), 1.75f, 1e-6f);
  EXPECT_GT(Mathf::DeltaAngle(0, gun->transform().localEulerAngles().z), 15.0f) << "tilted";
  EXPECT_LT(gun->transform().localPosition().y, -0.25f) << "and dropped";
  // By now 60 frames, or 1 s, of the 1.75 s reload have played. Twelve more make 1.2 s, so
  // reaching Idle by then must come from the second trigger and not from the state running out.
  a->SetTrigger("Reload");
  Step(12);
  EXPECT_TRUE(a->IsInState("Idle"));
  Step();
  EXPECT_EQ(gun->transform().localPosition().y, -0.2f);

  a->SetTrigger("Fire");
  Step(2);
  EXPECT_LT(gun->transform().localPosition().z, 0.4f) << "recoil kicks back";
  Step(12);
  EXPECT_TRUE(a->IsInState("Idle"));
}

TEST_F(ContentTest, StateOverrideGivesOneWeaponItsOwnReloadTime) {
  SceneObject* gun = engine.CreateObject("Shotgun");
  Animator* a = gun->AddComponent<Animator>();
  // Replaces the length of the Reload state for this animator, 2.5 s in place of the 1.75 s
  // checked in the test above.
  a->stateOverrides = {{"Reload", {}, 2.5f}};
  ASSERT_TRUE(a->SetController("weapon_viewmodel"));
  Step();
  a->SetTrigger("Reload");
  // 120 frames are 2 s, past the usual 1.75 s, so still being in Reload shows the override at
  // work. The 40 further frames reach about 2.67 s, beyond 2.5, and the state has ended.
  Step(120);
  EXPECT_TRUE(a->IsInState("Reload"));
  EXPECT_NEAR(a->GetCurrentStateLength(), 2.5f, 1e-6f);
  Step(40);
  EXPECT_TRUE(a->IsInState("Idle"));
}

TEST_F(ContentTest, WalkingBobWritesTheAnimatedValuesAndStepsOnItsEvents) {
  SceneObject* look = engine.CreateObject("Look");
  auto* values = look->AddComponent<TestCamAndWeapAnims>();
  int steps = 0;
  // Counts the clip's footstep events, which arrive as messages at this component on the
  // animator's object.
  values->AnswerMessage("FootstepSfx", [&](const Value&) { ++steps; });
  Animator* a = look->AddComponent<Animator>();
  ASSERT_TRUE(a->SetController("camera_bob"));
  Step(30);
  EXPECT_EQ(values->camPosAnim, Vector3{});
  EXPECT_EQ(steps, 0);
  a->SetBool("Walking", true);
  float lowest = 0;
  // 132 frames are 2.2 s. With a step at the start and one each half second, events fall at 0,
  // 0.5, 1, 1.5 and 2 s, which makes five; the next would come at 2.5 s.
  for (int i = 0; i < 132; ++i) {
    Step();
    lowest = std::min(lowest, values->camPosAnim.y);
  }
  EXPECT_NEAR(lowest, -0.04f, 0.005f) << "the head dips four centimetres a step";
  EXPECT_EQ(steps, 5) << "two steps a second, from the first frame of walking";
  a->SetBool("Walking", false);
  Step(30);
  EXPECT_EQ(values->camPosAnim, Vector3{}) << "back to rest";
}

}  // namespace
}  // namespace fl::test
