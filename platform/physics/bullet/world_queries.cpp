// Bullet backend of fl::phys::World: ray, sweep and overlap queries.
#include "platform/physics/bullet/world_internal.h"

namespace fl::phys {

namespace {

struct QueryFilter {
  const World::Impl* impl;
  uint32_t mask;
  bool triggers;

  bool Accepts(const btCollisionObject* o) const {
    return (uint32_t(o->getUserIndex3()) & mask) != 0 &&
           (triggers || !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE));
  }
  // The collider hit on object `o`, or kNone when its layer is outside the mask.
  uint32_t Resolve(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex2() == kKindCollider) return uint32_t(o->getUserIndex());
    uint32_t slot = impl->ColliderSlotOf(o, childIndex);
    if (slot == kNone) return kNone;
    if ((uint32_t(o->getUserIndex3()) & ~mask) == 0) return slot;  // every layer of the body is wanted
    return (LayerBit(int(impl->colliders.items[slot].layer)) & mask) ? slot : kNone;
  }
};

int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

// --- Exact tests for the primitive shapes (box, sphere, capsule).
//
// Bullet's ray test runs an iterative convex cast for every convex shape: the default subsimplex
// variant lands short on curved surfaces (millimetres on a capsule cap, with a tilted normal) and
// misses some grazing rays; the slower GJK variant rounds box edges by the collision margin and
// stops short at grazing angles. Its sphere overlaps build a collision algorithm per pair. Rays
// and sphere overlaps against boxes, spheres and capsules are solved here in closed form instead;
// other shapes go through Bullet.

// An unscaled box, sphere or capsule: what the closed forms below cover.
enum class Primitive { None, Box, Sphere, Capsule };

Primitive PrimitiveOf(const btCollisionShape* s) {
  Primitive p = Primitive::None;
  switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: p = Primitive::Box; break;
    case SPHERE_SHAPE_PROXYTYPE: p = Primitive::Sphere; break;
    case CAPSULE_SHAPE_PROXYTYPE: p = Primitive::Capsule; break;
    default: return Primitive::None;
  }
  return s->getLocalScaling() == btVector3(1, 1, 1) ? p : Primitive::None;
}

// The capsule's segment half length and axis in its own frame.
struct CapsuleAxis {
  int axis;
  float half, radius;
};
CapsuleAxis AxisOf(const btCapsuleShape& c) { return {c.getUpAxis(), c.getHalfHeight(), c.getRadius()}; }

// Entry of the ray o + t·d (t in [0, 1]) into a sphere of radius r at the origin, with the outward
// normal there. A ray starting inside or on the surface does not enter. The chord's half length comes from the
// ray's distance to the centre, not from the quadratic's discriminant, which cancels badly for
// a small sphere far away.
bool RaySphere(const btVector3& o, const btVector3& d, float r, float& t, btVector3& n) {
  float length = d.length();
  if (!(length > 0) || o.length2() <= r * r) return false;
  btVector3 dir = d / length;
  float along = -o.dot(dir);  // distance to the point of the ray nearest the centre
  if (along < 0) return false;
  float h2 = r * r - (o + dir * along).length2();
  if (h2 < 0) return false;
  float enter = along - std::sqrt(h2);
  if (enter > length) return false;
  t = std::max(enter, 0.0f) / length;
  n = (o + dir * std::max(enter, 0.0f)) / r;
  return true;
}

// Entry into the box |x| <= half (none from inside or on it).
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& half, float& t, btVector3& n) {
  float enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
  int enterAxis = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(o[i]) <= half[i] && d[i] == 0) continue;
    if (d[i] == 0) return false;
    float inv = 1.0f / d[i];
    float t0 = (-half[i] - o[i]) * inv, t1 = (half[i] - o[i]) * inv;
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) {
      enter = t0;
      enterAxis = i;
    }
    leave = std::min(leave, t1);
  }
  if (enterAxis < 0 || enter <= 0 || enter > leave || enter > 1) return false;
  t = enter;
  n.setZero();
  n[enterAxis] = d[enterAxis] > 0 ? -1.0f : 1.0f;
  return true;
}

// Entry into the capsule round the segment from -half to +half on `axis`.
bool RayCapsule(const btVector3& o, const btVector3& d, const CapsuleAxis& c, float& t, btVector3& n) {
  const int k = c.axis;
  const float r = c.radius;
  auto sqr = [](float x) { return x * x; };
  // Distance of the start from the segment: a ray starting inside or on it does not enter.
  btVector3 nearest(0, 0, 0);
  nearest[k] = std::clamp(o[k], -c.half, c.half);
  if ((o - nearest).length2() <= r * r) return false;
  // The infinite cylinder, then the caps where the cylinder hit lies beyond the segment.
  btVector3 o2 = o, d2 = d;
  o2[k] = 0;
  d2[k] = 0;
  float flat = d2.length();
  float best = 2;
  btVector3 bestNormal;
  if (flat > 0 && o2.length2() > sqr(r)) {
    btVector3 dir = d2 / flat;
    float along = -o2.dot(dir);
    float h2 = sqr(r) - (o2 + dir * along).length2();
    if (along >= 0 && h2 >= 0) {
      float tc = (along - std::sqrt(h2)) / flat;  // d's parameter: d2 is d without its axis part
      if (tc <= 1 && std::fabs(o[k] + d[k] * tc) <= c.half) {
        best = tc;
        bestNormal = (o2 + d2 * tc) / r;
      }
    }
  }
  if (best > 1) {
    for (float end : {-c.half, c.half}) {
      btVector3 centre(0, 0, 0);
      centre[k] = end;
      float ts;
      btVector3 ns;
      if (RaySphere(o - centre, d, r, ts, ns) && ts < best) {
        // Only the half of the sphere beyond the segment's end is the capsule's surface.
        float along = o[k] + d[k] * ts;
        if ((end > 0 && along >= end) || (end < 0 && along <= end) || c.half == 0) {
          best = ts;
          bestNormal = ns;
        }
      }
    }
  }
  if (best > 1) return false;
  t = best;
  n = bestNormal;
  return true;
}

// The exact ray test of primitive `s` placed at `pose`, in world space: fraction and normal.
bool RayPrimitive(Primitive p, const btCollisionShape* s, const btTransform& pose, const btVector3& from,
                  const btVector3& to, float& t, btVector3& normal) {
  btTransform inv = pose.inverse();
  btVector3 o = inv * from;
  btVector3 d = inv.getBasis() * (to - from);
  btVector3 n;
  bool hit = false;
  switch (p) {
    case Primitive::Box:
      hit = RayBox(o, d, static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin(), t, n);
      break;
    case Primitive::Sphere: hit = RaySphere(o, d, static_cast<const btSphereShape*>(s)->getRadius(), t, n); break;
    case Primitive::Capsule: hit = RayCapsule(o, d, AxisOf(*static_cast<const btCapsuleShape*>(s)), t, n); break;
    case Primitive::None: break;
  }
  if (hit) normal = pose.getBasis() * n;
  return hit;
}

// Whether a sphere (centre `p` in world space, radius r) and primitive `s` at `pose` overlap with
// some depth: a sphere only touching the surface does not count.
bool SphereOverlapsPrimitive(Primitive p, const btCollisionShape* s, const btTransform& pose, const btVector3& centre,
                             float r) {
  btVector3 local = pose.invXform(centre);
  switch (p) {
    case Primitive::Box: {
      btVector3 half = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
      btVector3 nearest(std::clamp(local.x(), -half.x(), half.x()), std::clamp(local.y(), -half.y(), half.y()),
                        std::clamp(local.z(), -half.z(), half.z()));
      return (local - nearest).length2() < r * r;
    }
    case Primitive::Sphere: {
      float sum = r + static_cast<const btSphereShape*>(s)->getRadius();
      return local.length2() < sum * sum;
    }
    case Primitive::Capsule: {
      CapsuleAxis c = AxisOf(*static_cast<const btCapsuleShape*>(s));
      btVector3 nearest(0, 0, 0);
      nearest[c.axis] = std::clamp(local[c.axis], -c.half, c.half);
      float sum = r + c.radius;
      return (local - nearest).length2() < sum * sum;
    }
    case Primitive::None: break;
  }
  return false;
}

struct ClosestRay : btCollisionWorld::RayResultCallback {
  QueryFilter filter;
  uint32_t slot = kNone;
  btVector3 normal{0, 0, 0};
  explicit ClosestRay(const QueryFilter& f) : filter(f) { m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    uint32_t s = filter.Resolve(r.m_collisionObject, ChildIndex(r.m_localShapeInfo));
    if (s == kNone) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    slot = s;
    normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct AllRays : btCollisionWorld::RayResultCallback {
  struct One {
    uint32_t slot;
    const btCollisionObject* object;
    float fraction;
    btVector3 normal;
  };
  QueryFilter filter;
  std::vector<One> hits;
  explicit AllRays(const QueryFilter& f) : filter(f) { m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    uint32_t s = filter.Resolve(r.m_collisionObject, ChildIndex(r.m_localShapeInfo));
    if (s == kNone) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    for (One& h : hits) {
      if (h.slot != s) continue;
      if (r.m_hitFraction < h.fraction) h = {s, r.m_collisionObject, r.m_hitFraction, n};
      return m_closestHitFraction;
    }
    hits.push_back({s, r.m_collisionObject, r.m_hitFraction, n});
    return m_closestHitFraction;
  }
};

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
  QueryFilter filter;
  uint32_t slot = kNone;
  const btCollisionObject* object = nullptr;
  btVector3 normal{0, 0, 0}, point{0, 0, 0};
  explicit ClosestSweep(const QueryFilter& f) : filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    // A hit at the very start is an overlap of the start pose: not reported.
    if (!(r.m_hitFraction > 0)) return m_closestHitFraction;
    uint32_t s = filter.Resolve(r.m_hitCollisionObject, ChildIndex(r.m_localShapeInfo));
    if (s == kNone) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    slot = s;
    object = r.m_hitCollisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    point = r.m_hitPointLocal;
    return r.m_hitFraction;
  }
};

struct Overlaps : btCollisionWorld::ContactResultCallback {
  QueryFilter filter;
  const btCollisionObject* probe;
  bool stopAtFirst;
  std::vector<uint32_t> found;
  Overlaps(const QueryFilter& f, const btCollisionObject* p, bool first) : filter(f), probe(p), stopAtFirst(first) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (stopAtFirst && !found.empty()) return false;
    return filter.Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (!(cp.getDistance() < 0)) return 0;
    bool probeFirst = w0->getCollisionObject() == probe;
    const btCollisionObjectWrapper* other = probeFirst ? w1 : w0;
    const btCollisionObject* o = other->getCollisionObject();
    uint32_t slot;
    if (o->getUserIndex2() == kKindCollider) {
      slot = uint32_t(o->getUserIndex());
    } else {
      slot = uint32_t(other->getCollisionShape()->getUserIndex());
      if (slot >= filter.impl->colliders.items.size()) slot = filter.impl->ColliderSlotOf(o, probeFirst ? index1 : index0);
      if (slot == kNone) return 0;
      if (!(LayerBit(int(filter.impl->colliders.items[slot].layer)) & filter.mask)) return 0;
    }
    if (std::find(found.begin(), found.end(), slot) == found.end()) found.push_back(slot);
    return 0;
  }
};


// The broadphase walk of a ray: primitives (alone or as children of a body's compound) get the
// exact test, everything else Bullet's own test of that object.
struct RayWalk : btBroadphaseRayCallback {
  btVector3 from, to;
  btTransform fromPose, toPose;
  btCollisionWorld::RayResultCallback& result;

  RayWalk(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& r)
      : from(f), to(t), result(r) {
    fromPose.setIdentity();
    fromPose.setOrigin(f);
    toPose.setIdentity();
    toPose.setOrigin(t);
    btVector3 dir = (t - f).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(t - f);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (result.m_closestHitFraction == 0) return false;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (result.needsCollision(o->getBroadphaseHandle())) Test(o);
    return true;
  }

  void Test(const btCollisionObject* o) {
    const btCollisionShape* s = o->getCollisionShape();
    const btTransform& pose = o->getWorldTransform();
    if (Primitive p = PrimitiveOf(s); p != Primitive::None) {
      Report(o, p, s, pose, -1);
      return;
    }
    if (s->isCompound()) {
      auto* c = static_cast<const btCompoundShape*>(s);
      int n = c->getNumChildShapes();
      bool allPrimitive = true;
      for (int i = 0; i < n && allPrimitive; ++i) allPrimitive = PrimitiveOf(c->getChildShape(i)) != Primitive::None;
      if (allPrimitive) {
        for (int i = 0; i < n; ++i) {
          const btCollisionShape* child = c->getChildShape(i);
          Report(o, PrimitiveOf(child), child, pose * c->getChildTransform(i), i);
        }
        return;
      }
    }
    btCollisionWorld::rayTestSingle(fromPose, toPose, const_cast<btCollisionObject*>(o), s, pose, result);
  }

  void Report(const btCollisionObject* o, Primitive p, const btCollisionShape* s, const btTransform& pose,
              int child) {
    float t;
    btVector3 normal;
    if (!RayPrimitive(p, s, pose, from, to, t, normal) || !(t < result.m_closestHitFraction)) return;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult r(o, child >= 0 ? &info : nullptr, normal, t);
    result.addSingleResult(r, true);
  }
};

void RayTest(const World::Impl& m, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& result) {
  RayWalk walk(from, to, result);
  m.world->getBroadphase()->rayTest(from, to, walk);
}

// Colliders overlapping a sphere: a broadphase box query, the exact test for primitives (alone or
// as children of a body's compound) and Bullet's contact test for the other shapes.
std::vector<uint32_t> OverlapOfSphere(const World::Impl& m, float radius, const btVector3& centre, uint32_t mask,
                                      QueryTriggers triggers, bool first) {
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), centre));
  Overlaps cb({&m, mask, triggers == QueryTriggers::Collide}, &probe, first);

  struct Walk : btBroadphaseAabbCallback {
    const World::Impl& m;
    Overlaps& cb;
    btVector3 centre;
    float radius;
    Walk(const World::Impl& w, Overlaps& c, const btVector3& p, float r) : m(w), cb(c), centre(p), radius(r) {}
    void Add(uint32_t slot) {
      if (std::find(cb.found.begin(), cb.found.end(), slot) == cb.found.end()) cb.found.push_back(slot);
    }
    bool process(const btBroadphaseProxy* proxy) override {
      if (!cb.needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return !(cb.stopAtFirst && !cb.found.empty());
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      const btCollisionShape* s = o->getCollisionShape();
      const btTransform& pose = o->getWorldTransform();
      if (Primitive p = PrimitiveOf(s); p != Primitive::None && o->getUserIndex2() == kKindCollider) {
        if (SphereOverlapsPrimitive(p, s, pose, centre, radius)) Add(uint32_t(o->getUserIndex()));
        return true;
      }
      if (s->isCompound() && o->getUserIndex2() == kKindBody) {
        auto* c = static_cast<const btCompoundShape*>(s);
        int n = c->getNumChildShapes();
        bool allPrimitive = true;
        for (int i = 0; i < n && allPrimitive; ++i) allPrimitive = PrimitiveOf(c->getChildShape(i)) != Primitive::None;
        if (allPrimitive) {
          for (int i = 0; i < n; ++i) {
            const btCollisionShape* child = c->getChildShape(i);
            uint32_t slot = m.ColliderSlotOf(o, i);
            if (slot == kNone || !(LayerBit(int(m.colliders.items[slot].layer)) & cb.filter.mask)) continue;
            if (SphereOverlapsPrimitive(PrimitiveOf(child), child, pose * c->getChildTransform(i), centre, radius))
              Add(slot);
          }
          return true;
        }
      }
      m.world->contactPairTest(const_cast<btCollisionObject*>(cb.probe), o, cb);
      return true;
    }
  } walk(m, cb, centre, radius);
  btVector3 extent(radius, radius, radius);
  m.world->getBroadphase()->aabbTest(centre - extent, centre + extent, walk);
  return cb.found;
}

}  // namespace

namespace {

struct Ray {
  btVector3 from, to;
  float length;
};

std::optional<Ray> MakeRay(Vector3 origin, Vector3 direction, float maxDistance) {
  Vector3 d = direction.Normalized();
  if (d.SqrMagnitude() < 0.5f || !(maxDistance > 0)) return std::nullopt;
  float length = std::min(maxDistance, kMaxQueryDistance);
  return Ray{ToBt(origin), ToBt(origin + d * length), length};
}

// A query hit on the collider in `slot`, with its body when it has one.
Hit HitOn(const World::Impl& m, uint32_t slot, const btVector3& point, const btVector3& normal, float distance) {
  const ColliderRec& c = m.colliders.items[slot];
  Hit h;
  h.collider = m.colliders.IdOf(slot);
  h.colliderUser = c.user;
  if (c.body != kNone) {
    h.body = m.bodies.IdOf(c.body);
    h.bodyUser = m.bodies.items[c.body].user;
  }
  h.point = FromBt(point);
  h.normal = FromBt(normal).Normalized();
  h.distance = distance;
  return h;
}

}  // namespace

std::optional<Hit> World::Raycast(const RaycastQuery& q) const {
  impl_->UpdateCarrierBounds();
  const Impl& m = *impl_;
  auto ray = MakeRay(q.origin, q.direction, q.maxDistance);
  if (!ray) return std::nullopt;
  ClosestRay cb({&m, q.layerMask, q.triggers == QueryTriggers::Collide});
  RayTest(m, ray->from, ray->to, cb);
  if (cb.slot == kNone) return std::nullopt;
  return HitOn(m, cb.slot, ray->from.lerp(ray->to, cb.m_closestHitFraction), cb.normal,
               cb.m_closestHitFraction * ray->length);
}

std::vector<Hit> World::RaycastAll(const RaycastQuery& q) const {
  impl_->UpdateCarrierBounds();
  const Impl& m = *impl_;
  std::vector<Hit> out;
  auto ray = MakeRay(q.origin, q.direction, q.maxDistance);
  if (!ray) return out;
  AllRays cb({&m, q.layerMask, q.triggers == QueryTriggers::Collide});
  RayTest(m, ray->from, ray->to, cb);
  std::sort(cb.hits.begin(), cb.hits.end(), [&](const AllRays::One& x, const AllRays::One& y) {
    if (x.fraction != y.fraction) return x.fraction < y.fraction;
    return m.colliders.items[x.slot].serial < m.colliders.items[y.slot].serial;
  });
  out.reserve(cb.hits.size());
  for (const auto& one : cb.hits)
    out.push_back(HitOn(m, one.slot, ray->from.lerp(ray->to, one.fraction), one.normal, one.fraction * ray->length));
  return out;
}

namespace {

std::optional<Hit> Sweep(const World::Impl& m, const btConvexShape& shape, const btQuaternion& rotation,
                         Vector3 origin, Vector3 direction, float maxDistance, uint32_t mask, QueryTriggers triggers) {
  auto ray = MakeRay(origin, direction, maxDistance);
  if (!ray) return std::nullopt;
  ClosestSweep cb({&m, mask, triggers == QueryTriggers::Collide});
  btTransform from(rotation, ray->from), to(rotation, ray->to);
  m.world->convexSweepTest(&shape, from, to, cb, 0.0f);
  if (cb.slot == kNone) return std::nullopt;
  return HitOn(m, cb.slot, cb.point, cb.normal, cb.m_closestHitFraction * ray->length);
}

// A capsule between two points as a Bullet shape (Y axis) and the rotation that lays it along
// the segment.
struct CapsuleProbe {
  std::optional<btCapsuleShape> capsule;
  std::optional<btSphereShape> sphere;
  btQuaternion rotation = btQuaternion::getIdentity();
  btVector3 center;
  const btConvexShape& shape() const {
    return capsule ? static_cast<const btConvexShape&>(*capsule) : static_cast<const btConvexShape&>(*sphere);
  }
};

CapsuleProbe MakeCapsule(Vector3 p1, Vector3 p2, float radius) {
  CapsuleProbe c;
  btVector3 a = ToBt(p1), b = ToBt(p2);
  c.center = (a + b) * 0.5f;
  btVector3 axis = b - a;
  float length = axis.length();
  float r = std::max(radius, 1e-4f);
  if (length < 1e-5f) {
    c.sphere.emplace(r);
    return c;
  }
  c.capsule.emplace(r, length);
  btVector3 up(0, 1, 0);
  btVector3 n = axis / length;
  btVector3 cross = up.cross(n);
  float dot = up.dot(n);
  if (cross.length2() < 1e-10f)
    c.rotation = dot > 0 ? btQuaternion::getIdentity() : btQuaternion(btVector3(1, 0, 0), SIMD_PI);
  else
    c.rotation = btQuaternion(cross.normalized(), std::acos(std::clamp(dot, -1.0f, 1.0f)));
  return c;
}

std::vector<uint32_t> Overlap(const World::Impl& m, btCollisionShape& shape, const btTransform& pose, uint32_t mask,
                              QueryTriggers triggers, bool first) {
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(pose);
  Overlaps cb({&m, mask, triggers == QueryTriggers::Collide}, &probe, first);
  m.world->contactTest(&probe, cb);
  return cb.found;
}

}  // namespace

std::optional<Hit> World::SphereCast(const SphereCastQuery& q) const {
  impl_->UpdateCarrierBounds();
  btSphereShape sphere(std::max(q.radius, 1e-4f));
  return Sweep(*impl_, sphere, btQuaternion::getIdentity(), q.origin, q.direction, q.maxDistance, q.layerMask,
               q.triggers);
}

std::optional<Hit> World::CapsuleCast(const CapsuleCastQuery& q) const {
  impl_->UpdateCarrierBounds();
  CapsuleProbe probe = MakeCapsule(q.point1, q.point2, q.radius);
  return Sweep(*impl_, probe.shape(), probe.rotation, FromBt(probe.center), q.direction, q.maxDistance, q.layerMask,
               q.triggers);
}

bool World::CheckSphere(const SphereCheck& q) const {
  impl_->UpdateCarrierBounds();
  return !OverlapOfSphere(*impl_, std::max(q.radius, 1e-4f), ToBt(q.center), q.layerMask, q.triggers, true).empty();
}

bool World::CheckCapsule(const CapsuleCheck& q) const {
  impl_->UpdateCarrierBounds();
  CapsuleProbe probe = MakeCapsule(q.point1, q.point2, q.radius);
  auto& shape = const_cast<btConvexShape&>(probe.shape());
  return !Overlap(*impl_, shape, btTransform(probe.rotation, probe.center), q.layerMask, q.triggers, true).empty();
}

std::vector<ColliderId> World::OverlapSphere(const SphereCheck& q) const {
  impl_->UpdateCarrierBounds();
  const Impl& m = *impl_;
  std::vector<uint32_t> found =
      OverlapOfSphere(m, std::max(q.radius, 1e-4f), ToBt(q.center), q.layerMask, q.triggers, false);
  std::sort(found.begin(), found.end(),
            [&](uint32_t x, uint32_t y) { return m.colliders.items[x].serial < m.colliders.items[y].serial; });
  std::vector<ColliderId> out;
  out.reserve(found.size());
  for (uint32_t s : found) out.push_back(m.colliders.IdOf(s));
  return out;
}

}  // namespace fl::phys
