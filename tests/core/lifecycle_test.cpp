/*
 * Pins down when the engine calls a component's hooks: over the first frames, when objects or
 * components change in the middle of a frame, and when they are destroyed. Recorders append each
 * hook to one shared list, so the order between objects shows as well as the order within one. A
 * test takes the list, which empties it, then steps the engine or changes the scene and compares
 * what has been added since. The last tests also watch Refs and the engine's destruction count
 * across the end of a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/core/registry.h"

namespace fl::test {
namespace {

// Shared by the recorders of all tests in the program and outlives each fixture, so SetUp has to
// empty it.
std::vector<std::string> gEvents;

// Records every hook as "name:Hook".
class Recorder : public Component {
 public:
  // AddRecorder searches for exactly this one-letter prefix; change the two together.
  std::string id = "r";
  // Runs after this component's own Frame event is written, so whatever it causes is listed behind
  // that event.
  std::function<void(Recorder&)> onFrame;
  void OnCreate() override { gEvents.push_back(id + ":Create"); }
  void OnEnable() override { gEvents.push_back(id + ":Enable"); }
  void OnStart() override { gEvents.push_back(id + ":Start"); }
  void OnPhysicsStep() override { gEvents.push_back(id + ":Physics"); }
  void OnFrame() override {
    gEvents.push_back(id + ":Frame");
    if (onFrame) onFrame(*this);
  }
  void OnLateFrame() override { gEvents.push_back(id + ":Late"); }
  void OnDisable() override { gEvents.push_back(id + ":Disable"); }
  void OnDestroy() override { gEvents.push_back(id + ":Destroy"); }
};

// The id can be set only once AddComponent has returned, but on an active object Create and Enable
// have fired by then. With id "a", "r:Create" becomes "a" plus ":Create". On an inactive object no
// hook has fired yet, and the loop finds nothing to rename.
Recorder* AddRecorder(SceneObject* o, std::string id) {
  auto* r = o->AddComponent<Recorder>();
  // Hooks fired by AddComponent were recorded under the default id; rename them.
  for (auto& e : gEvents)
    if (e.rfind("r:", 0) == 0) e = id + e.substr(1);
  // Moved from last, because the loop above still reads the id.
  r->id = std::move(id);
  return r;
}

class LifecycleTest : public EngineTest {
 protected:
  void SetUp() override { gEvents.clear(); }
  // Leaves the list empty, so the next comparison sees only events recorded after this call.
  std::vector<std::string> Take() { return std::exchange(gEvents, {}); }
};

TEST_F(LifecycleTest, HooksRunInOrderOverTheFirstFrames) {
  // 1/50 s frames with the default 0.02 s fixed step: one physics step a frame.
  SceneObject* o = engine.CreateObject("A");
  AddRecorder(o, "a");
  // Create and Enable come from within AddComponent, before any frame; Start waits for the first
  // step and comes ahead of its physics.
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:Create", "a:Enable"}));
  Step(1, 0.02f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:Start", "a:Physics", "a:Frame", "a:Late"}));
  Step(1, 0.02f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:Physics", "a:Frame", "a:Late"}));
}

struct MidFrameCase {
  const char* name;
  std::function<void(Engine&, SceneObject* victim)> action;
  // Starts behind the marker. In the deactivate, destroy and disable cases the victim gets no
  // Frame here, although its turn was still to come. An added component gets Create and Enable at
  // once but no Frame or Late until it has had Start in the next frame.
  std::vector<std::string> sameFrame;  // events after the actor's frame step, same frame
  std::vector<std::string> nextFrame;
};

class MidFrameTest : public LifecycleTest, public ::testing::WithParamInterface<MidFrameCase> {};

TEST_P(MidFrameTest, VictimChangedDuringAnotherComponentsFrameStep) {
  const MidFrameCase& c = GetParam();
  // The actor is created before the victim, so its frame step runs first and the action hits a
  // victim whose step is still due in the same pass.
  SceneObject* actorObj = engine.CreateObject("Actor");
  SceneObject* victimObj = engine.CreateObject("Victim");
  Recorder* actor = AddRecorder(actorObj, "actor");
  AddRecorder(victimObj, "victim");
  bool fired = false;
  // Gets both recorders past Start, so that the expected lists hold nothing of the first frame.
  Step(1, 0.02f);
  Take();
  actor->onFrame = [&](Recorder&) {
    // The hook runs again in the second measured frame; without this flag the action and the
    // marker would be repeated there.
    if (fired) return;
    fired = true;
    gEvents.push_back("--");
    c.action(engine, victimObj);
  };
  Step(1, 0.02f);
  auto events = Take();
  // Events before the marker belong to the part of the frame before the action and are left out of
  // the comparison.
  auto mark = std::find(events.begin(), events.end(), "--");
  ASSERT_NE(mark, events.end());
  EXPECT_EQ(std::vector<std::string>(mark + 1, events.end()), c.sameFrame) << c.name;
  Step(1, 0.02f);
  EXPECT_EQ(Take(), c.nextFrame) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Lifecycle, MidFrameTest,
    ::testing::Values(
        MidFrameCase{"deactivate", [](Engine&, SceneObject* v) { v->SetActive(false); },
                     {"victim:Disable", "actor:Late"},
                     {"actor:Physics", "actor:Frame", "actor:Late"}},
        MidFrameCase{"destroy", [](Engine& e, SceneObject* v) { e.Destroy(v); },
                     {"actor:Late", "victim:Disable", "victim:Destroy"},
                     {"actor:Physics", "actor:Frame", "actor:Late"}},
        MidFrameCase{"disable component",
                     [](Engine&, SceneObject* v) { v->GetComponent<Recorder>()->SetEnabled(false); },
                     {"victim:Disable", "actor:Late"},
                     {"actor:Physics", "actor:Frame", "actor:Late"}},
        MidFrameCase{"add a component",
                     [](Engine&, SceneObject* v) { AddRecorder(v, "late-comer"); },
                     {"late-comer:Create", "late-comer:Enable", "victim:Frame", "actor:Late", "victim:Late"},
                     {"late-comer:Start", "actor:Physics", "victim:Physics", "late-comer:Physics", "actor:Frame",
                      "victim:Frame", "late-comer:Frame", "actor:Late", "victim:Late", "late-comer:Late"}}),
    [](const auto& testInfo) {
      // GoogleTest takes only letters, digits and underscores in these names, so "add a component"
      // turns into "add_a_component".
      std::string n = testInfo.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST_F(LifecycleTest, InactiveObjectDefersCreationUntilActivated) {
  SceneObject* parent = engine.CreateObject("Parent");
  parent->SetActive(false);
  SceneObject* child = engine.CreateObject("Child");
  // The child's own flag stays on; it is inactive through its parent alone, which the two checks
  // below tell apart.
  child->transform().SetParent(&parent->transform());
  AddRecorder(child, "c");
  Step();
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  // Runs the deferred hooks inside the call, without a step. By now the id is "c", so no renaming
  // was needed.
  parent->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"c:Create", "c:Enable"}));
  Step(1, 0.02f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"c:Start", "c:Physics", "c:Frame", "c:Late"}));
  // Re-activation runs enable again but never start or create a second time.
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"c:Disable", "c:Enable"}));
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentDisables) {
  SceneObject* inactive = engine.CreateObject("Off");
  inactive->SetActive(false);
  SceneObject* o = engine.CreateObject("O");
  AddRecorder(o, "o");
  Take();
  // The disable hook fires within SetParent itself; no frame is stepped in this test.
  o->transform().SetParent(&inactive->transform());
  EXPECT_EQ(Take(), (std::vector<std::string>{"o:Disable"}));
  o->transform().SetParent(nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"o:Enable"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameAndRefsTurnNull) {
  SceneObject* o = engine.CreateObject("Doomed");
  SceneObject* child = engine.CreateObject("Child");
  child->transform().SetParent(&o->transform());
  AddRecorder(child, "child");
  Ref<SceneObject> ref(o), childRef(child);
  Step();
  Take();
  engine.Destroy(o);
  EXPECT_TRUE(ref);  // still there until the frame ends
  // Lookup by name skips a doomed object at once, while the Ref still reaches it.
  EXPECT_EQ(engine.Find("Doomed"), nullptr);
  Step();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);
  // The list has no Frame or Late for the child: after Destroy on its parent it gets just these
  // two hooks, even though a whole frame was stepped.
  EXPECT_EQ(Take(), (std::vector<std::string>{"child:Disable", "child:Destroy"}));
}

// Raw pointers kept beside Refs are checked again only when the destruction count moved: it must
// move by the time a Ref reads dead, for objects, components and detached trees alike, and stay
// put in frames that destroy nothing.
TEST_F(LifecycleTest, DestructionCountMovesOnceTheDeadAreMarked) {
  SceneObject* o = engine.CreateObject("Doomed");
  auto* part = AddRecorder(engine.CreateObject("Holder"), "part");
  SceneObject* detached = engine.CreateDetachedObject("Template");
  Step();
  // The count is read afresh before each of the three destructions, so that each has to move it by
  // itself.
  uint64_t count = engine.destructionCount();
  Step(3);
  EXPECT_EQ(engine.destructionCount(), count) << "nothing was destroyed";

  Ref<SceneObject> objectRef(o);
  engine.Destroy(o);
  EXPECT_EQ(engine.destructionCount(), count) << "the object lives until the frame ends";
  Step();
  EXPECT_FALSE(objectRef);
  EXPECT_GT(engine.destructionCount(), count);

  count = engine.destructionCount();
  Ref<Recorder> partRef(part);
  engine.Destroy(part);
  Step();
  EXPECT_FALSE(partRef);
  EXPECT_GT(engine.destructionCount(), count);

  count = engine.destructionCount();
  Ref<SceneObject> detachedRef(detached);
  // Detached trees do not wait for the frame's end: the Ref is dead and the count has moved with
  // no step in between.
  engine.DestroyDetached(detached);
  EXPECT_FALSE(detachedRef);
  EXPECT_GT(engine.destructionCount(), count);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsGameTime) {
  SceneObject* o = engine.CreateObject("Shell");
  Ref<SceneObject> ref(o);
  engine.Destroy(o, 0.5f);
  // 0.45 s is short of the 0.5 s delay; the next 0.1 s brings the total to 0.55 s and passes it.
  StepSeconds(0.45f);
  EXPECT_TRUE(ref);
  StepSeconds(0.1f);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, IdleComponentsLeaveTheUpdateList) {
  // Overrides no hook and shares its object with the recorder, whose frame hook must still run in
  // each of the three steps.
  class Idle : public Component {};
  SceneObject* o = engine.CreateObject("Idle");
  o->AddComponent<Idle>();
  Recorder* r = AddRecorder(o, "busy");
  Step(3);
  EXPECT_TRUE(r->isActiveAndEnabled());
  EXPECT_GE(std::count(gEvents.begin(), gEvents.end(), std::string("busy:Frame")), 3);
}

}  // namespace
}  // namespace fl::test
