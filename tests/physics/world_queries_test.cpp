// Casts and overlap tests of the physics world against known geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/physics/world.h"

namespace fl::phys {
namespace {

// Each test builds a small scene of boxes, spheres, capsules, meshes or height fields at round
// coordinates, queries the world and compares the answer with values worked out by hand. The shape
// helpers fill a Shape, the fixture's Add turns it into a collider with no body, and the returned
// id is what hits and overlap lists are checked against. Tests about bodies create the body
// themselves and attach colliders afterwards. No test but the batched teleport one steps the
// simulation, so the others also rely on changes being visible to queries at once.
constexpr float kTol = 2e-3f;

// Compares per component with non-fatal checks. A failure is reported at a line in this helper, so
// callers that loop over cases add a SCOPED_TRACE to show which case failed.
void ExpectNear(Vector3 actual, Vector3 expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// The size is the full edge length, not the half extent: a box of size 2 centred at z = 10 has its
// near face at z = 9.
Shape Box(Vector3 size, Vector3 center = {}) {
  Shape s;
  s.type = ShapeType::Box;
  s.size = size;
  s.center = center;
  return s;
}
Shape Sphere(float radius) {
  Shape s;
  s.type = ShapeType::Sphere;
  s.radius = radius;
  return s;
}
// The height is the total along y including both caps. With radius 0.5 and height 2 the cap
// centres lie at y = ±0.5, and the tips at y = ±1.
Shape Capsule(float radius, float height) {
  Shape s;
  s.type = ShapeType::Capsule;
  s.radius = radius;
  s.height = height;
  return s;
}

// A closed unit cube around the origin whose faces point outwards.
std::shared_ptr<TriangleMesh> CubeMesh(float half) {
  auto m = std::make_shared<TriangleMesh>();
  // The bits of the index pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Vertex 5 is
  // therefore (+half, -half, +half). The face table depends on this numbering.
  for (int i = 0; i < 8; ++i)
    m->vertices.push_back({(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half});
  // Each face as two triangles, wound so that Cross(v1 - v0, v2 - v0) points outwards.
  const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (auto& f : faces) {
    Vector3 a = m->vertices[f[0]], b = m->vertices[f[1]], c = m->vertices[f[2]];
    Vector3 n = Vector3::Cross(b - a, c - a);
    // Because the cube is centred on the origin, any corner of a face also serves as an outward
    // direction, so the sign of the dot product tells which way the normal points. For face {0, 2,
    // 3, 1} with half = 1 the normal is (0, 0, -4) and a is (-1, -1, -1), which gives +4: outward.
    bool outward = Vector3::Dot(n, a) > 0;
    uint32_t q[4] = {f[0], f[1], f[2], f[3]};
    // Swapping the second and fourth corners reverses the order around the quad but keeps the
    // diagonal from q[0] to q[2], so the split into triangles below stays valid.
    if (!outward) std::swap(q[1], q[3]);
    for (uint32_t idx : {q[0], q[1], q[2], q[0], q[2], q[3]}) m->indices.push_back(idx);
  }
  return m;
}

class WorldQueries : public ::testing::Test {
 protected:
  // The collider stands alone in the world at the given pose. For one that is attached to a body
  // later, the position here does not matter, since AttachCollider supplies a local pose.
  ColliderId Add(Shape shape, Vector3 position, uint32_t layer = 0, bool trigger = false,
                 Quaternion rotation = Quaternion::Identity()) {
    ColliderDesc d;
    d.shape = shape;
    d.pose = {position, rotation};
    d.layer = layer;
    d.isTrigger = trigger;
    return world.CreateCollider(d);
  }
  // GoogleTest constructs a new fixture for each test, so every test starts with its own empty
  // world and no colliders leak from one to the next.
  World world;
};

struct RayCase {
  const char* name;
  Vector3 origin, direction;
  float distance;
  Vector3 point, normal;
};

// The four colliders lie in different directions from the origin, so each ray can meet only one.
// The capsule cap case works out as follows: the ray at y = 0.9 is 0.4 above the cap centre at y =
// 0.5, so the surface is sqrt(0.25 - 0.16) = 0.3 in front of the axis, at z = -9.7. The normal is
// (0, 0.4, 0.3) / 0.5 = (0, 0.8, 0.6).
TEST_F(WorldQueries, RaycastReportsDistancePointAndNormalOfEachPrimitive) {
  Add(Box({2, 2, 2}), {0, 0, 10});
  Add(Sphere(1), {5, 0, 0});
  Add(Capsule(0.5f, 2), {0, 0, -10});
  Add(Box({10, 2, 10}), {0, -10, 0}, 0, false, Quaternion::AngleAxis(30, Vector3::Forward()));
  // The tilted slab has a half thickness of 1. Measured vertically through its centre, its top
  // face is 1 / cos 30° = 1.155 above y = -10, so the ray travels about 8.845. The normal is the
  // up axis turned by 30° about z, (-0.5, 0.866, 0).
  const float c30 = std::cos(30 * kDeg2Rad);
  const RayCase cases[] = {
      {"box face", {0, 0, 0}, {0, 0, 1}, 9, {0, 0, 9}, {0, 0, -1}},
      {"unnormalised direction", {0, 0, 0}, {0, 0, 7}, 9, {0, 0, 9}, {0, 0, -1}},
      {"sphere", {0, 0, 0}, {1, 0, 0}, 4, {4, 0, 0}, {-1, 0, 0}},
      {"capsule cap", {0, 0.9f, 0}, {0, 0, -1}, 9.7f, {0, 0.9f, -9.7f}, {0, 0.8f, 0.6f}},
      {"capsule side", {0, 0, 0}, {0, 0, -1}, 9.5f, {0, 0, -9.5f}, {0, 0, 1}},
      {"rotated box face", {0, 0, 0}, {0, -1, 0}, 10 - 1 / c30, {0, 1 / c30 - 10, 0}, {-0.5f, c30, 0}},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = world.Raycast({.origin = c.origin, .direction = c.direction});
    ASSERT_TRUE(hit.has_value());
    // The distance is in world units whatever the length of the direction: the case with direction
    // (0, 0, 7) must still give 9, not 9 / 7.
    EXPECT_NEAR(hit->distance, c.distance, kTol);
    ExpectNear(hit->point, c.point);
    ExpectNear(hit->normal, c.normal);
    EXPECT_NEAR(hit->normal.Magnitude(), 1.0f, 1e-4f);
    // These colliders were never attached, so the hit must carry an empty body id.
    EXPECT_FALSE(hit->body);
  }
}

// The near face is at 9, and the limits 8.9 and 9.1 bracket it. A zero direction and a zero length
// both count as a miss rather than an error.
TEST_F(WorldQueries, RaycastRespectsMaxDistanceAndIgnoresDegenerateRays) {
  Add(Box({2, 2, 2}), {0, 0, 10});
  EXPECT_FALSE(world.Raycast({.origin = {}, .direction = {0, 0, 1}, .maxDistance = 8.9f}));
  EXPECT_TRUE(world.Raycast({.origin = {}, .direction = {0, 0, 1}, .maxDistance = 9.1f}));
  EXPECT_FALSE(world.Raycast({.origin = {}, .direction = {0, 0, 0}}));
  EXPECT_FALSE(world.Raycast({.origin = {}, .direction = {0, 0, 1}, .maxDistance = 0}));
}

// Both walls are on the same ray, so masking out layer 9 must reveal the one behind. The last mask
// holds only layer 4, which no collider uses.
TEST_F(WorldQueries, LayerMaskSkipsCollidersOnOtherLayers) {
  ColliderId nearWall = Add(Box({2, 2, 0.2f}), {0, 0, 5}, 9);
  ColliderId farWall = Add(Box({2, 2, 0.2f}), {0, 0, 10}, 0);
  auto all = world.Raycast({.origin = {}, .direction = {0, 0, 1}});
  ASSERT_TRUE(all);
  EXPECT_EQ(all->collider, nearWall);
  auto masked = world.Raycast({.origin = {}, .direction = {0, 0, 1}, .layerMask = ~LayerBit(9)});
  ASSERT_TRUE(masked);
  EXPECT_EQ(masked->collider, farWall);
  EXPECT_FALSE(world.Raycast({.origin = {}, .direction = {0, 0, 1}, .layerMask = LayerBit(4)}));
}

TEST_F(WorldQueries, TriggersAreIgnoredUnlessAskedFor) {
  // The volume spans z = 3 to 7, in front of the wall. A ray that includes triggers stops at 3,
  // while the default ray passes on to the wall.
  ColliderId volume = Add(Box({4, 4, 4}), {0, 0, 5}, 0, true);
  ColliderId wall = Add(Box({4, 4, 0.2f}), {0, 0, 10});
  auto ignoring = world.Raycast({.origin = {}, .direction = {0, 0, 1}});
  ASSERT_TRUE(ignoring);
  EXPECT_EQ(ignoring->collider, wall);
  auto colliding = world.Raycast({.origin = {}, .direction = {0, 0, 1}, .triggers = QueryTriggers::Collide});
  ASSERT_TRUE(colliding);
  EXPECT_EQ(colliding->collider, volume);
  EXPECT_NEAR(colliding->distance, 3, kTol);
  EXPECT_FALSE(world.CheckSphere({.center = {0, 0, 5}, .radius = 0.5f}));
  EXPECT_TRUE(world.CheckSphere({.center = {0, 0, 5}, .radius = 0.5f, .triggers = QueryTriggers::Collide}));
}

// A ray that starts inside a solid must pass out of it and report what lies beyond. Each shape is
// destroyed before the next is added, so only one surrounds the origin at a time.
TEST_F(WorldQueries, RaysStartingInsideAColliderDoNotHitIt) {
  ColliderId behind = Add(Box({10, 10, 0.2f}), {0, 0, 20});
  struct Inside {
    const char* name;
    Shape shape;
  } shapes[] = {{"box", Box({2, 2, 2})}, {"sphere", Sphere(1)}, {"capsule", Capsule(0.5f, 2)}};
  for (auto& s : shapes) {
    SCOPED_TRACE(s.name);
    ColliderId around = Add(s.shape, {0, 0, 0});
    auto hit = world.Raycast({.origin = {0, 0.1f, 0}, .direction = {0, 0, 1}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, behind);
    world.DestroyCollider(around);
  }
  Shape mesh;
  mesh.type = ShapeType::Mesh;
  mesh.mesh = CubeMesh(1);
  ColliderId cube = Add(mesh, {0, 0, 0});
  // The ray leaves through the cube's back wall, whose triangles face away from it, so this shows
  // that mesh triangles are hit from their front side only. The ray from z = -5 meets the front of
  // the face at z = -1 after 4 units.
  auto fromInside = world.Raycast({.origin = {0, 0.1f, 0}, .direction = {0, 0, 1}});
  ASSERT_TRUE(fromInside);
  EXPECT_EQ(fromInside->collider, behind);
  auto fromOutside = world.Raycast({.origin = {0, 0, -5}, .direction = {0, 0, 1}});
  ASSERT_TRUE(fromOutside);
  EXPECT_EQ(fromOutside->collider, cube);
  EXPECT_NEAR(fromOutside->distance, 4, kTol);
  ExpectNear(fromOutside->normal, {0, 0, -1});
}

TEST_F(WorldQueries, RaycastAllListsEachColliderOnceNearestFirst) {
  ColliderId far = Add(Box({2, 2, 2}), {0, 0, 20});
  ColliderId nearSphere = Add(Sphere(1), {0, 0, 5});
  Shape mesh;
  mesh.type = ShapeType::Mesh;
  mesh.mesh = CubeMesh(1);
  ColliderId middle = Add(mesh, {0, 0, 12});
  // The line crosses the mesh's surface twice, at z = 11 and z = 13, yet it must yield one entry
  // with the nearer distance. The colliders were created far, near, middle, so creation order
  // would fail the checks below.
  auto hits = world.RaycastAll({.origin = {}, .direction = {0, 0, 1}});
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider, nearSphere);
  EXPECT_EQ(hits[1].collider, middle);
  EXPECT_EQ(hits[2].collider, far);
  EXPECT_NEAR(hits[0].distance, 4, kTol);
  EXPECT_NEAR(hits[1].distance, 11, kTol);
  EXPECT_NEAR(hits[2].distance, 19, kTol);
}

TEST_F(WorldQueries, HeightFieldIsHitFromAboveAtTheSampledHeight) {
  auto hf = std::make_shared<HeightField>();
  hf->samplesX = 3;
  hf->samplesZ = 3;
  // A ridge along x = 10 (the middle column) of height 2 (× size.y 1.5 = 3 m).
  hf->heights = {0, 2, 0, 0, 2, 0, 0, 2, 0};
  // Three samples over 20 units are 10 apart. The grid starts at the collider's position rather
  // than being centred on it, so with the collider at (100, 0, 100) the ridge runs along x = 110.
  hf->size = {20, 1.5f, 20};
  Shape s;
  s.type = ShapeType::HeightField;
  s.heightField = hf;
  ColliderId terrain = Add(s, {100, 0, 100});
  auto ridge = world.Raycast({.origin = {110, 10, 110}, .direction = {0, -1, 0}});
  ASSERT_TRUE(ridge);
  EXPECT_EQ(ridge->collider, terrain);
  EXPECT_NEAR(ridge->point.y, 3, kTol);
  // At x = 105 the ray is halfway up the slope, hence 1.5. The unequal offsets also tell the axes
  // apart: if the rows ran along z, z = 103 would give 3 * 0.3 = 0.9. The surface rises towards
  // +x, so its normal leans to -x.
  auto slope = world.Raycast({.origin = {105, 10, 103}, .direction = {0, -1, 0}});
  ASSERT_TRUE(slope);
  EXPECT_NEAR(slope->point.y, 1.5f, kTol);
  EXPECT_GT(slope->normal.y, 0);
  EXPECT_LT(slope->normal.x, 0);
  // The field is one-sided: a ray coming up from below passes through it.
  EXPECT_FALSE(world.Raycast({.origin = {105, -5, 103}, .direction = {0, 1, 0}}));
}

TEST_F(WorldQueries, SphereAndCapsuleCastsReportTravelUntilContact) {
  Add(Box({4, 4, 2}), {0, 0, 10});        // front face at z = 9
  Add(Box({20, 1, 20}), {0, -3, 0});      // floor top at y = -2.5
  // The reported distance is how far the centre travels, 9 - 0.5 = 8.5, while the contact point
  // lies on the wall itself at z = 9.
  auto sphere = world.SphereCast({.origin = {}, .radius = 0.5f, .direction = {0, 0, 1}});
  ASSERT_TRUE(sphere);
  EXPECT_NEAR(sphere->distance, 8.5f, kTol);
  ExpectNear(sphere->normal, {0, 0, -1});
  EXPECT_NEAR(sphere->point.z, 9, kTol);
  // The two points are the centres of the cap spheres, not the tips. The lowest part of the
  // capsule is at y = -0.5, so it travels 2 before it meets the floor at -2.5.
  auto capsule = world.CapsuleCast(
      {.point1 = {0, 0, 0}, .point2 = {0, 1, 0}, .radius = 0.5f, .direction = {0, -1, 0}, .maxDistance = 5});
  ASSERT_TRUE(capsule);
  EXPECT_NEAR(capsule->distance, 2.0f, kTol);
  ExpectNear(capsule->normal, {0, 1, 0});
  EXPECT_NEAR(capsule->point.y, -2.5f, kTol);
  // A lying capsule swept towards the wall touches it with its whole side.
  auto lying = world.CapsuleCast({.point1 = {-1, 0, 0}, .point2 = {1, 0, 0}, .radius = 0.25f, .direction = {0, 0, 1}});
  ASSERT_TRUE(lying);
  EXPECT_NEAR(lying->distance, 8.75f, kTol);
  // Contact comes at 8.5, beyond the limit of 8, although the wall is only 9 away from the origin.
  EXPECT_FALSE(world.SphereCast({.origin = {}, .radius = 0.5f, .direction = {0, 0, 1}, .maxDistance = 8}));
}

// A sweep that begins in contact must neither report a hit at distance zero nor stop there, even
// when the overlap is as small as 0.001.
TEST_F(WorldQueries, CastsStartingInOverlapSkipThatCollider) {
  ColliderId overlapped = Add(Box({2, 2, 2}), {0, 0, 0});
  ColliderId wall = Add(Box({4, 4, 0.2f}), {0, 0, 10});
  const float depths[] = {0.001f, 0.01f, 0.3f, 1.5f};  // sphere of radius 0.5 sunk this far into the box
  for (float depth : depths) {
    SCOPED_TRACE(depth);
    // The box ends at z = 1, so a sphere of radius 0.5 would just touch it with its centre at 1.5.
    // Taking off the depth sinks it by that much. At 1.5 its centre is at the centre of the box.
    Vector3 origin{0, 0, 1.5f - depth};
    auto hit = world.SphereCast({.origin = origin, .radius = 0.5f, .direction = {0, 0, 1}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, wall);
  }
  auto capsule = world.CapsuleCast({.point1 = {0, -1, 0}, .point2 = {0, 1, 0}, .radius = 0.4f, .direction = {0, 0, 1}});
  ASSERT_TRUE(capsule);
  EXPECT_EQ(capsule->collider, wall);
  (void)overlapped;
}

TEST_F(WorldQueries, OverlapTestsCountInterpenetrationOnly) {
  ColliderId box = Add(Box({2, 2, 2}), {0, 0, 0});
  ColliderId ball = Add(Sphere(1), {5, 0, 0}, 3);
  ColliderId pill = Add(Capsule(0.5f, 2), {0, 0, 5});
  struct Case {
    const char* name;
    Vector3 center;
    float radius;
    // The box face is at x = 1: a sphere at 1.2 reaches 0.9 and overlaps, one at 1.35 reaches only
    // 1.05 and is clear. The ball begins at x = 4, so the last case reaches 0.1 into it.
    bool overlaps;
  } cases[] = {{"inside box", {0, 0, 0}, 0.1f, true},
               {"crossing box face", {1.2f, 0, 0}, 0.3f, true},
               {"clear of box", {1.35f, 0, 0}, 0.3f, false},
               {"between", {2.5f, 0, 0}, 1.0f, false},
               {"reaching sphere", {3.5f, 0, 0}, 0.6f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(world.CheckSphere({.center = c.center, .radius = c.radius}), c.overlaps);
  }
  // This is the last case again with the ball's layer masked out, so nothing is left to overlap.
  EXPECT_FALSE(world.CheckSphere({.center = {3.5f, 0, 0}, .radius = 0.6f, .layerMask = ~LayerBit(3)}));
  // Head room: a standing capsule under a low beam overlaps, a crouching one does not.
  Add(Box({4, 0.2f, 4}), {0, 0, -5});  // beam from y -0.1 to 0.1 above z = -5
  // The standing capsule reaches y = 0.2 + 0.3 = 0.5 and crosses the beam. The crouching one ends
  // at -0.5 + 0.3 = -0.2, below the beam's underside at -0.1.
  EXPECT_TRUE(world.CheckCapsule({.point1 = {0, -1.5f, -5}, .point2 = {0, 0.2f, -5}, .radius = 0.3f}));
  EXPECT_FALSE(world.CheckCapsule({.point1 = {0, -1.5f, -5}, .point2 = {0, -0.5f, -5}, .radius = 0.3f}));
  // The surfaces of box, ball and pill are about 2.1, 2.5 and 3.0 from the centre, and the beam is
  // more than 5 away. The expected order is that of creation and also of distance, so this scene
  // cannot tell the two apart.
  auto found = world.OverlapSphere({.center = {2.5f, 0, 2.5f}, .radius = 4});
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], box);
  EXPECT_EQ(found[1], ball);
  EXPECT_EQ(found[2], pill);
}

TEST_F(WorldQueries, HitsOnABodyNameTheBodyAndTheChildCollider) {
  BodyDesc bd;
  bd.pose = {{0, 0, 10}, Quaternion::Identity()};
  bd.isKinematic = true;
  BodyId body = world.CreateBody(bd);
  ColliderId head = Add(Sphere(0.3f), {}, 13);
  ColliderId chest = Add(Box({1, 1, 1}), {}, 11);
  // The pose given to AttachCollider is local to the body, so the head ends up at (0, 1.5, 10).
  world.AttachCollider(head, body, {{0, 1.5f, 0}, Quaternion::Identity()});
  world.AttachCollider(chest, body, {{0, 0, 0}, Quaternion::Identity()});
  auto chestHit = world.Raycast({.origin = {0, 0, 0}, .direction = {0, 0, 1}});
  ASSERT_TRUE(chestHit);
  EXPECT_EQ(chestHit->collider, chest);
  EXPECT_EQ(chestHit->body, body);
  EXPECT_NEAR(chestHit->distance, 9.5f, kTol);
  auto headHit = world.Raycast({.origin = {0, 1.5f, 0}, .direction = {0, 0, 1}});
  ASSERT_TRUE(headHit);
  EXPECT_EQ(headHit->collider, head);
  EXPECT_NEAR(headHit->distance, 9.7f, kTol);
  // A mask without the chest's layer passes through the chest.
  EXPECT_FALSE(world.Raycast({.origin = {0, 0, 0}, .direction = {0, 0, 1}, .layerMask = LayerBit(13)}));
  // The sphere spans y = -0.1 to 1.7 and touches both the chest, which ends at 0.5, and the head,
  // which begins at 1.2. Only the mask leaves the head alone.
  auto parts = world.OverlapSphere({.center = {0, 0.8f, 10}, .radius = 0.9f, .layerMask = LayerBit(13)});
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0], head);
  // Moving the body moves its colliders.
  world.SetBodyPose(body, {{3, 0, 10}, Quaternion::Identity()});
  // The chest now spans x = 2.5 to 3.5, so the old line is free. No step is taken in between: the
  // queries must see the new pose at once.
  EXPECT_FALSE(world.Raycast({.origin = {0, 0, 0}, .direction = {0, 0, 1}}));
  auto moved = world.Raycast({.origin = {3, 0, 0}, .direction = {0, 0, 1}});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->collider, chest);
  ExpectNear(world.ColliderBounds(chest).Center(), {3, 0, 10});
}

// Teleports in a batch move each body with everything attached to it: compound children and
// colliders with their own object (triggers), also after a collider changes between the two.
TEST_F(WorldQueries, BatchedTeleportsMoveEveryBodyWithAllItsColliders) {
  BodyDesc bd;
  bd.isKinematic = true;
  BodyId arm = world.CreateBody(bd);
  BodyId leg = world.CreateBody(bd);
  BodyId gone = world.CreateBody(bd);
  // Destroyed before the batch is sent, so its id is stale. The batch below must skip that entry
  // and still move the leg listed after it.
  world.DestroyBody(gone);
  ColliderId sleeve = Add(Box({0.2f, 0.6f, 0.2f}), {}, 13);
  ColliderId reach = Add(Sphere(0.5f), {}, 13, true);
  ColliderId shin = Add(Capsule(0.1f, 0.8f), {}, 13);
  world.AttachCollider(sleeve, arm, {{0, 0, 0}, Quaternion::Identity()});
  world.AttachCollider(reach, arm, {{0, -1, 0}, Quaternion::Identity()});
  world.AttachCollider(shin, leg, {{0, 0, 0}, Quaternion::Identity()});

  // The ray at the arm's height can meet only the sleeve: the reach sphere is centred 1 lower with
  // a radius of 0.5, so the ray misses it even while it is solid. The ASSERT returns from this
  // lambda only, and the test goes on after a failure.
  auto expectPlaced = [&](Vector3 armAt, Vector3 legAt) {
    ExpectNear(world.ColliderBounds(sleeve).Center(), armAt);
    ExpectNear(world.ColliderBounds(reach).Center(), armAt + Vector3{0, -1, 0});
    ExpectNear(world.ColliderBounds(shin).Center(), legAt);
    auto hit = world.Raycast({.origin = armAt + Vector3{0, 0, -5}, .direction = {0, 0, 1}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, sleeve);
    EXPECT_EQ(hit->body, arm);
  };
  world.SetBodyPoses({{arm, {{5, 1, 0}, Quaternion::Identity()}},
                      {gone, {{0, 0, 0}, Quaternion::Identity()}},  // stale: ignored
                      {leg, {{-5, 1, 0}, Quaternion::Identity()}}});
  expectPlaced({5, 1, 0}, {-5, 1, 0});
  // A step must not move the kinematic bodies away from where the batch put them.
  world.Step(1.0f / 60.0f);
  expectPlaced({5, 1, 0}, {-5, 1, 0});

  // The trigger turns solid (into the compound), then back; the batch still moves it.
  world.SetColliderTrigger(reach, false);
  // Only the arm is in this batch, and the leg is expected to stay at its earlier place.
  world.SetBodyPoses({{arm, {{8, 1, 3}, Quaternion::Identity()}}});
  expectPlaced({8, 1, 3}, {-5, 1, 0});
  world.SetColliderTrigger(reach, true);
  world.SetBodyPoses({{arm, {{2, 1, 6}, Quaternion::Identity()}}});
  expectPlaced({2, 1, 6}, {-5, 1, 0});

  // Detached, it stays where it was.
  world.DetachCollider(reach, {{2, 0, 6}, Quaternion::Identity()});
  world.SetBodyPoses({{arm, {{0, 1, 9}, Quaternion::Identity()}}});
  ExpectNear(world.ColliderBounds(sleeve).Center(), {0, 1, 9});
  ExpectNear(world.ColliderBounds(reach).Center(), {2, 0, 6});
}

TEST_F(WorldQueries, DisabledAndDestroyedCollidersAreNotFound) {
  ColliderId wall = Add(Box({4, 4, 0.2f}), {0, 0, 10});
  world.SetColliderEnabled(wall, false);
  EXPECT_FALSE(world.Raycast({.origin = {}, .direction = {0, 0, 1}}));
  world.SetColliderEnabled(wall, true);
  EXPECT_TRUE(world.Raycast({.origin = {}, .direction = {0, 0, 1}}));
  world.DestroyCollider(wall);
  EXPECT_FALSE(world.Raycast({.origin = {}, .direction = {0, 0, 1}}));
  // A destroyed collider reads as disabled, and enabling it through the old id must not bring it
  // back.
  EXPECT_FALSE(world.ColliderEnabled(wall));
  world.SetColliderEnabled(wall, true);  // stale handle: ignored
  EXPECT_FALSE(world.Raycast({.origin = {}, .direction = {0, 0, 1}}));
}

TEST_F(WorldQueries, ScaleAndCentreShapeTheCollider) {
  Shape box = Box({1, 1, 1}, {0, 0, -1});
  box.scale = {2, 2, 2};
  Add(box, {0, 0, 10});  // centre at z = 8, half extent 1
  // The scale applies to the centre offset as well as to the size: 10 - 1 * 2 = 8, less the half
  // extent 1, gives 7. With an unscaled offset the ray would travel 8.
  auto hit = world.Raycast({.origin = {}, .direction = {0, 0, 1}});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 7, kTol);
}

}  // namespace
}  // namespace fl::phys
