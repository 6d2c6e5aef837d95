// Fields of a collider changed by code reach the world before the next query (once
// Physics::SyncTransforms has run) and before the next step: the shape's size, centre, radius and
// height, the trigger flag, the object's layer, the scale of its parents and the component's
// switch. Each change is made
// on static geometry and on a posed part of a kinematic group (moved in the same frame), and is
// seen through a ray that the change turns from a miss into a hit or back.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "tests/physics/physics_fixture.h"

namespace fl::test {
namespace {

enum class Shape { Box, Sphere, Capsule };

struct FieldChange {
  const char* name;
  Shape shape;
  std::function<void(Collider&)> change;
  RaycastQuery probe;
  bool hitBefore, hitAfter;
};

void PrintTo(const FieldChange& c, std::ostream* os) { *os << c.name; }

RaycastQuery Down(float x) { return {.origin = {x, 10, 0}, .direction = {0, -1, 0}, .maxDistance = 20}; }

template <class T>
std::function<void(Collider&)> On(std::function<void(T&)> f) {
  return [f](Collider& c) { f(static_cast<T&>(c)); };
}

const FieldChange kChanges[] = {
    {"BoxSize", Shape::Box, On<BoxCollider>([](BoxCollider& b) { b.size = {3, 1, 1}; }), Down(1.2f), false, true},
    {"BoxCentre", Shape::Box, On<BoxCollider>([](BoxCollider& b) { b.center = {1.2f, 0, 0}; }), Down(1.2f), false,
     true},
    {"SphereRadius", Shape::Sphere, On<SphereCollider>([](SphereCollider& s) { s.radius = 1.5f; }), Down(1.2f), false,
     true},
    {"SphereCentre", Shape::Sphere, On<SphereCollider>([](SphereCollider& s) { s.center = {1.2f, 0, 0}; }), Down(1.2f),
     false, true},
    {"CapsuleRadius", Shape::Capsule, On<CapsuleCollider>([](CapsuleCollider& c) { c.radius = 1.5f; }), Down(1.2f),
     false, true},
    {"CapsuleHeight", Shape::Capsule, On<CapsuleCollider>([](CapsuleCollider& c) { c.height = 4; }),
     {.origin = {0, 1.5f, -10}, .direction = {0, 0, 1}, .maxDistance = 20}, false, true},
    {"CapsuleCentre", Shape::Capsule, On<CapsuleCollider>([](CapsuleCollider& c) { c.center = {1.2f, 0, 0}; }),
     Down(1.2f), false, true},
    {"BecomesTrigger", Shape::Box, [](Collider& c) { c.isTrigger = true; }, Down(0), true, false},
    {"StopsBeingTrigger", Shape::Sphere, [](Collider& c) { c.isTrigger = false; }, Down(0), false, true},
    {"LayerLeavesTheMask", Shape::Capsule, [](Collider& c) { c.object().SetLayer(5); },
     {.origin = {0, 10, 0}, .direction = {0, -1, 0}, .maxDistance = 20, .layerMask = ~(1u << 5)}, true, false},
    {"SwitchedOff", Shape::Box, [](Collider& c) { c.SetEnabled(false); }, Down(0), true, false},
    // The scale comes from the whole parent chain: a parent scaled to 3 makes the 0.5 m sphere 1.5 m.
    {"ParentScaled", Shape::Sphere, [](Collider& c) { c.transform().parent()->SetLocalScale({3, 3, 3}); }, Down(1.2f),
     false, true},
};

enum class Placement { Static, GroupedPart };
enum class Sync { SyncTransforms, Step };

class ColliderFieldChangeTest : public PhysicsTest,
                                public ::testing::WithParamInterface<std::tuple<FieldChange, Placement, Sync>> {
 protected:
  Collider* Build(Shape shape, Placement placement) {
    SceneObject* root = engine.CreateObject("Character");
    SceneObject* part = engine.CreateObject("Part");
    part->transform().SetParent(&root->transform(), false);
    if (placement == Placement::GroupedPart) {
      auto* rb = part->AddComponent<Rigidbody>();
      rb->isKinematic = true;
      rb->SetKinematicGroup(root);
    }
    switch (shape) {
      case Shape::Box:
        return part->AddComponent<BoxCollider>();
      case Shape::Sphere:
        return part->AddComponent<SphereCollider>();
      case Shape::Capsule:
        return part->AddComponent<CapsuleCollider>();
    }
    return nullptr;
  }
};

TEST_P(ColliderFieldChangeTest, ReachesTheWorldBeforeTheNextQueryOrStep) {
  const auto& [c, placement, sync] = GetParam();
  Collider* collider = Build(c.shape, placement);
  if (std::string(c.name) == "StopsBeingTrigger") collider->isTrigger = true;
  Steps(2);
  ASSERT_EQ(physics.Raycast(c.probe).has_value(), c.hitBefore);

  c.change(*collider);
  if (placement == Placement::GroupedPart)  // posed in the same frame, as an animator does
    collider->transform().SetLocalPosition({0, 0, 0.1f});
  if (sync == Sync::SyncTransforms)
    physics.SyncTransforms();
  else
    Steps(1);
  auto hit = physics.Raycast(c.probe);
  ASSERT_EQ(hit.has_value(), c.hitAfter);
  if (hit) {
    EXPECT_EQ(hit->collider, collider);
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<FieldChange, Placement, Sync>>& param) {
  const auto& [c, placement, sync] = param.param;
  return std::string(c.name) + (placement == Placement::Static ? "_Static" : "_GroupedPart") +
         (sync == Sync::SyncTransforms ? "_Query" : "_Step");
}

INSTANTIATE_TEST_SUITE_P(EachField, ColliderFieldChangeTest,
                         ::testing::Combine(::testing::ValuesIn(kChanges),
                                            ::testing::Values(Placement::Static, Placement::GroupedPart),
                                            ::testing::Values(Sync::SyncTransforms, Sync::Step)),
                         CaseName);

}  // namespace
}  // namespace fl::test
