// Lookups by type in the scene (FindObjectOfType, FindObjectsOfType): scene order of objects,
// component order within an object, base-class and interface queries, inactive and destroyed
// objects and components, and a long random run checked against a plain walk over every object.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/core/registry.h"

namespace fl::test {

class IndexedShape : public Component {};
class IndexedBox final : public IndexedShape {
 public:
  static void Describe(TypeBuilder<IndexedBox>&) {}
};
class IndexedBall : public IndexedShape {
 public:
  static void Describe(TypeBuilder<IndexedBall>&) {}
};
// An interface that is not a component: reached through a second base.
class IndexedMarker {
 public:
  virtual ~IndexedMarker() = default;
  virtual int mark() const { return 1; }
};
class IndexedFlag : public Component, public IndexedMarker {
 public:
  static void Describe(TypeBuilder<IndexedFlag>&) {}
};
class IndexedPlain : public Component {
 public:
  static void Describe(TypeBuilder<IndexedPlain>&) {}
};
FL_REGISTER_COMPONENT(IndexedBox)
FL_REGISTER_COMPONENT(IndexedBall)
FL_REGISTER_COMPONENT(IndexedFlag)
FL_REGISTER_COMPONENT(IndexedPlain)

namespace {

// What the lookups must return: every object in AllObjects order, each one's components in order.
template <class T>
std::vector<T*> WalkEveryObject(const Engine& e, bool includeInactive) {
  std::vector<T*> out;
  for (SceneObject* o : e.AllObjects()) {
    if (o->IsDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
    for (T* t : o->GetComponents<T>()) out.push_back(t);
  }
  return out;
}

class FindByTypeTest : public EngineTest {
 protected:
  template <class T>
  void ExpectLookupsMatchTheWalk(const std::string& where) {
    for (bool inactive : {false, true}) {
      std::vector<T*> expected = WalkEveryObject<T>(engine, inactive);
      ASSERT_EQ(engine.FindObjectsOfType<T>(inactive), expected) << where << " inactive=" << inactive;
      ASSERT_EQ(engine.FindObjectOfType<T>(inactive), expected.empty() ? nullptr : expected.front())
          << where << " inactive=" << inactive;
    }
  }
  void ExpectAllLookupsMatchTheWalk(const std::string& where) {
    ExpectLookupsMatchTheWalk<IndexedShape>(where);
    ExpectLookupsMatchTheWalk<IndexedBox>(where);
    ExpectLookupsMatchTheWalk<IndexedBall>(where);
    ExpectLookupsMatchTheWalk<IndexedMarker>(where);
    ExpectLookupsMatchTheWalk<IndexedFlag>(where);
    ExpectLookupsMatchTheWalk<IndexedPlain>(where);
    ExpectLookupsMatchTheWalk<Component>(where);
  }
};

TEST_F(FindByTypeTest, TheFirstInTheSceneFollowsObjectOrderThenComponentOrder) {
  SceneObject* a = engine.CreateObject("A");
  SceneObject* b = engine.CreateObject("B");
  SceneObject* c = engine.CreateObject("C");
  // Added newest object first: the order of additions must not leak into the result.
  IndexedBall* cBall = c->AddComponent<IndexedBall>();
  IndexedBox* bBox = b->AddComponent<IndexedBox>();
  IndexedBox* aBox1 = a->AddComponent<IndexedBox>();
  IndexedBall* aBall = a->AddComponent<IndexedBall>();
  IndexedBox* aBox2 = a->AddComponent<IndexedBox>();
  IndexedFlag* bFlag = b->AddComponent<IndexedFlag>();

  EXPECT_EQ(engine.FindObjectOfType<IndexedShape>(), aBox1);
  EXPECT_EQ(engine.FindObjectOfType<IndexedBall>(), aBall);
  EXPECT_EQ(engine.FindObjectsOfType<IndexedShape>(),
            (std::vector<IndexedShape*>{aBox1, aBall, aBox2, bBox, cBall}));
  EXPECT_EQ(engine.FindObjectsOfType<IndexedBox>(), (std::vector<IndexedBox*>{aBox1, aBox2, bBox}));
  EXPECT_EQ(engine.FindObjectOfType<IndexedMarker>(), static_cast<IndexedMarker*>(bFlag));
  EXPECT_EQ(engine.FindObjectOfType<IndexedPlain>(), nullptr);
  EXPECT_TRUE(engine.FindObjectsOfType<IndexedPlain>().empty());

  // A copy is a new object: it comes after every older one, whatever it was copied from.
  SceneObject* copyOfA = engine.Instantiate(*a);
  std::vector<IndexedShape*> copies = copyOfA->GetComponents<IndexedShape>();
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(engine.FindObjectsOfType<IndexedShape>(),
            (std::vector<IndexedShape*>{aBox1, aBall, aBox2, bBox, cBall, copies[0], copies[1], copies[2]}));
  ExpectAllLookupsMatchTheWalk("after the copy");
}

TEST_F(FindByTypeTest, InactiveObjectsOnlyWhenAskedAndDestroyedOnesNever) {
  SceneObject* parent = engine.CreateObject("Parent");
  SceneObject* child = engine.CreateObject("Child");
  child->transform().SetParent(&parent->transform());
  IndexedBox* hidden = child->AddComponent<IndexedBox>();
  SceneObject* later = engine.CreateObject("Later");
  IndexedBox* visible = later->AddComponent<IndexedBox>();

  parent->SetActive(false);
  EXPECT_EQ(engine.FindObjectOfType<IndexedBox>(), visible);
  EXPECT_EQ(engine.FindObjectOfType<IndexedBox>(true), hidden);
  EXPECT_EQ(engine.FindObjectsOfType<IndexedShape>(), (std::vector<IndexedShape*>{visible}));
  EXPECT_EQ(engine.FindObjectsOfType<IndexedShape>(true), (std::vector<IndexedShape*>{hidden, visible}));

  // Destroyed objects and components are gone from the moment of the call, not the frame's end.
  engine.Destroy(parent);
  EXPECT_EQ(engine.FindObjectOfType<IndexedBox>(true), visible);
  IndexedBall* ball = later->AddComponent<IndexedBall>();
  engine.Destroy(visible);
  EXPECT_EQ(engine.FindObjectOfType<IndexedShape>(), ball);
  EXPECT_EQ(engine.FindObjectOfType<IndexedBox>(true), nullptr);
  Step();
  EXPECT_EQ(engine.FindObjectsOfType<IndexedShape>(true), (std::vector<IndexedShape*>{ball}));

  // Every box is gone; a new one is found again.
  IndexedBox* fresh = engine.CreateObject("Fresh")->AddComponent<IndexedBox>();
  EXPECT_EQ(engine.FindObjectsOfType<IndexedShape>(), (std::vector<IndexedShape*>{ball, fresh}));
  engine.Destroy(ball);
  EXPECT_EQ(engine.FindObjectOfType<IndexedShape>(), fresh);
}

TEST_F(FindByTypeTest, ATypeWithNoLiveMemberAtTheFirstLookupIsFoundOnceItHasOne) {
  // A ball existed and is gone before anything looks for shapes: the first lookup has no member
  // of that type to test, and must not decide that balls are no shapes.
  engine.Destroy(engine.CreateObject("Gone")->AddComponent<IndexedBall>());
  Step();
  EXPECT_EQ(engine.FindObjectOfType<IndexedShape>(), nullptr);
  EXPECT_EQ(engine.FindObjectOfType<IndexedMarker>(), nullptr);
  IndexedBall* back = engine.CreateObject("Back")->AddComponent<IndexedBall>();
  EXPECT_EQ(engine.FindObjectOfType<IndexedShape>(), back);
  EXPECT_EQ(engine.FindObjectOfType<IndexedMarker>(), nullptr);
  EXPECT_EQ(engine.FindObjectsOfType<IndexedShape>(), (std::vector<IndexedShape*>{back}));
}

TEST_F(FindByTypeTest, ALongRandomRunAgreesWithAWalkOverEveryObject) {
  std::mt19937 rng(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto live = [&] {
    std::vector<SceneObject*> out;
    for (SceneObject* o : engine.AllObjects())
      if (!o->IsDestroyed()) out.push_back(o);
    return out;
  };
  for (int step = 0; step < 600; ++step) {
    std::vector<SceneObject*> objects = live();
    SceneObject* some =
        objects.empty() ? nullptr : objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))];
    int op = pick(10);
    if (op <= 2 || !some) {
      SceneObject* o = engine.CreateObject("O" + std::to_string(step));
      if (some && pick(2) == 0) o->transform().SetParent(&some->transform());
    } else if (op <= 4) {
      switch (pick(4)) {
        case 0: some->AddComponent<IndexedBox>(); break;
        case 1: some->AddComponent<IndexedBall>(); break;
        case 2: some->AddComponent<IndexedFlag>(); break;
        default: some->AddComponent<IndexedPlain>(); break;
      }
    } else if (op == 5) {
      some->SetActive(!some->activeSelf());
    } else if (op == 6) {
      engine.Destroy(some);
    } else if (op == 7) {
      const auto& components = some->components();
      if (!components.empty())
        engine.Destroy(components[static_cast<size_t>(pick(static_cast<int>(components.size())))].get());
    } else if (op == 8) {
      engine.Instantiate(*some);
    } else {
      Step();
    }
    ExpectAllLookupsMatchTheWalk("step " + std::to_string(step) + " op " + std::to_string(op));
  }
}

}  // namespace
}  // namespace fl::test
