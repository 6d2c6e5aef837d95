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
#include "platform/physics/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "platform/physics/bullet/native.h"

namespace fl::phys {
namespace {

constexpr uint32_t kNone = ~0u;
constexpr int kKindCollider = 1;
constexpr int kKindBody = 2;

enum Category : int {
  kCatStatic = 1,
  kCatStaticTrigger = 2,
  kCatKinematic = 4,
  kCatDynamic = 8,
  kCatBodyTrigger = 16,
};
constexpr int kMaskStatic = kCatDynamic | kCatBodyTrigger;
constexpr int kMaskStaticTrigger = kCatKinematic | kCatDynamic | kCatBodyTrigger;
constexpr int kMaskKinematic = kCatStaticTrigger | kCatDynamic | kCatBodyTrigger;
constexpr int kMaskDynamic = kCatStatic | kCatStaticTrigger | kCatKinematic | kCatDynamic | kCatBodyTrigger;
constexpr int kMaskBodyTrigger = kMaskDynamic;

// Speed below which a contact counts as resting and static friction applies.
constexpr float kStaticFrictionSpeed = 0.05f;
constexpr float kSleepLinear = 0.2f;
constexpr float kSleepAngular = 0.25f;
constexpr float kBoxMargin = 0.04f;

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(const Pose& p) { return btTransform(ToBt(Quaternion::Normalize(p.rotation)), ToBt(p.position)); }
inline Pose FromBt(const btTransform& t) { return {FromBt(t.getOrigin()), FromBt(t.getRotation())}; }

float Combine(float a, float b, PhysicMaterialCombine mode) {
  switch (mode) {
    case PhysicMaterialCombine::Average: return 0.5f * (a + b);
    case PhysicMaterialCombine::Minimum: return std::min(a, b);
    case PhysicMaterialCombine::Multiply: return a * b;
    case PhysicMaterialCombine::Maximum: return std::max(a, b);
  }
  return a;
}

PhysicMaterialCombine Stronger(PhysicMaterialCombine a, PhysicMaterialCombine b) { return std::max(a, b); }

// Linear drag as a per-step factor (1 - drag·dt), expressed as Bullet's damping b with
// (1 - b)^dt equal to that factor.
float DampingFor(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  float keep = 1.0f - drag * dt;
  if (keep <= 0) return 1.0f;
  return 1.0f - std::pow(keep, 1.0f / dt);
}

uint64_t PairKey(uint32_t serialA, uint32_t serialB) {
  return serialA < serialB ? (uint64_t(serialA) << 32) | serialB : (uint64_t(serialB) << 32) | serialA;
}

bool IsConcave(ShapeType t) { return t == ShapeType::Mesh || t == ShapeType::HeightField; }

struct ColliderRec {
  uint32_t generation = 0;
  bool alive = false;
  uint32_t serial = 0;
  Shape shape;
  PhysicMaterial material;
  uint32_t layer = 0;
  bool isTrigger = false;
  bool enabled = true;
  void* user = nullptr;
  Pose pose;             // world pose (static) or pose in the body's object frame (attached)
  uint32_t body = kNone;
  std::unique_ptr<btCollisionShape> btShape;
  std::unique_ptr<btBvhTriangleMeshShape> meshBase;
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  btTransform shapeOffset = btTransform::getIdentity();  // shape frame in the object frame
  float volume = 0;
  std::unique_ptr<btCollisionObject> object;  // set unless the collider is a compound child
  bool inWorld = false;

  bool IsCompoundChild() const { return body != kNone && !isTrigger && !IsConcave(shape.type); }
};

struct BodyRec {
  uint32_t generation = 0;
  bool alive = false;
  uint32_t serial = 0;
  void* user = nullptr;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<uint32_t> colliders;  // attached, in attach order
  std::vector<uint32_t> joints;
  float mass = 1, drag = 0, angularDrag = 0.05f, maxAngularVelocity = 7;
  bool useGravity = true, kinematic = false, enabled = true, inWorld = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  btTransform com = btTransform::getIdentity();
  btVector3 inertia{1, 1, 1};
  uint32_t layerBits = 0;
  // Accumulated until the next step, world space.
  btVector3 force{0, 0, 0}, torque{0, 0, 0}, impulse{0, 0, 0}, angularImpulse{0, 0, 0}, spinChange{0, 0, 0};
  std::optional<Vector3> movePosition;
  std::optional<Quaternion> moveRotation;
  bool movedThisStep = false;
  btVector3 preLinear{0, 0, 0}, preAngular{0, 0, 0};
  bool awakeAtStart = false;

  bool HasPending() const {
    return !force.isZero() || !torque.isZero() || !impulse.isZero() || !angularImpulse.isZero() ||
           !spinChange.isZero();
  }
};

struct JointRec {
  uint32_t generation = 0;
  bool alive = false;
  JointDesc desc;
  btTransform frameA = btTransform::getIdentity();  // in body's object frame
  btTransform frameB = btTransform::getIdentity();  // in connected body's object frame, or world
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  bool inWorld = false;
  bool dirty = true;
};

template <typename Rec, typename Id>
struct Slots {
  std::vector<Rec> items;
  std::vector<uint32_t> free;

  uint32_t Add() {
    uint32_t slot;
    if (!free.empty()) {
      slot = free.back();
      free.pop_back();
    } else {
      slot = static_cast<uint32_t>(items.size());
      items.emplace_back();
    }
    Rec& r = items[slot];
    r.alive = true;
    r.generation++;
    return slot;
  }
  void Remove(uint32_t slot) {
    uint32_t gen = items[slot].generation;
    items[slot] = Rec{};
    items[slot].generation = gen;
    free.push_back(slot);
  }
  Id IdOf(uint32_t slot) const { return Id{slot + 1, items[slot].generation}; }
  uint32_t SlotOf(Id id) const {
    if (id.index == 0 || id.index > items.size()) return kNone;
    const Rec& r = items[id.index - 1];
    return (r.alive && r.generation == id.generation) ? id.index - 1 : kNone;
  }
  Rec* Get(Id id) {
    uint32_t s = SlotOf(id);
    return s == kNone ? nullptr : &items[s];
  }
  const Rec* Get(Id id) const {
    uint32_t s = SlotOf(id);
    return s == kNone ? nullptr : &items[s];
  }
};

struct Touch {
  uint64_t key = 0;
  bool trigger = false;
  uint32_t a = kNone, b = kNone;  // collider slots, a created first
  bool operator<(const Touch& o) const { return key != o.key ? key < o.key : trigger < o.trigger; }
};

}  // namespace

class DynamicsWorld;

struct World::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<DynamicsWorld> world;
  std::unique_ptr<btOverlapFilterCallback> filter;
  btEmptyShape emptyShape;

  Slots<ColliderRec, ColliderId> colliders;
  Slots<BodyRec, BodyId> bodies;
  Slots<JointRec, JointId> joints;
  uint32_t nextSerial = 1;

  uint32_t layerCollides[32];
  bool anyLayerIgnored = false;
  std::unordered_set<uint64_t> ignoredPairs;
  Vector3 gravity{0, -9.81f, 0};
  float dampingDt = 0.02f;

  struct Entry {
    Touch touch;
    uint32_t first, count;  // into rawPoints
  };
  struct Current {
    Touch touch;
    uint32_t entryBegin, entryEnd;
  };
  std::vector<Touch> touching;  // pairs touching after the last step, sorted
  // Scratch of CollectEvents, kept to reuse their storage.
  std::vector<Entry> entries;
  std::vector<ContactPointData> rawPoints;
  std::vector<Current> current;
  std::vector<PairEvent> groups[6];
  std::vector<PairEvent> events;
  std::vector<ContactPointData> eventPoints;
  std::vector<MovedBody> moved;

  Impl();
  ~Impl();

  // --- lookups used by callbacks
  uint32_t OwnerBodyOf(const btCollisionObject* o) const {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o->getUserPointer())) - 1;
  }
  // Collider slot of a contact or query result on object `o` (child `index` of a compound).
  uint32_t ColliderSlotOf(const btCollisionObject* o, int index) const {
    if (o->getUserIndex2() == kKindCollider) return static_cast<uint32_t>(o->getUserIndex());
    if (o->getUserIndex2() != kKindBody) return kNone;
    const btCollisionShape* s = o->getCollisionShape();
    if (!s->isCompound()) return kNone;
    auto* c = static_cast<const btCompoundShape*>(s);
    if (index < 0 || index >= c->getNumChildShapes()) return kNone;
    return static_cast<uint32_t>(c->getChildShape(index)->getUserIndex());
  }
  bool PairIgnored(uint32_t a, uint32_t b) const {
    const ColliderRec& ca = colliders.items[a];
    const ColliderRec& cb = colliders.items[b];
    if (anyLayerIgnored && !(layerCollides[ca.layer] & LayerBit(int(cb.layer)))) return true;
    if (!ignoredPairs.empty() && ignoredPairs.count(PairKey(ca.serial, cb.serial))) return true;
    return false;
  }

  // --- pose helpers
  btTransform BodyObjectTransform(const BodyRec& b) const { return b.rb->getWorldTransform() * b.com.inverse(); }
  btTransform ColliderObjectWorld(const ColliderRec& c) const {
    if (c.body == kNone) return ToBt(c.pose);
    return BodyObjectTransform(bodies.items[c.body]) * ToBt(c.pose);
  }

  // --- colliders
  void BuildShape(uint32_t slot);
  void PlaceColliderObject(uint32_t slot);
  void InsertColliderObject(uint32_t slot);
  void RemoveColliderObject(uint32_t slot);
  void RefreshCollider(uint32_t slot);
  void DropFromCompound(uint32_t slot);
  void EndPairsOf(uint32_t slot, std::vector<PairEvent>* ended);
  void WakeAround(const btVector3& aabbMin, const btVector3& aabbMax);

  // --- bodies
  void RebuildBody(uint32_t slot);
  void ApplyBodyState(BodyRec& b);
  void ReinsertBody(uint32_t slot);
  void PlaceAttachedObjects(uint32_t slot);
  void AddJointsToWorld(uint32_t bodySlot, bool add);

  // --- joints
  void RefreshJoint(uint32_t slot);
  void ApplySpring(JointRec& j);

  // --- stepping
  void PrepareContacts();
  void SnapshotBodies();
  void CollectEvents();
  PairEvent MakeEvent(EventType type, const Touch& t) const;
};

class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(World::Impl* impl)
      : btDiscreteDynamicsWorld(&impl->dispatcher, &impl->broadphase, &impl->solver, &impl->config), impl_(impl) {}
  void solveConstraints(btContactSolverInfo& info) override {
    impl_->PrepareContacts();
    btDiscreteDynamicsWorld::solveConstraints(info);
  }

 private:
  World::Impl* impl_;
};

namespace {

struct LayerFilter : btOverlapFilterCallback {
  const World::Impl* impl;
  explicit LayerFilter(const World::Impl* i) : impl(i) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    auto owner0 = reinterpret_cast<uintptr_t>(o0->getUserPointer());
    if (owner0 != 0 && owner0 == reinterpret_cast<uintptr_t>(o1->getUserPointer())) return false;  // same body
    if (!impl->anyLayerIgnored) return true;
    uint32_t bits0 = static_cast<uint32_t>(o0->getUserIndex3());
    uint32_t bits1 = static_cast<uint32_t>(o1->getUserIndex3());
    while (bits0) {
      int layer = __builtin_ctz(bits0);
      if (impl->layerCollides[layer] & bits1) return true;
      bits0 &= bits0 - 1;
    }
    return false;
  }
};

}  // namespace

World::Impl::Impl() {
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

// ---------------------------------------------------------------------------------------------
// Colliders

void World::Impl::BuildShape(uint32_t slot) {
  ColliderRec& c = colliders.items[slot];
  const Shape& s = c.shape;
  Vector3 sc{std::fabs(s.scale.x), std::fabs(s.scale.y), std::fabs(s.scale.z)};
  // The old shape goes before the mesh data it may point into.
  c.btShape.reset();
  c.meshBase.reset();
  c.meshData.reset();
  c.shapeOffset.setIdentity();
  switch (s.type) {
    case ShapeType::Box: {
      btVector3 half = ToBt(Vector3::Scale(s.size, sc)).absolute() * 0.5f;
      auto box = std::make_unique<btBoxShape>(half);
      // Bullet keeps the margin inside the box; small boxes get a smaller one.
      box->setMargin(std::clamp(0.5f * half[half.minAxis()], 1e-4f, kBoxMargin));
      c.volume = 8 * half.x() * half.y() * half.z();
      c.btShape = std::move(box);
      c.shapeOffset.setOrigin(ToBt(Vector3::Scale(s.center, s.scale)));
      break;
    }
    case ShapeType::Sphere: {
      float r = std::max(1e-4f, std::fabs(s.radius) * std::max({sc.x, sc.y, sc.z}));
      c.btShape = std::make_unique<btSphereShape>(r);
      c.volume = 4.0f / 3.0f * kPi * r * r * r;
      c.shapeOffset.setOrigin(ToBt(Vector3::Scale(s.center, s.scale)));
      break;
    }
    case ShapeType::Capsule: {
      float r = std::max(1e-4f, std::fabs(s.radius) * std::max(sc.x, sc.z));
      float h = std::fabs(s.height) * sc.y;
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
      c.meshData = std::make_unique<btTriangleIndexVertexArray>(
          int(m.indices.size() / 3), reinterpret_cast<int*>(const_cast<uint32_t*>(m.indices.data())),
          int(3 * sizeof(uint32_t)), int(m.vertices.size()), const_cast<float*>(&m.vertices[0].x),
          int(sizeof(Vector3)));
      auto bvh = std::make_unique<btBvhTriangleMeshShape>(c.meshData.get(), true);
      if (s.scale == Vector3{1, 1, 1}) {
        c.btShape = std::move(bvh);
      } else {
        c.btShape = std::make_unique<btScaledBvhTriangleMeshShape>(bvh.get(), ToBt(s.scale));
        c.meshBase = std::move(bvh);
      }
      break;
    }
    case ShapeType::HeightField: {
      c.volume = 0;
      const HeightField* hf = s.heightField.get();
      if (!hf || hf->samplesX < 2 || hf->samplesZ < 2 ||
          hf->heights.size() < size_t(hf->samplesX) * size_t(hf->samplesZ)) {
        c.btShape = std::make_unique<btEmptyShape>();
        break;
      }
      auto [lo, hi] = std::minmax_element(hf->heights.begin(), hf->heights.end());
      float minH = *lo, maxH = *hi;
      if (maxH - minH < 1e-4f) maxH = minH + 1e-4f;
      auto shape = std::make_unique<btHeightfieldTerrainShape>(hf->samplesX, hf->samplesZ, hf->heights.data(),
                                                               minH, maxH, 1, false);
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
  c.btShape->setUserIndex(int(slot));
}

// Keeps the collider's own object at its world pose and its broadphase box current.
void World::Impl::PlaceColliderObject(uint32_t slot) {
  ColliderRec& c = colliders.items[slot];
  if (!c.object) return;
  btTransform t = ColliderObjectWorld(c) * c.shapeOffset;
  c.object->setWorldTransform(t);
  c.object->setInterpolationWorldTransform(t);
  if (c.inWorld) world->updateSingleAabb(c.object.get());
}

void World::Impl::InsertColliderObject(uint32_t slot) {
  ColliderRec& c = colliders.items[slot];
  if (!c.object) {
    c.object = std::make_unique<btCollisionObject>();
  }
  btCollisionObject* o = c.object.get();
  o->setCollisionShape(c.btShape.get());
  o->setUserIndex(int(slot));
  o->setUserIndex2(kKindCollider);
  o->setUserIndex3(int(LayerBit(int(c.layer))));
  o->setUserPointer(reinterpret_cast<void*>(uintptr_t(c.body == kNone ? 0 : c.body + 1)));
  o->setFriction(c.material.dynamicFriction);
  o->setRestitution(c.material.bounciness);
  int flags = 0, group = 0, mask = 0;
  if (c.body == kNone) {
    flags = btCollisionObject::CF_STATIC_OBJECT;
    group = c.isTrigger ? kCatStaticTrigger : kCatStatic;
    mask = c.isTrigger ? kMaskStaticTrigger : kMaskStatic;
  } else {
    flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    group = c.isTrigger ? kCatBodyTrigger : kCatKinematic;
    mask = c.isTrigger ? kMaskBodyTrigger : kMaskKinematic;
  }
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
  if (c.body == kNone) {
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    WakeAround(lo, hi);
  }
}

void World::Impl::RemoveColliderObject(uint32_t slot) {
  ColliderRec& c = colliders.items[slot];
  if (c.inWorld) {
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
  if (!ownObject) c.object.reset();
  if (c.enabled && ownObject && (c.body == kNone || bodies.items[c.body].enabled)) InsertColliderObject(slot);
  if (c.body != kNone) RebuildBody(c.body);
}

// Takes a compound child out of its body's shape (before its Bullet shape is replaced).
void World::Impl::DropFromCompound(uint32_t slot) {
  ColliderRec& c = colliders.items[slot];
  if (!c.IsCompoundChild() || !c.enabled) return;
  c.enabled = false;
  RebuildBody(c.body);
  c.enabled = true;
}

void World::Impl::WakeAround(const btVector3& aabbMin, const btVector3& aabbMax) {
  struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (btRigidBody* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
      return true;
    }
  } waker;
  btVector3 pad(0.05f, 0.05f, 0.05f);
  broadphase.aabbTest(aabbMin - pad, aabbMax + pad, waker);
}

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
  if (!ended) return;
  for (bool trigger : {true, false})
    for (const Touch& t : mine)
      if (t.trigger == trigger)
        ended->push_back(MakeEvent(trigger ? EventType::TriggerExit : EventType::ContactEnd, t));
}

// ---------------------------------------------------------------------------------------------
// Bodies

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
    rb->setMassProps(std::max(b.mass, 1e-7f), b.inertia);
    if (rb->getActivationState() == DISABLE_DEACTIVATION) rb->forceActivationState(ACTIVE_TAG);
  }
  rb->updateInertiaTensor();
  rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb->setGravity(b.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
  auto c = b.constraints;
  using RC = RigidbodyConstraints;
  rb->setLinearFactor(btVector3(HasFlag(c, RC::FreezePositionX) ? 0 : 1, HasFlag(c, RC::FreezePositionY) ? 0 : 1,
                                HasFlag(c, RC::FreezePositionZ) ? 0 : 1));
  rb->setAngularFactor(btVector3(HasFlag(c, RC::FreezeRotationX) ? 0 : 1, HasFlag(c, RC::FreezeRotationY) ? 0 : 1,
                                 HasFlag(c, RC::FreezeRotationZ) ? 0 : 1));
  rb->setDamping(DampingFor(b.drag, dampingDt), DampingFor(b.angularDrag, dampingDt));
  rb->setSleepingThresholds(kSleepLinear, kSleepAngular);
}

void World::Impl::ReinsertBody(uint32_t slot) {
  BodyRec& b = bodies.items[slot];
  if (b.inWorld) {
    world->removeRigidBody(b.rb.get());
    b.inWorld = false;
  }
  if (!b.enabled) return;
  int group = 0, mask = 0;
  if (b.layerBits != 0) {
    group = b.kinematic ? kCatKinematic : kCatDynamic;
    mask = b.kinematic ? kMaskKinematic : kMaskDynamic;
  }
  world->addRigidBody(b.rb.get(), group, mask);
  if (b.kinematic) b.rb->forceActivationState(DISABLE_DEACTIVATION);
  b.inWorld = true;
}

// Rebuilds the compound shape, centre of mass and inertia from the body's solid colliders,
// keeping the object frame where it is.
void World::Impl::RebuildBody(uint32_t slot) {
  BodyRec& b = bodies.items[slot];
  btTransform object = BodyObjectTransform(b);
  btCompoundShape& compound = *b.compound;
  while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);

  std::vector<uint32_t> solids;
  std::vector<btTransform> locals;
  b.layerBits = 0;
  float totalVolume = 0;
  for (uint32_t cs : b.colliders) {
    ColliderRec& c = colliders.items[cs];
    if (!c.enabled || !c.IsCompoundChild()) continue;
    solids.push_back(cs);
    locals.push_back(ToBt(c.pose) * c.shapeOffset);
    b.layerBits |= LayerBit(int(c.layer));
    totalVolume += c.volume;
  }
  btTransform com = btTransform::getIdentity();
  btVector3 inertia(0.4f * b.mass, 0.4f * b.mass, 0.4f * b.mass);
  if (!solids.empty()) {
    std::vector<btScalar> masses;
    for (size_t i = 0; i < solids.size(); ++i) {
      compound.addChildShape(locals[i], colliders.items[solids[i]].btShape.get());
      float share = totalVolume > 0 ? colliders.items[solids[i]].volume / totalVolume : 1.0f / float(solids.size());
      masses.push_back(std::max(b.mass, 1e-7f) * share);
    }
    compound.calculatePrincipalAxisTransform(masses.data(), com, inertia);
    btTransform toCom = com.inverse();
    for (size_t i = 0; i < solids.size(); ++i) compound.updateChildTransform(int(i), toCom * locals[i], false);
    compound.recalculateLocalAabb();
  }
  b.com = com;
  b.inertia = inertia;
  b.rb->setCollisionShape(solids.empty() ? static_cast<btCollisionShape*>(&emptyShape) : b.compound.get());
  b.rb->setUserIndex3(int(b.layerBits));
  btTransform t = object * com;
  btTransform interp = b.rb->getInterpolationWorldTransform();
  b.rb->setWorldTransform(t);
  // A kinematic body keeps the pose it had at the last step, so its next step still sees the motion.
  b.rb->setInterpolationWorldTransform(b.kinematic ? interp : t);
  ApplyBodyState(b);
  ReinsertBody(slot);
  if (!b.kinematic) b.rb->activate(true);
  PlaceAttachedObjects(slot);
  for (uint32_t j : b.joints) joints.items[j].dirty = true;
}

void World::Impl::PlaceAttachedObjects(uint32_t slot) {
  for (uint32_t cs : bodies.items[slot].colliders)
    if (colliders.items[cs].object) PlaceColliderObject(cs);
}

void World::Impl::AddJointsToWorld(uint32_t bodySlot, bool add) {
  for (uint32_t j : bodies.items[bodySlot].joints) {
    JointRec& jr = joints.items[j];
    if (!add && jr.inWorld) {
      world->removeConstraint(jr.constraint.get());
      jr.inWorld = false;
    }
    jr.dirty = true;
  }
}

// ---------------------------------------------------------------------------------------------
// Joints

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
    float s1 = std::clamp(j.desc.swing1Limit, 0.0f, 85.0f) * kDeg2Rad;
    float s2 = std::clamp(j.desc.swing2Limit, 0.0f, 175.0f) * kDeg2Rad;
    float lo = std::clamp(j.desc.lowTwistLimit, -175.0f, 175.0f) * kDeg2Rad;
    float hi = std::clamp(j.desc.highTwistLimit, -175.0f, 175.0f) * kDeg2Rad;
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
  float stretch = dist > hi ? dist - hi : (dist < lo ? dist - lo : 0.0f);
  if (stretch == 0.0f || dist < 1e-6f) return;
  btVector3 n = d / dist;
  btVector3 va = a->rb->getVelocityInLocalPoint(pa - a->rb->getCenterOfMassPosition());
  btVector3 vb = b ? b->rb->getVelocityInLocalPoint(pb - b->rb->getCenterOfMassPosition()) : btVector3(0, 0, 0);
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

// ---------------------------------------------------------------------------------------------
// Stepping

void World::Impl::SnapshotBodies() {
  for (BodyRec& b : bodies.items) {
    if (!b.alive || !b.inWorld) continue;
    b.preLinear = b.rb->getLinearVelocity();
    b.preAngular = b.rb->getAngularVelocity();
    b.awakeAtStart = b.rb->isActive();
  }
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
        v0 = br.preLinear + br.preAngular.cross(pt.getPositionWorldOnA() - br.rb->getCenterOfMassPosition());
      }
      if (b1 != kNone) {
        const BodyRec& br = bodies.items[b1];
        v1 = br.preLinear + br.preAngular.cross(pt.getPositionWorldOnB() - br.rb->getCenterOfMassPosition());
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
  for (auto& g : groups) g.clear();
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
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.touch < y.touch; });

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

// ---------------------------------------------------------------------------------------------
// Query callbacks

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

// ---------------------------------------------------------------------------------------------
// World

World::World() : impl_(std::make_unique<Impl>()) {}
World::~World() = default;

ColliderId World::CreateCollider(const ColliderDesc& desc) {
  Impl& m = *impl_;
  uint32_t slot = m.colliders.Add();
  ColliderRec& c = m.colliders.items[slot];
  c.serial = m.nextSerial++;
  c.shape = desc.shape;
  c.material = desc.material;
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
  if (c.body == kNone && c.inWorld) {
    btVector3 lo, hi;
    c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), lo, hi);
    m.WakeAround(lo, hi);
  }
  c.pose = pose;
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
  m.RefreshCollider(slot);
}

void World::SetColliderTrigger(ColliderId id, bool isTrigger, std::vector<PairEvent>* ended) {
  Impl& m = *impl_;
  uint32_t slot = m.colliders.SlotOf(id);
  if (slot == kNone || m.colliders.items[slot].isTrigger == isTrigger) return;
  ColliderRec& c = m.colliders.items[slot];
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
  if (c.body == bslot) {
    SetColliderPose(id, localPose);
    return;
  }
  if (c.body != kNone) DetachCollider(id, Pose{});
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
  btTransform t = m.ColliderObjectWorld(*c) * c->shapeOffset;
  btVector3 lo, hi;
  c->btShape->getAabb(t, lo, hi);
  return {FromBt(lo), FromBt(hi)};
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
  btRigidBody::btRigidBodyConstructionInfo info(std::max(desc.mass, 1e-7f), nullptr, &m.emptyShape, b.inertia);
  info.m_friction = 0.6f;
  b.rb = std::make_unique<btRigidBody>(info);
  b.rb->setUserIndex(int(slot));
  b.rb->setUserIndex2(kKindBody);
  b.rb->setUserIndex3(0);
  b.rb->setUserPointer(reinterpret_cast<void*>(uintptr_t(slot + 1)));
  btTransform t = ToBt(desc.pose);
  b.rb->setWorldTransform(t);
  b.rb->setInterpolationWorldTransform(t);
  m.RebuildBody(slot);
  return m.bodies.IdOf(slot);
}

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
    DetachCollider(m.colliders.IdOf(cs), FromBt(object * ToBt(c.pose)));
  }
  BodyRec& b = m.bodies.items[slot];
  if (b.inWorld) m.world->removeRigidBody(b.rb.get());
  m.bodies.Remove(slot);
}

void World::SetBodyEnabled(BodyId id, bool enabled) {
  Impl& m = *impl_;
  uint32_t slot = m.bodies.SlotOf(id);
  if (slot == kNone || m.bodies.items[slot].enabled == enabled) return;
  m.bodies.items[slot].enabled = enabled;
  if (!enabled) m.AddJointsToWorld(slot, false);
  for (uint32_t cs : m.bodies.items[slot].colliders) {
    ColliderRec& c = m.colliders.items[cs];
    if (!c.object) continue;
    m.RemoveColliderObject(cs);
    if (enabled && c.enabled) m.InsertColliderObject(cs);
  }
  m.ReinsertBody(slot);
  if (enabled) {
    m.AddJointsToWorld(slot, true);
    if (!m.bodies.items[slot].kinematic) m.bodies.items[slot].rb->activate(true);
  }
}

Pose World::BodyPose(BodyId id) const {
  const BodyRec* b = impl_->bodies.Get(id);
  return b ? FromBt(impl_->BodyObjectTransform(*b)) : Pose{};
}

void World::SetBodyPose(BodyId id, const Pose& pose) {
  Impl& m = *impl_;
  uint32_t slot = m.bodies.SlotOf(id);
  if (slot == kNone) return;
  BodyRec& b = m.bodies.items[slot];
  btTransform t = ToBt(pose) * b.com;
  b.rb->setWorldTransform(t);
  b.rb->setInterpolationWorldTransform(t);
  b.movePosition.reset();
  b.moveRotation.reset();
  if (!b.kinematic) b.rb->activate(true);
  if (b.inWorld) m.world->updateSingleAabb(b.rb.get());
  m.PlaceAttachedObjects(slot);
}

void World::MoveBody(BodyId id, std::optional<Vector3> position, std::optional<Quaternion> rotation) {
  if (BodyRec* b = impl_->bodies.Get(id)) {
    if (position) b->movePosition = position;
    if (rotation) b->moveRotation = rotation;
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
  if (w.Magnitude() > limit) w = w.Normalized() * limit;
  b->rb->setAngularVelocity(ToBt(w));
  if (w != Vector3{}) b->rb->activate(true);
}

Vector3 World::WorldCenterOfMass(BodyId id) const {
  const BodyRec* b = impl_->bodies.Get(id);
  return b ? FromBt(b->rb->getCenterOfMassPosition()) : Vector3{};
}

void World::AddForce(BodyId id, Vector3 force, ForceMode mode) {
  BodyRec* b = impl_->bodies.Get(id);
  if (!b || b->kinematic) return;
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
  btVector3 f = ToBt(force);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) f *= b->mass;
  btVector3 arm = ToBt(position) - b->rb->getCenterOfMassPosition();
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
    b->force += f;
    b->torque += arm.cross(f);
  } else {
    b->impulse += f;
    b->angularImpulse += arm.cross(f);
  }
}

void World::AddTorque(BodyId id, Vector3 torque, ForceMode mode) {
  BodyRec* b = impl_->bodies.Get(id);
  if (!b || b->kinematic) return;
  btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: b->torque += t; break;
    case ForceMode::Impulse: b->angularImpulse += t; break;
    case ForceMode::VelocityChange: b->spinChange += t; break;
    case ForceMode::Acceleration: {
      // Torque that gives this angular acceleration: I·α, with I in world axes.
      btMatrix3x3 basis = b->rb->getWorldTransform().getBasis();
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
  Vector3 com = FromBt(b->rb->getCenterOfMassPosition());
  float distance = Vector3::Distance(com, position);
  if (radius > 0 && distance > radius) return;
  float scale = radius > 0 ? 1.0f - distance / radius : 1.0f;
  Vector3 from = position - Vector3::Up() * upwardsModifier;
  Vector3 dir = (com - from).Normalized();
  if (dir.SqrMagnitude() < 0.5f) dir = Vector3::Up();
  AddForce(id, dir * (force * scale), mode);
}

void World::Sleep(BodyId id) {
  BodyRec* b = impl_->bodies.Get(id);
  if (!b || b->kinematic) return;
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
  return b && !b->kinematic && b->rb->getActivationState() == ISLAND_SLEEPING;
}

void World::SetMass(BodyId id, float mass) {
  Impl& m = *impl_;
  uint32_t slot = m.bodies.SlotOf(id);
  if (slot == kNone || m.bodies.items[slot].mass == mass) return;
  m.bodies.items[slot].mass = mass;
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
  if (!b->kinematic) b->rb->activate(true);
}

void World::SetKinematic(BodyId id, bool isKinematic) {
  Impl& m = *impl_;
  uint32_t slot = m.bodies.SlotOf(id);
  if (slot == kNone || m.bodies.items[slot].kinematic == isKinematic) return;
  BodyRec& b = m.bodies.items[slot];
  b.kinematic = isKinematic;
  b.movePosition.reset();
  b.moveRotation.reset();
  btTransform t = b.rb->getWorldTransform();
  b.rb->setInterpolationWorldTransform(t);
  m.ApplyBodyState(b);
  m.ReinsertBody(slot);
  if (!isKinematic) b.rb->activate(true);
  for (uint32_t j : b.joints) m.joints.items[j].dirty = true;
}

void World::SetConstraints(BodyId id, RigidbodyConstraints constraints) {
  BodyRec* b = impl_->bodies.Get(id);
  if (!b || b->constraints == constraints) return;
  b->constraints = constraints;
  impl_->ApplyBodyState(*b);
}

void World::SetMaxAngularVelocity(BodyId id, float radiansPerSecond) {
  if (BodyRec* b = impl_->bodies.Get(id)) b->maxAngularVelocity = std::max(0.0f, radiansPerSecond);
}

void* World::BodyUser(BodyId id) const {
  const BodyRec* b = impl_->bodies.Get(id);
  return b ? b->user : nullptr;
}

JointId World::CreateJoint(const JointDesc& desc) {
  Impl& m = *impl_;
  BodyRec* a = m.bodies.Get(desc.body);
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
  y = (y - x * y.dot(x));
  if (y.length2() < 1e-8f) {
    btVector3 p, q;
    btPlaneSpace1(x, p, q);
    y = p;
  }
  y.normalize();
  btVector3 z = x.cross(y);
  btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  j.frameA = btTransform(basis, ToBt(desc.anchor));
  btTransform aObject = m.BodyObjectTransform(*a);
  btTransform bObject = b ? m.BodyObjectTransform(*b) : btTransform::getIdentity();
  btTransform frameBFromPoses = bObject.inverse() * aObject * j.frameA;
  j.frameB = frameBFromPoses;
  if (!desc.autoConfigureConnectedAnchor) j.frameB.setOrigin(ToBt(desc.connectedAnchor));
  a->joints.push_back(slot);
  if (b && b != a) b->joints.push_back(slot);
  m.RefreshJoint(slot);
  return m.joints.IdOf(slot);
}

void World::UpdateJoint(JointId id, const JointDesc& desc) {
  Impl& m = *impl_;
  uint32_t slot = m.joints.SlotOf(id);
  if (slot == kNone) return;
  JointRec& j = m.joints.items[slot];
  bool sameBodies = j.desc.body == desc.body && j.desc.connectedBody == desc.connectedBody &&
                    j.desc.type == desc.type && j.desc.anchor == desc.anchor && j.desc.axis == desc.axis &&
                    j.desc.swingAxis == desc.swingAxis && j.desc.connectedAnchor == desc.connectedAnchor &&
                    j.desc.autoConfigureConnectedAnchor == desc.autoConfigureConnectedAnchor &&
                    j.desc.enableCollision == desc.enableCollision;
  if (sameBodies) {
    j.desc = desc;
    j.dirty = true;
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
  if (j.inWorld) m.world->removeConstraint(j.constraint.get());
  for (BodyId bid : {j.desc.body, j.desc.connectedBody}) {
    if (BodyRec* b = m.bodies.Get(bid)) {
      b->joints.erase(std::remove(b->joints.begin(), b->joints.end(), slot), b->joints.end());
      if (!b->kinematic) b->rb->activate(true);
    }
  }
  m.joints.Remove(slot);
}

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

void World::Step(float dt) {
  Impl& m = *impl_;
  if (!(dt > 0)) return;
  if (dt != m.dampingDt) {
    m.dampingDt = dt;
    for (auto& b : m.bodies.items)
      if (b.alive) b.rb->setDamping(DampingFor(b.drag, dt), DampingFor(b.angularDrag, dt));
  }
  for (uint32_t j = 0; j < m.joints.items.size(); ++j)
    if (m.joints.items[j].alive && m.joints.items[j].dirty) m.RefreshJoint(j);

  for (uint32_t slot = 0; slot < m.bodies.items.size(); ++slot) {
    BodyRec& b = m.bodies.items[slot];
    b.movedThisStep = false;
    if (!b.alive) continue;
    if (b.movePosition || b.moveRotation) {
      btTransform object = m.BodyObjectTransform(b);
      if (b.movePosition) object.setOrigin(ToBt(*b.movePosition));
      if (b.moveRotation) object.setRotation(ToBt(Quaternion::Normalize(*b.moveRotation)));
      btTransform t = object * b.com;
      b.rb->setWorldTransform(t);
      if (!b.kinematic) {
        b.rb->setInterpolationWorldTransform(t);
        b.rb->activate(true);
      }
      if (b.inWorld) m.world->updateSingleAabb(b.rb.get());
      m.PlaceAttachedObjects(slot);
      b.movePosition.reset();
      b.moveRotation.reset();
      b.movedThisStep = true;
    }
    if (b.kinematic || !b.HasPending()) continue;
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
  for (auto& j : m.joints.items)
    if (j.alive && j.desc.type == JointType::Spring) m.ApplySpring(j);

  m.world->stepSimulation(dt, 0, dt);

  m.moved.clear();
  for (uint32_t slot = 0; slot < m.bodies.items.size(); ++slot) {
    BodyRec& b = m.bodies.items[slot];
    if (!b.alive || !b.inWorld) continue;
    bool moved = b.kinematic ? b.movedThisStep : (b.awakeAtStart || b.rb->isActive());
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

// ---------------------------------------------------------------------------------------------
// Queries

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

namespace bullet {
btDiscreteDynamicsWorld& NativeWorld(World& w) { return *w.impl().world; }
}  // namespace bullet

}  // namespace fl::phys
