// Bullet backend of fl::phys::World: shared broadphase entries of kinematic groups.
//
// A group's carrier is a body record of its own (never handed out as a handle): one kinematic
// btRigidBody at the world origin whose compound holds a copy of every member's compound
// children, placed at the member's pose. Members posed every frame then cost the broadphase one
// box update per group instead of one per member. Each child keeps its shape (whose user index
// is its collider's slot), so queries, contacts and events resolve to the member's collider and,
// through it, the member's body, exactly as when the member is in the world on its own.
#include "platform/physics/bullet/world_internal.h"

namespace fl::phys {

uint32_t World::Impl::CarrierFor(uint64_t key) {
  if (auto it = carriers.find(key); it != carriers.end()) {
    bodies.items[it->second].groupRefs++;
    return it->second;
  }
  uint32_t slot = bodies.Add();
  BodyRec& c = bodies.items[slot];
  c.serial = nextSerial++;
  c.isCarrier = true;
  c.kinematic = true;
  c.groupKey = key;
  c.groupRefs = 1;
  c.compound = std::make_unique<CarrierShape>();
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c.compound.get(), btVector3(0, 0, 0));
  info.m_friction = 0.6f;
  c.rb = std::make_unique<btRigidBody>(info);
  TagAsBody(*c.rb, slot);
  c.rb->setCollisionFlags(c.rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  c.rb->setFlags(c.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  c.rb->setGravity(btVector3(0, 0, 0));
  c.rb->forceActivationState(DISABLE_DEACTIVATION);
  carriers.emplace(key, slot);
  return slot;
}

void World::Impl::ReleaseCarrier(uint64_t key) {
  auto it = carriers.find(key);
  if (it == carriers.end()) return;
  uint32_t slot = it->second;
  BodyRec& c = bodies.items[slot];
  if (--c.groupRefs > 0) return;
  // Every body that named the group has left it (members leave before they let go of the name).
  if (c.inWorld) world->removeRigidBody(c.rb.get());
  carriers.erase(it);
  dirtyCarriers.erase(std::remove(dirtyCarriers.begin(), dirtyCarriers.end(), slot), dirtyCarriers.end());
  bodies.Remove(slot);
}

void World::Impl::SeatInCarrier(uint32_t slot) {
  BodyRec& b = bodies.items[slot];
  uint32_t target = kNone;
  if (WantsCarrier(b))
    if (auto it = carriers.find(b.groupKey); it != carriers.end()) target = it->second;
  if (b.carrier == target) {
    // Still in it: its colliders or their poses may have changed.
    if (target != kNone) RebuildCarrier(target);
    return;
  }
  if (b.carrier != kNone) {
    Freshen(b);  // back to a rigid body of its own
    uint32_t old = b.carrier;
    auto& list = bodies.items[old].members;
    list.erase(std::find(list.begin(), list.end(), slot));
    b.carrier = kNone;
    b.carrierShape = nullptr;
    b.carrierChildren = nullptr;
    b.carrierLocals = nullptr;
    b.carrierBoxes = nullptr;
    b.childCount = 0;
    RebuildCarrier(old);
  }
  if (target == kNone) return;
  // A member rests between the poses it is given: no velocity of its own to work out.
  ForgetKinematicMotion(slot);
  b.SetAtRest();
  b.carrier = target;
  bodies.items[target].members.push_back(slot);
  RebuildCarrier(target);
}

// Copies the members' children into the carrier's compound and puts the carrier back into the
// world (its pairs are found again by the next step), or leaves it out while it holds nothing.
void World::Impl::RebuildCarrier(uint32_t carrierSlot) {
  BodyRec& c = bodies.items[carrierSlot];
  if (c.inWorld) {
    world->removeRigidBody(c.rb.get());
    c.inWorld = false;
  }
  auto& shape = static_cast<CarrierShape&>(*c.compound);
  shape.Clear();
  c.layerBits = 0;
  shape.memberDisc = 0;
  for (uint32_t m : c.members) {
    BodyRec& member = bodies.items[m];
    const btCompoundShape& own = *member.compound;
    btTransform object = BodyObjectTransform(member);
    member.firstChild = uint32_t(shape.getNumChildShapes());
    member.childCount = uint32_t(own.getNumChildShapes());
    member.carrierShape = &shape;
    for (int i = 0; i < own.getNumChildShapes(); ++i)
      shape.AddChild(object, member.com * own.getChildTransform(i), const_cast<btCollisionShape*>(own.getChildShape(i)));
    if (own.getNumChildShapes() > 0) shape.memberDisc = std::max(shape.memberDisc, own.getAngularMotionDisc());
    c.layerBits |= member.layerBits;
  }
  shape.previousStep = 0;  // children renumbered (and the carrier's contacts gone with it)
  // The arrays are complete: the members may point into them.
  for (uint32_t m : c.members) {
    BodyRec& member = bodies.items[m];
    member.carrierChildren = member.childCount ? shape.getChildList() + member.firstChild : nullptr;
    member.carrierLocals = member.childCount ? &shape.locals[int(member.firstChild)] : nullptr;
    member.carrierBoxes = member.childCount ? &shape.boxes[int(member.firstChild)] : nullptr;
  }
  shape.boundsDirty = false;
  c.rb->setUserIndex3(int(c.layerBits));
  if (shape.getNumChildShapes() == 0) return;
  shape.recalculateLocalAabb();
  int group = c.layerBits != 0 ? kCatKinematic : 0;
  int mask = c.layerBits != 0 ? kMaskKinematic : 0;
  world->addRigidBody(c.rb.get(), group, mask);
  c.rb->forceActivationState(DISABLE_DEACTIVATION);
  c.inWorld = true;
}

// The member's children follow its object's new pose; the carrier's box waits for
// UpdateCarrierBounds.
void World::Impl::PlaceInCarrier(uint32_t slot, const btTransform& pose) {
  BodyRec& b = bodies.items[slot];
  if (b.childCount == 0) return;
  for (uint32_t i = 0; i < b.childCount; ++i)
    CarrierShape::PlaceChild(b.carrierChildren[i], b.carrierBoxes[i], pose * b.carrierLocals[i]);
  if (!b.carrierShape->boundsDirty) {
    b.carrierShape->boundsDirty = true;
    dirtyCarriers.push_back(b.carrier);
  }
}

// One box update per carrier whose members moved, before the step or a query reads the boxes:
// the carrier's box from its children's, handed to the broadphase at once.
void World::Impl::UpdateCarrierBounds() {
  // A thousand carriers lie scattered: each one's record, then its children's boxes and its
  // broadphase entry, are asked for a few carriers ahead.
  for (size_t i = 0; i < dirtyCarriers.size(); ++i) {
    if (i + 8 < dirtyCarriers.size()) __builtin_prefetch(&bodies.items[dirtyCarriers[i + 8]]);
    if (i + 4 < dirtyCarriers.size()) {
      const BodyRec& ahead = bodies.items[dirtyCarriers[i + 4]];
      if (ahead.inWorld && ahead.isCarrier) {
        __builtin_prefetch(ahead.compound.get());
        __builtin_prefetch(ahead.rb->getBroadphaseHandle());
      }
    }
    if (i + 2 < dirtyCarriers.size()) {
      const BodyRec& ahead = bodies.items[dirtyCarriers[i + 2]];
      if (ahead.inWorld && ahead.isCarrier) {
        const auto& boxes = static_cast<const CarrierShape&>(*ahead.compound).boxes;
        for (int k = 0; k < boxes.size(); ++k) __builtin_prefetch(&boxes[k].lo);
        __builtin_prefetch(static_cast<const btDbvtProxy*>(ahead.rb->getBroadphaseHandle())->leaf);
      }
    }
    uint32_t slot = dirtyCarriers[i];
    BodyRec& c = bodies.items[slot];
    if (!c.alive || !c.isCarrier) continue;
    auto& shape = static_cast<CarrierShape&>(*c.compound);
    if (!shape.boundsDirty) continue;
    shape.boundsDirty = false;
    shape.UpdateBounds();
    if (!c.inWorld) continue;
    btVector3 lo, hi;
    shape.BroadphaseBox(lo, hi);
    if ((hi - lo).length2() < btScalar(1e12))
      broadphase.setAabb(c.rb->getBroadphaseHandle(), lo, hi, &dispatcher);
    else
      world->updateSingleAabb(c.rb.get());  // Bullet's own handling of a box beyond its range
  }
  dirtyCarriers.clear();
}

namespace {
// The carrier on one side of a contact manifold, or null.
CarrierShape* CarrierOf(const World::Impl& m, const btCollisionObject* o) {
  if (o->getUserIndex2() != kKindBody) return nullptr;
  const BodyRec& r = m.bodies.items[uint32_t(o->getUserIndex())];
  return r.isCarrier ? static_cast<CarrierShape*>(r.compound.get()) : nullptr;
}
}  // namespace

// Bullet keeps a contact's point on each object in that object's frame and refreshes it from
// the object's pose each step. A member alone carries its points along when it is posed; the
// carrier's frame never moves, so the points on its children are moved here with their child,
// from where it was at the last step to where it is now.
void World::Impl::CarryContactPoints() {
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
    for (int side = 0; side < 2; ++side) {
      CarrierShape* shape = CarrierOf(*this, side ? manifold->getBody1() : manifold->getBody0());
      if (!shape || shape->previousStep != stepCount) continue;
      for (int p = 0; p < manifold->getNumContacts(); ++p) {
        btManifoldPoint& pt = manifold->getContactPoint(p);
        int child = side ? pt.m_index1 : pt.m_index0;
        if (child < 0 || child >= shape->getNumChildShapes()) continue;
        btTransform motion = shape->getChildTransform(child) * shape->previous[child].inverse();
        btVector3& local = side ? pt.m_localPointB : pt.m_localPointA;
        local = motion * local;
      }
    }
  }
}

// After a step: the poses of the children of every carrier in contact with something.
void World::Impl::RememberCarrierPoses() {
  ++stepCount;
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
    for (const btCollisionObject* o : {manifold->getBody0(), manifold->getBody1()}) {
      CarrierShape* shape = CarrierOf(*this, o);
      if (!shape || shape->previousStep == stepCount) continue;
      shape->previous.resize(shape->getNumChildShapes(), btTransform::getIdentity());
      for (int c = 0; c < shape->getNumChildShapes(); ++c) shape->previous[c] = shape->getChildTransform(c);
      shape->previousStep = stepCount;
    }
  }
}

void World::SetBodyGroup(BodyId id, uint64_t group) {
  Impl& m = *impl_;
  uint32_t slot = m.bodies.SlotOf(id);
  if (slot == kNone || m.bodies.items[slot].isCarrier || m.bodies.items[slot].groupKey == group) return;
  // The carrier first: making one adds a record, which may move the records.
  if (group != 0) m.CarrierFor(group);
  BodyRec& b = m.bodies.items[slot];
  uint64_t old = b.groupKey;
  b.groupKey = group;
  m.ReinsertBody(slot);
  if (old != 0) m.ReleaseCarrier(old);
}

}  // namespace fl::phys
