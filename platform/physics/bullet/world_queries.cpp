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
  const Impl& m = *impl_;
  auto ray = MakeRay(q.origin, q.direction, q.maxDistance);
  if (!ray) return std::nullopt;
  ClosestRay cb({&m, q.layerMask, q.triggers == QueryTriggers::Collide});
  m.world->rayTest(ray->from, ray->to, cb);
  if (cb.slot == kNone) return std::nullopt;
  return HitOn(m, cb.slot, ray->from.lerp(ray->to, cb.m_closestHitFraction), cb.normal,
               cb.m_closestHitFraction * ray->length);
}

std::vector<Hit> World::RaycastAll(const RaycastQuery& q) const {
  const Impl& m = *impl_;
  std::vector<Hit> out;
  auto ray = MakeRay(q.origin, q.direction, q.maxDistance);
  if (!ray) return out;
  AllRays cb({&m, q.layerMask, q.triggers == QueryTriggers::Collide});
  m.world->rayTest(ray->from, ray->to, cb);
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
  btSphereShape sphere(std::max(q.radius, 1e-4f));
  return Sweep(*impl_, sphere, btQuaternion::getIdentity(), q.origin, q.direction, q.maxDistance, q.layerMask,
               q.triggers);
}

std::optional<Hit> World::CapsuleCast(const CapsuleCastQuery& q) const {
  CapsuleProbe probe = MakeCapsule(q.point1, q.point2, q.radius);
  return Sweep(*impl_, probe.shape(), probe.rotation, FromBt(probe.center), q.direction, q.maxDistance, q.layerMask,
               q.triggers);
}

bool World::CheckSphere(const SphereCheck& q) const {
  btSphereShape sphere(std::max(q.radius, 1e-4f));
  return !Overlap(*impl_, sphere, btTransform(btQuaternion::getIdentity(), ToBt(q.center)), q.layerMask, q.triggers,
                  true)
              .empty();
}

bool World::CheckCapsule(const CapsuleCheck& q) const {
  CapsuleProbe probe = MakeCapsule(q.point1, q.point2, q.radius);
  auto& shape = const_cast<btConvexShape&>(probe.shape());
  return !Overlap(*impl_, shape, btTransform(probe.rotation, probe.center), q.layerMask, q.triggers, true).empty();
}

std::vector<ColliderId> World::OverlapSphere(const SphereCheck& q) const {
  const Impl& m = *impl_;
  btSphereShape sphere(std::max(q.radius, 1e-4f));
  std::vector<uint32_t> found =
      Overlap(m, sphere, btTransform(btQuaternion::getIdentity(), ToBt(q.center)), q.layerMask, q.triggers, false);
  std::sort(found.begin(), found.end(),
            [&](uint32_t x, uint32_t y) { return m.colliders.items[x].serial < m.colliders.items[y].serial; });
  std::vector<ColliderId> out;
  out.reserve(found.size());
  for (uint32_t s : found) out.push_back(m.colliders.IdOf(s));
  return out;
}

}  // namespace fl::phys
