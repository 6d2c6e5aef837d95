// Bullet backend of fl::phys::World: stepping, contact and trigger events, contact points.
#include "platform/physics/bullet/world_internal.h"

#include "platform/core/stable_sort.h"

namespace fl::phys {

// Bullet's own pass visits every kinematic body and works out its velocity from the pose it had
// at the last step; here only the bodies in motion are visited. A body at rest (posed by
// SetBodyPose, a teleport) has no velocity: the pass would only add rounding noise to it.
void World::Impl::SaveKinematicStates(btScalar dt) {
  size_t kept = 0;
  for (uint32_t slot : kinematicInMotion) {
    BodyRec& b = bodies.items[slot];
    if (!b.alive || !b.kinematic || !b.inWorld) {
      b.kinematicSteps = 0;
      continue;
    }
    b.rb->saveKinematicState(dt);
    if (--b.kinematicSteps > 0) {
      kinematicInMotion[kept++] = slot;
    } else {
      if (b.driven) {
        b.driven = false;
        if (b.groupKey != 0) rejoining.push_back(slot);  // seated again before the next step
      }
      // Not moved since the last step: at rest.
      b.SetAtRest();
    }
  }
  kinematicInMotion.resize(kept);
}

// The dynamic bodies in the world and the kinematic ones in motion; a kinematic body at rest
// keeps the snapshot it got when it came to rest (no velocity, awake).
void World::Impl::SnapshotBodies() {
  auto snapshot = [](BodyRec& b) {
    b.preLinear = b.rb->getLinearVelocity();
    b.preAngular = b.rb->getAngularVelocity();
    b.awakeAtStart = b.rb->isActive();
  };
  const btAlignedObjectArray<btRigidBody*>& dynamic = world->getNonStaticRigidBodies();
  for (int i = 0; i < dynamic.size(); ++i) snapshot(bodies.items[uint32_t(dynamic[i]->getUserIndex())]);
  for (uint32_t slot : kinematicInMotion) snapshot(bodies.items[slot]);
}

// Between collision detection and the solver: drops points of pairs the switches exclude and
// gives every point its combined friction and bounciness.
void World::Impl::PrepareContacts() {
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if ((o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) continue;
    uint32_t b0 = OwnerBodyOf(o0), b1 = OwnerBodyOf(o1);
    for (int p = m->getNumContacts() - 1; p >= 0; --p) {
      btManifoldPoint& pt = m->getContactPoint(p);
      uint32_t ca = ColliderSlotOf(o0, pt.m_index0);
      uint32_t cb = ColliderSlotOf(o1, pt.m_index1);
      if (ca == kNone || cb == kNone) continue;
      if (PairIgnored(ca, cb)) {
        m->removeContactPoint(p);
        continue;
      }
      const PhysicMaterial& ma = colliders.items[ca].material;
      const PhysicMaterial& mb = colliders.items[cb].material;
      btVector3 v0(0, 0, 0), v1(0, 0, 0);
      if (b0 != kNone) {
        const BodyRec& br = bodies.items[b0];
        v0 = br.preLinear + br.preAngular.cross(pt.getPositionWorldOnA() - CenterOfMass(br));
      }
      if (b1 != kNone) {
        const BodyRec& br = bodies.items[b1];
        v1 = br.preLinear + br.preAngular.cross(pt.getPositionWorldOnB() - CenterOfMass(br));
      }
      btVector3 rel = v0 - v1;
      btVector3 tangential = rel - pt.m_normalWorldOnB * rel.dot(pt.m_normalWorldOnB);
      bool resting = tangential.length2() < kStaticFrictionSpeed * kStaticFrictionSpeed;
      auto frictionMode = Stronger(ma.frictionCombine, mb.frictionCombine);
      pt.m_combinedFriction = std::max(0.0f, resting ? Combine(ma.staticFriction, mb.staticFriction, frictionMode)
                                                      : Combine(ma.dynamicFriction, mb.dynamicFriction, frictionMode));
      pt.m_combinedRestitution =
          std::clamp(Combine(ma.bounciness, mb.bounciness, Stronger(ma.bounceCombine, mb.bounceCombine)), 0.0f, 1.0f);
    }
  }
}

void World::Impl::CollectEvents() {
  events.clear();
  eventPoints.clear();

  entries.clear();
  rawPoints.clear();
  current.clear();
  // Room for the events of a busy step from the start, so that a new peak later in a run (a
  // burst of cases landing at once) does not grow the lists mid-game.
  constexpr size_t kEventRoom = 64;
  for (auto& g : groups) {
    g.clear();
    if (g.capacity() < kEventRoom) g.reserve(kEventRoom);
  }
  std::vector<ContactPointData>& raw = rawPoints;
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (OwnerBodyOf(o0) == kNone && OwnerBodyOf(o1) == kNone) continue;
    bool trigger = ((o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    for (int p = 0; p < m->getNumContacts(); ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      float d = pt.getDistance();
      if (trigger ? !(d < 0) : d > kContactOffset) continue;
      uint32_t c0 = ColliderSlotOf(o0, pt.m_index0);
      uint32_t c1 = ColliderSlotOf(o1, pt.m_index1);
      if (c0 == kNone || c1 == kNone || c0 == c1) continue;
      // A body's trigger meets the body's own colliders where the body shares its group's entry.
      if (colliders.items[c0].body != kNone && colliders.items[c0].body == colliders.items[c1].body) continue;
      if (PairIgnored(c0, c1)) continue;
      bool swap = colliders.items[c1].serial < colliders.items[c0].serial;
      Touch t{PairKey(colliders.items[c0].serial, colliders.items[c1].serial), trigger, swap ? c1 : c0, swap ? c0 : c1};
      if (entries.empty() || entries.back().touch.key != t.key || entries.back().touch.trigger != trigger ||
          entries.back().first + entries.back().count != raw.size())
        entries.push_back({t, uint32_t(raw.size()), 0});
      entries.back().count++;
      ContactPointData cp;
      cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      // The normal points from body 1's surface to body 0; `a` is the receiver side of the normal.
      cp.normal = FromBt(swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
      cp.separation = d;
      raw.push_back(cp);
    }
  }
  StableSort(entries, entriesScratch, [](const Entry& x, const Entry& y) { return x.touch < y.touch; });

  // Merge entries of the same pair (several manifolds) into one current-touch list.
  for (uint32_t i = 0; i < entries.size(); ++i) {
    if (!current.empty() && !(current.back().touch < entries[i].touch) && !(entries[i].touch < current.back().touch))
      current.back().entryEnd = i + 1;
    else
      current.push_back({entries[i].touch, i, i + 1});
  }

  auto awake = [&](uint32_t colliderSlot) {
    uint32_t b = colliders.items[colliderSlot].body;
    if (b == kNone) return false;
    const BodyRec& br = bodies.items[b];
    return br.awakeAtStart || br.rb->isActive();
  };
  auto relativeVelocity = [&](const Touch& t) {
    btVector3 va(0, 0, 0), vb(0, 0, 0);
    if (uint32_t b = colliders.items[t.a].body; b != kNone) va = bodies.items[b].preLinear;
    if (uint32_t b = colliders.items[t.b].body; b != kNone) vb = bodies.items[b].preLinear;
    return FromBt(va - vb);
  };

  auto emit = [&](EventType type, const Touch& t, const Current* cur) {
    PairEvent e = MakeEvent(type, t);
    if (cur) {
      e.relativeVelocity = relativeVelocity(t);
      if (!t.trigger) {
        e.firstPoint = uint32_t(eventPoints.size());
        for (uint32_t k = cur->entryBegin; k < cur->entryEnd; ++k)
          for (uint32_t r = 0; r < entries[k].count; ++r) eventPoints.push_back(raw[entries[k].first + r]);
        e.pointCount = uint32_t(eventPoints.size()) - e.firstPoint;
      }
    }
    groups[int(type)].push_back(e);
  };

  size_t i = 0, j = 0;
  while (i < touching.size() || j < current.size()) {
    if (j == current.size() || (i < touching.size() && touching[i] < current[j].touch)) {
      emit(touching[i].trigger ? EventType::TriggerExit : EventType::ContactEnd, touching[i], nullptr);
      ++i;
    } else if (i == touching.size() || current[j].touch < touching[i]) {
      emit(current[j].touch.trigger ? EventType::TriggerEnter : EventType::ContactBegin, current[j].touch, &current[j]);
      ++j;
    } else {
      const Touch& t = current[j].touch;
      if (awake(t.a) || awake(t.b))
        emit(t.trigger ? EventType::TriggerStay : EventType::ContactStay, t, &current[j]);
      ++i;
      ++j;
    }
  }
  touching.clear();
  for (const Current& c : current) touching.push_back(c.touch);
  for (auto& g : groups) events.insert(events.end(), g.begin(), g.end());
}

void World::Step(float dt) {
  Impl& m = *impl_;
  if (!(dt > 0)) return;
  if (dt != m.dampingDt) {
    m.dampingDt = dt;
    for (auto& b : m.bodies.items)
      if (b.alive) b.rb->setDamping(DampingFor(b.drag, dt), DampingFor(b.angularDrag, dt));
  }
  std::sort(m.dirtyJoints.begin(), m.dirtyJoints.end());
  m.dirtyJoints.erase(std::unique(m.dirtyJoints.begin(), m.dirtyJoints.end()), m.dirtyJoints.end());
  for (uint32_t j : m.dirtyJoints)
    if (m.joints.items[j].alive && m.joints.items[j].dirty) m.RefreshJoint(j);
  m.dirtyJoints.clear();
  for (uint32_t slot : m.rejoining)
    if (m.bodies.items[slot].alive && m.WantsCarrier(m.bodies.items[slot])) m.ReinsertBody(slot);
  m.rejoining.clear();

  // Only the bodies given a move or a force since the last step have anything to do here, in
  // the order of their slots (as a pass over every record would meet them).
  std::vector<uint32_t>& work = m.stepWork;
  std::sort(work.begin(), work.end());
  work.erase(std::unique(work.begin(), work.end()), work.end());
  m.stepMoved.clear();
  size_t kept = 0;
  for (size_t i = 0; i < work.size(); ++i) {
    uint32_t slot = work[i];
    BodyRec& b = m.bodies.items[slot];
    b.listedForStep = false;
    if (!b.alive) continue;
    if (b.movePosition || b.moveRotation) {
      if (b.kinematic) {
        // Moving with a velocity of its own: out of its group's entry until it rests again.
        b.driven = true;
        if (b.carrier != kNone) m.ReinsertBody(slot);
      }
      btTransform object = m.BodyObjectTransform(b);
      if (b.movePosition) object.setOrigin(ToBt(*b.movePosition));
      if (b.moveRotation) object.setRotation(ToBt(Quaternion::Normalize(*b.moveRotation)));
      btTransform t = object * b.com;
      b.rb->setWorldTransform(t);
      if (!b.kinematic) {
        b.rb->setInterpolationWorldTransform(t);
        b.rb->activate(true);
      } else {
        m.MarkKinematicMotion(slot);
      }
      if (b.inWorld) m.world->updateSingleAabb(b.rb.get());
      m.PlaceAttachedObjects(slot);
      b.movePosition.reset();
      b.moveRotation.reset();
      if (b.kinematic) m.stepMoved.push_back(slot);
    }
    if (!b.HasPending()) continue;
    if (b.kinematic) {
      // Forces wait while the body is kinematic.
      b.listedForStep = true;
      work[kept++] = slot;
      continue;
    }
    btRigidBody* rb = b.rb.get();
    if (b.inWorld) {
      if (!b.impulse.isZero()) rb->applyCentralImpulse(b.impulse);
      if (!b.angularImpulse.isZero()) rb->applyTorqueImpulse(b.angularImpulse);
      if (!b.spinChange.isZero()) rb->setAngularVelocity(rb->getAngularVelocity() + b.spinChange * rb->getAngularFactor());
      if (!b.force.isZero()) rb->applyCentralForce(b.force);
      if (!b.torque.isZero()) rb->applyTorque(b.torque);
      rb->activate(true);
    }
    b.force = b.torque = b.impulse = b.angularImpulse = b.spinChange = btVector3(0, 0, 0);
  }
  work.resize(kept);
  for (uint32_t j : m.springJoints) m.ApplySpring(m.joints.items[j]);
  m.UpdateCarrierBounds();
  m.CarryContactPoints();

  m.world->stepSimulation(dt, 0, dt);
  m.RememberCarrierPoses();

  // The bodies that can have moved: the dynamic ones and the kinematic ones moved above, in the
  // order of their slots.
  m.moved.clear();
  std::vector<uint32_t>& visit = m.stepVisit;
  visit.assign(m.dynamicBodies.begin(), m.dynamicBodies.end());
  visit.insert(visit.end(), m.stepMoved.begin(), m.stepMoved.end());
  std::sort(visit.begin(), visit.end());
  visit.erase(std::unique(visit.begin(), visit.end()), visit.end());
  for (uint32_t slot : visit) {
    BodyRec& b = m.bodies.items[slot];
    if (!b.alive || !b.inWorld) continue;
    bool moved = b.kinematic || b.awakeAtStart || b.rb->isActive();
    if (!moved) continue;
    if (!b.kinematic) {
      btVector3 w = b.rb->getAngularVelocity();
      float limit = b.maxAngularVelocity;
      if (w.length2() > limit * limit) b.rb->setAngularVelocity(w * (limit / w.length()));
    }
    m.PlaceAttachedObjects(slot);
    m.moved.push_back({m.bodies.IdOf(slot), b.user, FromBt(m.BodyObjectTransform(b))});
  }
  m.CollectEvents();
}

const std::vector<MovedBody>& World::MovedBodies() const { return impl_->moved; }
const std::vector<PairEvent>& World::Events() const { return impl_->events; }
const std::vector<ContactPointData>& World::EventPoints() const { return impl_->eventPoints; }

}  // namespace fl::phys
