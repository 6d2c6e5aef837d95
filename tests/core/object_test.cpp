/*
 * Exercises scene objects as game code uses them: the transform tree, lookup, messages by name,
 * copying and layers. A small registered component supplies the fields that copying must carry
 * over and the messages that sending must reach. Each test builds its own little tree in the
 * fixture's engine. Misuse is expected to leave a log line and a sane state, so several tests
 * check the log as well as the result.
 */
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/core/registry.h"

namespace fl::test {

class Health : public Component {
 public:
  float hitPoints = 100;
  int hits = 0;
  Ref<SceneObject> buddy;
  std::vector<float> history;
  void ApplyDamage(float d) {
    hitPoints -= d;
    ++hits;
    history.push_back(d);
  }
  void Die() { hitPoints = 0; }
  // Makes members known by name: SendMessage and its variants find the two methods through the
  // names given here, and the Instantiate test relies on the two fields being listed.
  static void Describe(TypeBuilder<Health>& t) {
    t.Field("hitPoints", &Health::hitPoints);
    t.Field("buddy", &Health::buddy);
    t.Message("ApplyDamage", &Health::ApplyDamage);
    t.Message("Die", &Health::Die);
  }
};
FL_REGISTER_COMPONENT(Health)

namespace {

// Positions pass through rotations and scales, so they are compared within a tolerance on each
// axis.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class ObjectTest : public EngineTest {};

TEST_F(ObjectTest, TransformTreeComposesAndReparentingKeepsWorldPoseOrNot) {
  SceneObject* a = engine.CreateObject("A");
  SceneObject* b = engine.CreateObject("B");
  a->transform().SetPosition({10, 0, 0});
  a->transform().SetRotation(Quaternion::Euler(0, 90, 0));
  b->transform().SetPosition({10, 0, 5});
  // Keeping the world pose means working out new local values. B lies 5 along world z from A; with
  // A turned by 90 degrees, its right axis points along world -z, hence local x = -5.
  b->transform().SetParent(&a->transform(), true);
  ExpectNear(b->transform().position(), {10, 0, 5});
  ExpectNear(b->transform().localPosition(), {-5, 0, 0});
  a->transform().SetPosition({0, 0, 0});
  ExpectNear(b->transform().position(), {0, 0, 5});

  SceneObject* c = engine.CreateObject("C");
  c->transform().SetLocalPosition({0, 0, 1});
  // Here the local values stay and the world position changes instead, from (0, 0, 1) to (1, 0,
  // 0).
  c->transform().SetParent(&a->transform(), false);
  ExpectNear(c->transform().localPosition(), {0, 0, 1});
  ExpectNear(c->transform().position(), {1, 0, 0});  // a's forward is world right

  // A change to an ancestor has to show in the child's version too, or code that compares versions
  // would keep a stale world pose.
  uint64_t before = c->transform().version();
  a->transform().SetLocalScale({2, 2, 2});
  EXPECT_NE(c->transform().version(), before);
  ExpectNear(c->transform().position(), {2, 0, 0});
  // Shows that the log has no such line yet, so the later match must come from the SetParent call.
  EXPECT_EQ(Logged("own descendant"), false);
  // C is a child of A, so this would close a loop. The call is refused with a log line and A stays
  // a root.
  a->transform().SetParent(&c->transform());
  EXPECT_TRUE(Logged("own descendant"));
  EXPECT_EQ(a->transform().parent(), nullptr);
}

TEST_F(ObjectTest, FindingByNamePathTagTypeAndHierarchy) {
  SceneObject* canvas = engine.CreateObject("Canvas");
  SceneObject* main = engine.CreateObject("Main");
  main->transform().SetParent(&canvas->transform());
  SceneObject* button = engine.CreateObject("Missions");
  button->transform().SetParent(&main->transform());
  button->SetTag("Usable");
  button->AddComponent<Health>();

  // Paths work with or without the leading slash.
  EXPECT_EQ(engine.FindByPath("/Canvas/Main/Missions"), button);
  EXPECT_EQ(engine.FindByPath("Canvas/Main"), main);
  EXPECT_EQ(engine.FindByPath("/Canvas/Nope"), nullptr);
  EXPECT_EQ(engine.Find("Missions"), button);
  EXPECT_EQ(engine.FindWithTag("Usable"), button);
  EXPECT_EQ(button->Path(), "/Canvas/Main/Missions");
  EXPECT_EQ(canvas->GetComponentInChildren<Health>(), button->GetComponent<Health>());
  // The search upwards begins at the object itself, so the button finds its own component.
  EXPECT_EQ(button->GetComponentInParent<Health>(), button->GetComponent<Health>());
  EXPECT_EQ(engine.FindObjectOfType<Health>(), button->GetComponent<Health>());
  EXPECT_EQ(button->GetComponentByName("Health"), button->GetComponent<Health>());

  // Inactive objects are invisible to Find and FindObjectOfType, but not to paths.
  main->SetActive(false);
  EXPECT_EQ(engine.Find("Missions"), nullptr);
  EXPECT_EQ(engine.FindObjectOfType<Health>(), nullptr);
  EXPECT_EQ(engine.FindObjectOfType<Health>(true), button->GetComponent<Health>());
  EXPECT_EQ(canvas->GetComponentInChildren<Health>(), nullptr);
  EXPECT_EQ(canvas->GetComponentInChildren<Health>(true), button->GetComponent<Health>());
  EXPECT_EQ(engine.FindByPath("/Canvas/Main/Missions"), button);
}

TEST_F(ObjectTest, MessagesByNameWithAndWithoutReceiverAndUpwards) {
  SceneObject* npc = engine.CreateObject("NPC");
  Health* h = npc->AddComponent<Health>();
  SceneObject* arm = engine.CreateObject("Arm");
  arm->transform().SetParent(&npc->transform());

  // An integer argument is accepted for the float parameter: 100 - 30 = 70.
  EXPECT_TRUE(npc->SendMessage("ApplyDamage", 30));
  EXPECT_FLOAT_EQ(h->hitPoints, 70);
  EXPECT_FALSE(arm->SendMessage("ApplyDamage", 5, SendOptions::DontRequireReceiver));
  // Must come before the next send, which does write this line to the log.
  EXPECT_FALSE(Logged("has no receiver"));
  EXPECT_FALSE(arm->SendMessage("ApplyDamage", 5));
  EXPECT_TRUE(Logged("SendMessage ApplyDamage has no receiver on \"Arm\""));
  // The arm has no receiver, so the message climbs to its parent: 70 - 10 = 60.
  EXPECT_TRUE(arm->SendMessageUpwards("ApplyDamage", 10));
  EXPECT_FLOAT_EQ(h->hitPoints, 60);
  EXPECT_TRUE(npc->BroadcastMessage("Die"));
  EXPECT_FLOAT_EQ(h->hitPoints, 0);
  // Disabled components still answer; inactive objects do not.
  h->SetEnabled(false);
  EXPECT_TRUE(npc->SendMessage("ApplyDamage", 1));
  npc->SetActive(false);
  EXPECT_FALSE(npc->SendMessage("ApplyDamage", 1, SendOptions::DontRequireReceiver));
  // An argument of the wrong kind is reported, not crashed on.
  npc->SetActive(true);
  npc->SendMessage("ApplyDamage", Value(Value::Array{1, 2}));
  EXPECT_TRUE(Logged("cannot take the argument"));
}

TEST_F(ObjectTest, InstantiateCopiesFieldsAndRemapsInternalReferences) {
  SceneObject* tmpl = engine.CreateObject("Soldier");
  SceneObject* head = engine.CreateObject("Head");
  head->transform().SetParent(&tmpl->transform());
  head->transform().SetLocalPosition({0, 1.7f, 0});
  SceneObject* outsider = engine.CreateObject("Outsider");
  Health* h = tmpl->AddComponent<Health>();
  h->hitPoints = 42;
  // One reference points inside the copied tree and the other, on the head, outside it. The first
  // must lead to the copy's own head, the second must still lead to the same outsider.
  h->buddy = head;
  Health* h2 = head->AddComponent<Health>();
  h2->buddy = outsider;

  SceneObject* copy = engine.Instantiate(*tmpl, Vector3{5, 0, 0}, Quaternion::Identity());
  ASSERT_NE(copy, nullptr);
  Health* ch = copy->GetComponent<Health>();
  ASSERT_NE(ch, nullptr);
  EXPECT_FLOAT_EQ(ch->hitPoints, 42);
  ASSERT_TRUE(ch->buddy);
  EXPECT_NE(ch->buddy.get(), head);
  EXPECT_EQ(ch->buddy.get(), &copy->transform().Find("Head")->object());
  EXPECT_EQ(copy->transform().Find("Head")->object().GetComponent<Health>()->buddy.get(), outsider);
  // The root is placed at (5, 0, 0) and the head keeps its local offset of 1.7 in y.
  ExpectNear(copy->transform().Find("Head")->position(), {5, 1.7f, 0});
}

TEST_F(ObjectTest, LayersAreClampedIntoRange) {
  SceneObject* o = engine.CreateObject("O");
  o->SetLayer(13);
  EXPECT_EQ(o->layer(), 13);
  // A layer beyond the range is not ignored: 40 becomes 31, the highest layer, and a log line
  // reports it.
  o->SetLayer(40);
  EXPECT_EQ(o->layer(), 31);
  EXPECT_TRUE(Logged("outside 0..31"));
}

}  // namespace
}  // namespace fl::test
