/*
 * Runs animators on small controllers written as inline JSON and checks their states, normalised
 * times and transforms after a counted number of frames. Clips are added before the controller
 * that names them, because the controller looks them up in the engine's assets while it is built.
 * Parameters are then set between frames and take effect in the next Step. Frames last 1/60 s, so
 * Step(30) is half a second. The frame that takes a transition leaves the new state or the fade at
 * 0, which is why many counts are one higher than the time they stand for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "platform/core/registry.h"

namespace fl::test {

// A component with animatable fields, registered so that field tracks can find it by name.
class AnimTestValues : public Component {
 public:
  Vector3 offset;
  float amount = 0;
  // The strings given here are the ones a track must use under "field". A track's keys need as
  // many numbers as the field holds: three for offset, one for amount.
  static void Describe(TypeBuilder<AnimTestValues>& t) {
    t.Field("offset", &AnimTestValues::offset);
    t.Field("amount", &AnimTestValues::amount);
  }
};
FL_REGISTER_COMPONENT(AnimTestValues)

namespace {

constexpr float kTol = 1e-3f;

// Counts lines, not occurrences: a line that holds the text twice adds one. The tests use it to
// prove that a warning is given once and not in every frame.
int CountLogged(const std::vector<std::string>& lines, std::string_view text) {
  int n = 0;
  for (auto& l : lines) n += l.find(text) != std::string::npos;
  return n;
}

// ---- Parameters and triggers --------------------------------------------------------------------

TEST_F(AnimTest, TriggerFiresItsTransitionOnceAndIsConsumed) {
  Animator* a = MakeRig(R"({
    "parameters": {"Jump": "trigger"},
    "states": [
      {"name": "Idle", "length": 1, "loop": true, "transitions": [{"to": "Jump", "trigger": "Jump"}]},
      {"name": "Jump", "length": 0.5, "transitions": [{"to": "Idle", "exitTime": 1}]}]})");
  Step();
  EXPECT_TRUE(a->IsInState("Idle"));
  a->SetTrigger("Jump");
  EXPECT_TRUE(a->GetBool("Jump"));
  Step();
  EXPECT_TRUE(a->IsInState("Jump"));
  EXPECT_FALSE(a->GetBool("Jump")) << "the transition consumes the trigger";
  EXPECT_NEAR(a->GetCurrentNormalizedTime(), 0.0f, kTol);
  // The jump lasts 0.5 s, which is 30 frames counted from the one that entered it at time 0.
  Step(31);  // past the jump's exit time
  EXPECT_TRUE(a->IsInState("Idle"));
  // One and a half loops of Idle: a trigger that was still set would have started another jump
  // long before the end.
  Step(90);
  EXPECT_TRUE(a->IsInState("Idle")) << "a consumed trigger does not fire again";
}

TEST_F(AnimTest, TriggerNoTransitionTestsStaysSetUntilConsumedOrReset) {
  Animator* a = MakeRig(R"({
    "parameters": {"Go": "bool", "Fire": "trigger"},
    "states": [
      {"name": "Idle", "length": 1, "loop": true,
       "transitions": [{"to": "Busy", "conditions": [{"parameter": "Go", "is": true}]}]},
      {"name": "Busy", "length": 1, "loop": true, "transitions": [{"to": "Shot", "trigger": "Fire"}]},
      {"name": "Shot", "length": 0.2, "transitions": [{"to": "Busy", "exitTime": 1}]}]})");
  a->SetTrigger("Fire");
  Step(20);
  EXPECT_TRUE(a->IsInState("Idle"));
  EXPECT_TRUE(a->GetBool("Fire")) << "nothing in Idle tests Fire: it waits";
  a->SetBool("Go", true);
  // One transition is taken in a frame. Fire is already set when Busy is entered, yet the state is
  // still Busy after this step and changes to Shot only in the next.
  Step();
  EXPECT_TRUE(a->IsInState("Busy"));
  Step();
  EXPECT_TRUE(a->IsInState("Shot")) << "the waiting trigger fires as soon as a transition tests it";
  EXPECT_FALSE(a->GetBool("Fire"));

  // Shot lasts 0.2 s, or 12 frames, so 20 frames take it past its exit and back to Busy.
  Step(20);
  ASSERT_TRUE(a->IsInState("Busy"));
  a->SetTrigger("Fire");
  // Set and reset between two frames, so the animator never evaluates a transition while the
  // trigger is up.
  a->ResetTrigger("Fire");
  Step(5);
  EXPECT_TRUE(a->IsInState("Busy")) << "a reset trigger fires nothing";
}

TEST_F(AnimTest, BoolTransitionsGoBothWays) {
  Animator* a = MakeRig(R"({
    "parameters": {"Run": "bool"},
    "states": [
      {"name": "Idle", "length": 1, "loop": true,
       "transitions": [{"to": "Run", "conditions": [{"parameter": "Run", "is": true}]}]},
      {"name": "Run", "length": 0.6, "loop": true,
       "transitions": [{"to": "Idle", "conditions": [{"parameter": "Run", "is": false}]}]}]})");
  Step(10);
  EXPECT_TRUE(a->IsInState("Idle"));
  a->SetBool("Run", true);
  Step();
  EXPECT_TRUE(a->IsInState("Run"));
  // Run lasts 36 frames, so this plays more than two full loops with the bool still true.
  Step(100);
  EXPECT_TRUE(a->IsInState("Run")) << "a bool is not consumed";
  a->SetBool("Run", false);
  Step();
  EXPECT_TRUE(a->IsInState("Idle"));
}

TEST_F(AnimTest, AnyStateTransitionsLeaveEveryStateButReenterOnlyWhenAllowed) {
  Animator* a = MakeRig(R"({
    "parameters": {"Death": "bool", "Flash": "trigger", "Hold": "trigger"},
    "states": [
      {"name": "Idle", "length": 1, "loop": true, "transitions": [{"to": "Walk", "exitTime": 0.5}]},
      {"name": "Walk", "length": 1, "loop": true},
      {"name": "Dead", "length": 1},
      {"name": "Flash", "length": 1},
      {"name": "Hold", "length": 1}],
    "transitions": [
      {"from": "any", "to": "Dead", "conditions": [{"parameter": "Death", "is": true}]},
      {"from": "any", "to": "Flash", "trigger": "Flash", "canTransitionToSelf": true},
      {"from": "any", "to": "Hold", "trigger": "Hold"}]})");
  // Idle hands over to Walk at half its length, after 30 frames. Walk has no transition of its
  // own, so from there only those from "any" can leave it.
  Step(40);
  ASSERT_TRUE(a->IsInState("Walk"));
  a->SetBool("Death", true);
  Step();
  EXPECT_TRUE(a->IsInState("Dead"));
  // Death stays true all this time. If Dead could be entered again from itself it would restart in
  // each frame and its time would stay at 0 instead of reaching 0.5.
  Step(30);
  EXPECT_TRUE(a->IsInState("Dead"));
  EXPECT_NEAR(a->GetCurrentNormalizedTime(), 0.5f, 0.01f) << "a true bool does not restart the state it leads to";
  // Has to be cleared before the triggers are tried: the transition to Dead starts from any state,
  // so a true Death would lead out of Flash again.
  a->SetBool("Death", false);

  a->SetTrigger("Flash");
  Step();
  ASSERT_TRUE(a->IsInState("Flash"));
  Step(30);
  a->SetTrigger("Flash");
  Step();
  EXPECT_NEAR(a->GetCurrentNormalizedTime(), 0.0f, kTol) << "canTransitionToSelf restarts the state";

  a->SetTrigger("Hold");
  // The first of these frames enters Hold at time 0 and the other 30 bring it to 0.5. The next
  // step then adds 1/60, where a restart would show 0.
  Step(31);
  ASSERT_TRUE(a->IsInState("Hold"));
  a->SetTrigger("Hold");
  Step();
  EXPECT_NEAR(a->GetCurrentNormalizedTime(), 0.5f + 1.0f / 60, 0.01f) << "without it, the state runs on";
  EXPECT_TRUE(a->GetBool("Hold")) << "and the trigger stays unconsumed";
}

// One comparison: `test` and `operand` are pasted into the JSON as text, and `value` is what the
// parameter is set to before the only frame that runs.
struct ConditionCase {
  const char* type;
  const char* test;
  const char* operand;
  float value;
  bool fires;
};

class ConditionTest : public AnimTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionTest, TransitionFiresExactlyWhenTheComparisonHolds) {
  const ConditionCase& c = GetParam();
  // The pieces join into a condition such as {"parameter": "P", "equals": 2}. The operand goes in
  // without quotes, so that it is read as a number.
  Animator* a = MakeRig(std::string(R"({"parameters": {"P": ")") + c.type + R"("},
    "states": [{"name": "A", "length": 1, "loop": true, "transitions": [
                 {"to": "B", "conditions": [{"parameter": "P", ")" + c.test + "\": " + c.operand + R"(}]}]},
               {"name": "B", "length": 1, "loop": true}]})");
  // The setter has to match the declared type, because a write of the wrong type is refused and P
  // would keep its old value.
  if (std::string(c.type) == "int") {
    a->SetInteger("P", static_cast<int>(c.value));
  } else {
    a->SetFloat("P", c.value);
  }
  Step();
  EXPECT_EQ(a->IsInState("B"), c.fires) << c.type << " " << c.value << " " << c.test << " " << c.operand;
}

// The equal pairs are the edge cases: 2 is neither greater nor less than 2, and 0.5 neither
// greater nor less than 0.5, so both comparisons are strict.
INSTANTIATE_TEST_SUITE_P(Comparisons, ConditionTest,
                         ::testing::Values(ConditionCase{"int", "equals", "2", 2, true},
                                           ConditionCase{"int", "equals", "2", 3, false},
                                           ConditionCase{"int", "notEquals", "2", 3, true},
                                           ConditionCase{"int", "notEquals", "2", 2, false},
                                           ConditionCase{"int", "greater", "2", 3, true},
                                           ConditionCase{"int", "greater", "2", 2, false},
                                           ConditionCase{"int", "less", "2", 1, true},
                                           ConditionCase{"int", "less", "2", 2, false},
                                           ConditionCase{"float", "greater", "0.5", 0.6f, true},
                                           ConditionCase{"float", "greater", "0.5", 0.5f, false},
                                           ConditionCase{"float", "less", "0.5", 0.4f, true},
                                           ConditionCase{"float", "less", "0.5", 0.5f, false}));

TEST_F(AnimTest, UnknownOrMistypedParametersAreRefusedWithOneWarningEach) {
  Animator* a = MakeRig(R"({"parameters": {"AnimState": "int"},
    "states": [{"name": "Idle", "length": 1, "loop": true}]})");
  a->SetInteger("Nope", 1);
  // The same name a second time: this write is refused too, but adds no second line to the log.
  a->SetInteger("Nope", 2);
  a->SetFloat("AnimState", 2.5f);
  a->SetInteger("AnimState", 3);
  EXPECT_EQ(CountLogged(logLines, "parameter \"Nope\" does not exist"), 1);
  EXPECT_EQ(CountLogged(logLines, "parameter \"AnimState\" has type int, not float"), 1);
  EXPECT_EQ(a->GetInteger("AnimState"), 3);
  // Reading a parameter that does not exist gives 0, and the refused writes have not created it.
  EXPECT_EQ(a->GetInteger("Nope"), 0);
  EXPECT_TRUE(Logged("Animator on /Rig"));
}

TEST_F(AnimTest, DampedFloatApproachesItsTargetWithoutOvershoot) {
  Animator* a = MakeRig(R"({"parameters": {"Speed": "float"},
    "states": [{"name": "Idle", "length": 1, "loop": true}]})");
  float last = 0;
  for (int i = 0; i < 120; ++i) {
    // The last two arguments are the damping time and the length of the frame. The loop covers 2
    // s, more than six damping times, which is enough to come within 0.01 of the target.
    a->SetFloat("Speed", 1.0f, 0.3f, 1.0f / 60);
    EXPECT_GE(a->GetFloat("Speed"), last);
    EXPECT_LE(a->GetFloat("Speed"), 1.0f);
    last = a->GetFloat("Speed");
  }
  EXPECT_NEAR(last, 1.0f, 0.01f);
  // Without a damping time the value is set at once, so it can be compared exactly.
  a->SetFloat("Speed", 0.25f);
  EXPECT_EQ(a->GetFloat("Speed"), 0.25f);
}

// ---- Time ---------------------------------------------------------------------------------------

struct TimeCase {
  float speed;
  float timeScale;
  AnimatorUpdateMode mode;
  float rate;  // the state's speed parameter
  float expected;  // normalised time after one second of frames
};

class NormalizedTimeTest : public AnimTest, public ::testing::WithParamInterface<TimeCase> {};

// The state is 2 s long, so a second of frames gives 0.5 times all the speeds. The last case is 2
// x 1.5 x 0.5 = 1.5. With timeScale 0 the time stands still, except in UnscaledTime, which still
// reaches 0.5.
TEST_P(NormalizedTimeTest, AdvancesByGameTimeTimesSpeeds) {
  const TimeCase& c = GetParam();
  Animator* a = MakeRig(R"({"parameters": {"Rate": {"type": "float", "default": 1}},
    "states": [{"name": "Loop", "length": 2, "loop": true, "speedParameter": "Rate"}]})");
  a->speed = c.speed;
  a->updateMode = c.mode;
  a->SetFloat("Rate", c.rate);
  engine.time().timeScale = c.timeScale;
  // The default state moves on from the very first frame, unlike a state entered through a
  // transition, so 60 frames make the full second.
  Step(60);
  EXPECT_NEAR(a->GetCurrentNormalizedTime(), c.expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, NormalizedTimeTest,
                         ::testing::Values(TimeCase{1, 1, AnimatorUpdateMode::Normal, 1, 0.5f},
                                           TimeCase{2, 1, AnimatorUpdateMode::Normal, 1, 1.0f},
                                           TimeCase{0.5f, 1, AnimatorUpdateMode::Normal, 1, 0.25f},
                                           TimeCase{1, 0.5f, AnimatorUpdateMode::Normal, 1, 0.25f},
                                           TimeCase{1, 0, AnimatorUpdateMode::Normal, 1, 0.0f},
                                           TimeCase{1, 0, AnimatorUpdateMode::UnscaledTime, 1, 0.5f},
                                           TimeCase{2, 1, AnimatorUpdateMode::Normal, 1.5f, 1.5f}));

TEST_F(AnimTest, PauseFreezesTimeAndPoseAndResumeContinues) {
  AddClip("slide", R"({"tracks": [{"path": "Arm", "position": [[0, [0, 0, 0]], [1, [1, 0, 0]]]}]})");
  Animator* a = MakeRig(R"({"states": [{"name": "Loop", "clip": "slide", "loop": true}]})");
  Step(30);
  float x = ArmX();
  engine.time().timeScale = 0;
  Step(120);
  // Compared exactly: a paused animator must not move the arm even by a rounding step.
  EXPECT_EQ(ArmX(), x);
  EXPECT_NEAR(a->GetCurrentNormalizedTime(), 0.5f, 1e-4f);
  engine.time().timeScale = 1;
  Step(15);
  // 0.5 s before the pause and 0.25 s after it. Had the 120 paused frames been saved up and played
  // on resuming, x would not be 0.75.
  EXPECT_NEAR(ArmX(), 0.75f, kTol);
}

TEST_F(AnimTest, LoopingStatesWrapTheirClipAndClampedOnesHoldTheLastPose) {
  AddClip("slide", R"({"tracks": [{"path": "Arm", "position": [[0, [0, 0, 0]], [1, [1, 0, 0]]]}]})");
  Animator* a = MakeRig(R"({"states": [{"name": "Loop", "clip": "slide", "loop": true},
                                       {"name": "Once", "clip": "slide"}]})");
  Step(75);
  EXPECT_NEAR(a->GetCurrentNormalizedTime(), 1.25f, 1e-4f);
  // At 1.25 the looping state reads its clip at 0.25, while Once, at the same normalised time
  // further down, holds the clip's end at x = 1.
  EXPECT_NEAR(ArmX(), 0.25f, kTol);
  a->Play("Once");
  Step(75);
  EXPECT_TRUE(a->IsInState("Once"));
  EXPECT_NEAR(a->GetCurrentNormalizedTime(), 1.25f, 1e-4f) << "normalised time runs on past 1";
  EXPECT_NEAR(ArmX(), 1.0f, kTol);
  a->Play("Once", 0.5f);
  // Play with a start time takes effect in the call itself; no frame runs before this check.
  EXPECT_NEAR(a->GetCurrentNormalizedTime(), 0.5f, 1e-4f);
}

TEST_F(AnimTest, StateLengthStretchesItsClip) {
  AddClip("slide", R"({"tracks": [{"path": "Arm", "position": [[0, [0, 0, 0]], [1, [1, 0, 0]]]}]})");
  Animator* a = MakeRig(R"({"states": [{"name": "Slow", "clip": "slide", "length": 4}]})");
  Step(60);
  EXPECT_NEAR(a->GetCurrentStateLength(), 4.0f, 1e-6f);
  // The clip is 1 s long and the state 4 s, so after one second the clip has been played to a
  // quarter and x is 0.25.
  EXPECT_NEAR(ArmX(), 0.25f, kTol);
}

TEST_F(AnimTest, ExitTimeOpensATransitionOnceTheStateIsThatFarThrough) {
  Animator* a = MakeRig(R"({"states": [
      {"name": "A", "length": 1, "transitions": [{"to": "B", "exitTime": 0.75}]},
      {"name": "B", "length": 1, "loop": true}]})");
  // The exit point, 0.75 of 60 frames, falls on frame 45. Frames 44 and 46 are checked instead, so
  // that rounding in the summed time cannot decide the result.
  Step(44);
  EXPECT_TRUE(a->IsInState("A"));
  Step(2);
  EXPECT_TRUE(a->IsInState("B"));
}

TEST_F(AnimTest, LoopingExitTimeWaitsForTheNextLoopWhenConditionsComeLate) {
  Animator* a = MakeRig(R"({"parameters": {"Go": "bool"}, "states": [
      {"name": "Loop", "length": 1, "loop": true,
       "transitions": [{"to": "B", "exitTime": 0.5, "conditions": [{"parameter": "Go", "is": true}]}]},
      {"name": "B", "length": 1, "loop": true}]})");
  Step(42);  // 0.7 through the first loop: this loop's exit point has passed
  // Were it enough for the time to be beyond 0.5, this would open the transition at 0.7. Instead
  // the exit point has to be crossed again while Go is true, which happens at 1.5.
  a->SetBool("Go", true);
  Step(45);  // 1.45
  EXPECT_TRUE(a->IsInState("Loop"));
  Step(6);   // crosses 1.5
  EXPECT_TRUE(a->IsInState("B"));
}

// ---- Cross-fades --------------------------------------------------------------------------------

class CrossFadeTest : public AnimTest {
 protected:
  void SetUp() override {
    // The three clips hold x at 0, 10 and 20, so a blended x shows the weight directly: during the
    // fade from A to B, x = 7.5 means that B has a weight of 0.75.
    AddClip("a", R"({"tracks": [{"path": "Arm", "position": [[0, [0, 0, 0]]], "rotation": [[0, [0, 0, 0]]]}]})");
    AddClip("b", R"({"tracks": [{"path": "Arm", "position": [[0, [10, 0, 0]]], "rotation": [[0, [0, 90, 0]]]}]})");
    AddClip("c", R"({"tracks": [{"path": "Arm", "position": [[0, [20, 0, 0]]]}]})");
    anim = MakeRig(R"({"parameters": {"Go": "trigger", "Cut": "trigger"},
      "states": [{"name": "A", "clip": "a", "length": 1, "loop": true,
                  "transitions": [{"to": "B", "trigger": "Go", "duration": 1}]},
                 {"name": "B", "clip": "b", "length": 1, "loop": true},
                 {"name": "C", "clip": "c", "length": 1, "loop": true}],
      "transitions": [{"from": "any", "to": "C", "trigger": "Cut", "duration": 1}]})");
    // Lets A pose the arm once before the trigger is set, so that the fade starts from A's pose
    // and not from the arm as it was created.
    Step();
    anim->SetTrigger("Go");
    Step();  // the cross-fade starts at weight 0
  }
  float Yaw() const { return arm->transform().localEulerAngles().y; }
  Animator* anim = nullptr;
};

TEST_F(CrossFadeTest, PosesBlendByTheTransitionsWeight) {
  EXPECT_TRUE(anim->IsInTransition());
  EXPECT_EQ(anim->GetNextStateName(), "B");
  EXPECT_NEAR(ArmX(), 0.0f, kTol);
  Step(30);
  EXPECT_NEAR(anim->GetTransitionProgress(), 0.5f, kTol);
  EXPECT_TRUE(anim->IsInState("A")) << "the source stays current until the fade ends";
  EXPECT_NEAR(ArmX(), 5.0f, 0.01f);
  EXPECT_NEAR(Yaw(), 45.0f, 0.1f) << "rotations slerp";
  Step(15);
  EXPECT_NEAR(ArmX(), 7.5f, 0.01f);
  // Together with the 45 frames before, this is one frame more than the fade's second, so the fade
  // has ended and B has become the current state.
  Step(16);
  EXPECT_FALSE(anim->IsInTransition());
  EXPECT_TRUE(anim->IsInState("B"));
  EXPECT_NEAR(ArmX(), 10.0f, kTol);
  EXPECT_NEAR(Yaw(), 90.0f, 0.05f);
}

TEST_F(CrossFadeTest, AnInterruptingTransitionFadesFromThePoseOfThatMoment) {
  Step(30);
  ASSERT_NEAR(ArmX(), 5.0f, 0.01f);
  anim->SetTrigger("Cut");
  // The new fade starts here at weight 0, from the half-blended pose near x = 5, and not from the
  // pose of A or B.
  Step();
  EXPECT_EQ(anim->GetNextStateName(), "C");
  EXPECT_NEAR(ArmX(), 5.0f, 0.2f) << "no jump when interrupted";
  Step(30);
  // Halfway from 5 to C's 20 is 12.5. A fade from A's pose would give 10 here and one from B's
  // would give 15, so the value shows where the fade began.
  EXPECT_NEAR(ArmX(), 12.5f, 0.2f);
  Step(31);
  EXPECT_TRUE(anim->IsInState("C"));
  EXPECT_NEAR(ArmX(), 20.0f, kTol);
}

TEST_F(AnimTest, AbsoluteChannelsReturnToTheirRestPoseWhereNoStateAnimatesThem) {
  AddClip("zero", ArmAt(0));
  Animator* a = MakeRig(R"({"parameters": {"Go": "trigger"},
    "states": [{"name": "Posed", "clip": "zero", "length": 1, "loop": true,
                "transitions": [{"to": "Empty", "trigger": "Go", "duration": 0.5}]},
               {"name": "Empty", "length": 1, "loop": true}]})");
  arm->transform().SetLocalPosition({3, 0, 0});  // before the first evaluation: the rest pose
  Step();
  EXPECT_NEAR(ArmX(), 0.0f, kTol);
  a->SetTrigger("Go");
  // The first frame starts the fade at weight 0, and the other 15 are half of its 0.5 s. Empty has
  // no clip, so the arm moves towards its rest x of 3 and stands at 1.5.
  Step(16);
  EXPECT_NEAR(ArmX(), 1.5f, 0.01f);
  Step(15);
  EXPECT_NEAR(ArmX(), 3.0f, kTol);
}

// ---- Additive clips over code-driven transforms -------------------------------------------------

// Gameplay code that moves and turns its object incrementally from whatever the transform holds.
class IncrementalMover : public Component {
 public:
  std::vector<float> seenY;
  std::vector<float> seenPitch;
  // Reads the transform first and then writes from what it read. An offset the animator had left
  // in place would be taken for the object's own position and turn, and would be added again in
  // each frame.
  void OnFrame() override {
    Transform& t = transform();
    seenY.push_back(t.localPosition().y);
    seenPitch.push_back(Mathf::DeltaAngle(0, t.localEulerAngles().x));
    t.SetLocalPosition(t.localPosition() + Vector3{0.01f, 0, 0});
    t.SetLocalRotation(t.localRotation() * Quaternion::Euler(0, 1, 0));
  }
};

TEST_F(AnimTest, AdditiveClipAddsToWhatCodeSetThisFrameAndNeverAccumulates) {
  AddClip("bob", R"({"additive": true, "loop": true, "tracks": [{"path": "",
    "position": [[0, [0, 0, 0]], [0.5, [0, 0.5, 0]], [1, [0, 0, 0]]],
    "rotation": [[0, [0, 0, 0]], [0.5, [10, 0, 0]], [1, [0, 0, 0]]]}]})");
  // The state gives neither a length nor a loop flag, so both come from the clip, whose last key
  // is at 1 s.
  Animator* a = MakeRig(R"({"states": [{"name": "Bob", "clip": "bob"}]})");
  auto* mover = rig->AddComponent<IncrementalMover>();
  Step(630);  // 10.5 s: the offset is at its peak now
  for (size_t i = 0; i < mover->seenY.size(); ++i) {
    // Exactly 0, not nearly: the animator has to put back the value the code had set, since a
    // small remainder would add up over 630 frames.
    ASSERT_EQ(mover->seenY[i], 0.0f) << "code saw an animation offset in frame " << i;
    ASSERT_NEAR(mover->seenPitch[i], 0.0f, 1e-3f) << "frame " << i;
  }
  Vector3 p = rig->transform().localPosition();
  // The mover's own work must be complete: 630 steps of 0.01 make 6.3, and 630 turns of one degree
  // make 270 after a full circle. Only y and the pitch carry the clip's peak.
  EXPECT_NEAR(p.x, 6.3f, 1e-3f);
  EXPECT_NEAR(p.y, 0.5f, 1e-4f);
  Vector3 e = rig->transform().localEulerAngles();
  EXPECT_NEAR(Mathf::DeltaAngle(0, e.x), 10.0f, 0.01f);
  EXPECT_NEAR(Mathf::DeltaAngle(e.y, 270.0f), 0.0f, 0.05f);

  a->SetEnabled(false);  // takes the offset away at once
  EXPECT_NEAR(rig->transform().localPosition().y, 0.0f, 1e-6f);
  EXPECT_NEAR(Mathf::DeltaAngle(0, rig->transform().localEulerAngles().x), 0.0f, 1e-3f);
}

TEST_F(AnimTest, AdditiveOffsetsCrossFadeByWeight) {
  AddClip("lift", R"({"additive": true, "tracks": [{"path": "Arm", "position": [[0, [0, 1, 0]]]}]})");
  Animator* a = MakeRig(R"({"parameters": {"Go": "trigger"},
    "states": [{"name": "Lifted", "clip": "lift", "length": 1, "loop": true,
                "transitions": [{"to": "Plain", "trigger": "Go", "duration": 1}]},
               {"name": "Plain", "length": 1, "loop": true}]})");
  arm->transform().SetLocalPosition({0, 2, 0});
  Step();
  EXPECT_NEAR(arm->transform().localPosition().y, 3.0f, kTol);
  a->SetTrigger("Go");
  Step(31);
  // Code holds y at 2 and the clip adds 1. With half the fade done the offset counts for a half,
  // which gives 2.5; the position set by code is not blended.
  EXPECT_NEAR(arm->transform().localPosition().y, 2.5f, 0.01f);
  Step(40);
  EXPECT_EQ(arm->transform().localPosition().y, 2.0f) << "code's value, exactly";
}

// ---- Layers, events, fields, bones --------------------------------------------------------------

TEST_F(AnimTest, UpperLayerBlendsOverTheBaseWithinItsMask) {
  // Both clips move the arm and the leg, so a leg that stays at 0 proves that the mask held the
  // upper layer back.
  AddClip("low", R"({"tracks": [{"path": "Arm", "position": [[0, [0, 0, 0]]]}, {"path": "Leg", "position": [[0, [0, 0, 0]]]}]})");
  AddClip("high", R"({"tracks": [{"path": "Arm", "position": [[0, [10, 0, 0]]]}, {"path": "Leg", "position": [[0, [10, 0, 0]]]}]})");
  rig = engine.CreateObject("Rig");
  arm = engine.CreateObject("Arm");
  SceneObject* leg = engine.CreateObject("Leg");
  arm->transform().SetParent(&rig->transform(), false);
  leg->transform().SetParent(&rig->transform(), false);
  Animator* a = rig->AddComponent<Animator>();
  a->SetController(MakeController(R"({"states": [{"name": "Base", "clip": "low", "length": 1, "loop": true}],
    "layers": [{"name": "Upper", "weight": 0.5, "mask": ["Arm"],
                "states": [{"name": "Up", "clip": "high", "length": 1, "loop": true}]}]})"));
  Step();
  EXPECT_EQ(a->layerCount(), 2);
  // The controller's own states form layer 0, and the entries under "layers" follow from 1.
  EXPECT_EQ(a->GetLayerIndex("Upper"), 1);
  // The layer's weight of 0.5 puts the arm halfway between the base's 0 and the upper clip's 10.
  EXPECT_NEAR(ArmX(), 5.0f, kTol);
  EXPECT_NEAR(leg->transform().localPosition().x, 0.0f, kTol) << "outside the mask";
  a->SetLayerWeight(1, 1);
  Step();
  EXPECT_NEAR(ArmX(), 10.0f, kTol);
  a->SetLayerWeight(1, 0);
  Step();
  EXPECT_NEAR(ArmX(), 0.0f, kTol);
}

TEST_F(AnimTest, ClipEventsSendTheirMessageEachTimePlaybackPassesThem) {
  AddClip("steps", R"({"length": 1, "loop": true, "tracks": [],
    "events": [{"time": 0, "message": "Footstep", "argument": 1}, {"time": 0.5, "message": "Footstep", "argument": 2}]})");
  MakeRig(R"({"states": [{"name": "Walk", "clip": "steps"}]})");
  std::vector<double> args;
  auto* listener = rig->AddComponent<AnimTestValues>();
  // Attached before the first frame runs; later, the event at time 0 would already have been sent
  // with nobody to answer it.
  listener->AnswerMessage("Footstep", [&](const Value& v) { args.push_back(v.AsNumber()); });
  Step(110);  // 1.83 s: passes 0, 0.5, 1.0 and 1.5
  EXPECT_EQ(args, (std::vector<double>{1, 2, 1, 2}));
  engine.time().timeScale = 0;
  Step(60);
  EXPECT_EQ(args.size(), 4u) << "no events while paused";
}

TEST_F(AnimTest, FieldTracksWriteComponentValuesAndBlend) {
  AddClip("calm", R"({"tracks": [{"path": "Arm", "component": "AnimTestValues", "field": "offset", "keys": [[0, [0, 0, 0]]]},
                                 {"path": "Arm", "component": "AnimTestValues", "field": "amount", "keys": [[0, 0]]}]})");
  AddClip("busy", R"({"tracks": [{"path": "Arm", "component": "AnimTestValues", "field": "offset", "keys": [[0, [1, 2, 3]]]},
                                 {"path": "Arm", "component": "AnimTestValues", "field": "amount", "keys": [[0, 4]]}]})");
  Animator* a = MakeRig(R"({"parameters": {"Go": "trigger"},
    "states": [{"name": "Calm", "clip": "calm", "length": 1, "loop": true,
                "transitions": [{"to": "Busy", "trigger": "Go", "duration": 1}]},
               {"name": "Busy", "clip": "busy", "length": 1, "loop": true}]})");
  // The component joins the arm after the controller is set. That is early enough, because no
  // frame has run yet, and the tracks find it without a warning.
  auto* values = arm->AddComponent<AnimTestValues>();
  Step();
  a->SetTrigger("Go");
  Step(31);
  // Half the fade is done: y is between 0 and 2, and amount between 0 and 4. Fields blend by
  // weight just as transforms do.
  EXPECT_NEAR(values->offset.y, 1.0f, 0.01f);
  EXPECT_NEAR(values->amount, 2.0f, 0.02f);
  Step(40);
  EXPECT_NEAR(values->offset.z, 3.0f, kTol);
  EXPECT_FALSE(Logged("Warning"));
}

TEST_F(AnimTest, MissingTargetsAreReportedOnceAndSkipped) {
  // Two bad tracks and a good one: a path that does not exist, keys with two numbers for a field
  // of three, and a plain position that must still play.
  AddClip("wrong", R"({"tracks": [{"path": "Nowhere", "position": [[0, [1, 0, 0]]]},
                                  {"path": "Arm", "component": "AnimTestValues", "field": "offset", "keys": [[0, [1, 2]]]},
                                  {"path": "Arm", "position": [[0, [7, 0, 0]]]}]})");
  MakeRig(R"({"states": [{"name": "S", "clip": "wrong", "length": 1, "loop": true}]})");
  arm->AddComponent<AnimTestValues>();
  // Ten frames, so that a warning repeated in each of them would be counted ten times.
  Step(10);
  EXPECT_EQ(CountLogged(logLines, "\"Nowhere\" position, which does not exist below the animator"), 1);
  EXPECT_EQ(CountLogged(logLines, "with 2 numbers per key, but the field holds 3"), 1);
  EXPECT_NEAR(ArmX(), 7.0f, kTol) << "the tracks that resolve still play";
}

TEST_F(AnimTest, BonesResolveThroughTheBoneMapOrByName) {
  rig = engine.CreateObject("Rig");
  SceneObject* hips = engine.CreateObject("Hips");
  SceneObject* torso = engine.CreateObject("Torso");
  SceneObject* head = engine.CreateObject("Head");
  hips->transform().SetParent(&rig->transform(), false);
  torso->transform().SetParent(&hips->transform(), false);
  head->transform().SetParent(&torso->transform(), false);
  Animator* a = rig->AddComponent<Animator>();
  EXPECT_EQ(a->GetBoneTransform(HumanBone::Head), &head->transform());
  EXPECT_EQ(a->FindBone("Hips"), &hips->transform());
  EXPECT_EQ(a->FindBone("Tail"), nullptr);
  // The paths start below the animator's object. Head is sent to the hips on purpose, although an
  // object named Head exists, to show which of the two is asked first.
  a->bones = {{"Chest", "Hips/Torso"}, {"Head", "Hips"}};
  EXPECT_EQ(a->GetBoneTransform(HumanBone::Chest), &torso->transform());
  EXPECT_EQ(a->GetBoneTransform(HumanBone::Head), &hips->transform()) << "the map wins over names";

  // No object is called Chest, so this track can reach the torso only through the bone map.
  AddClip("nod", R"({"tracks": [{"bone": "Chest", "rotation": [[0, [20, 0, 0]]]}]})");
  a->SetController(MakeController(R"({"states": [{"name": "Nod", "clip": "nod", "length": 1}]})"));
  Step();
  EXPECT_NEAR(torso->transform().localEulerAngles().x, 20.0f, 0.01f);
}

TEST_F(AnimTest, ListenersRunAfterThePoseIsApplied) {
  AddClip("seven", ArmAt(7));
  Animator* a = MakeRig(R"({"states": [{"name": "S", "clip": "seven", "length": 1, "loop": true}]})");
  std::vector<float> seen;
  int id = a->AddAnimatedListener([&](Animator&) { seen.push_back(ArmX()); });
  Step(2);
  a->RemoveAnimatedListener(id);
  Step();
  // Both calls saw the arm at 7, the first one included, so the pose was in place before the
  // listener ran. The frame after the removal added no third entry.
  EXPECT_EQ(seen, (std::vector<float>{7, 7}));
}

TEST_F(AnimTest, ReenablingStartsFromTheDefaultStateWithParametersKept) {
  Animator* a = MakeRig(R"({"parameters": {"Run": "bool"},
    "states": [{"name": "Idle", "length": 1, "loop": true,
                "transitions": [{"to": "Run", "conditions": [{"parameter": "Run", "is": true}]}]},
               {"name": "Run", "length": 1, "loop": true}]})");
  a->SetBool("Run", true);
  Step(10);
  ASSERT_TRUE(a->IsInState("Run"));
  a->SetEnabled(false);
  Step(10);
  a->SetEnabled(true);
  // Checked before any frame runs: enabling alone puts the animator back in Idle. Run is still
  // true, so the next frame leaves for the Run state again.
  EXPECT_TRUE(a->IsInState("Idle"));
  EXPECT_TRUE(a->GetBool("Run"));
  Step();
  EXPECT_TRUE(a->IsInState("Run"));
}

// ---- Targets destroyed while the animator plays --------------------------------------------------

// The arm's position, field and (additive, over what code set) turn and the leg's turn all
// animate; one of the arm's targets is destroyed mid-play. The animator skips what died (now and when it next takes offsets away) and
// keeps posing the rest.
TEST_F(AnimTest, DestroyedTargetsAreSkippedWhileTheRestKeepsPlaying) {
  enum class Kill { ArmObject, ArmValues, Nothing };
  for (Kill kill : {Kill::ArmObject, Kill::ArmValues, Kill::Nothing}) {
    SCOPED_TRACE(static_cast<int>(kill));
    // Each round starts from an empty scene, so the rig of the round before, with its missing
    // parts, cannot play along or log anything.
    engine.DestroyAllObjects();
    AddClip("swing", R"({"loop": true, "tracks": [
      {"path": "Arm", "position": [[0, [0, 0, 0]], [1, [1, 0, 0]]]},
      {"path": "Arm", "component": "AnimTestValues", "field": "amount", "keys": [[0, 0], [1, 1]]},
      {"path": "Leg", "rotation": [[0, [0, 0, 0]], [1, [90, 0, 0]]]}]})");
    // The arm's turn sits in a layer of its own, so an additive offset has to be taken away in
    // each frame while the base layer writes absolute values to the same arm.
    AddClip("sway", R"({"additive": true, "loop": true, "tracks": [
      {"path": "Arm", "rotation": [[0, [0, 0, 0]], [1, [0, 60, 0]]]}]})");
    Animator* a = MakeRig(R"({"states": [{"name": "Swing", "clip": "swing"}],
      "layers": [{"name": "Sway", "weight": 1, "states": [{"name": "Sway", "clip": "sway"}]}]})");
    SceneObject* leg = engine.CreateObject("Leg");
    leg->transform().SetParent(&rig->transform(), false);
    auto* values = arm->AddComponent<AnimTestValues>();
    Step(15);
    ASSERT_GT(ArmX(), 0.1f);
    ASSERT_GT(values->amount, 0.1f);

    if (kill == Kill::ArmObject) engine.Destroy(arm);
    if (kill == Kill::ArmValues) engine.Destroy(values);
    Step();  // destroyed at the end of this frame; the next one takes the offset away first
    Quaternion before = leg->transform().localRotation();
    // The leg turns 90 degrees a second, so 15 frames give about 22 degrees, well over the 10
    // asked for. By then 31 frames have run, which puts the arm's x and amount near 0.52.
    Step(15);
    EXPECT_GT(Quaternion::Angle(before, leg->transform().localRotation()), 10.0f) << "the leg stopped";
    if (kill != Kill::ArmObject) {
      EXPECT_GT(ArmX(), 0.4f) << "the arm's position stopped";
    }
    // `values` may be read only when nothing was destroyed: in the other two rounds the component
    // is gone, either on its own or together with the arm.
    if (kill == Kill::Nothing) {
      EXPECT_GT(values->amount, 0.4f);
    }
    a->SetEnabled(false);  // takes offsets away from what is left
    if (kill != Kill::ArmObject) {
      // Nothing but the additive clip turns the arm, so without its offset the rotation must be
      // back at the identity.
      EXPECT_NEAR(Quaternion::Angle(arm->transform().localRotation(), Quaternion::Identity()), 0.0f, 1e-3f);
    }
    EXPECT_FALSE(Logged("Warning"));
  }
}

// ---- Pose writes ----------------------------------------------------------------------------------

// A rig with a chain Rig - Arm - Hand - Finger; the finger is never animated.
class PoseWriteTest : public AnimTest {
 protected:
  Animator* MakeChain(std::string_view controllerJson) {
    Animator* a = MakeRig(controllerJson);
    hand = engine.CreateObject("Hand");
    finger = engine.CreateObject("Finger");
    hand->transform().SetParent(&arm->transform(), false);
    finger->transform().SetParent(&hand->transform(), false);
    hand->transform().SetLocalPosition({0, -0.3f, 0});
    finger->transform().SetLocalPosition({0, -0.1f, 0.05f});
    return a;
  }
  // Lists arm, hand and finger in that order. A transform's version changes when it is written or
  // when something above it moves, so equal lists mean that nothing in the chain was touched.
  std::vector<uint64_t> Versions() const {
    return {arm->transform().version(), hand->transform().version(), finger->transform().version()};
  }
  // Works out the world matrix from the local values, up to the root and back down, without using
  // localToWorld, so that it can serve as a check on it.
  static Matrix4x4 Composed(const Transform& t) {
    Matrix4x4 local = Matrix4x4::TRS(t.localPosition(), t.localRotation(), t.localScale());
    return t.parent() ? Composed(*t.parent()) * local : local;
  }
  SceneObject* hand = nullptr;
  SceneObject* finger = nullptr;
};

TEST_F(PoseWriteTest, AHeldPoseWritesNothingAfterTheFirstFrame) {
  // Angles whose quaternions, as composed from Euler angles, lie a rounding step off unit length.
  const Vector3 holds[] = {{33, 71, -17}, {-40, 0, 0}, {12, -6, 0}, {0.1f, 179, 3}, {89, 45, 45}};
  // Each angle gets a clip and a chain of its own. The earlier chains stay in the scene and keep
  // playing, but arm, hand and finger point to the newest one.
  for (size_t h = 0; h < std::size(holds); ++h) {
    Vector3 e = holds[h];
    std::string clip = "hold" + std::to_string(h);
    AddClip(clip, R"({"tracks": [{"path": "Arm", "rotation": [[0, [)" + std::to_string(e.x) + ", " +
                      std::to_string(e.y) + ", " + std::to_string(e.z) +
                      R"(]]]}, {"path": "Arm/Hand", "position": [[0, [0, -0.25, 0]]]}]})");
    MakeChain(R"({"states": [{"name": "Hold", "clip": ")" + clip + R"(", "length": 1, "loop": true}]})");
    Step();
    // Taken after the first frame, which has to write the pose. In the five frames that follow,
    // writing even the same rotation again would change the versions.
    std::vector<uint64_t> posed = Versions();
    Step(5);
    EXPECT_EQ(Versions(), posed) << "hold " << e.x << ", " << e.y << ", " << e.z;
    Quaternion q = arm->transform().localRotation();
    // The rotations are compared by the angle between them, since Euler angles read back near a
    // pitch of 89 degrees may differ although the rotation is the same.
    EXPECT_NEAR(Quaternion::Angle(q, Quaternion::Euler(e)), 0.0f, 0.01f);
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-6f);
  }
}

TEST_F(PoseWriteTest, MovedBonesMoveEverythingBelowThemWhateverTheirOrder) {
  // The hand's track comes first: the child is written before its parent in each frame.
  AddClip("reach", R"({"length": 1, "tracks": [
    {"path": "Arm/Hand", "rotation": [[0, [0, 0, 0]], [1, [0, 80, 0]]]},
    {"path": "Arm", "rotation": [[0, [0, 0, 0]], [1, [60, 0, 0]]]},
    {"path": "Arm", "position": [[0, [0, 0, 0]], [1, [0, 1, 0]]]}]})");
  MakeChain(R"({"states": [{"name": "Reach", "clip": "reach", "length": 1, "loop": true}]})");
  std::vector<uint64_t> seen = Versions();
  for (int frame = 0; frame < 8; ++frame) {
    // Every other frame the root moves too; in the others the tree was read (so found up to date)
    // before the animator writes, and only its writes can report the finger's move.
    if (frame % 2 == 0) rig->transform().SetLocalPosition({0.1f * static_cast<float>(frame), 0, 0});
    else (void)finger->transform().position();
    Step();
    std::vector<uint64_t> now = Versions();
    // The finger has no track, so its version can change only because a move of the hand, the arm
    // or the root is passed down to it.
    for (size_t i = 0; i < now.size(); ++i) EXPECT_NE(now[i], seen[i]) << "frame " << frame << ", transform " << i;
    seen = now;
    for (SceneObject* o : {arm, hand, finger}) {
      Matrix4x4 expected = Composed(o->transform());
      // Compared bit by bit: the matrix read from the transform has to come from the same products
      // as Composed, so one left over from an earlier frame cannot pass as close enough.
      EXPECT_EQ(std::memcmp(o->transform().localToWorld().m, expected.m, sizeof expected.m), 0)
          << "frame " << frame << ": " << o->name();
    }
  }
}

}  // namespace
}  // namespace fl::test
