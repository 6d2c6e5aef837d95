// Bullet backend of fl::phys::World.
//
// Mapping:
// - A static collider, a trigger collider and a mesh or height-field collider each own one
//   btCollisionObject. Triggers carry CF_NO_CONTACT_RESPONSE. When attached to a body the latter
//   two follow the body's pose (moved by this file after every change of the body's pose).
// - A body owns one btRigidBody whose shape is a btCompoundShape of its solid box, sphere and
//   capsule colliders (each child shape's user index is the collider's slot), placed relative to
//   the body's centre-of-mass frame `com`; the object frame is the rigid body's frame times
//   com⁻¹. A body without solid colliders uses an empty shape and pairs with nothing.
// - Broadphase groups are categories (static, static trigger, kinematic, dynamic, trigger on a
//   body); the masks keep kinematic bodies away from static colliders and other kinematic
//   bodies. Every btCollisionObject stores: user index = slot, user index 2 = kind (collider or
//   body), user index 3 = layer bits (the union of its colliders' layers for a body), user
//   pointer = owning body slot + 1 (0 for static colliders).
// - Per-collider rules (layer pairs of compound children, pair ignores) and materials are applied
//   to the contact points once per step, between collision detection and the solver.
#include "platform/physics/bullet/world_internal.h"

namespace fl::phys {

World::Impl::Impl() {
  static_cast<void>(BulletMemoryInstalled());  // keeps world_memory.cpp (and its hook) in every program
  for (auto& row : layerCollides) row = ~0u;
  world = std::make_unique<DynamicsWorld>(this);
  filter = std::make_unique<LayerFilter>(this);
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
  world->setForceUpdateAllAabbs(false);
  world->setGravity(ToBt(gravity));
  world->setInternalTickCallback(
      [](btDynamicsWorld* w, btScalar) { static_cast<World::Impl*>(w->getWorldUserInfo())->SnapshotBodies(); }, this,
      true);
}

World::Impl::~Impl() {
  for (auto& j : joints.items)
    if (j.alive && j.inWorld) world->removeConstraint(j.constraint.get());
  for (auto& b : bodies.items)
    if (b.alive && b.inWorld) world->removeRigidBody(b.rb.get());
  for (auto& c : colliders.items)
    if (c.alive && c.inWorld) world->removeCollisionObject(c.object.get());
}

World::World() : impl_(std::make_unique<Impl>()) {}
World::~World() = default;

void World::IgnoreLayerCollision(int a, int b, bool ignore) {
  Impl& m = *impl_;
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  bool ignored = !(m.layerCollides[a] & LayerBit(b));
  if (ignored == ignore) return;
  if (ignore) {
    m.layerCollides[a] &= ~LayerBit(b);
    m.layerCollides[b] &= ~LayerBit(a);
  } else {
    m.layerCollides[a] |= LayerBit(b);
    m.layerCollides[b] |= LayerBit(a);
  }
  m.anyLayerIgnored = false;
  for (uint32_t row : m.layerCollides) m.anyLayerIgnored |= row != ~0u;
  if (ignore) {
    struct Remover : btOverlapCallback {
      const btOverlapFilterCallback* filter;
      bool processOverlap(btBroadphasePair& pair) override {
        return !filter->needBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
      }
    } remover;
    remover.filter = m.filter.get();
    m.broadphase.getOverlappingPairCache()->processAllOverlappingPairs(&remover, &m.dispatcher);
  } else {
    // Pairs are only found when proxies move or appear: re-add the objects on either layer.
    uint32_t bits = LayerBit(a) | LayerBit(b);
    for (auto& c : m.colliders.items)
      if (c.alive && c.inWorld && (LayerBit(int(c.layer)) & bits)) m.world->refreshBroadphaseProxy(c.object.get());
    for (auto& bd : m.bodies.items)
      if (bd.alive && bd.inWorld && (bd.layerBits & bits)) m.world->refreshBroadphaseProxy(bd.rb.get());
  }
}

bool World::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return !(impl_->layerCollides[a] & LayerBit(b));
}

void World::IgnoreCollision(ColliderId a, ColliderId b, bool ignore) {
  Impl& m = *impl_;
  const ColliderRec* ca = m.colliders.Get(a);
  const ColliderRec* cb = m.colliders.Get(b);
  if (!ca || !cb || ca == cb) return;
  uint64_t key = PairKey(ca->serial, cb->serial);
  if (ignore)
    m.ignoredPairs.insert(key);
  else
    m.ignoredPairs.erase(key);
}

bool World::GetIgnoreCollision(ColliderId a, ColliderId b) const {
  const ColliderRec* ca = impl_->colliders.Get(a);
  const ColliderRec* cb = impl_->colliders.Get(b);
  return ca && cb && impl_->ignoredPairs.count(PairKey(ca->serial, cb->serial)) != 0;
}

Vector3 World::gravity() const { return impl_->gravity; }

void World::SetGravity(Vector3 g) {
  Impl& m = *impl_;
  m.gravity = g;
  m.world->setGravity(ToBt(g));
  for (auto& b : m.bodies.items) {
    if (!b.alive) continue;
    b.rb->setGravity(b.useGravity ? ToBt(g) : btVector3(0, 0, 0));
    if (!b.kinematic && b.useGravity) b.rb->activate(true);
  }
}

namespace bullet {
btDiscreteDynamicsWorld& NativeWorld(World& w) { return *w.impl().world; }
}  // namespace bullet

}  // namespace fl::phys
