// Contact and trigger events as the components hear them: order, content, and what happens when
// colliders are switched off, destroyed or deactivated, also from inside an event.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/physics/physics_fixture.h"

namespace fl::test {
namespace {

using Lines = std::vector<std::string>;

class EventsTest : public PhysicsTest {
 protected:
  SceneObject* Volume(const std::string& name, Vector3 position, Vector3 size = {2, 2, 2}) {
    SceneObject* o = StaticBox(name, position, size);
    o->GetComponent<BoxCollider>()->isTrigger = true;
    return o;
  }
  // A ball without gravity, so that it stays where it is put.
  SceneObject* FloatingBall(const std::string& name, Vector3 position, float radius = 0.25f) {
    SceneObject* o = DynamicSphere(name, position, radius);
    o->GetComponent<Rigidbody>()->useGravity = false;
    return o;
  }
  static int Count(const Lines& lines, const std::string& line) {
    return int(std::count(lines.begin(), lines.end(), line));
  }
};

TEST_F(EventsTest, ContactBeginsStaysAndEndsOnBothSides) {
  SceneObject* floor = Floor();
  SceneObject* box = DynamicBox("Box", {0, 2, 0});
  EventLog* floorLog = Listen(floor);
  EventLog* boxLog = Listen(box);
  Lines lines;
  for (int i = 0; i < 40 && lines.empty(); ++i) {
    Steps(1);
    lines = TakeEvents();
  }
  // The floor's collider was made first, so the floor hears first.
  EXPECT_EQ(lines, (Lines{"ContactBegin Floor Box", "ContactBegin Box Floor"}));
  ASSERT_EQ(boxLog->beginNormals.size(), 1u);
  EXPECT_GT(boxLog->beginNormals[0].y, 0.99f);
  EXPECT_LT(floorLog->beginNormals[0].y, -0.99f);
  const Contact& heard = boxLog->begins[0];
  EXPECT_EQ(&heard.otherObject(), floor);
  EXPECT_EQ(heard.otherCollider, floor->GetComponent<BoxCollider>());
  EXPECT_EQ(heard.thisCollider, box->GetComponent<BoxCollider>());
  EXPECT_EQ(heard.otherRigidbody, nullptr);
  EXPECT_EQ(heard.thisRigidbody, box->GetComponent<Rigidbody>());
  // Falling 1.5 m: about 5.4 m/s down, relative to the still floor.
  EXPECT_NEAR(heard.relativeVelocity.y, -5.4f, 0.3f);
  EXPECT_NEAR(floorLog->begins[0].relativeVelocity.y, 5.4f, 0.3f);
  Steps(1);
  EXPECT_EQ(TakeEvents(), (Lines{"ContactStay Floor Box", "ContactStay Box Floor"}));
  // Once the box sleeps, the pair stays quietly in touch.
  StepSeconds(4.0f, kStep);
  EXPECT_TRUE(box->GetComponent<Rigidbody>()->IsSleeping());
  TakeEvents();
  Steps(1);
  EXPECT_TRUE(TakeEvents().empty());
  box->transform().SetPosition({0, 5, 0});
  Steps(1);
  EXPECT_EQ(TakeEvents(), (Lines{"ContactEnd Floor Box", "ContactEnd Box Floor"}));
}

TEST_F(EventsTest, TriggerReportsEnterStayExitAndExertsNoForce) {
  SceneObject* volume = Volume("Volume", {0, 0, 0});
  SceneObject* ball = FloatingBall("Ball", {-3, 0, 0});
  Listen(volume);
  Listen(ball);
  ball->GetComponent<Rigidbody>()->SetVelocity({5, 0, 0});
  Lines all;
  for (int i = 0; i < 80; ++i) {
    Steps(1);
    for (auto& l : TakeEvents()) all.push_back(l);
  }
  ASSERT_GE(all.size(), 6u);
  EXPECT_EQ(all[0], "TriggerEnter Volume Ball");
  EXPECT_EQ(all[1], "TriggerEnter Ball Volume");
  EXPECT_EQ(all[2], "TriggerStay Volume Ball");
  EXPECT_EQ(all[all.size() - 2], "TriggerExit Volume Ball");
  EXPECT_EQ(all.back(), "TriggerExit Ball Volume");
  EXPECT_EQ(Count(all, "TriggerEnter Volume Ball"), 1);
  EXPECT_NEAR(ball->GetComponent<Rigidbody>()->velocity().x, 5.0f, 1e-4f);
}

TEST_F(EventsTest, DeactivatingATriggerWithABodyInsideSendsTheExitAtOnce) {
  SceneObject* volume = Volume("Volume", {0, 0, 0});
  SceneObject* ball = FloatingBall("Ball", {0, 0, 0});
  Listen(volume);
  Listen(ball);
  Steps(1);
  EXPECT_EQ(TakeEvents(), (Lines{"TriggerEnter Volume Ball", "TriggerEnter Ball Volume"}));
  volume->SetActive(false);
  // Heard during the SetActive call, by the side that is still active.
  EXPECT_EQ(TakeEvents(), (Lines{"TriggerExit Ball Volume"}));
  Steps(3);
  EXPECT_TRUE(TakeEvents().empty());
  volume->SetActive(true);
  Steps(1);
  EXPECT_EQ(TakeEvents(), (Lines{"TriggerEnter Volume Ball", "TriggerEnter Ball Volume"}));
}

TEST_F(EventsTest, SwitchingOffTheColliderComponentTellsBothSides) {
  SceneObject* volume = Volume("Volume", {0, 0, 0});
  SceneObject* ball = FloatingBall("Ball", {0, 0, 0});
  Listen(volume);
  Listen(ball);
  Steps(1);
  TakeEvents();
  ball->GetComponent<SphereCollider>()->SetEnabled(false);
  EXPECT_EQ(TakeEvents(), (Lines{"TriggerExit Volume Ball", "TriggerExit Ball Volume"}));
  Steps(2);
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(EventsTest, DestroyingABodyInsideATriggerSendsTheExitAtTheEndOfTheFrame) {
  SceneObject* volume = Volume("Volume", {0, 0, 0});
  SceneObject* ball = FloatingBall("Ball", {0, 0, 0});
  Listen(volume);
  Listen(ball);
  Steps(1);
  TakeEvents();
  engine.Destroy(ball);
  EXPECT_TRUE(TakeEvents().empty());
  Steps(1);  // no stay for a destroyed object; the exit comes with its destruction
  EXPECT_EQ(TakeEvents(), (Lines{"TriggerExit Volume Ball"}));
  Steps(2);
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(EventsTest, OneStepReportsExitsBeforeEntersAndTriggersBeforeContacts) {
  SceneObject* floor = Floor();
  SceneObject* v1 = Volume("V1", {-2, 3, 0});
  SceneObject* v2 = Volume("V2", {6, 3, 0});
  SceneObject* v3 = Volume("V3", {2, 3, 0});
  SceneObject* ball = FloatingBall("Ball", {-2, 3, 0});
  SceneObject* box = DynamicBox("Box", {5, 0.5f, 5});
  for (SceneObject* o : {floor, v1, v2, v3}) Listen(o);
  Steps(30);
  TakeEvents();
  // In one step the ball leaves V1 for the place where V2 and V3 overlap it, and the box leaves
  // the floor.
  v2->transform().SetPosition({2, 3, 0});
  ball->transform().SetPosition({2, 3, 0});
  box->transform().SetPosition({5, 10, 5});
  Steps(1);
  EXPECT_EQ(TakeEvents(), (Lines{"TriggerExit V1 Ball", "TriggerEnter V2 Ball", "TriggerEnter V3 Ball",
                                 "ContactEnd Floor Box"}));
}

// Deactivates whatever body enters it, like a death zone does.
class Swallow : public Component {
 public:
  void OnTriggerEnter(Collider& other) override {
    if (other.attachedRigidbody()) other.attachedRigidbody()->object().SetActive(false);
  }
};

TEST_F(EventsTest, ABodySwitchedOffDuringDeliveryGetsNoFurtherBeginsOrStays) {
  SceneObject* pit = Volume("Pit", {0, 0, 0}, {4, 2, 4});
  pit->AddComponent<Swallow>();  // hears before the pit's log: the exit still comes after the enter
  SceneObject* first = FloatingBall("First", {-1, 0, 0});
  SceneObject* second = FloatingBall("Second", {1, 0, 0});
  Listen(pit);
  Listen(first);
  Listen(second);
  Steps(1);
  // The pit hears each enter and right after it the exit of the body it switched off; the bodies
  // themselves are inactive by the time their side would hear.
  EXPECT_EQ(TakeEvents(), (Lines{"TriggerEnter Pit First", "TriggerExit Pit First", "TriggerEnter Pit Second",
                                 "TriggerExit Pit Second"}));
  Steps(2);
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_FALSE(first->activeSelf());
}

// Switches off another object when it hears its first event.
class SwitchOff : public Component {
 public:
  SceneObject* victim = nullptr;
  void OnTriggerEnter(Collider&) override {
    if (victim) victim->SetActive(false);
    victim = nullptr;
  }
};

TEST_F(EventsTest, ABeginStillWaitingInTheSameDeliveryIsDroppedWithItsEnd) {
  SceneObject* a = Volume("A", {0, 0, 0});
  SceneObject* b = Volume("B", {0, 0, 0});
  SceneObject* ball = FloatingBall("Ball", {0, 0, 0});
  a->AddComponent<SwitchOff>()->victim = b;  // A's enter comes first and switches B off
  Listen(a);
  Listen(b);
  Listen(ball);
  Steps(1);
  EXPECT_EQ(TakeEvents(), (Lines{"TriggerEnter A Ball", "TriggerEnter Ball A"}));
}

TEST_F(EventsTest, KinematicBodiesTouchDynamicOnesButNotStaticOnes) {
  SceneObject* floor = Floor();
  SceneObject* ghost = engine.CreateObject("Ghost");
  ghost->transform().SetPosition({0, 0, 0});  // half inside the floor
  ghost->AddComponent<Rigidbody>()->isKinematic = true;
  ghost->AddComponent<BoxCollider>()->size = {2, 2, 2};
  SceneObject* box = DynamicBox("Box", {0, 1.6f, 0});
  Listen(floor);
  Listen(box);
  Steps(30);
  Lines lines = TakeEvents();
  EXPECT_EQ(Count(lines, "ContactBegin Box Ghost"), 1);
  EXPECT_EQ(Count(lines, "ContactBegin Floor Ghost"), 0);
  EXPECT_NEAR(box->transform().position().y, 1.5f, 0.02f);
}

TEST_F(EventsTest, ChildColliderEventsReachTheBodyObjectToo) {
  Floor();
  SceneObject* crate = engine.CreateObject("Crate");
  crate->transform().SetPosition({0, 1, 0});
  crate->AddComponent<Rigidbody>();
  SceneObject* part = engine.CreateObject("Part");
  part->transform().SetParent(&crate->transform(), false);
  part->AddComponent<BoxCollider>();
  Listen(crate);
  Listen(part);
  Lines lines;
  for (int i = 0; i < 40 && lines.empty(); ++i) {
    Steps(1);
    lines = TakeEvents();
  }
  EXPECT_EQ(lines, (Lines{"ContactBegin Part Floor", "ContactBegin Crate Floor"}));
}

TEST_F(EventsTest, TriggerOnAKinematicBodyFindsStaticGeometry) {
  StaticBox("Wall", {5, 0, 0}, {1, 4, 4});
  SceneObject* npc = engine.CreateObject("Npc");
  npc->AddComponent<Rigidbody>()->isKinematic = true;
  SceneObject* sense = engine.CreateObject("Sense");
  sense->transform().SetParent(&npc->transform(), false);
  auto* sphere = sense->AddComponent<SphereCollider>();
  sphere->radius = 1;
  sphere->isTrigger = true;
  Listen(sense);
  Steps(1);
  EXPECT_TRUE(TakeEvents().empty());
  npc->transform().SetPosition({4, 0, 0});
  Steps(1);
  EXPECT_EQ(TakeEvents(), (Lines{"TriggerEnter Sense Wall"}));
}

}  // namespace
}  // namespace fl::test
