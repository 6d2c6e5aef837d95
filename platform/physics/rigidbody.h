// Rigidbody: makes its object (with the colliders on it and on its children) a simulated body.
//
// Contract:
// - Dynamic bodies drive their transform: after each physics step the engine writes the body's
//   pose to the object. Setting the transform from code teleports the body there (velocity
//   kept). Kinematic bodies follow their transform (a teleport, no velocity) or MovePosition /
//   MoveRotation (reached at the next step with the velocity that takes, so they carry what rests
//   on them); they are not moved by forces or contacts and do not collide with static colliders
//   or other kinematic bodies.
// - The public fields may be changed at any time; they take effect at the next physics step or
//   at the next call of any method below, whichever comes first.
// - Forces, torques and impulses accumulate and act in the next physics step (setting velocity
//   does not cancel them). velocity and angularVelocity read and write at once; angular velocity
//   is in radians per second about world axes and is limited by maxAngularVelocity.
// - Centre of mass and inertia follow from the solid colliders (uniform density). Drag removes
//   drag × dt of the velocity per step.
// - The body exists while the component is enabled on an active object; while it does not,
//   its colliders belong to the next Rigidbody up the hierarchy or become static.
// - Kinematic bodies given the same group (SetKinematicGroup) share one entry in the physics
//   world's broadphase while they follow their transforms: an animated character's parts, posed
//   every frame, then cost the world one box update instead of one each. Nothing that code can
//   see changes: casts, overlaps, contacts and events still report each collider with its own
//   body, object and layer. A body of the group that is dynamic, has a joint, or moves under
//   MovePosition / MoveRotation (until it rests again) has an entry of its own meanwhile.
#pragma once

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "platform/physics/world.h"

namespace fl {

class Collider;
class PhysicsWorld;

class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  bool freezeRotation = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  float maxAngularVelocity = 7.0f;

  Vector3 velocity() const;
  void SetVelocity(Vector3 v);
  Vector3 angularVelocity() const;
  void SetAngularVelocity(Vector3 radiansPerSecond);
  Vector3 worldCenterOfMass() const;
  // Centre of mass in the body object's frame (unscaled).
  Vector3 centerOfMass() const;

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  // Torque about the body's own axes.
  void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  // Pushes the body away from `position` with force × (1 − d / radius), d the distance from
  // `position` to the centre of mass; nothing beyond `radius` (0: everywhere at full force). The
  // push points from a point `upwardsModifier` below `position` to the centre of mass, so a
  // positive modifier lifts bodies.
  void AddExplosionForce(float force, Vector3 position, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;
  // Kinematic bodies reach these at the next step; dynamic ones are placed there.
  void MovePosition(Vector3 position);
  void MoveRotation(Quaternion rotation);
  // `group` only names the group (it is never read): usually the character's root object. Null
  // gives the body its own entry again.
  void SetKinematicGroup(const SceneObject* group);
  const SceneObject* kinematicGroup() const { return group_; }

  ~Rigidbody() override;
  static void Describe(TypeBuilder<Rigidbody>& t);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  friend class Collider;
  friend class Joint;
  // Pushes changed fields to the world; true when the body exists.
  bool Apply();
  RigidbodyConstraints EffectiveConstraints() const;

  PhysicsWorld* world_ = nullptr;
  // A collider on this body's own object, polled with the body while its transform is at hand.
  Collider* ownCollider_ = nullptr;
  phys::BodyId id_;
  size_t registry_ = SIZE_MAX;
  uint64_t epoch_ = 0;  // bumped each time a new body is created
  // What the world was last told.
  float appliedMass_ = 0, appliedDrag_ = 0, appliedAngularDrag_ = 0, appliedMaxAngular_ = 0;
  bool appliedGravity_ = true, appliedKinematic_ = false;
  RigidbodyConstraints appliedConstraints_ = RigidbodyConstraints::None;
  uint64_t seenVersion_ = 0;
  const SceneObject* group_ = nullptr;
};

// Scene files give constraints as a number (the bit mask), a name or an array of names
// ("FreezePositionX", ..., "FreezeRotation", "FreezeAll", "None").
template <>
struct FieldCodec<RigidbodyConstraints> {
  static bool Read(const Value& v, RigidbodyConstraints& out, FieldContext& ctx);
  static Value Write(RigidbodyConstraints c);
};

}  // namespace fl
