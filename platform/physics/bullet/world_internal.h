// Bullet backend of fl::phys::World, shared part: the records of colliders, bodies and joints, the
// world's state (World::Impl) and the conversions between engine and Bullet types. Only the
// world_*.cpp files of this folder include it; see world.cpp for how colliders and bodies map to
// Bullet objects.
#pragma once

#include "platform/physics/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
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
// The backend's own types and helpers, shared by the world_*.cpp files of this folder.
namespace detail {

constexpr uint32_t kNone = ~0u;
constexpr int kKindCollider = 1;
constexpr int kKindBody = 2;

// Marks a body record's rigid body (or a carrier's) as the body in `slot`, for the queries and
// contact reports that find their way back from a Bullet object: kind, slot, no layer bits yet.
inline void TagAsBody(btRigidBody& rb, uint32_t slot) {
  rb.setUserIndex(int(slot));
  rb.setUserIndex2(kKindBody);
  rb.setUserIndex3(0);
  rb.setUserPointer(reinterpret_cast<void*>(uintptr_t(slot + 1)));
}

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

inline float Combine(float a, float b, PhysicMaterialCombine mode) {
  switch (mode) {
    case PhysicMaterialCombine::Average: return 0.5f * (a + b);
    case PhysicMaterialCombine::Minimum: return std::min(a, b);
    case PhysicMaterialCombine::Multiply: return a * b;
    case PhysicMaterialCombine::Maximum: return std::max(a, b);
  }
  return a;
}

inline PhysicMaterialCombine Stronger(PhysicMaterialCombine a, PhysicMaterialCombine b) { return std::max(a, b); }

// Linear drag as a per-step factor (1 - drag·dt), expressed as Bullet's damping b with
// (1 - b)^dt equal to that factor.
inline float DampingFor(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  float keep = 1.0f - drag * dt;
  if (keep <= 0) return 1.0f;
  return 1.0f - std::pow(keep, 1.0f / dt);
}

inline uint64_t PairKey(uint32_t serialA, uint32_t serialB) {
  return serialA < serialB ? (uint64_t(serialA) << 32) | serialB : (uint64_t(serialB) << 32) | serialA;
}

inline bool IsConcave(ShapeType t) { return t == ShapeType::Mesh || t == ShapeType::HeightField; }

// The carrier's compound. Bullet derives a contact's breaking threshold from the motion disc of
// the shapes of the two objects, which for a compound at the world origin grows with the group's
// distance from it; the carrier answers with the largest disc of its members' own compounds, the
// scale the members have alone.
//
// It has no tree of its children's boxes: members move every frame, and keeping such a tree
// cost more than the children's few box tests it saves. `locals` holds each child's pose in its
// member's object frame (its compound child with the centre of mass applied), so a member's move
// reads only the carrier and costs one product a child.
// Its box is worked out from each child's box in the child's own frame (`boxes`: centre and half
// extent, as the child shape reports it), so that it needs no call into the scattered child
// shapes. A child's box in the world (low and high corner, on the same cache line) is worked out
// where the child is placed, while its pose is at hand; the carrier's box is then their union,
// one short pass per step.
class CarrierShape : public btCompoundShape {
 public:
  CarrierShape() : btCompoundShape(false, 8) {}
  btScalar memberDisc = 0;
  bool boundsDirty = false;  // a member moved since the box was last brought up to date
  btAlignedObjectArray<btTransform> locals;
  // The children's poses after step `previousStep` (0: none kept), for the contacts they had.
  btAlignedObjectArray<btTransform> previous;
  uint64_t previousStep = 0;
  struct ChildBox {
    btVector3 centre, half;  // in the child's frame
    btVector3 lo, hi;        // at its current pose
  };
  btAlignedObjectArray<ChildBox> boxes;

  void AddChild(const btTransform& pose, const btTransform& local, btCollisionShape* child) {
    addChildShape(pose * local, child);
    locals.push_back(local);
    btVector3 lo, hi;
    child->getAabb(btTransform::getIdentity(), lo, hi);
    boxes.push_back({(lo + hi) * 0.5f, (hi - lo) * 0.5f, lo, hi});
    PlaceChild(m_children[m_children.size() - 1], boxes[boxes.size() - 1], pose * local);
  }
  void Clear() {
    while (getNumChildShapes() > 0) removeChildShapeByIndex(getNumChildShapes() - 1);
    locals.clear();
    boxes.clear();
  }
  // A child at `t` (in the carrier's frame, the world's), and its box there.
  static void PlaceChild(btCompoundShapeChild& child, ChildBox& box, const btTransform& t) {
    child.m_transform = t;
    btVector3 centre = t(box.centre);
    btMatrix3x3 turn = t.getBasis().absolute();
    btVector3 extent = box.half.dot3(turn[0], turn[1], turn[2]);
    box.lo = centre - extent;
    box.hi = centre + extent;
  }
  // The union of the children's boxes at their current poses, as recalculateLocalAabb finds it.
  void UpdateBounds() {
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (int i = 0; i < boxes.size(); ++i) {
      lo.setMin(boxes[i].lo);
      hi.setMax(boxes[i].hi);
    }
    m_localAabbMin = lo;
    m_localAabbMax = hi;
  }
  // The box the broadphase keeps for the carrier (its body sits at the origin): what Bullet's
  // updateSingleAabb works out from the compound's box, with the contact threshold around it.
  void BroadphaseBox(btVector3& lo, btVector3& hi) const {
    btVector3 half = btScalar(0.5) * (m_localAabbMax - m_localAabbMin);
    btVector3 centre = btScalar(0.5) * (m_localAabbMax + m_localAabbMin);
    half += btVector3(getMargin(), getMargin(), getMargin());
    btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    lo = centre - half - threshold;
    hi = centre + half + threshold;
  }
  btScalar getContactBreakingThreshold(btScalar factor) const override { return memberDisc * factor; }
};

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
  // What every step reads of every body, in the record's first cache line.
  bool useGravity = true, kinematic = false, enabled = true, inWorld = false;
  bool awakeAtStart = false;
  bool listedForStep = false;  // in Impl::stepWork
  // A member of a carrier is placed in the carrier only: its rigid body (out of the world) is
  // given `carriedPose` when something reads its transform (World::Impl::Freshen).
  mutable bool poseStale = false;
  std::optional<Vector3> movePosition;
  std::optional<Quaternion> moveRotation;
  uint32_t serial = 0;
  void* user = nullptr;
  std::unique_ptr<btRigidBody> rb;
  // What placing a body reads besides the above, in the two lines that follow (SetBodyPoses asks
  // for these lines only).
  btTransform com = btTransform::getIdentity();
  // Shared broadphase entries (World::SetBodyGroup). A member names its group; while it is in
  // the group's carrier, its own rigid body stays out of the world (kept at its pose) and its
  // compound's children are copies in the carrier's compound from `firstChild` on.
  uint32_t carrier = kNone;
  uint32_t firstChild = 0, childCount = 0;
  CarrierShape* carrierShape = nullptr;  // the carrier's compound, and its arrays from firstChild
  btCompoundShapeChild* carrierChildren = nullptr;
  const btTransform* carrierLocals = nullptr;
  CarrierShape::ChildBox* carrierBoxes = nullptr;
  Pose carriedPose;  // the object's pose while poseStale (the rigid body's is this times `com`)
  std::vector<uint32_t> placed;  // attached colliders with their own object, kept by RebuildBody
  std::unique_ptr<btCompoundShape> compound;
  std::vector<uint32_t> colliders;  // attached, in attach order
  std::vector<uint32_t> joints;
  float mass = 1, drag = 0, angularDrag = 0.05f, maxAngularVelocity = 7;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  btVector3 inertia{1, 1, 1};
  uint32_t layerBits = 0;
  // Accumulated until the next step, world space.
  btVector3 force{0, 0, 0}, torque{0, 0, 0}, impulse{0, 0, 0}, angularImpulse{0, 0, 0}, spinChange{0, 0, 0};
  btVector3 preLinear{0, 0, 0}, preAngular{0, 0, 0};
  uint8_t kinematicSteps = 0;  // steps left in Impl::kinematicInMotion (0: not listed)
  uint64_t groupKey = 0;
  bool driven = false;  // kinematic, moved by MoveBody and not yet at rest again
  // A carrier: the one kinematic rigid body in the world for the members it lists, in join order.
  bool isCarrier = false;
  uint32_t groupRefs = 0;  // bodies naming this group, members or not
  std::vector<uint32_t> members;

  // No velocity and awake: how a kinematic body rests between the poses it is given.
  void SetAtRest() {
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    rb->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    preLinear = preAngular = btVector3(0, 0, 0);
    awakeAtStart = true;
  }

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

}  // namespace detail
using namespace detail;

class DynamicsWorld;

// True once Bullet allocates through the recycling hook of world_memory.cpp (installed at start-up).
bool BulletMemoryInstalled();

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
  std::vector<Entry> entriesScratch;  // StableSort's buffer for entries
  std::vector<ContactPointData> rawPoints;
  std::vector<Current> current;
  std::vector<PairEvent> groups[6];
  std::vector<PairEvent> events;
  std::vector<ContactPointData> eventPoints;
  std::vector<MovedBody> moved;
  // Kinematic bodies whose velocity the next step must work out (moved by MoveBody, or carrying
  // the velocity of an earlier move, or just put into the world); the others are at rest, and
  // neither the step nor its velocity snapshot visits them.
  std::vector<uint32_t> kinematicInMotion;
  // What the step's pass over the bodies visits instead of every record: the bodies given a
  // MoveBody or a force since the last step (unsorted, maybe with repeats), the bodies that are
  // not kinematic, and the pass's scratch lists.
  std::vector<uint32_t> stepWork;
  std::vector<uint32_t> dynamicBodies;
  std::vector<uint32_t> stepVisit, stepMoved;
  // Joints to rebuild before the next step (maybe with repeats), and the spring joints (sorted):
  // the step reads these instead of every joint record.
  std::vector<uint32_t> dirtyJoints;
  std::vector<uint32_t> springJoints;
  // Carriers of the shared entries by group, those whose members moved since the last update
  // of their boxes, and bodies that came to rest after MoveBody and may join their group again.
  std::unordered_map<uint64_t, uint32_t> carriers;
  std::vector<uint32_t> dirtyCarriers;
  std::vector<uint32_t> rejoining;
  uint64_t stepCount = 0;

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
  // Brings a carrier member's rigid body to the pose it was last placed at. Every read of a
  // body's rigid-body transform goes through this (BodyObjectTransform does it).
  void Freshen(const BodyRec& b) const {
    if (!b.poseStale) return;
    btTransform t = ToBt(b.carriedPose) * b.com;
    b.rb->setWorldTransform(t);
    b.rb->setInterpolationWorldTransform(t);
    b.poseStale = false;
  }
  btTransform BodyObjectTransform(const BodyRec& b) const {
    Freshen(b);
    return b.rb->getWorldTransform() * b.com.inverse();
  }
  btVector3 CenterOfMass(const BodyRec& b) const {
    Freshen(b);
    return b.rb->getCenterOfMassPosition();
  }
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
  void PlaceBody(uint32_t slot, const Pose& pose);
  void PlaceAttachedObjects(uint32_t slot);
  void AddJointsToWorld(uint32_t bodySlot, bool add);
  void MarkKinematicMotion(uint32_t slot);
  void ListForStep(BodyRec& b) {
    if (b.listedForStep) return;
    b.listedForStep = true;
    stepWork.push_back(uint32_t(&b - bodies.items.data()));
  }
  // Keeps dynamicBodies in step with the body's kinematic flag (false: the body goes away).
  void TrackDynamic(uint32_t slot, bool alive);
  void ForgetKinematicMotion(uint32_t slot);

  // --- shared entries of kinematic groups (world_groups.cpp)
  bool WantsCarrier(const BodyRec& b) const {
    return b.groupKey != 0 && b.kinematic && b.enabled && !b.driven && b.joints.empty();
  }
  uint32_t CarrierFor(uint64_t key);
  void ReleaseCarrier(uint64_t key);
  // Puts the member into the carrier it should be in (or none), as its state says.
  void SeatInCarrier(uint32_t slot);
  void RebuildCarrier(uint32_t carrierSlot);
  void PlaceInCarrier(uint32_t slot, const btTransform& pose);
  void UpdateCarrierBounds();
  void CarryContactPoints();
  void RememberCarrierPoses();

  // --- joints
  void MarkJointDirty(uint32_t slot) {
    joints.items[slot].dirty = true;
    dirtyJoints.push_back(slot);
  }
  void RefreshJoint(uint32_t slot);
  void ApplySpring(JointRec& j);

  // --- stepping
  void PrepareContacts();
  void SaveKinematicStates(btScalar dt);
  void SnapshotBodies();
  void CollectEvents();
  PairEvent MakeEvent(EventType type, const Touch& t) const;
};

// Bullet's world with two per-step upkeep loops narrowed to what can have changed. Kinematic
// bodies and the collision objects attached to bodies get their bounds refreshed whenever they
// are placed (SetBodyPose, MoveBody, after each step), so the step refreshes only the awake
// dynamic bodies; and it works out velocities only for the kinematic bodies in motion. Thousands
// of animated kinematic parts at rest between teleports then cost the step nothing.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(World::Impl* impl)
      : btDiscreteDynamicsWorld(&impl->dispatcher, &impl->broadphase, &impl->solver, &impl->config), impl_(impl) {}
  void solveConstraints(btContactSolverInfo& info) override {
    impl_->PrepareContacts();
    btDiscreteDynamicsWorld::solveConstraints(info);
  }
  void saveKinematicState(btScalar dt) override { impl_->SaveKinematicStates(dt); }
  void updateAabbs() override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isActive() && !body->isKinematicObject()) updateSingleAabb(body);
    }
  }

 private:
  World::Impl* impl_;
};

namespace detail {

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

}  // namespace detail

}  // namespace fl::phys
