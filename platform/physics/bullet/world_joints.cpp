// Bullet backend of fl::phys::World: joints.
#include "platform/physics/bullet/world_internal.h"

namespace fl::phys {

// Builds, updates and removes joints between two bodies, or between one body and the world when
// the connected id is null. CreateJoint fixes a frame on each side once, and RefreshJoint turns
// these into a Bullet constraint, which is taken out of the world and put back whenever the joint
// changes. Spring joints never get a constraint: ApplySpring pushes their bodies with forces
// instead. Each body's joint list and the sorted spring list hold slots, so creation and
// destruction must keep both in step.
void World::Impl::RefreshJoint(uint32_t slot) {
  JointRec& j = joints.items[slot];
  j.dirty = false;
  if (j.inWorld) {
    world->removeConstraint(j.constraint.get());
    j.inWorld = false;
  }
  if (j.desc.type == JointType::Spring) return;  // applied as forces each step
  BodyRec* a = bodies.Get(j.desc.body);
  BodyRec* b = bodies.Get(j.desc.connectedBody);
  if (!a || !a->enabled || (j.desc.connectedBody && (!b || !b->enabled))) return;
  // Bullet expects constraint frames relative to the centre of mass, while the stored frames are
  // relative to the object.
  btTransform inA = a->com.inverse() * j.frameA;
  btTransform inB = b ? b->com.inverse() * j.frameB : j.frameB;
  btRigidBody& rbB = b ? *b->rb : btTypedConstraint::getFixedBody();
  if (!j.constraint) {
    if (j.desc.type == JointType::Fixed)
      j.constraint = std::make_unique<btFixedConstraint>(*a->rb, rbB, inA, inB);
    else
      j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a->rb, rbB, inA, inB, RO_XYZ);
  } else {
    j.constraint->setFrames(inA, inB);
  }
  if (j.desc.type == JointType::Character) {
    auto* c = j.constraint.get();
    c->setLinearLowerLimit(btVector3(0, 0, 0));
    c->setLinearUpperLimit(btVector3(0, 0, 0));
    // With RO_XYZ the middle angle is only well defined inside ±90 degrees, so swing1 stops at 85:
    // a limit of 120 becomes 85.
    float s1 = std::clamp(j.desc.swing1Limit, 0.0f, 85.0f) * kDeg2Rad;
    float s2 = std::clamp(j.desc.swing2Limit, 0.0f, 175.0f) * kDeg2Rad;
    float lo = std::clamp(j.desc.lowTwistLimit, -175.0f, 175.0f) * kDeg2Rad;
    float hi = std::clamp(j.desc.highTwistLimit, -175.0f, 175.0f) * kDeg2Rad;
    // Bullet treats an axis whose lower limit exceeds its upper as free, so swapped twist limits
    // are put in order: 30 and -20 give -20 to 30.
    c->setAngularLowerLimit(btVector3(std::min(lo, hi), -s1, -s2));
    c->setAngularUpperLimit(btVector3(std::max(lo, hi), s1, s2));
  }
  world->addConstraint(j.constraint.get(), !j.desc.enableCollision);
  j.inWorld = true;
  a->rb->activate(true);
  if (b && !b->kinematic) b->rb->activate(true);
}

void World::Impl::ApplySpring(JointRec& j) {
  BodyRec* a = bodies.Get(j.desc.body);
  BodyRec* b = bodies.Get(j.desc.connectedBody);
  if (!a || !a->inWorld || (j.desc.connectedBody && (!b || !b->inWorld))) return;
  btVector3 pa = BodyObjectTransform(*a) * j.frameA.getOrigin();
  btVector3 pb = b ? BodyObjectTransform(*b) * j.frameB.getOrigin() : j.frameB.getOrigin();
  btVector3 d = pb - pa;
  float dist = d.length();
  float lo = std::min(j.desc.minDistance, j.desc.maxDistance), hi = std::max(j.desc.minDistance, j.desc.maxDistance);
  // Signed distance outside the slack range. With limits 1 and 2, a distance of 2.5 gives 0.5
  // (pull), 0.6 gives -0.4 (push) and 1.5 gives no force.
  float stretch = dist > hi ? dist - hi : (dist < lo ? dist - lo : 0.0f);
  // Coinciding anchors have no direction, and the division below would blow up.
  if (stretch == 0.0f || dist < 1e-6f) return;
  btVector3 n = d / dist;
  btVector3 va = a->rb->getVelocityInLocalPoint(pa - a->rb->getCenterOfMassPosition());
  btVector3 vb = b ? b->rb->getVelocityInLocalPoint(pb - b->rb->getCenterOfMassPosition()) : btVector3(0, 0, 0);
  // The damper term is positive while the anchors separate. Spring 100, stretch 0.5, damper 10 and
  // a separating speed of 2 give 50 + 20 = 70.
  float f = j.desc.spring * stretch + j.desc.damper * (vb - va).dot(n);
  btVector3 force = n * f;  // pulls a towards b when stretched
  if (!a->kinematic) {
    a->rb->applyForce(force, pa - a->rb->getCenterOfMassPosition());
    a->rb->activate();
  }
  if (b && !b->kinematic) {
    b->rb->applyForce(-force, pb - b->rb->getCenterOfMassPosition());
    b->rb->activate();
  }
}

JointId World::CreateJoint(const JointDesc& desc) {
  Impl& m = *impl_;
  BodyRec* a = m.bodies.Get(desc.body);
  // Both bodies are checked before a slot is taken, so a failed call leaves nothing to undo.
  if (!a) return {};
  BodyRec* b = m.bodies.Get(desc.connectedBody);
  if (desc.connectedBody && !b) return {};
  uint32_t slot = m.joints.Add();
  JointRec& j = m.joints.items[slot];
  j.desc = desc;
  // Frame in A: anchor, axes (twist, swing1, swing2).
  btVector3 x = ToBt(desc.axis).safeNormalize();
  if (x.fuzzyZero()) x = btVector3(1, 0, 0);
  btVector3 y = ToBt(desc.swingAxis);
  // Removes the part of the swing axis that lies along the twist axis: x = (1,0,0) with (1,1,0)
  // leaves (0,1,0). A parallel or zero swing axis leaves nothing, and a perpendicular is picked
  // instead.
  y = (y - x * y.dot(x));
  if (y.length2() < 1e-8f) {
    btVector3 p, q;
    btPlaneSpace1(x, p, q);
    y = p;
  }
  y.normalize();
  btVector3 z = x.cross(y);
  // The constructor takes rows, so the three axes end up as columns.
  btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  j.frameA = btTransform(basis, ToBt(desc.anchor));
  btTransform aObject = m.BodyObjectTransform(*a);
  btTransform bObject = b ? m.BodyObjectTransform(*b) : btTransform::getIdentity();
  btTransform frameBFromPoses = bObject.inverse() * aObject * j.frameA;
  j.frameB = frameBFromPoses;
  // Only the origin is replaced. The rotation still comes from the poses at creation, so angles
  // are measured from there.
  if (!desc.autoConfigureConnectedAnchor) j.frameB.setOrigin(ToBt(desc.connectedAnchor));
  a->joints.push_back(slot);
  // A body joined to itself lists the slot once.
  if (b && b != a) b->joints.push_back(slot);
  if (desc.type == JointType::Spring)
    m.springJoints.insert(std::lower_bound(m.springJoints.begin(), m.springJoints.end(), slot), slot);
  // A body with joints has its own entry in the world (the joint holds its rigid body).
  for (BodyRec* r : {a, b})
    if (r && r->carrier != kNone) m.ReinsertBody(uint32_t(r - m.bodies.items.data()));
  m.RefreshJoint(slot);
  return m.joints.IdOf(slot);
}

void World::UpdateJoint(JointId id, const JointDesc& desc) {
  Impl& m = *impl_;
  uint32_t slot = m.joints.SlotOf(id);
  if (slot == kNone) return;
  JointRec& j = m.joints.items[slot];
  // Covers what the stored frames are built from; limits and spring values may differ without a
  // rebuild.
  bool sameBodies = j.desc.body == desc.body && j.desc.connectedBody == desc.connectedBody &&
                    j.desc.type == desc.type && j.desc.anchor == desc.anchor && j.desc.axis == desc.axis &&
                    j.desc.swingAxis == desc.swingAxis && j.desc.connectedAnchor == desc.connectedAnchor &&
                    j.desc.autoConfigureConnectedAnchor == desc.autoConfigureConnectedAnchor &&
                    j.desc.enableCollision == desc.enableCollision;
  if (sameBodies) {
    j.desc = desc;
    m.MarkJointDirty(slot);
    return;
  }
  DestroyJoint(id);
  JointId fresh = CreateJoint(desc);
  (void)fresh;
}

void World::DestroyJoint(JointId id) {
  Impl& m = *impl_;
  uint32_t slot = m.joints.SlotOf(id);
  if (slot == kNone) return;
  JointRec& j = m.joints.items[slot];
  // The world keeps a plain pointer to the constraint, so it must let go before the record is
  // removed.
  if (j.inWorld) m.world->removeConstraint(j.constraint.get());
  // Copied because the ids are needed again after the slot is gone.
  const BodyId ends[2] = {j.desc.body, j.desc.connectedBody};
  for (BodyId bid : ends) {
    if (BodyRec* b = m.bodies.Get(bid)) {
      b->joints.erase(std::remove(b->joints.begin(), b->joints.end(), slot), b->joints.end());
      // A sleeping body that hung on this joint would otherwise stay in place.
      if (!b->kinematic) b->rb->activate(true);
    }
  }
  if (auto s = std::lower_bound(m.springJoints.begin(), m.springJoints.end(), slot);
      s != m.springJoints.end() && *s == slot)
    m.springJoints.erase(s);
  m.joints.Remove(slot);
  // Free of joints, a kinematic body may share its group's entry again.
  for (BodyId bid : ends) {
    uint32_t s = m.bodies.SlotOf(bid);
    if (s != kNone && m.WantsCarrier(m.bodies.items[s])) m.ReinsertBody(s);
  }
}

}  // namespace fl::phys
