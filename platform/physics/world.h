// The physics world behind the components: plain handles for colliders, bodies and joints, the
// queries of physics.h answered with handles, one Step per fixed step, and the events of the
// step as a list. The collider and rigidbody components own their handles and translate; this
// header knows nothing of scene objects and no third-party types (the backend is Bullet, in
// bullet/).
//
// Contract:
// - Handles are created and destroyed by their owner; a stale handle (destroyed, or of another
//   world) is ignored by setters and reads as empty. Nothing here is thread-safe.
// - A collider is static until attached to a body. A static collider's pose is its object's
//   world pose; an attached collider's pose is relative to the body's object frame. A solid
//   collider attached to a body becomes part of that body's compound shape; a trigger collider
//   attached to a body follows the body but has no mass and exerts no force.
// - Bodies are dynamic or kinematic. A body's pose is its object's frame; its centre of mass and
//   inertia come from its solid colliders (uniform density). Kinematic bodies move only by
//   SetBodyPose (a teleport: no velocity) or MoveBody (reached at the next step, with the
//   velocity that takes); they never collide with static colliders or with each other.
// - Kinematic bodies given the same non-zero group (SetBodyGroup) share one broadphase entry: one
//   compound of all their solid colliders, kept where the bodies are posed. Only the backend's
//   representation changes: queries, contacts and events still name each collider and its own
//   body, and a body reads back the pose, velocity and state it would have alone. A body has its
//   own entry while it is dynamic, disabled, has joints, or is moving under MoveBody (until it
//   is at rest again); it goes back into the shared one by itself.
// - Forces, impulses and torques accumulate and are applied by the next Step; velocities set
//   directly take effect at once. Angular velocities are in radians per second.
// - Pairs collide when both sides are enabled, their layers' pair switch is on, and no pair
//   ignore names them. Casts and overlaps ignore the pair switches and use their own masks.
// - Events: after Step, Events() lists each pair of colliders that touches (solid pairs, contact
//   offset kContactOffset) or overlaps (a trigger on either side), compared with the previous
//   step: Begin/Enter, Stay, End/Exit. A pair reports only when at least one side belongs to a
//   body. Order: trigger exits, trigger enters, trigger stays, contact ends, contact begins,
//   contact stays; within each group by the creation order of the first, then the second
//   collider. In each event `a` is the collider created first.
// - Disabling or destroying a collider ends its pairs at once: the calls return the End/Exit
//   events (same order rules) for the caller to deliver, and the next step does not repeat them.
// - Determinism: the same calls with the same values give bit-identical results.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "platform/physics/physics.h"

namespace fl::phys {

template <typename Tag>
struct Handle {
  uint32_t index = 0;       // slot + 1; 0 is the empty handle
  uint32_t generation = 0;
  constexpr explicit operator bool() const { return index != 0; }
  constexpr bool operator==(const Handle&) const = default;
};
using ColliderId = Handle<struct ColliderTag>;
using BodyId = Handle<struct BodyTag>;
using JointId = Handle<struct JointTag>;

struct Pose {
  Vector3 position;
  Quaternion rotation;
};

inline constexpr float kContactOffset = 0.01f;

enum class ShapeType : uint8_t { Box, Sphere, Capsule, Mesh, HeightField };

// Shape in the collider object's frame; `scale` is that object's lossy scale, applied to the
// centre and the dimensions (boxes per axis; spheres by the largest axis; capsules' radius by
// the larger of x and z, height by y).
struct Shape {
  ShapeType type = ShapeType::Box;
  Vector3 center;
  Vector3 size{1, 1, 1};  // box
  float radius = 0.5f;    // sphere, capsule
  float height = 2.0f;    // capsule, end to end along the object's Y axis
  std::shared_ptr<const TriangleMesh> mesh;
  std::shared_ptr<const HeightField> heightField;
  Vector3 scale{1, 1, 1};
  bool operator==(const Shape&) const = default;
};

struct ColliderDesc {
  Shape shape;
  Pose pose;  // world pose of the collider's object
  uint32_t layer = 0;
  bool isTrigger = false;
  PhysicMaterial material;
  void* user = nullptr;
};

struct BodyDesc {
  Pose pose;
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  float maxAngularVelocity = 7.0f;
  void* user = nullptr;
};

enum class JointType : uint8_t { Fixed, Character, Spring };

// Anchors and axes are in the body's object frame; the connected anchor in the connected body's
// object frame, or in world space when there is no connected body. With autoConfigure the
// connected anchor (and, for fixed and character joints, the relative rotation) is taken from
// the poses at creation so that the joint starts at rest.
struct JointDesc {
  JointType type = JointType::Fixed;
  BodyId body;
  BodyId connectedBody;
  Vector3 anchor;
  Vector3 connectedAnchor;
  bool autoConfigureConnectedAnchor = true;
  bool enableCollision = false;
  // Character joint: twist about `axis`, swing1 about `swingAxis`, swing2 about their cross
  // product; limits in degrees.
  Vector3 axis{1, 0, 0};
  Vector3 swingAxis{0, 1, 0};
  float lowTwistLimit = -20.0f;
  float highTwistLimit = 70.0f;
  float swing1Limit = 40.0f;
  float swing2Limit = 40.0f;
  // Spring joint: pulls the anchors together while they are farther apart than maxDistance and
  // pushes them apart while closer than minDistance; damper acts on their relative speed.
  float spring = 10.0f;
  float damper = 0.2f;
  float minDistance = 0.0f;
  float maxDistance = 0.0f;
  bool operator==(const JointDesc&) const = default;
};

enum class EventType : uint8_t { TriggerExit, TriggerEnter, TriggerStay, ContactEnd, ContactBegin, ContactStay };

struct ContactPointData {
  Vector3 point;
  Vector3 normal;  // unit, from b's surface towards a
  float separation = 0;
};

struct PairEvent {
  EventType type = EventType::ContactBegin;
  ColliderId a;
  ColliderId b;
  void* userA = nullptr;
  void* userB = nullptr;
  uint32_t firstPoint = 0;  // into EventPoints(); End and Exit events have none
  uint32_t pointCount = 0;
  Vector3 relativeVelocity;  // a's body velocity minus b's, before the step
};

struct Hit {
  ColliderId collider;
  BodyId body;
  void* colliderUser = nullptr;
  void* bodyUser = nullptr;
  Vector3 point;
  Vector3 normal;
  float distance = 0;
};

struct BodyTeleport {
  BodyId body;
  Pose pose;
};

struct MovedBody {
  BodyId body;
  void* user = nullptr;
  Pose pose;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- colliders
  ColliderId CreateCollider(const ColliderDesc& desc);
  void DestroyCollider(ColliderId id, std::vector<PairEvent>* ended = nullptr);
  void SetColliderEnabled(ColliderId id, bool enabled, std::vector<PairEvent>* ended = nullptr);
  void SetColliderShape(ColliderId id, const Shape& shape);
  // Static: world pose of the object. Attached: pose relative to the body's object frame.
  void SetColliderPose(ColliderId id, const Pose& pose);
  void SetColliderLayer(ColliderId id, uint32_t layer);
  void SetColliderTrigger(ColliderId id, bool isTrigger, std::vector<PairEvent>* ended = nullptr);
  void SetColliderMaterial(ColliderId id, const PhysicMaterial& material);
  void AttachCollider(ColliderId id, BodyId body, const Pose& localPose);
  void DetachCollider(ColliderId id, const Pose& worldPose);
  BodyId ColliderBody(ColliderId id) const;
  void* ColliderUser(ColliderId id) const;
  bool ColliderEnabled(ColliderId id) const;
  Bounds ColliderBounds(ColliderId id) const;  // world-space box around the shape

  // --- bodies
  BodyId CreateBody(const BodyDesc& desc);
  // Colliders still attached become static at their current world poses.
  void DestroyBody(BodyId id);
  void SetBodyEnabled(BodyId id, bool enabled);
  Pose BodyPose(BodyId id) const;
  void SetBodyPose(BodyId id, const Pose& pose);
  // SetBodyPose for each entry, in order; cheaper per body than single calls for many bodies.
  void SetBodyPoses(const std::vector<BodyTeleport>& poses);
  void MoveBody(BodyId id, std::optional<Vector3> position, std::optional<Quaternion> rotation);
  Vector3 Velocity(BodyId id) const;
  void SetVelocity(BodyId id, Vector3 velocity);
  Vector3 AngularVelocity(BodyId id) const;
  void SetAngularVelocity(BodyId id, Vector3 radiansPerSecond);
  Vector3 WorldCenterOfMass(BodyId id) const;
  void AddForce(BodyId id, Vector3 force, ForceMode mode);
  void AddForceAtPosition(BodyId id, Vector3 force, Vector3 position, ForceMode mode);
  void AddTorque(BodyId id, Vector3 torque, ForceMode mode);  // world axes
  // Pushes the body away from `position` with force × (1 − distance / radius), distance taken
  // from `position` to the centre of mass; nothing beyond the radius (radius 0: no fall-off).
  // The direction is taken from a point `upwardsModifier` below `position`, lifting the body.
  void AddExplosionForce(BodyId id, float force, Vector3 position, float radius, float upwardsModifier,
                         ForceMode mode);
  void Sleep(BodyId id);
  void WakeUp(BodyId id);
  bool IsSleeping(BodyId id) const;
  void SetMass(BodyId id, float mass);
  void SetDrag(BodyId id, float drag, float angularDrag);
  void SetUseGravity(BodyId id, bool useGravity);
  void SetKinematic(BodyId id, bool isKinematic);
  void SetConstraints(BodyId id, RigidbodyConstraints constraints);
  void SetMaxAngularVelocity(BodyId id, float radiansPerSecond);
  // 0: the body has its own broadphase entry; any other value names the group of kinematic
  // bodies whose entry it shares (see the contract above).
  void SetBodyGroup(BodyId id, uint64_t group);
  void* BodyUser(BodyId id) const;

  // --- joints
  JointId CreateJoint(const JointDesc& desc);
  void UpdateJoint(JointId id, const JointDesc& desc);
  void DestroyJoint(JointId id);

  // --- switches
  void IgnoreLayerCollision(int a, int b, bool ignore);
  bool GetIgnoreLayerCollision(int a, int b) const;
  void IgnoreCollision(ColliderId a, ColliderId b, bool ignore);
  bool GetIgnoreCollision(ColliderId a, ColliderId b) const;
  Vector3 gravity() const;
  void SetGravity(Vector3 gravity);

  // --- stepping
  // Applies accumulated forces and moves, advances the world by exactly dt (one internal step),
  // then fills MovedBodies() and Events().
  void Step(float dt);
  // Dynamic bodies that were awake during the last step and kinematic bodies moved by MoveBody,
  // with their new object poses, in creation order.
  const std::vector<MovedBody>& MovedBodies() const;
  const std::vector<PairEvent>& Events() const;
  const std::vector<ContactPointData>& EventPoints() const;

  // --- queries (see physics.h for their contract)
  std::optional<Hit> Raycast(const RaycastQuery& query) const;
  std::vector<Hit> RaycastAll(const RaycastQuery& query) const;
  std::optional<Hit> SphereCast(const SphereCastQuery& query) const;
  std::optional<Hit> CapsuleCast(const CapsuleCastQuery& query) const;
  bool CheckSphere(const SphereCheck& query) const;
  bool CheckCapsule(const CapsuleCheck& query) const;
  std::vector<ColliderId> OverlapSphere(const SphereCheck& query) const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Blocks the physics engine has taken from the heap since the program started. The blocks it
// gives back are kept and handed out again, so once a scene has warmed up this stays put.
long long PhysicsHeapBlocks();

}  // namespace fl::phys
