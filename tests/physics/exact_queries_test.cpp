// Rays and sphere overlaps on boxes, spheres and capsules are solved in closed form by the world;
// these tests hold them against the shapes' geometry, against Bullet's own ray cast (GJK) and
// contact test on the same objects, and against outlines whose answer is known.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics/bullet/native.h"
#include "platform/physics/world.h"

namespace fl::phys::exact_test {
namespace {

Shape Box(Vector3 size) {
  Shape s;
  s.type = ShapeType::Box;
  s.size = size;
  return s;
}
Shape Sphere(float radius) {
  Shape s;
  s.type = ShapeType::Sphere;
  s.radius = radius;
  return s;
}
Shape Capsule(float radius, float height) {
  Shape s;
  s.type = ShapeType::Capsule;
  s.radius = radius;
  s.height = height;
  return s;
}

Quaternion RandomRotation(std::mt19937& rng) {
  std::uniform_real_distribution<float> angle(-180, 180);
  return Quaternion::Euler(angle(rng), angle(rng), angle(rng));
}

// One primitive, either a static collider or a child of a kinematic body (two children, so the
// body's compound holds the primitive at an offset).
struct Placed {
  const char* name;
  Shape shape;
  bool onBody;
  float reach;  // half size of the cube the test rays and spheres aim into
};

ColliderId Place(World& world, const Placed& p, Vector3 position, Quaternion rotation) {
  ColliderDesc d;
  d.shape = p.shape;
  if (!p.onBody) {
    d.pose = {position, rotation};
    return world.CreateCollider(d);
  }
  BodyDesc bd;
  bd.pose = {position + Vector3{0, -1.2f, 0}, rotation};
  bd.isKinematic = true;
  BodyId body = world.CreateBody(bd);
  ColliderId id = world.CreateCollider(d);
  ColliderDesc other;
  other.shape = Sphere(0.1f);
  ColliderId far = world.CreateCollider(other);
  world.AttachCollider(id, body, {Quaternion::Inverse(rotation) * Vector3{0, 1.2f, 0}, Quaternion::Identity()});
  world.AttachCollider(far, body, {{0, -6, 0}, Quaternion::Identity()});
  return id;
}

const Placed kShapes[] = {
    {"box", Box({1.2f, 0.4f, 2.0f}), false, 1.1f},
    {"sphere", Sphere(0.7f), false, 1.1f},
    {"capsule", Capsule(0.3f, 1.8f), false, 1.1f},
    {"short capsule", Capsule(0.5f, 1.0f), false, 1.1f},
    {"box on a body", Box({0.5f, 0.5f, 0.8f}), true, 0.5f},
    {"capsule on a body", Capsule(0.15f, 0.9f), true, 0.5f},
    {"sphere on a body", Sphere(0.12f), true, 0.15f},
};

struct BulletRay {
  bool hit;
  float distance;
  Vector3 normal;
};

// Bullet's ray test with its exact GJK cast, straight on the world's objects.
BulletRay BulletExactRay(World& world, Vector3 origin, Vector3 direction, float length) {
  btVector3 from(origin.x, origin.y, origin.z);
  Vector3 end = origin + direction * length;
  btVector3 to(end.x, end.y, end.z);
  btCollisionWorld::ClosestRayResultCallback cb(from, to);
  cb.m_collisionFilterGroup = cb.m_collisionFilterMask = -1;  // every broadphase category
  cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  bullet::NativeWorld(world).rayTest(from, to, cb);
  if (!cb.hasHit()) return {false, 0, {}};
  btVector3 n = cb.m_hitNormalWorld.normalized();
  return {true, cb.m_closestHitFraction * length, {n.x(), n.y(), n.z()}};
}

bool HitsAt(const World& world, Vector3 origin, Vector3 direction, float length) {
  return world.Raycast({.origin = origin, .direction = direction, .maxDistance = length}).has_value();
}

// A ray whose answer flips when it is moved by `by` across its direction passes that close to
// the surface.
bool Grazes(const World& world, Vector3 origin, Vector3 direction, float length, float by) {
  Vector3 side = Vector3::Cross(direction, std::fabs(direction.y) < 0.9f ? Vector3::Up() : Vector3::Right()).Normalized();
  Vector3 up = Vector3::Cross(direction, side);
  bool here = HitsAt(world, origin, direction, length);
  for (Vector3 shift : {side, side * -1.0f, up, up * -1.0f})
    if (HitsAt(world, origin + shift * by, direction, length) != here) return true;
  return false;
}

// Signed distance of world point `q` from primitive `p` placed at `centre` with `rotation`.
float SignedDistance(const Placed& p, Vector3 centre, Quaternion rotation, Vector3 q) {
  Vector3 l = Quaternion::Inverse(rotation) * (q - centre);
  switch (p.shape.type) {
    case ShapeType::Box: {
      Vector3 d{std::fabs(l.x) - p.shape.size.x / 2, std::fabs(l.y) - p.shape.size.y / 2,
                std::fabs(l.z) - p.shape.size.z / 2};
      Vector3 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f), std::max(d.z, 0.0f)};
      return outside.Magnitude() + std::min(std::max({d.x, d.y, d.z}), 0.0f);
    }
    case ShapeType::Sphere: return l.Magnitude() - p.shape.radius;
    case ShapeType::Capsule: {
      float half = p.shape.height / 2 - p.shape.radius;
      Vector3 nearest{0, std::clamp(l.y, -half, half), 0};
      return (l - nearest).Magnitude() - p.shape.radius;
    }
    default: return 0;
  }
}

Vector3 SurfaceNormal(const Placed& p, Vector3 centre, Quaternion rotation, Vector3 q) {
  const float e = 1e-3f;
  auto sd = [&](Vector3 x) { return SignedDistance(p, centre, rotation, x); };
  return Vector3{sd(q + Vector3{e, 0, 0}) - sd(q - Vector3{e, 0, 0}), sd(q + Vector3{0, e, 0}) - sd(q - Vector3{0, e, 0}),
                 sd(q + Vector3{0, 0, e}) - sd(q - Vector3{0, 0, e})}
      .Normalized();
}

// Each hit lies on the surface with the surface's normal, and the ray before it stays outside;
// against Bullet's exact cast the hit and miss answers agree except for rays that graze the
// surface (Bullet's cast stops within a tolerance of it) or pass by a box edge (Bullet rounds a
// box's edges by its collision margin, 4 cm, in ray tests).
TEST(ExactPrimitiveQueries, RaysHitTheSurfaceExactlyAndAgreeWithBulletsCast) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(-1, 1);
  for (const Placed& p : kShapes) {
    SCOPED_TRACE(p.name);
    World world;
    const Vector3 centre{2, 1, -3};
    const Quaternion rotation = RandomRotation(rng);
    Place(world, p, centre, rotation);
    const bool box = p.shape.type == ShapeType::Box;
    int hits = 0;
    for (int i = 0; i < 600; ++i) {
      // From a point 4 m away towards a point within the shape's reach.
      Vector3 from = centre + Vector3{unit(rng), unit(rng), unit(rng)}.Normalized() * 4.0f;
      Vector3 aim = centre + Vector3{unit(rng), unit(rng), unit(rng)} * p.reach;
      Vector3 direction = (aim - from).Normalized();
      float length = 8;
      auto ours = world.Raycast({.origin = from, .direction = direction, .maxDistance = length});
      BulletRay ref = BulletExactRay(world, from, direction, length);
      if (ours) {
        ++hits;
        EXPECT_NEAR(SignedDistance(p, centre, rotation, ours->point), 0, 1e-4f) << "ray " << i;
        EXPECT_GT(SignedDistance(p, centre, rotation, from + direction * (ours->distance - 1e-3f)), 0) << "ray " << i;
        if (box) {  // a face's normal, of a face the ray comes in through
          Vector3 local = Quaternion::Inverse(rotation) * ours->normal;
          EXPECT_NEAR(std::max({std::fabs(local.x), std::fabs(local.y), std::fabs(local.z)}), 1.0f, 1e-4f) << "ray " << i;
          EXPECT_LT(Vector3::Dot(ours->normal, direction), 0) << "ray " << i;
        } else {
          EXPECT_GT(Vector3::Dot(ours->normal, SurfaceNormal(p, centre, rotation, ours->point)), 0.9999f) << "ray " << i;
        }
        EXPECT_NEAR(ours->normal.Magnitude(), 1.0f, 1e-4f);
      } else {
        // A miss never passes through the shape.
        for (float t = 0; t <= length; t += 0.01f)
          ASSERT_GT(SignedDistance(p, centre, rotation, from + direction * t), -1e-4f) << "ray " << i;
      }
      if (ours.has_value() != ref.hit) {
        EXPECT_TRUE(Grazes(world, from, direction, length, box ? 0.045f : 2e-3f))
            << "ray " << i << " disagrees away from an edge: ours " << ours.has_value() << ", Bullet " << ref.hit;
      } else if (ours && !box && std::fabs(Vector3::Dot(ours->normal, direction)) > 0.5f) {
        EXPECT_NEAR(ours->distance, ref.distance, 2e-3f) << "ray " << i;
      }
    }
    EXPECT_GT(hits, 100);  // the rays do reach the shape
  }
}

// Rays just inside and just outside the outline of each shape: inside always hits, at the
// surface's exact distance; outside never does. A ray starting on a surface does not hit it.
TEST(ExactPrimitiveQueries, RaysAtTheOutlineHitInsideAndMissOutside) {
  World world;
  auto add = [&](Shape s, Vector3 at) {
    ColliderDesc d;
    d.shape = s;
    d.pose = {at, Quaternion::Identity()};
    world.CreateCollider(d);
  };
  add(Sphere(1), {0, 0, 10});
  add(Capsule(0.5f, 3), {10, 0, 10});  // segment from y -1 to 1
  add(Box({2, 2, 2}), {20, 0, 10});
  const float in = 1 - 1e-4f, out = 1 + 1e-4f;
  struct Case {
    const char* name;
    Vector3 origin, direction;
    bool hits;
    float distance;
  } cases[] = {
      {"sphere rim, inside", {in, 0, 0}, {0, 0, 1}, true, 10 - std::sqrt(1 - in * in)},
      {"sphere rim, outside", {out, 0, 0}, {0, 0, 1}, false, 0},
      {"capsule side rim, inside", {10 + 0.5f * in, 0, 0}, {0, 0, 1}, true, 10 - 0.5f * std::sqrt(1 - in * in)},
      {"capsule side rim, outside", {10 + 0.5f * out, 0, 0}, {0, 0, 1}, false, 0},
      {"capsule cap top, inside", {10, 1 + 0.5f * in, 0}, {0, 0, 1}, true, 10 - 0.5f * std::sqrt(1 - in * in)},
      {"capsule cap top, outside", {10, 1 + 0.5f * out, 0}, {0, 0, 1}, false, 0},
      {"capsule cap slope", {10, 1.4f, 0}, {0, 0, 1}, true, 9.7f},
      {"down the capsule axis", {10, 5, 10}, {0, -1, 0}, true, 3.5f},
      {"box corner, inside", {20 + in, in, 0}, {0, 0, 1}, true, 9},
      {"box corner, outside", {20 + out, in, 0}, {0, 0, 1}, false, 0},
      {"along a box face", {21, 0, 0}, {0, 0, 1}, true, 9},
      {"from a sphere's surface inwards", {0, 0, 9}, {0, 0, 1}, false, 0},
      {"from a capsule's side inwards", {10, 0, 9.5f}, {0, 0, 1}, false, 0},
      {"from a box face inwards", {20, 0, 9}, {0, 0, 1}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = world.Raycast({.origin = c.origin, .direction = c.direction});
    ASSERT_EQ(hit.has_value(), c.hits);
    if (hit) {
      EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    }
  }
}

TEST(ExactPrimitiveQueries, SphereOverlapsFollowTheGeometryAndMissNothingBulletFinds) {
  struct Contacts : btCollisionWorld::ContactResultCallback {
    bool any = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      any |= cp.getDistance() < 0;
      return 0;
    }
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_real_distribution<float> radius(0.05f, 1.5f);
  for (const Placed& p : kShapes) {
    SCOPED_TRACE(p.name);
    World world;
    const Vector3 centre{-1, 2, 4};
    const Quaternion rotation = RandomRotation(rng);
    ColliderId id = Place(world, p, centre, rotation);
    int overlapping = 0;
    for (int i = 0; i < 400; ++i) {
      Vector3 at = centre + Vector3{unit(rng), unit(rng), unit(rng)} * (2 * p.reach);
      float r = radius(rng) * p.reach;
      auto found = world.OverlapSphere({.center = at, .radius = r});
      bool ours = std::find(found.begin(), found.end(), id) != found.end();
      btSphereShape probeShape(r);
      btCollisionObject probe;
      probe.setCollisionShape(&probeShape);
      probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
      Contacts ref;
      ref.m_collisionFilterGroup = ref.m_collisionFilterMask = -1;
      bullet::NativeWorld(world).contactTest(&probe, ref);
      overlapping += ours;
      // Away from touching, the answer is the geometry's; Bullet finds nothing that is missed.
      float gap = SignedDistance(p, centre, rotation, at) - r;
      if (std::fabs(gap) < 1e-3f) continue;
      EXPECT_EQ(ours, gap < 0) << "sphere " << i << ", gap " << gap;
      if (ref.any) {
        EXPECT_TRUE(ours) << "sphere " << i << ": Bullet finds an overlap, gap " << gap;
      }
    }
    EXPECT_GT(overlapping, 40);  // the spheres do reach the shape
    EXPECT_EQ(world.CheckSphere({.center = centre, .radius = 0.05f}), true);
  }
}

}  // namespace
}  // namespace fl::phys::exact_test
