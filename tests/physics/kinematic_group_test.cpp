// Kinematic bodies that share their group's broadphase entry: every query, contact and event
// still resolves to the part's own collider, body, object and layer, exactly as when each part
// has its own entry; parts follow their transforms; a part moved by MovePosition still carries
// what rests on it; a part read after it was posed in the group is read at that pose; a part
// that turns dynamic falls on its own; removing parts and colliders from a group leaves the rest
// answering.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "tests/physics/physics_fixture.h"

namespace fl::test {
namespace {

// A character: a trunk (box, layer 13) with a head (sphere, layer 13) and an arm (capsule, layer
// 14) as children, each a kinematic body; grouped or not. Built in an engine of its own, so that
// a grouped and an ungrouped copy run the same steps side by side.
struct Character {
  explicit Character(bool grouped) : physics(PhysicsWorld::Install(engine)) {
    Engine::SetCurrent(&engine);
    SetLogToStderr(false);
    engine.time().fixedDeltaTime = kStep;
    SceneObject* floor = engine.CreateObject("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
    root = engine.CreateObject("Character");
    root->transform().SetPosition({3, 0, 2});
    trunk = Part("Trunk", root, {0, 1.2f, 0}, 13);
    trunk->AddComponent<BoxCollider>()->size = {0.4f, 0.6f, 0.3f};
    head = Part("Head", trunk, {0, 0.45f, 0}, 13);
    head->AddComponent<SphereCollider>()->radius = 0.15f;
    arm = Part("Arm", trunk, {0.3f, 0, 0}, 14);
    arm->AddComponent<CapsuleCollider>()->radius = 0.06f;
    arm->GetComponent<CapsuleCollider>()->height = 0.6f;
    if (grouped)
      for (SceneObject* part : {trunk, head, arm}) part->GetComponent<Rigidbody>()->SetKinematicGroup(root);
    Steps(1);
  }
  ~Character() {
    engine.DestroyAllObjects();
    SetLogToStderr(true);
    Engine::SetCurrent(nullptr);
  }
  SceneObject* Part(const std::string& name, SceneObject* parent, Vector3 local, int layer) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetParent(&parent->transform(), false);
    o->transform().SetLocalPosition(local);
    o->SetLayer(layer);
    o->AddComponent<Rigidbody>()->isKinematic = true;
    return o;
  }
  void Steps(int n) {
    Engine::SetCurrent(&engine);
    for (int i = 0; i < n; ++i) engine.Frame(kStep);
  }
  // The arm swings and the trunk turns, as an animator poses them every frame.
  void Pose(float t) {
    trunk->transform().SetLocalRotation(Quaternion::Euler(0, 40 * t, 0));
    arm->transform().SetLocalRotation(Quaternion::Euler(60 * std::sin(3 * t), 0, 0));
  }

  EngineLoop engine;
  PhysicsWorld& physics;
  SceneObject* root = nullptr;
  SceneObject* trunk = nullptr;
  SceneObject* head = nullptr;
  SceneObject* arm = nullptr;
};

// What a query reported, by names, so that two engines' answers compare.
std::string Describe(const std::optional<RaycastHit>& h) {
  if (!h) return "miss";
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, " %.6f %.6f %.6f n %.5f %.5f %.5f d %.6f", h->point.x, h->point.y, h->point.z,
                h->normal.x, h->normal.y, h->normal.z, h->distance);
  return h->collider->object().name() + " layer " + std::to_string(h->collider->object().layer()) + " body " +
         (h->rigidbody ? h->rigidbody->object().name() : "none") + " transform " + h->transform->object().name() +
         numbers;
}

std::vector<std::string> AskEverything(Character& c) {
  PhysicsWorld& p = c.physics;
  const uint32_t all = ~0u, npc = LayerBit(13);
  std::vector<std::string> out;
  struct Ray {
    Vector3 from, direction;
    uint32_t mask;
  } rays[] = {
      {{3, 1.2f, -2}, {0, 0, 1}, all},     // the trunk, head on
      {{3, 1.65f, -2}, {0, 0, 1}, all},    // the head
      {{3.3f, 1.1f, -2}, {0, 0, 1}, all},  // the arm, in front of nothing
      {{3.3f, 1.1f, -2}, {0, 0, 1}, npc},  // the arm's layer left out: nothing behind it
      {{0, 1.2f, 2}, {1, 0, 0}, all},      // along the shoulders: the trunk, the arm behind it
      {{0, 1.2f, 2}, {1, 0, 0}, npc},      // the same without the arm's layer
      {{3, 3, 2}, {0, -1, 0}, all},        // from above: head, then trunk
      {{6, 1.2f, -2}, {0, 0, 1}, all},     // beside the character: the miss
  };
  for (const Ray& r : rays) {
    out.push_back("ray " + Describe(p.Raycast({.origin = r.from, .direction = r.direction, .maxDistance = 20,
                                                .layerMask = r.mask})));
    for (const RaycastHit& h : p.RaycastAll({.origin = r.from, .direction = r.direction, .maxDistance = 20,
                                             .layerMask = r.mask}))
      out.push_back("  all " + Describe(h));
    out.push_back("sphere cast " + Describe(p.SphereCast({r.from, 0.05f, r.direction, 20, r.mask})));
  }
  for (Vector3 centre : {Vector3{3, 1.65f, 2}, Vector3{3.3f, 1.2f, 2}, Vector3{3, 1.2f, 2}}) {
    std::string names = "overlap";
    for (Collider* c2 : p.OverlapSphere({centre, 0.2f, npc})) names += " " + c2->object().name();
    out.push_back(names + (p.CheckSphere({centre, 0.2f, LayerBit(14)}) ? " arm layer" : " no arm layer"));
  }
  return out;
}

TEST(KinematicGroupTest, QueriesResolveToEachPartAsWhenThePartsStandAlone) {
  Character alone(false), grouped(true);
  for (float t : {0.0f, 0.4f, 1.1f}) {
    SCOPED_TRACE("posed at t = " + std::to_string(t));
    alone.Pose(t);
    grouped.Pose(t);
    alone.Steps(1);
    grouped.Steps(1);
    std::vector<std::string> expected = AskEverything(alone);
    EXPECT_EQ(AskEverything(grouped), expected);
    if (t > 0) continue;
    // The table asks what it means to ask: the head and the arm are hit where they stand.
    EXPECT_NE(std::find_if(expected.begin(), expected.end(), [](const std::string& s) { return s.find("ray Head") == 0; }),
              expected.end());
    EXPECT_NE(std::find_if(expected.begin(), expected.end(), [](const std::string& s) { return s.find("ray Arm") == 0; }),
              expected.end());
  }
}

// The arm is swung far out of where it was: the shared entry's box must follow, or the ray that
// crosses only the arm's new place would not even reach the arm.
TEST(KinematicGroupTest, APosedPartIsHitWhereItIsNowAndNotWhereItWas) {
  Character c(true);
  c.arm->transform().SetLocalPosition({1.5f, 0.4f, 0});
  c.arm->transform().SetLocalRotation(Quaternion::Euler(0, 0, 90));  // held out level
  c.Steps(1);
  auto at = [&](Vector3 from) {
    return c.physics.Raycast({.origin = from, .direction = {0, 0, 1}, .maxDistance = 20});
  };
  auto now = at({4.7f, 1.6f, -2});
  ASSERT_TRUE(now);
  EXPECT_EQ(now->collider->object().name(), "Arm");
  EXPECT_EQ(now->rigidbody, c.arm->GetComponent<Rigidbody>());
  EXPECT_NEAR(now->point.z, 2 - 0.06f, 1e-4f);
  auto before = at({3.3f, 1.1f, -2});
  EXPECT_FALSE(before && before->collider->object().name() == "Arm");
  // Queries between steps see a pose set by code once the transforms are synced.
  c.arm->transform().SetLocalPosition({-1.5f, 0.4f, 0});
  c.physics.SyncTransforms();
  auto moved = at({1.3f, 1.6f, -2});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->collider->object().name(), "Arm");
}

// A crate dropped on the head and a ball on the arm while the character turns: the same contact
// events of the parts, naming the same colliders and bodies, and the same motion up to rounding
// (which grows over many bounces: the motion is compared after 60 steps).
TEST(KinematicGroupTest, ContactsAndTheirEventsAreThoseOfThePartsStandingAlone) {
  std::vector<std::string> logs[2];
  Vector3 crateEnd[2], ballEnd[2];
  for (int grouped = 0; grouped < 2; ++grouped) {
    Character c(grouped != 0);
    std::vector<std::string>& lines = logs[grouped];
    auto drop = [&](const std::string& name, Vector3 at, bool ball) {
      SceneObject* o = c.engine.CreateObject(name);
      o->transform().SetPosition(at);
      o->AddComponent<Rigidbody>()->mass = 2;
      if (ball)
        o->AddComponent<SphereCollider>()->radius = 0.1f;
      else
        o->AddComponent<BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
      o->AddComponent<EventLog>()->lines = &lines;
      return o;
    };
    SceneObject* crate = drop("Crate", {3.05f, 2.3f, 2}, false);
    SceneObject* ball = drop("Ball", {3.32f, 1.7f, 2.01f}, true);
    c.arm->AddComponent<EventLog>()->lines = &lines;
    c.head->AddComponent<EventLog>()->lines = &lines;
    for (int i = 0; i < 120; ++i) {
      c.Pose(0.02f * float(i));
      c.Steps(1);
      if (i == 59) {
        crateEnd[grouped] = crate->transform().position();
        ballEnd[grouped] = ball->transform().position();
      }
    }
    // What the parts heard, and what was heard of them.
    std::erase_if(lines, [](const std::string& l) { return l.find("Floor") != std::string::npos; });
    // The crate's view of its first contact names the head's collider and its own body.
    const auto& begins = crate->GetComponent<EventLog>()->begins;
    ASSERT_FALSE(begins.empty());
    EXPECT_EQ(begins[0].otherCollider->object().name(), "Head");
    EXPECT_EQ(begins[0].otherRigidbody, c.head->GetComponent<Rigidbody>());
  }
  EXPECT_EQ(logs[1], logs[0]);
  EXPECT_GT(logs[0].size(), 40u);
  EXPECT_NEAR(Vector3::Distance(crateEnd[1], crateEnd[0]), 0, 5e-3f);
  EXPECT_NEAR(Vector3::Distance(ballEnd[1], ballEnd[0]), 0, 5e-3f);
}

// A trigger attached to the trunk's body sits on the trunk and reaches the arm: it hears the arm
// and not the trunk it belongs to, as it does without the group.
TEST(KinematicGroupTest, ATriggerOfAGroupedBodyHearsOtherPartsButNotItsOwn) {
  for (bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "grouped" : "alone");
    std::vector<std::string> lines;  // outlives the character, whose removal still reports exits
    Character c(grouped);
    SceneObject* sensor = c.engine.CreateObject("Sensor");
    sensor->transform().SetParent(&c.trunk->transform(), false);
    sensor->transform().SetLocalPosition({0.2f, 0, 0});
    auto* box = sensor->AddComponent<BoxCollider>();
    box->size = {0.3f, 0.3f, 0.3f};
    box->isTrigger = true;
    sensor->AddComponent<EventLog>()->lines = &lines;
    c.Steps(3);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "TriggerEnter Sensor Arm");
    for (const std::string& l : lines) EXPECT_EQ(l.find("Trunk"), std::string::npos) << l;
  }
}

// A platform of the group moved by MovePosition carries a crate by friction, as a lone kinematic
// body does; once it rests it shares the entry again and still answers queries. (Leaving and
// rejoining the shared entry starts the crate's contact afresh: the carried crate ends within a
// centimetre of where it ends without the group.)
TEST(KinematicGroupTest, APartMovedByMovePositionCarriesWhatRestsOnIt) {
  Vector3 crateEnd[2];
  for (int grouped = 0; grouped < 2; ++grouped) {
    Character c(grouped != 0);
    SceneObject* board = c.Part("Board", c.root, {0, 0.1f, -3}, 13);
    board->AddComponent<BoxCollider>()->size = {2, 0.2f, 2};
    if (grouped) board->GetComponent<Rigidbody>()->SetKinematicGroup(c.root);
    SceneObject* crate = c.engine.CreateObject("Crate");
    crate->transform().SetPosition({3, 0.45f, -1});
    crate->AddComponent<Rigidbody>();
    crate->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    c.Steps(20);
    Rigidbody* rb = board->GetComponent<Rigidbody>();
    for (int i = 1; i <= 50; ++i) {
      rb->MovePosition({3 + 0.02f * float(i), 0.1f, -1});
      c.Steps(1);
    }
    EXPECT_GT(rb->velocity().x, 0.9f);
    c.Steps(10);
    EXPECT_EQ(rb->velocity(), Vector3{});
    crateEnd[grouped] = crate->transform().position();
    EXPECT_GT(crateEnd[grouped].x, 3.8f);
    auto hit = c.physics.Raycast({.origin = {4.5f, 2, -1}, .direction = {0, -1, 0}, .maxDistance = 5});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->object().name(), "Board");
  }
  EXPECT_NEAR(Vector3::Distance(crateEnd[1], crateEnd[0]), 0, 1e-2f);
}

// A grouped part is placed in its group's entry only; whatever reads the part's own body later
// (its centre of mass, its collider's box, a ray, the start of its fall when it turns dynamic)
// finds the pose it was given last, as it does without the group.
TEST(KinematicGroupTest, APartPosedInTheGroupIsReadAtItsLatestPose) {
  struct Seen {
    Vector3 centreOfMass, localCentre, boundsMin, boundsMax, hitPoint, fallen;
    std::string hit;
  } seen[2];
  for (int grouped = 0; grouped < 2; ++grouped) {
    Character c(grouped != 0);
    Seen& s = seen[grouped];
    // Posed a few frames running, each time further out; the last pose holds the arm level,
    // 1.2 m out to the side.
    for (int i = 1; i <= 4; ++i) {
      c.Pose(0.3f * float(i));
      c.arm->transform().SetLocalPosition({0.3f * float(i), 0.4f, 0});
      c.arm->transform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
      c.Steps(1);
    }
    Rigidbody* arm = c.arm->GetComponent<Rigidbody>();
    s.centreOfMass = arm->worldCenterOfMass();
    s.localCentre = arm->centerOfMass();
    Bounds b = c.arm->GetComponent<CapsuleCollider>()->bounds();
    s.boundsMin = b.min;
    s.boundsMax = b.max;
    Vector3 at = c.arm->transform().position();
    auto hit = c.physics.Raycast({.origin = at + Vector3{0, 2, 0}, .direction = {0, -1, 0}, .maxDistance = 5});
    ASSERT_TRUE(hit);
    s.hit = hit->collider->object().name();
    s.hitPoint = hit->point;
    // Its soldier dies: the part turns dynamic (not moved by code meanwhile) and starts falling
    // from where it was posed.
    arm->isKinematic = false;
    c.Steps(1);
    s.fallen = c.arm->transform().position();
    EXPECT_NEAR(s.centreOfMass.x, at.x, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(s.fallen, at), 0, 0.01f);
  }
  const Seen &alone = seen[0], &grouped = seen[1];
  EXPECT_EQ(grouped.hit, "Arm");
  EXPECT_EQ(grouped.hit, alone.hit);
  for (auto [name, g, a] : {std::tuple{"centre of mass", grouped.centreOfMass, alone.centreOfMass},
                            std::tuple{"centre of mass in the part's frame", grouped.localCentre, alone.localCentre},
                            std::tuple{"bounds min", grouped.boundsMin, alone.boundsMin},
                            std::tuple{"bounds max", grouped.boundsMax, alone.boundsMax},
                            std::tuple{"ray hit", grouped.hitPoint, alone.hitPoint},
                            std::tuple{"after the first step of the fall", grouped.fallen, alone.fallen}})
    EXPECT_NEAR(Vector3::Distance(g, a), 0, 1e-5f) << name;
}

// Parts that turn dynamic fall to the floor on their own; a part removed, or a collider switched
// off, leaves the others answering where they are.
TEST(KinematicGroupTest, PartsLeaveTheGroupByFallingOrByBeingRemoved) {
  Character c(true);
  auto hits = [&](Vector3 from) {
    auto h = c.physics.Raycast({.origin = from, .direction = {0, 0, 1}, .maxDistance = 20});
    return h ? h->collider->object().name() : std::string("miss");
  };
  c.head->GetComponent<SphereCollider>()->SetEnabled(false);
  c.Steps(1);
  EXPECT_EQ(hits({3, 1.65f, -2}), "miss");
  EXPECT_EQ(hits({3.3f, 1.1f, -2}), "Arm");
  c.engine.Destroy(c.head);
  c.Steps(1);
  EXPECT_EQ(hits({3, 1.2f, -2}), "Trunk");
  EXPECT_EQ(hits({3.3f, 1.1f, -2}), "Arm");
  // The arm alone goes dynamic: it falls, the trunk stays.
  c.arm->GetComponent<Rigidbody>()->isKinematic = false;
  c.arm->transform().SetParent(nullptr, true);
  c.Steps(60);
  EXPECT_LT(c.arm->transform().position().y, 0.5f);
  EXPECT_EQ(hits({3, 1.2f, -2}), "Trunk");
  EXPECT_EQ(hits({3.3f, 1.1f, -2}), "miss");
}

}  // namespace
}  // namespace fl::test
