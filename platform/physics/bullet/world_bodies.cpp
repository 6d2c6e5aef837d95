// Bullet backend of fl::phys::World: rigid bodies, their compound shapes, mass and forces.
#include "platform/physics/bullet/world_internal.h"

namespace fl::phys {

// Copies the record's settings onto the rigid body without touching its pose or broadphase entry.
// A change of the kinematic flag therefore also needs ReinsertBody afterwards, since group and
// mask are chosen there.
void World::Impl::ApplyBodyState(BodyRec& b) {
  btRigidBody* rb = b.rb.get();
  int flags = rb->getCollisionFlags();
  if (b.kinematic) {
    rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->setMassProps(0, btVector3(0, 0, 0));
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bullet treats mass 0 as a static body, so a dynamic one gets at least a tiny mass.
    rb->setMassProps(std::max(b.mass, 1e-7f), b.inertia);
    // The plain setActivationState does not leave DISABLE_DEACTIVATION. Without forcing it, a body
    // that was once kinematic could never fall asleep.
    if (rb->getActivationState() == DISABLE_DEACTIVATION) rb->forceActivationState(ACTIVE_TAG);
  }
  rb->updateInertiaTensor();
  // Without this flag Bullet overwrites the body's gravity with the world's when the body is added
  // or the world's gravity changes, which would undo useGravity.
  rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb->setGravity(b.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
  auto c = b.constraints;
  using RC = RigidbodyConstraints;
  // A factor of 0 cancels forces and impulses along that axis, and 1 leaves them alone.
  rb->setLinearFactor(btVector3(HasFlag(c, RC::FreezePositionX) ? 0 : 1, HasFlag(c, RC::FreezePositionY) ? 0 : 1,
                                HasFlag(c, RC::FreezePositionZ) ? 0 : 1));
  rb->setAngularFactor(btVector3(HasFlag(c, RC::FreezeRotationX) ? 0 : 1, HasFlag(c, RC::FreezeRotationY) ? 0 : 1,
                                 HasFlag(c, RC::FreezeRotationZ) ? 0 : 1));
  rb->setDamping(DampingFor(b.drag, dampingDt), DampingFor(b.angularDrag, dampingDt));
  rb->setSleepingThresholds(kSleepLinear, kSleepAngular);
}

// Puts the body's rigid body into the world as its state says, or its colliders into its
// group's carrier instead.
void World::Impl::ReinsertBody(uint32_t slot) {
  BodyRec& b = bodies.items[slot];
  // Bullet takes group and mask when a body is added, so a change of layers or of the kinematic
  // flag takes effect by removing the body and adding it again.
  if (b.inWorld) {
    world->removeRigidBody(b.rb.get());
    b.inWorld = false;
  }
  // Also runs for a body that has lost its group but still sits in a carrier. The seat can change
  // here, so b.carrier is tested only afterwards.
  if (b.groupKey != 0 || b.carrier != kNone) SeatInCarrier(slot);
  if (!b.enabled || b.carrier != kNone) return;
  // With no solid colliders both stay 0: the body is still simulated but pairs with nothing.
  int group = 0, mask = 0;
  if (b.layerBits != 0) {
    group = b.kinematic ? kCatKinematic : kCatDynamic;
    mask = b.kinematic ? kMaskKinematic : kMaskDynamic;
  }
  world->addRigidBody(b.rb.get(), group, mask);
  if (b.kinematic) {
    // Bullet counts a zero-mass body as static and asks it to sleep when it is added, whereas a
    // kinematic one has to stay active.
    b.rb->forceActivationState(DISABLE_DEACTIVATION);
    MarkKinematicMotion(slot);
  }
  b.inWorld = true;
}

void World::Impl::MarkKinematicMotion(uint32_t slot) {
  BodyRec& b = bodies.items[slot];
  // A non-zero kinematicSteps means the slot is already listed, so marking it again restarts the
  // count without a duplicate entry.
  if (b.kinematicSteps == 0) kinematicInMotion.push_back(slot);
  // This step works out the velocity of the move, the next one brings the body back to rest.
  b.kinematicSteps = 2;
}

// Keeps dynamicBodies equal to the live, non-kinematic bodies. It reads the kinematic flag from
// the record, so callers set that first; calling it twice changes nothing.
void World::Impl::TrackDynamic(uint32_t slot, bool alive) {
  auto it = std::find(dynamicBodies.begin(), dynamicBodies.end(), slot);
  bool listed = it != dynamicBodies.end();
  bool wanted = alive && !bodies.items[slot].kinematic;
  if (listed && !wanted)
    dynamicBodies.erase(it);
  else if (!listed && wanted)
    dynamicBodies.push_back(slot);
}

void World::Impl::ForgetKinematicMotion(uint32_t slot) {
  BodyRec& b = bodies.items[slot];
  if (b.kinematicSteps == 0) return;
  b.kinematicSteps = 0;
  // The slot is certain to be found, because a non-zero kinematicSteps goes with exactly one entry
  // in the list.
  kinematicInMotion.erase(std::find(kinematicInMotion.begin(), kinematicInMotion.end(), slot));
}

// Rebuilds the compound shape, centre of mass and inertia from the body's solid colliders,
// keeping the object frame where it is.
void World::Impl::RebuildBody(uint32_t slot) {
  BodyRec& b = bodies.items[slot];
  // Must be read before b.com changes, because the object frame is worked out from the rigid
  // body's frame and the old centre of mass.
  btTransform object = BodyObjectTransform(b);
  btCompoundShape& compound = *b.compound;
  while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);

  std::vector<uint32_t> solids;
  std::vector<btTransform> locals;
  b.layerBits = 0;
  float totalVolume = 0;
  for (uint32_t cs : b.colliders) {
    ColliderRec& c = colliders.items[cs];
    // Disabled colliders, and those with an object of their own, add no shape, mass or layer bits
    // to the body.
    if (!c.enabled || !c.IsCompoundChild()) continue;
    solids.push_back(cs);
    locals.push_back(ToBt(c.pose) * c.shapeOffset);
    b.layerBits |= LayerBit(int(c.layer));
    totalVolume += c.volume;
  }
  btTransform com = btTransform::getIdentity();
  // Used when there is no solid collider: the inertia of a solid sphere of radius 1, 2/5 of the
  // mass. A mass of 10 gives 4 on each axis.
  btVector3 inertia(0.4f * b.mass, 0.4f * b.mass, 0.4f * b.mass);
  if (!solids.empty()) {
    std::vector<btScalar> masses;
    for (size_t i = 0; i < solids.size(); ++i) {
      compound.addChildShape(locals[i], colliders.items[solids[i]].btShape.get());
      // Mass is split by volume: with mass 8, volumes 1 and 3 get 2 and 6. If all volumes are zero
      // the split is even.
      float share = totalVolume > 0 ? colliders.items[solids[i]].volume / totalVolume : 1.0f / float(solids.size());
      masses.push_back(std::max(b.mass, 1e-7f) * share);
    }
    // Reads the children at their object-frame places, so they are added there first and shifted
    // afterwards. The result also turns the frame to the principal axes, which is what lets the
    // inertia be three numbers.
    compound.calculatePrincipalAxisTransform(masses.data(), com, inertia);
    btTransform toCom = com.inverse();
    // False puts off the bounds update, which is then done once for all children below.
    for (size_t i = 0; i < solids.size(); ++i) compound.updateChildTransform(int(i), toCom * locals[i], false);
    compound.recalculateLocalAabb();
  }
  b.com = com;
  b.inertia = inertia;
  // Every change of a body's colliders, or of whether one has its own object, ends here.
  b.placed.clear();
  for (uint32_t cs : b.colliders)
    if (colliders.items[cs].object) b.placed.push_back(cs);
  // A Bullet body needs a shape to be in the world, so one without solid colliders borrows the
  // shared empty shape.
  b.rb->setCollisionShape(solids.empty() ? static_cast<btCollisionShape*>(&emptyShape) : b.compound.get());
  b.rb->setUserIndex3(int(b.layerBits));
  // Puts the object back where it was. With the object at the origin and one box centred at (0, 1,
  // 0), com is (0, 1, 0): the rigid body sits there, its child at its own origin, and the object
  // frame is still the origin.
  btTransform t = object * com;
  btTransform interp = b.rb->getInterpolationWorldTransform();
  b.rb->setWorldTransform(t);
  // A kinematic body keeps the pose it had at the last step, so its next step still sees the motion.
  b.rb->setInterpolationWorldTransform(b.kinematic ? interp : t);
  // Comes before ReinsertBody, since adding a body to the world reads the flags and mass set here.
  // Reinserting also drops the contact pairs that were cached for the old shape.
  ApplyBodyState(b);
  ReinsertBody(slot);
  if (!b.kinematic) b.rb->activate(true);
  PlaceAttachedObjects(slot);
  // Constraints hold their frames relative to the rigid body's frame, which has just moved with
  // com.
  for (uint32_t j : b.joints) MarkJointDirty(j);
}

void World::Impl::PlaceAttachedObjects(uint32_t slot) {
  // Solid colliders need nothing here: as children of the compound they move with the rigid body.
  for (uint32_t cs : bodies.items[slot].placed) PlaceColliderObject(cs);
}

// Removal happens at once, so that no constraint refers to a body about to leave the world. With
// `add` true nothing is inserted here; the joints are only marked dirty.
void World::Impl::AddJointsToWorld(uint32_t bodySlot, bool add) {
  for (uint32_t j : bodies.items[bodySlot].joints) {
    JointRec& jr = joints.items[j];
    if (!add && jr.inWorld) {
      world->removeConstraint(jr.constraint.get());
      jr.inWorld = false;
    }
    MarkJointDirty(j);
  }
}

BodyId World::CreateBody(const BodyDesc& desc) {
  Impl& m = *impl_;
  uint32_t slot = m.bodies.Add();
  BodyRec& b = m.bodies.items[slot];
  b.serial = m.nextSerial++;
  b.user = desc.user;
  b.mass = desc.mass;
  b.drag = desc.drag;
  b.angularDrag = desc.angularDrag;
  b.useGravity = desc.useGravity;
  b.kinematic = desc.isKinematic;
  b.constraints = desc.constraints;
  b.maxAngularVelocity = desc.maxAngularVelocity;
  b.compound = std::make_unique<btCompoundShape>(true, 1);
  // Starts with the empty shape and a placeholder mass setup; RebuildBody below sets the real
  // inertia, flags and gravity and puts the body into the world.
  btRigidBody::btRigidBodyConstructionInfo info(std::max(desc.mass, 1e-7f), nullptr, &m.emptyShape, b.inertia);
  info.m_friction = 0.6f;
  b.rb = std::make_unique<btRigidBody>(info);
  TagAsBody(*b.rb, slot);
  btTransform t = ToBt(desc.pose);
  // Has to be set before RebuildBody, which reads the pose back as the object frame to preserve.
  b.rb->setWorldTransform(t);
  b.rb->setInterpolationWorldTransform(t);
  m.TrackDynamic(slot, true);
  m.RebuildBody(slot);
  return m.bodies.IdOf(slot);
}

// Takes the body apart in dependency order: joints, colliders, step lists, world, carrier, and the
// slot last, because every earlier step still looks the record up by it.
void World::DestroyBody(BodyId id) {
  Impl& m = *impl_;
  uint32_t slot = m.bodies.SlotOf(id);
  if (slot == kNone) return;
  // Joints first: they hold references to the rigid body.
  std::vector<uint32_t> js = m.bodies.items[slot].joints;
  for (uint32_t j : js) DestroyJoint(m.joints.IdOf(j));
  btTransform object = m.BodyObjectTransform(m.bodies.items[slot]);
  std::vector<uint32_t> attached = m.bodies.items[slot].colliders;
  for (uint32_t cs : attached) {
    ColliderRec& c = m.colliders.items[cs];
    // Colliders outlive the body and stay where they are: one at (0, 1, 0) in an unrotated body at
    // (5, 0, 0) is left at (5, 1, 0).
    DetachCollider(m.colliders.IdOf(cs), FromBt(object * ToBt(c.pose)));
  }
  m.ForgetKinematicMotion(slot);
  m.TrackDynamic(slot, false);
  BodyRec& b = m.bodies.items[slot];
  if (b.inWorld) m.world->removeRigidBody(b.rb.get());
  b.inWorld = false;
  if (uint64_t group = b.groupKey) {
    // Cleared first, so that SeatInCarrier sees a body without a group; the key kept in `group` is
    // still needed to release the carrier.
    b.groupKey = 0;
    m.SeatInCarrier(slot);
    m.ReleaseCarrier(group);
  }
  m.bodies.Remove(slot);
}

void World::SetBodyEnabled(BodyId id, bool enabled) {
  Impl& m = *impl_;
  uint32_t slot = m.bodies.SlotOf(id);
  if (slot == kNone || m.bodies.items[slot].enabled == enabled) return;
  m.bodies.items[slot].enabled = enabled;
  // Joints leave before the body does, and when enabling they are marked only after the body is
  // back in.
  if (!enabled) m.AddJointsToWorld(slot, false);
  for (uint32_t cs : m.bodies.items[slot].colliders) {
    ColliderRec& c = m.colliders.items[cs];
    if (!c.object) continue;
    m.RemoveColliderObject(cs);
    // An attached object is in the world only while both its body and the collider itself are
    // enabled.
    if (enabled && c.enabled) m.InsertColliderObject(cs);
  }
  m.ReinsertBody(slot);
  if (enabled) {
    m.AddJointsToWorld(slot, true);
    if (!m.bodies.items[slot].kinematic) m.bodies.items[slot].rb->activate(true);
  }
}

// Gives the object frame, not Bullet's centre-of-mass frame; an unknown id gives a default pose.
Pose World::BodyPose(BodyId id) const {
  const BodyRec* b = impl_->bodies.Get(id);
  return b ? FromBt(impl_->BodyObjectTransform(*b)) : Pose{};
}

void World::SetBodyPose(BodyId id, const Pose& pose) {
  Impl& m = *impl_;
  uint32_t slot = m.bodies.SlotOf(id);
  if (slot != kNone) m.PlaceBody(slot, pose);
}

void World::SetBodyPoses(const std::vector<BodyTeleport>& poses) {
  Impl& m = *impl_;
  // The records, rigid bodies and broadphase entries of thousands of bodies are scattered in
  // memory: what placing a body touches is asked for a few entries before it is used, the next
  // stage once the previous one has arrived. Only those lines: a rigid body is a dozen cache
  // lines, of which placing a member of a kinematic group touches none, and asking for lines
  // not used stalls the loop on the memory requests themselves.
  auto record = [&](size_t i) -> const BodyRec* {
    // Running past the end gives no record, so the last entries simply prefetch nothing.
    uint32_t slot = i < poses.size() ? m.bodies.SlotOf(poses[i].body) : kNone;
    return slot == kNone ? nullptr : &m.bodies.items[slot];
  };
  // Every cache line of [p, p + bytes).
  auto span = [](const void* p, size_t bytes) {
    auto first = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(63);
    auto end = reinterpret_cast<uintptr_t>(p) + bytes;
    for (uintptr_t line = first; line < end; line += 64) __builtin_prefetch(reinterpret_cast<const void*>(line));
  };
  for (size_t i = 0; i < poses.size(); ++i) {
    // An id's index is its slot plus one, with 0 for no body. Only the range is checked, which
    // reads no record; a stale id costs one useless fetch.
    if (i + 16 < poses.size() && poses[i + 16].body.index > 0 && poses[i + 16].body.index <= m.bodies.items.size()) {
      // The record up to `placed`: flags, pending moves, rigid body, centre of mass, carrier place
      // and pose.
      const BodyRec& ahead = m.bodies.items[poses[i + 16].body.index - 1];
      span(&ahead, size_t(reinterpret_cast<const char*>(&ahead.placed + 1) - reinterpret_cast<const char*>(&ahead)));
    }
    if (const BodyRec* ahead = record(i + 8)) {
      // A member of a carrier is placed in the carrier only (its record holds the pose); a
      // body in the world has its broadphase box updated too, which reads much of the rigid body.
      if (ahead->carrier == kNone) span(ahead->rb.get(), sizeof(btRigidBody));
    }
    if (const BodyRec* ahead = record(i + 4)) {
      if (ahead->carrierChildren) {
        // In its group's carrier: the children it moves and their poses in its frame.
        span(ahead->carrierChildren, ahead->childCount * sizeof(btCompoundShapeChild));
        span(ahead->carrierLocals, ahead->childCount * sizeof(btTransform));
        span(ahead->carrierBoxes, ahead->childCount * sizeof(CarrierShape::ChildBox));
        __builtin_prefetch(&ahead->carrierShape->boundsDirty);
      } else if (ahead->carrier == kNone) {
        const btRigidBody* rb = ahead->rb.get();
        __builtin_prefetch(rb->getBroadphaseHandle());
        __builtin_prefetch(rb->getCollisionShape());
      }
    }
    uint32_t slot = m.bodies.SlotOf(poses[i].body);
    // Entries are placed in list order, so for a body listed twice the later pose stands.
    if (slot != kNone) m.PlaceBody(slot, poses[i].pose);
  }
}

// Teleports the body: it arrives without any motion between the two poses, and a move still
// waiting from MoveBody is dropped.
void World::Impl::PlaceBody(uint32_t slot, const Pose& pose) {
  BodyRec& b = bodies.items[slot];
  if (b.carrier != kNone) {
    // Out of the world: the carrier's children are what the step and the queries see; the rigid
    // body gets the pose when something reads it (Freshen).
    b.carriedPose = pose;
    b.poseStale = true;
    b.movePosition.reset();
    b.moveRotation.reset();
    PlaceInCarrier(slot, ToBt(pose));
    PlaceAttachedObjects(slot);
    return;
  }
  btTransform t = ToBt(pose) * b.com;
  b.rb->setWorldTransform(t);
  // Setting both transforms alike keeps the jump from being read as a velocity.
  b.rb->setInterpolationWorldTransform(t);
  b.movePosition.reset();
  b.moveRotation.reset();
  if (!b.kinematic) b.rb->activate(true);
  // The world is set not to refresh the bounds of inactive objects during a step, and queries made
  // before the next step need the new box as well.
  if (b.inWorld) world->updateSingleAabb(b.rb.get());
  PlaceAttachedObjects(slot);
}

// Only records the target; the step carries it out. A part left out keeps the value of an earlier
// call, so position and rotation may be requested separately.
void World::MoveBody(BodyId id, std::optional<Vector3> position, std::optional<Quaternion> rotation) {
  if (BodyRec* b = impl_->bodies.Get(id)) {
    if (position) b->movePosition = position;
    if (rotation) b->moveRotation = rotation;
    impl_->ListForStep(*b);
  }
}

Vector3 World::Velocity(BodyId id) const {
  const BodyRec* b = impl_->bodies.Get(id);
  return b ? FromBt(b->rb->getLinearVelocity()) : Vector3{};
}

void World::SetVelocity(BodyId id, Vector3 v) {
  BodyRec* b = impl_->bodies.Get(id);
  if (!b || b->kinematic) return;
  b->rb->setLinearVelocity(ToBt(v));
  // Setting zero does not wake the body, so one at rest can stay asleep.
  if (v != Vector3{}) b->rb->activate(true);
}

Vector3 World::AngularVelocity(BodyId id) const {
  const BodyRec* b = impl_->bodies.Get(id);
  return b ? FromBt(b->rb->getAngularVelocity()) : Vector3{};
}

void World::SetAngularVelocity(BodyId id, Vector3 w) {
  BodyRec* b = impl_->bodies.Get(id);
  if (!b || b->kinematic) return;
  float limit = b->maxAngularVelocity;
  // Shortens the vector but keeps its axis: with a limit of 7, (0, 14, 0) becomes (0, 7, 0).
  if (w.Magnitude() > limit) w = w.Normalized() * limit;
  b->rb->setAngularVelocity(ToBt(w));
  if (w != Vector3{}) b->rb->activate(true);
}

Vector3 World::WorldCenterOfMass(BodyId id) const {
  const BodyRec* b = impl_->bodies.Get(id);
  return b ? FromBt(impl_->CenterOfMass(*b)) : Vector3{};
}

// Adds to totals kept for the next step, so several calls sum up. The two mass-independent modes
// are scaled by the mass here: an acceleration of 3 on mass 2 is stored as a force of 6.
void World::AddForce(BodyId id, Vector3 force, ForceMode mode) {
  BodyRec* b = impl_->bodies.Get(id);
  if (!b || b->kinematic) return;
  impl_->ListForStep(*b);
  btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: b->force += f; break;
    case ForceMode::Acceleration: b->force += f * b->mass; break;
    case ForceMode::Impulse: b->impulse += f; break;
    case ForceMode::VelocityChange: b->impulse += f * b->mass; break;
  }
}

void World::AddForceAtPosition(BodyId id, Vector3 force, Vector3 position, ForceMode mode) {
  BodyRec* b = impl_->bodies.Get(id);
  if (!b || b->kinematic) return;
  impl_->ListForStep(*b);
  btVector3 f = ToBt(force);
  // Scaling first leaves two cases below, a lasting force or an instant impulse.
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) f *= b->mass;
  btVector3 arm = ToBt(position) - impl_->CenterOfMass(*b);
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
    b->force += f;
    // The lever arm runs from the centre of mass: arm (1, 0, 0) and force (0, 1, 0) give torque
    // (0, 0, 1), and a force through the centre gives none.
    b->torque += arm.cross(f);
  } else {
    b->impulse += f;
    b->angularImpulse += arm.cross(f);
  }
}

void World::AddTorque(BodyId id, Vector3 torque, ForceMode mode) {
  BodyRec* b = impl_->bodies.Get(id);
  if (!b || b->kinematic) return;
  impl_->ListForStep(*b);
  // The rotation read in the Acceleration case may be out of date for a body seated in a carrier.
  impl_->Freshen(*b);
  btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: b->torque += t; break;
    case ForceMode::Impulse: b->angularImpulse += t; break;
    // Kept apart from angularImpulse because it is a change of spin, not yet multiplied by any
    // inertia.
    case ForceMode::VelocityChange: b->spinChange += t; break;
    case ForceMode::Acceleration: {
      // Torque that gives this angular acceleration: I·α, with I in world axes.
      btMatrix3x3 basis = b->rb->getWorldTransform().getBasis();
      // The inertia is diagonal only in the body's own axes, so the vector is turned into them,
      // scaled and turned back. Unrotated, with inertia (2, 4, 4), an acceleration of (0, 3, 0)
      // needs torque (0, 12, 0).
      btVector3 local = basis.transpose() * t;
      btVector3 inertiaLocal = b->inertia;
      b->torque += basis * btVector3(local.x() * inertiaLocal.x(), local.y() * inertiaLocal.y(),
                                     local.z() * inertiaLocal.z());
      break;
    }
  }
}

void World::AddExplosionForce(BodyId id, float force, Vector3 position, float radius, float upwardsModifier,
                              ForceMode mode) {
  BodyRec* b = impl_->bodies.Get(id);
  if (!b || b->kinematic) return;
  Vector3 com = FromBt(impl_->CenterOfMass(*b));
  float distance = Vector3::Distance(com, position);
  if (radius > 0 && distance > radius) return;
  // Falls off linearly to 0 at the edge: radius 10 and distance 4 give 0.6. A radius of 0 or less
  // means full strength at any distance.
  float scale = radius > 0 ? 1.0f - distance / radius : 1.0f;
  // Lowering the origin tilts the push upwards; the distance and falloff still use the real
  // position.
  Vector3 from = position - Vector3::Up() * upwardsModifier;
  Vector3 dir = (com - from).Normalized();
  // A unit vector has squared length 1, so less than 0.5 means the centre of mass lies on the
  // origin and there is no direction to normalise.
  if (dir.SqrMagnitude() < 0.5f) dir = Vector3::Up();
  AddForce(id, dir * (force * scale), mode);
}

void World::Sleep(BodyId id) {
  BodyRec* b = impl_->bodies.Get(id);
  if (!b || b->kinematic) return;
  // Cleared so that the body does not resume its old motion when it wakes.
  b->rb->setLinearVelocity(btVector3(0, 0, 0));
  b->rb->setAngularVelocity(btVector3(0, 0, 0));
  b->rb->setActivationState(ISLAND_SLEEPING);
}

void World::WakeUp(BodyId id) {
  BodyRec* b = impl_->bodies.Get(id);
  if (b && !b->kinematic) b->rb->activate(true);
}

bool World::IsSleeping(BodyId id) const {
  const BodyRec* b = impl_->bodies.Get(id);
  // Kinematic bodies and unknown ids are never reported as asleep.
  return b && !b->kinematic && b->rb->getActivationState() == ISLAND_SLEEPING;
}

void World::SetMass(BodyId id, float mass) {
  Impl& m = *impl_;
  uint32_t slot = m.bodies.SlotOf(id);
  if (slot == kNone || m.bodies.items[slot].mass == mass) return;
  m.bodies.items[slot].mass = mass;
  // Inertia and the colliders' mass shares derive from the mass, so the whole body is rebuilt.
  m.RebuildBody(slot);
}

void World::SetDrag(BodyId id, float drag, float angularDrag) {
  BodyRec* b = impl_->bodies.Get(id);
  if (!b) return;
  b->drag = drag;
  b->angularDrag = angularDrag;
  b->rb->setDamping(DampingFor(drag, impl_->dampingDt), DampingFor(angularDrag, impl_->dampingDt));
}

void World::SetUseGravity(BodyId id, bool useGravity) {
  BodyRec* b = impl_->bodies.Get(id);
  if (!b || b->useGravity == useGravity) return;
  b->useGravity = useGravity;
  b->rb->setGravity(useGravity ? ToBt(impl_->gravity) : btVector3(0, 0, 0));
  // A body asleep on the ground or in mid-air would otherwise not react to the change.
  if (!b->kinematic) b->rb->activate(true);
}

void World::SetKinematic(BodyId id, bool isKinematic) {
  Impl& m = *impl_;
  uint32_t slot = m.bodies.SlotOf(id);
  if (slot == kNone || m.bodies.items[slot].kinematic == isKinematic) return;
  BodyRec& b = m.bodies.items[slot];
  // Brings the rigid body's pose up to date first, because it is read below and the body may be
  // about to leave its carrier.
  m.Freshen(b);
  b.kinematic = isKinematic;
  m.TrackDynamic(slot, true);
  b.movePosition.reset();
  b.moveRotation.reset();
  btTransform t = b.rb->getWorldTransform();
  // Makes the last-step pose equal to the current one, so the switch itself does not look like
  // motion.
  b.rb->setInterpolationWorldTransform(t);
  m.ApplyBodyState(b);
  m.ReinsertBody(slot);
  if (!isKinematic) b.rb->activate(true);
  for (uint32_t j : b.joints) m.MarkJointDirty(j);
}

void World::SetConstraints(BodyId id, RigidbodyConstraints constraints) {
  BodyRec* b = impl_->bodies.Get(id);
  if (!b || b->constraints == constraints) return;
  b->constraints = constraints;
  impl_->ApplyBodyState(*b);
}

void World::SetMaxAngularVelocity(BodyId id, float radiansPerSecond) {
  // Negative limits become 0. The current spin is not touched here; SetAngularVelocity reads the
  // limit on its next call.
  if (BodyRec* b = impl_->bodies.Get(id)) b->maxAngularVelocity = std::max(0.0f, radiansPerSecond);
}

void* World::BodyUser(BodyId id) const {
  const BodyRec* b = impl_->bodies.Get(id);
  return b ? b->user : nullptr;
}

}  // namespace fl::phys
