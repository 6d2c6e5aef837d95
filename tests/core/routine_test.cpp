/*
 * Tests coroutine routines that run on a component: when they go on after a wait, what stops them
 * and how they wait for one another. The component offers small routines that append marks to its
 * event list, some with the frame number; a test starts them, steps the engine and compares the
 * list. StartRoutine runs a body up to its first wait at once, which is why many tests clear the
 * list after starting. From then on waiting routines go on during the engine's frames, in the
 * order they were started.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace fl::test {
namespace {

class Waiter : public Component {
 public:
  std::vector<std::string> events;
  int physicsSteps = 0;

  // The mark is taken by value, so it is kept in the coroutine's own frame and is still valid
  // after the wait. The frame number is read after the wait and tells when the routine went on.
  Routine WaitThenMark(float seconds, std::string mark) {
    co_await WaitSeconds{seconds};
    events.push_back(mark + "@" + std::to_string(engine().time().frameCount));
  }
  Routine Chain() {
    events.push_back("chain start");
    // Suspends this routine until the nested one has ended; both go on within the same step.
    co_await Nested();
    events.push_back("chain after nested");
    co_await NextFrame();
    events.push_back("chain next frame");
  }
  Routine Nested() {
    events.push_back("nested start");
    co_await NextFrame();
    events.push_back("nested end");
  }
  // Has no end of its own, so a test can tell by the missing name that something stopped it. The
  // name is written before the first wait and thus appears once on starting.
  Routine Forever(std::string name) {
    for (;;) {
      events.push_back(name);
      co_await NextFrame();
    }
  }
  Routine AfterPhysics() {
    co_await NextPhysicsStep();
    events.push_back("after physics " + std::to_string(physicsSteps));
  }
  // Waits a frame, then awaits the routine `other` names by then, and notes the frame it goes on in.
  Routine AwaitThenMark(const RoutineHandle* other, std::string mark) {
    co_await NextFrame();
    // Reads the handle only after the frame's wait, so the caller may fill it in after starting
    // this routine. The pointer has to stay valid until then.
    RoutineHandle awaited = *other;
    co_await awaited;
    events.push_back(mark + "@" + std::to_string(engine().time().frameCount));
  }
  Routine Throws() {
    // Makes the throw happen while the engine runs the routine in a frame, not inside
    // StartRoutine.
    co_await NextFrame();
    throw std::runtime_error("boom");
  }
  void OnPhysicsStep() override { ++physicsSteps; }
  void Ping() { events.push_back("ping@" + std::to_string(engine().time().frameCount)); }
  void OnCreate() override {
    // Lets Invoke reach the method through the name "Ping".
    AnswerMessage("Ping", [this](const Value&) { Ping(); });
  }
};

class RoutineTest : public EngineTest {
 protected:
  // The object's name "W" appears in the log line that the exception test expects.
  Waiter* MakeWaiter() { return engine.CreateObject("W")->AddComponent<Waiter>(); }
};

struct ScaleCase {
  float timeScale;
  int framesUntilHalfSecond;  // at 1/60 s frames, game time 0.5 s
};

class RoutineScaleTest : public RoutineTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(RoutineScaleTest, WaitSecondsCountsGameTime) {
  Waiter* w = MakeWaiter();
  engine.time().timeScale = GetParam().timeScale;
  w->StartRoutine(w->WaitThenMark(0.5f, "done"));
  // One frame short must not end the wait. At scale 0.35, 85 frames add up to 85 / 60 * 0.35 =
  // 0.496 s and the 86th brings 0.502 s.
  Step(GetParam().framesUntilHalfSecond - 1);
  EXPECT_TRUE(w->events.empty());
  Step(1);
  ASSERT_EQ(w->events.size(), 1u);
}

// 0.5 s at 1/60 s frames is 30 frames at scale 1; at 0.35 game time grows by 1/60 * 0.35 a frame.
INSTANTIATE_TEST_SUITE_P(Scales, RoutineScaleTest,
                         ::testing::Values(ScaleCase{1.0f, 30}, ScaleCase{0.35f, 86}, ScaleCase{2.0f, 15}));

TEST_F(RoutineTest, TimeScaleZeroFreezesGameTimeWaitsButNotRealTimeWaits) {
  Waiter* w = MakeWaiter();
  w->StartRoutine(w->WaitThenMark(0.1f, "game"));
  // The lambda captures nothing and gets the component as a parameter. Parameters are copied into
  // the coroutine's frame, whereas captures would die with the temporary lambda while the routine
  // still waits.
  w->StartRoutine([](Waiter* self) -> Routine {
    co_await WaitRealSeconds{0.1f};
    self->events.push_back("real");
  }(w));
  engine.time().timeScale = 0;
  // Ten times the wait in real time, yet no game time passes, so just the real-time wait ends.
  StepSeconds(1.0f);
  EXPECT_EQ(w->events, (std::vector<std::string>{"real"}));
  EXPECT_EQ(engine.time().deltaTime, 0.0f);
  engine.time().timeScale = 1;
  StepSeconds(0.2f);
  ASSERT_EQ(w->events.size(), 2u);
}

TEST_F(RoutineTest, NestedRoutinesContinueTheirCaller) {
  Waiter* w = MakeWaiter();
  w->StartRoutine(w->Chain());
  // Both marks are there before any step, as starting runs through the nested call down to its
  // first wait.
  EXPECT_EQ(w->events, (std::vector<std::string>{"chain start", "nested start"}));
  Step();
  // A single step ends the nested routine and carries its caller on, with no extra frame between
  // the two.
  EXPECT_EQ(w->events.back(), "chain after nested");
  Step();
  EXPECT_EQ(w->events.back(), "chain next frame");
}

TEST_F(RoutineTest, StopByHandleByNameAndAll) {
  Waiter* w = MakeWaiter();
  RoutineHandle a = w->StartRoutine(w->Forever("a"), "A");
  w->StartRoutine(w->Forever("b"), "B");
  w->StartRoutine(w->Forever("c"), "C");
  w->events.clear();
  Step();
  EXPECT_EQ(w->events, (std::vector<std::string>{"a", "b", "c"}));
  w->StopRoutine(a);
  // The handle reports the stop at once, without a step.
  EXPECT_FALSE(a.running());
  w->events.clear();
  Step();
  EXPECT_EQ(w->events, (std::vector<std::string>{"b", "c"}));
  w->StopRoutine("B");
  w->events.clear();
  Step();
  EXPECT_EQ(w->events, (std::vector<std::string>{"c"}));
  w->StopAllRoutines();
  w->events.clear();
  Step();
  EXPECT_TRUE(w->events.empty());
}

TEST_F(RoutineTest, StoppingByNameStopsOnlyThatComponentsRoutinesOfThatName) {
  Waiter* w = MakeWaiter();
  Waiter* other = MakeWaiter();
  // A routine of this name that has already ended must not keep the name from finding the later
  // one.
  w->StartRoutine(w->WaitThenMark(0, "short"), "B");  // ends in the first frame
  Step(2);
  w->StartRoutine(w->Forever("w"), "B");  // the name again, after the first one ended
  w->StartRoutine(w->Forever("w2"), "C");
  // Same name on another component, which the stop by name below must leave running.
  other->StartRoutine(other->Forever("other"), "B");
  EXPECT_TRUE(w->IsRoutineRunning("B"));
  w->StopRoutine("B");
  EXPECT_FALSE(w->IsRoutineRunning("B"));
  EXPECT_TRUE(w->IsRoutineRunning("C"));
  EXPECT_TRUE(other->IsRoutineRunning("B"));
  w->events.clear();
  other->events.clear();
  Step();
  EXPECT_EQ(w->events, (std::vector<std::string>{"w2"}));
  EXPECT_EQ(other->events, (std::vector<std::string>{"other"}));
}

TEST_F(RoutineTest, DeactivationAndDestructionStopRoutines) {
  Waiter* w = MakeWaiter();
  RoutineHandle h = w->StartRoutine(w->Forever("x"));
  w->object().SetActive(false);
  EXPECT_FALSE(h.running());
  // Switching the object on again does not bring the stopped routine back.
  w->object().SetActive(true);
  w->events.clear();
  Step();
  EXPECT_TRUE(w->events.empty());

  Waiter* v = MakeWaiter();
  RoutineHandle g = v->StartRoutine(v->Forever("y"));
  engine.Destroy(&v->object());
  // Destruction takes effect at the end of a frame, so the handle is checked after stepping.
  Step(2);
  EXPECT_FALSE(g.running());
}

TEST_F(RoutineTest, DisablingTheComponentAloneKeepsRoutinesRunning) {
  Waiter* w = MakeWaiter();
  w->StartRoutine(w->Forever("x"));
  // Unlike switching off the whole object, which stops its routines.
  w->SetEnabled(false);
  w->events.clear();
  Step();
  EXPECT_EQ(w->events, (std::vector<std::string>{"x"}));
}

TEST_F(RoutineTest, AwaitingAnotherRoutineAndConditions) {
  Waiter* w = MakeWaiter();
  RoutineHandle slow = w->StartRoutine(w->WaitThenMark(0.1f, "slow"));
  bool flag = false;
  // The flag is passed as a pointer to the test's local variable, so the condition sees the change
  // made later; the local outlives the last step.
  w->StartRoutine([](Waiter* self, RoutineHandle other, bool* f) -> Routine {
    co_await other;
    self->events.push_back("after slow");
    co_await WaitUntil{[f] { return *f; }};
    self->events.push_back("flag set");
  }(w, slow, &flag));
  // 0.2 s is enough for the 0.1 s wait and for the waiter to go on, giving two events; the flag is
  // still false and holds the third back.
  StepSeconds(0.2f);
  ASSERT_EQ(w->events.size(), 2u);
  EXPECT_EQ(w->events[1], "after slow");
  flag = true;
  Step();
  EXPECT_EQ(w->events.back(), "flag set");
}

// A routine awaiting another goes on in the pass in which that one ends when it comes after it in
// the pass, in the next frame's pass when it comes before it or the other was stopped between
// frames; every waiter is told, and a waiter stopped while it waits never goes on.
TEST_F(RoutineTest, AWaiterGoesOnInThePassAfterTheAwaitedRoutineEnds) {
  enum class End { Itself, ByHandle, ByName, Deactivated };
  struct Case {
    const char* what;
    // Start order sets the order within a pass: true puts the awaited routine ahead of its
    // waiters, false behind them.
    bool awaitedStartsFirst;
    End end;
    int framesAfterTheEnd;  // the waiters' frame minus the frame in which the awaited one ended
  };
  const Case cases[] = {
      {"ends by itself, earlier in the pass", true, End::Itself, 0},
      {"ends by itself, later in the pass", false, End::Itself, 1},
      {"stopped by handle", true, End::ByHandle, 1},
      {"stopped by handle, later in the pass", false, End::ByHandle, 1},
      {"stopped by name", true, End::ByName, 1},
      {"its object deactivated", false, End::Deactivated, 1},
  };
  for (const Case& c : cases) {
    Waiter* owner = engine.CreateObject("Awaited")->AddComponent<Waiter>();
    Waiter* w = MakeWaiter();
    RoutineHandle awaited;
    auto startAwaited = [&] {
      // The routine that ends by itself waits 0.1 s; for the other cases it must run until the
      // test stops it.
      awaited = owner->StartRoutine(c.end == End::Itself ? owner->WaitThenMark(0.1f, "end") : owner->Forever("tick"), "Awaited");
    };
    if (c.awaitedStartsFirst) startAwaited();
    // The handle may still be empty here. Its address is passed, and the routine reads it one
    // frame later, after both start orders have filled it in.
    w->StartRoutine(w->AwaitThenMark(&awaited, "first"));
    w->StartRoutine(w->AwaitThenMark(&awaited, "second"));
    RoutineHandle dropped = w->StartRoutine(w->AwaitThenMark(&awaited, "dropped"));
    if (!c.awaitedStartsFirst) startAwaited();
    // Brings the waiters past their first frame and on to the awaited routine, which is still
    // running at this point.
    Step(2);
    w->StopRoutine(dropped);  // waiting by now
    int64_t endFrame = 0;
    if (c.end == End::Itself) {
      // The limit of 20 steps keeps a routine that fails to end from hanging the test.
      for (int i = 0; i < 20 && awaited.running(); ++i) Step();
      // The mark must carry the current frame number, which proves that the loop stopped in the
      // very frame in which the routine ended.
      ASSERT_EQ(owner->events.back(), "end@" + std::to_string(engine.time().frameCount)) << c.what;
      endFrame = engine.time().frameCount;
    } else {
      Step(3);
      if (c.end == End::ByHandle) owner->StopRoutine(awaited);
      if (c.end == End::ByName) owner->StopRoutine("Awaited");
      if (c.end == End::Deactivated) owner->object().SetActive(false);
      // The stop falls between frames, so this is the last completed frame and the waiters are due
      // in the one after it.
      endFrame = engine.time().frameCount;
      // Stopping the awaited routine must not run its waiters inside the stopping call.
      EXPECT_TRUE(w->events.empty()) << c.what;
    }
    while (w->events.size() < 2 && engine.time().frameCount < endFrame + 5) Step();
    std::string at = "@" + std::to_string(endFrame + c.framesAfterTheEnd);
    EXPECT_EQ(w->events, (std::vector<std::string>{"first" + at, "second" + at})) << c.what;
    // Two further frames give the dropped waiter the chance to show up wrongly and the other two
    // the chance to go on twice.
    Step(2);
    EXPECT_EQ(w->events.size(), 2u) << c.what << ": the stopped waiter went on";
    // Clears both objects away, so that no routine of this case runs on into the next one.
    engine.Destroy(&owner->object());
    engine.Destroy(&w->object());
    Step();
  }
}

TEST_F(RoutineTest, PhysicsStepWaitResumesAfterTheStep) {
  Waiter* w = MakeWaiter();
  Step(1, 0.01f);  // no physics step yet at 0.02 s fixed step
  w->StartRoutine(w->AfterPhysics());
  // The two frames of 0.01 s together make one fixed step of 0.02 s. The count in the mark is 1
  // because the routine goes on after the component's physics hook; before it, the mark would read
  // 0.
  Step(1, 0.01f);
  EXPECT_EQ(w->events, (std::vector<std::string>{"after physics 1"}));
}

TEST_F(RoutineTest, DelayedCallsByNameAndCancel) {
  Waiter* w = MakeWaiter();
  w->Invoke("Ping", 0.5f);
  w->Invoke("Ping", 1.0f);
  EXPECT_TRUE(w->IsInvoking("Ping"));
  // At 0.55 s the call due at 0.5 s has run and the one due at 1.0 s is still pending.
  StepSeconds(0.55f);
  EXPECT_EQ(w->events.size(), 1u);
  w->CancelInvoke();
  // Takes the time to 1.55 s, past the moment at which the cancelled call was due.
  StepSeconds(1.0f);
  EXPECT_EQ(w->events.size(), 1u);
  EXPECT_FALSE(w->IsInvoking("Ping"));
  // CancelInvoke leaves ordinary routines alone.
  w->StartRoutine(w->Forever("f"));
  w->Invoke("Ping", 0.1f);
  w->CancelInvoke("Ping");
  w->events.clear();
  Step();
  EXPECT_EQ(w->events, (std::vector<std::string>{"f"}));
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutine) {
  Waiter* w = MakeWaiter();
  RoutineHandle bad = w->StartRoutine(w->Throws(), "Throws");
  w->StartRoutine(w->Forever("ok"));
  // The throw comes in the first of these steps; the other routine has to go on through all three.
  Step(3);
  EXPECT_FALSE(bad.running());
  EXPECT_TRUE(Logged("Routine \"Throws\" on \"W\" failed: boom"));
  EXPECT_GE(std::count(w->events.begin(), w->events.end(), std::string("ok")), 3);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
  Waiter* w = MakeWaiter();
  w->object().SetActive(false);
  // The refused routine does not run even up to its first wait: the list stays empty, and the
  // handle reads as not running.
  RoutineHandle h = w->StartRoutine(w->Forever("x"));
  EXPECT_FALSE(h.running());
  EXPECT_TRUE(w->events.empty());
}

}  // namespace
}  // namespace fl::test
