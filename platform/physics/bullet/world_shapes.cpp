// Bullet backend of fl::phys::World: colliders and their shapes.
#include "platform/physics/bullet/world_internal.h"

namespace fl::phys {

// Replaces the collider's Bullet shape, volume and shape offset from its stored description. The
// old shape is freed here, so callers that rebuild an existing collider first take it out of the
// world and out of its body's compound.
void World::Impl::BuildShape(uint32_t slot) {
  ColliderRec& c = colliders.items[slot];
  const Shape& s = c.shape;
  Vector3 sc{std::fabs(s.scale.x), std::fabs(s.scale.y), std::fabs(s.scale.z)};
  // The old shape goes before the mesh data it may point into.
  c.btShape.reset();
  // The unscaled mesh shape goes after the scaled wrapper that refers to it and before the vertex
  // array it reads from.
  c.meshBase.reset();
  c.meshData.reset();
  c.shapeOffset.setIdentity();
  switch (s.type) {
    case ShapeType::Box: {
      // Bullet takes half extents. A size of (2, 4, 6) at scale (1, -1, 1) gives (1, 2, 3) and a
      // volume of 48.
      btVector3 half = ToBt(Vector3::Scale(s.size, sc)).absolute() * 0.5f;
      auto box = std::make_unique<btBoxShape>(half);
      // Bullet keeps the margin inside the box; small boxes get a smaller one.
      box->setMargin(std::clamp(0.5f * half[half.minAxis()], 1e-4f, kBoxMargin));
      c.volume = 8 * half.x() * half.y() * half.z();
      c.btShape = std::move(box);
      // The centre uses the signed scale while the extents use its absolute value, so a mirrored
      // box moves to the other side of the origin but never gets negative extents.
      c.shapeOffset.setOrigin(ToBt(Vector3::Scale(s.center, s.scale)));
      break;
    }
    case ShapeType::Sphere: {
      // A sphere cannot stretch, so the largest axis scale wins: radius 0.5 at scale (1, 2, 3)
      // becomes 1.5. The floor keeps a zero radius from producing a degenerate shape.
      float r = std::max(1e-4f, std::fabs(s.radius) * std::max({sc.x, sc.y, sc.z}));
      c.btShape = std::make_unique<btSphereShape>(r);
      c.volume = 4.0f / 3.0f * kPi * r * r * r;
      c.shapeOffset.setOrigin(ToBt(Vector3::Scale(s.center, s.scale)));
      break;
    }
    case ShapeType::Capsule: {
      float r = std::max(1e-4f, std::fabs(s.radius) * std::max(sc.x, sc.z));
      float h = std::fabs(s.height) * sc.y;
      // Bullet's capsule height leaves out the two caps, while the description's height includes
      // them. Height 2 with radius 0.5 leaves a cylinder of 1; height 0.5 with the same radius
      // clamps to 0, which is a plain sphere.
      float cyl = std::max(0.0f, h - 2 * r);
      c.btShape = std::make_unique<btCapsuleShape>(r, cyl);
      c.volume = kPi * r * r * cyl + 4.0f / 3.0f * kPi * r * r * r;
      c.shapeOffset.setOrigin(ToBt(Vector3::Scale(s.center, s.scale)));
      break;
    }
    case ShapeType::Mesh: {
      c.volume = 0;
      if (!s.mesh || s.mesh->indices.size() < 3 || s.mesh->vertices.empty()) {
        c.btShape = std::make_unique<btEmptyShape>();
        break;
      }
      const TriangleMesh& m = *s.mesh;
      // Bullet keeps pointers to these indices and vertices rather than copying them, so the mesh
      // buffers must stay alive and unmoved as long as the shape does. The division drops an
      // incomplete last triangle: 7 indices give 2 triangles.
      c.meshData = std::make_unique<btTriangleIndexVertexArray>(
          int(m.indices.size() / 3), reinterpret_cast<int*>(const_cast<uint32_t*>(m.indices.data())),
          int(3 * sizeof(uint32_t)), int(m.vertices.size()), const_cast<float*>(&m.vertices[0].x),
          int(sizeof(Vector3)));
      auto bvh = std::make_unique<btBvhTriangleMeshShape>(c.meshData.get(), true);
      if (s.scale == Vector3{1, 1, 1}) {
        c.btShape = std::move(bvh);
      } else {
        // The scaled shape only refers to the unscaled one, so meshBase has to own that for as
        // long as btShape is in use.
        c.btShape = std::make_unique<btScaledBvhTriangleMeshShape>(bvh.get(), ToBt(s.scale));
        c.meshBase = std::move(bvh);
      }
      break;
    }
    case ShapeType::HeightField: {
      c.volume = 0;
      const HeightField* hf = s.heightField.get();
      // The cell size below divides by the sample count minus one, so each axis needs at least two
      // samples. The height count is checked because Bullet reads the full grid without knowing
      // the array's length.
      if (!hf || hf->samplesX < 2 || hf->samplesZ < 2 ||
          hf->heights.size() < size_t(hf->samplesX) * size_t(hf->samplesZ)) {
        c.btShape = std::make_unique<btEmptyShape>();
        break;
      }
      auto [lo, hi] = std::minmax_element(hf->heights.begin(), hf->heights.end());
      float minH = *lo, maxH = *hi;
      // Keeps the height range from being empty on a flat field: heights that are all 0 get the
      // range 0 to 0.0001.
      if (maxH - minH < 1e-4f) maxH = minH + 1e-4f;
      // The heights are not copied either, so the height field must outlive the shape. The
      // argument 1 makes Y the up axis.
      auto shape = std::make_unique<btHeightfieldTerrainShape>(hf->samplesX, hf->samplesZ, hf->heights.data(),
                                                               minH, maxH, 1, false);
      // Five samples over a size of 100 at scale 1 give cells of 25, and the X offset below
      // becomes 0.5 * 4 * 25 = 50. On Y the factor turns raw heights into scaled ones.
      btVector3 cell(hf->size.x / float(hf->samplesX - 1) * s.scale.x, hf->size.y * s.scale.y,
                     hf->size.z / float(hf->samplesZ - 1) * s.scale.z);
      shape->setLocalScaling(cell);
      shape->buildAccelerator();
      // Bullet centres the grid on its bounding box; the collider's origin is the first sample.
      c.shapeOffset.setOrigin(btVector3(0.5f * float(hf->samplesX - 1) * cell.x(), 0.5f * (minH + maxH) * cell.y(),
                                        0.5f * float(hf->samplesZ - 1) * cell.z()));
      c.btShape = std::move(shape);
      break;
    }
  }
  // A compound child has no collision object of its own to carry the slot, so the shape carries it
  // as well.
  c.btShape->setUserIndex(int(slot));
}

// Keeps the collider's own object at its world pose and its broadphase box current.
void World::Impl::PlaceColliderObject(uint32_t slot) {
  ColliderRec& c = colliders.items[slot];
  if (!c.object) return;
  // The offset is applied in the collider's local space, so it must stay on the right of the
  // product.
  btTransform t = ColliderObjectWorld(c) * c.shapeOffset;
  c.object->setWorldTransform(t);
  c.object->setInterpolationWorldTransform(t);
  // The box can be refreshed only once the object has a broadphase entry; InsertColliderObject
  // calls this method before adding the object.
  if (c.inWorld) world->updateSingleAabb(c.object.get());
}

void World::Impl::InsertColliderObject(uint32_t slot) {
  ColliderRec& c = colliders.items[slot];
  if (!c.object) {
    c.object = std::make_unique<btCollisionObject>();
  }
  btCollisionObject* o = c.object.get();
  // The object survives removal and is reused, so its shape pointer is set again on each insertion
  // in case BuildShape has replaced the shape.
  o->setCollisionShape(c.btShape.get());
  o->setUserIndex(int(slot));
  o->setUserIndex2(kKindCollider);
  o->setUserIndex3(int(LayerBit(int(c.layer))));
  // Stores the body slot plus one so that null can mean "no body": slot 0 is stored as 1.
  o->setUserPointer(reinterpret_cast<void*>(uintptr_t(c.body == kNone ? 0 : c.body + 1)));
  o->setFriction(c.material.dynamicFriction);
  o->setRestitution(c.material.bounciness);
  int flags = 0, group = 0, mask = 0;
  // A collider without a body is static. One that belongs to a body but keeps its own object is
  // kinematic, because it is moved by code and not by the solver.
  if (c.body == kNone) {
    flags = btCollisionObject::CF_STATIC_OBJECT;
    group = c.isTrigger ? kCatStaticTrigger : kCatStatic;
    mask = c.isTrigger ? kMaskStaticTrigger : kMaskStatic;
  } else {
    flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    group = c.isTrigger ? kCatBodyTrigger : kCatKinematic;
    mask = c.isTrigger ? kMaskBodyTrigger : kMaskKinematic;
  }
  // Triggers still produce overlaps, but the solver applies no push.
  if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o->setCollisionFlags(flags);
  PlaceColliderObject(slot);
  world->addCollisionObject(o, group, mask);
  if (c.body == kNone)
    o->forceActivationState(ISLAND_SLEEPING);
  else
    o->forceActivationState(DISABLE_DEACTIVATION);
  c.inWorld = true;
  world->updateSingleAabb(o);
  // Sleeping bodies would not notice a new static collider by themselves, so those near it are
  // woken.
  if (c.body == kNone) {
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    WakeAround(lo, hi);
  }
}

void World::Impl::RemoveColliderObject(uint32_t slot) {
  ColliderRec& c = colliders.items[slot];
  if (c.inWorld) {
    // The bounds are read before removal, and bodies resting on a static collider are woken
    // afterwards so that they can fall.
    btVector3 lo, hi;
    c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), lo, hi);
    world->removeCollisionObject(c.object.get());
    c.inWorld = false;
    if (c.body == kNone) WakeAround(lo, hi);
  }
}

// Puts the collider where its current state says: its own object in the world, or its body's
// compound rebuilt.
void World::Impl::RefreshCollider(uint32_t slot) {
  ColliderRec& c = colliders.items[slot];
  RemoveColliderObject(slot);
  bool ownObject = !c.IsCompoundChild();
  // A compound child is represented by its body's object, so its own object is dropped, after it
  // has left the world above.
  if (!ownObject) c.object.reset();
  if (c.enabled && ownObject && (c.body == kNone || bodies.items[c.body].enabled)) InsertColliderObject(slot);
  // Runs even when the collider has its own object, since the change may have just moved it into
  // or out of the compound.
  if (c.body != kNone) RebuildBody(c.body);
}

// Takes a compound child out of its body's shape (before its Bullet shape is replaced).
void World::Impl::DropFromCompound(uint32_t slot) {
  ColliderRec& c = colliders.items[slot];
  if (!c.IsCompoundChild() || !c.enabled) return;
  // The flag is cleared only while the body is rebuilt, which leaves this child out. The compound
  // lacks the child afterwards, so the caller must finish with RefreshCollider.
  c.enabled = false;
  RebuildBody(c.body);
  c.enabled = true;
}

void World::Impl::WakeAround(const btVector3& aabbMin, const btVector3& aabbMax) {
  struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      // Activation is forced on dynamic bodies only; static and kinematic ones are skipped.
      if (btRigidBody* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
      return true;
    }
  } waker;
  // The padding catches bodies that rest with a small gap: a box from 0 to 1 is tested from -0.05
  // to 1.05.
  btVector3 pad(0.05f, 0.05f, 0.05f);
  broadphase.aabbTest(aabbMin - pad, aabbMax + pad, waker);
}

// Looks up ids and user pointers from the slots, so both colliders must still be registered when
// the event is made.
PairEvent World::Impl::MakeEvent(EventType type, const Touch& t) const {
  PairEvent e;
  e.type = type;
  e.a = colliders.IdOf(t.a);
  e.b = colliders.IdOf(t.b);
  e.userA = colliders.items[t.a].user;
  e.userB = colliders.items[t.b].user;
  return e;
}

// Ends every pair the collider takes part in, in event order, and forgets them.
void World::Impl::EndPairsOf(uint32_t slot, std::vector<PairEvent>* ended) {
  std::vector<Touch> mine;
  auto it = std::remove_if(touching.begin(), touching.end(), [&](const Touch& t) {
    if (t.a != slot && t.b != slot) return false;
    mine.push_back(t);
    return true;
  });
  touching.erase(it, touching.end());
  // Without an output list the pairs are still forgotten, just not reported.
  if (!ended) return;
  // Trigger exits come first, then contact ends. Pairs stored as contact A, trigger B, contact C
  // are reported as B, A, C.
  for (bool trigger : {true, false})
    for (const Touch& t : mine)
      if (t.trigger == trigger)
        ended->push_back(MakeEvent(trigger ? EventType::TriggerExit : EventType::ContactEnd, t));
}

ColliderId World::CreateCollider(const ColliderDesc& desc) {
  Impl& m = *impl_;
  uint32_t slot = m.colliders.Add();
  ColliderRec& c = m.colliders.items[slot];
  // Ignored pairs are keyed by this serial and not by the slot, which another collider can take
  // over later.
  c.serial = m.nextSerial++;
  c.shape = desc.shape;
  c.material = desc.material;
  // Keeps the layer within 0 to 31, so 33 becomes 1.
  c.layer = desc.layer & 31u;
  c.isTrigger = desc.isTrigger;
  c.user = desc.user;
  c.pose = desc.pose;
  m.BuildShape(slot);
  m.InsertColliderObject(slot);
  return m.colliders.IdOf(slot);
}

void World::DestroyCollider(ColliderId id, std::vector<PairEvent>* ended) {
  Impl& m = *impl_;
  uint32_t slot = m.colliders.SlotOf(id);
  if (slot == kNone) return;
  // Must come before the slot is removed, because the events are built from the collider's record.
  m.EndPairsOf(slot, ended);
  ColliderRec& c = m.colliders.items[slot];
  m.RemoveColliderObject(slot);
  uint32_t body = c.body;
  if (body != kNone) {
    auto& list = m.bodies.items[body].colliders;
    list.erase(std::remove(list.begin(), list.end(), slot), list.end());
  }
  uint32_t serial = c.serial;
  if (!m.ignoredPairs.empty()) {
    for (auto it = m.ignoredPairs.begin(); it != m.ignoredPairs.end();) {
      // Each key packs two serials, one in the upper and one in the lower 32 bits, and the
      // collider may be in either half.
      if (uint32_t(*it >> 32) == serial || uint32_t(*it) == serial)
        it = m.ignoredPairs.erase(it);
      else
        ++it;
    }
  }
  // The compound may still point at this collider's shape: rebuild it before the shape goes.
  c.enabled = false;
  if (body != kNone) m.RebuildBody(body);
  m.colliders.Remove(slot);
}

void World::SetColliderEnabled(ColliderId id, bool enabled, std::vector<PairEvent>* ended) {
  Impl& m = *impl_;
  uint32_t slot = m.colliders.SlotOf(id);
  if (slot == kNone || m.colliders.items[slot].enabled == enabled) return;
  // Pairs are ended only on disabling; enabling leaves the output list untouched.
  if (!enabled) m.EndPairsOf(slot, ended);
  m.colliders.items[slot].enabled = enabled;
  m.RefreshCollider(slot);
}

void World::SetColliderShape(ColliderId id, const Shape& shape) {
  Impl& m = *impl_;
  uint32_t slot = m.colliders.SlotOf(id);
  if (slot == kNone) return;
  ColliderRec& c = m.colliders.items[slot];
  // Take the old shape out of Bullet before it is freed.
  m.RemoveColliderObject(slot);
  // Does nothing unless the collider is an enabled compound child, just as the call above does
  // nothing unless its own object is in the world. Together they cover both ways Bullet can hold
  // the old shape.
  m.DropFromCompound(slot);
  c.shape = shape;
  m.BuildShape(slot);
  m.RefreshCollider(slot);
}

void World::SetColliderPose(ColliderId id, const Pose& pose) {
  Impl& m = *impl_;
  uint32_t slot = m.colliders.SlotOf(id);
  if (slot == kNone) return;
  ColliderRec& c = m.colliders.items[slot];
  // Wakes bodies around the old place, since whatever rested on the collider loses its support.
  // The same is done at the new place after the move.
  if (c.body == kNone && c.inWorld) {
    btVector3 lo, hi;
    c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), lo, hi);
    m.WakeAround(lo, hi);
  }
  // The pose is in world space for a collider without a body and relative to the body for an
  // attached one.
  c.pose = pose;
  // A compound child moves only by rebuilding its body, and a disabled one just stores the pose
  // for later.
  if (c.IsCompoundChild()) {
    if (c.enabled) m.RebuildBody(c.body);
    return;
  }
  m.PlaceColliderObject(slot);
  if (c.body == kNone && c.inWorld) {
    btVector3 lo, hi;
    c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), lo, hi);
    m.WakeAround(lo, hi);
  }
}

void World::SetColliderLayer(ColliderId id, uint32_t layer) {
  Impl& m = *impl_;
  uint32_t slot = m.colliders.SlotOf(id);
  if (slot == kNone || m.colliders.items[slot].layer == (layer & 31u)) return;
  m.colliders.items[slot].layer = layer & 31u;
  // The layer bit is written to the object on insertion, so the collider is reinserted.
  m.RefreshCollider(slot);
}

void World::SetColliderTrigger(ColliderId id, bool isTrigger, std::vector<PairEvent>* ended) {
  Impl& m = *impl_;
  uint32_t slot = m.colliders.SlotOf(id);
  if (slot == kNone || m.colliders.items[slot].isTrigger == isTrigger) return;
  ColliderRec& c = m.colliders.items[slot];
  // Leaves the compound while the trigger flag still has its old value. The refresh at the end
  // then places the collider according to the new one.
  m.DropFromCompound(slot);
  m.EndPairsOf(slot, ended);
  c.isTrigger = isTrigger;
  m.RefreshCollider(slot);
}

void World::SetColliderMaterial(ColliderId id, const PhysicMaterial& material) {
  if (ColliderRec* c = impl_->colliders.Get(id)) c->material = material;
}

void World::AttachCollider(ColliderId id, BodyId body, const Pose& localPose) {
  Impl& m = *impl_;
  uint32_t slot = m.colliders.SlotOf(id);
  uint32_t bslot = m.bodies.SlotOf(body);
  if (slot == kNone || bslot == kNone) return;
  ColliderRec& c = m.colliders.items[slot];
  // Attaching again to the same body is only a change of local pose.
  if (c.body == bslot) {
    SetColliderPose(id, localPose);
    return;
  }
  if (c.body != kNone) DetachCollider(id, Pose{});
  // Must run before the body is set, because removal wakes the neighbours only while the collider
  // has no body.
  m.RemoveColliderObject(slot);
  c.body = bslot;
  c.pose = localPose;
  m.bodies.items[bslot].colliders.push_back(slot);
  m.RefreshCollider(slot);
}

void World::DetachCollider(ColliderId id, const Pose& worldPose) {
  Impl& m = *impl_;
  uint32_t slot = m.colliders.SlotOf(id);
  if (slot == kNone) return;
  ColliderRec& c = m.colliders.items[slot];
  if (c.body == kNone) return;
  uint32_t bslot = c.body;
  m.RemoveColliderObject(slot);
  auto& list = m.bodies.items[bslot].colliders;
  list.erase(std::remove(list.begin(), list.end(), slot), list.end());
  c.body = kNone;
  c.pose = worldPose;
  // The old body is rebuilt here because RefreshCollider sees only the current body, which is now
  // none. The collider has already left the list, so the new compound does not include it.
  m.RebuildBody(bslot);
  m.RefreshCollider(slot);
}

BodyId World::ColliderBody(ColliderId id) const {
  const ColliderRec* c = impl_->colliders.Get(id);
  return (c && c->body != kNone) ? impl_->bodies.IdOf(c->body) : BodyId{};
}

void* World::ColliderUser(ColliderId id) const {
  const ColliderRec* c = impl_->colliders.Get(id);
  return c ? c->user : nullptr;
}

bool World::ColliderEnabled(ColliderId id) const {
  const ColliderRec* c = impl_->colliders.Get(id);
  return c && c->enabled;
}

Bounds World::ColliderBounds(ColliderId id) const {
  const Impl& m = *impl_;
  const ColliderRec* c = m.colliders.Get(id);
  if (!c || !c->btShape) return {};
  // Computed from the shape and pose, not from a collision object, so it also works for compound
  // children and disabled colliders.
  btTransform t = m.ColliderObjectWorld(*c) * c->shapeOffset;
  btVector3 lo, hi;
  c->btShape->getAabb(t, lo, hi);
  return {FromBt(lo), FromBt(hi)};
}

}  // namespace fl::phys
