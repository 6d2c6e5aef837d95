// PhysicsWorld: the physics service on the engine loop's side. It owns the world, keeps the
// collider, rigidbody and joint components in step with it, and answers the queries of
// physics.h. Gameplay uses `engine.Get<fl::Physics>()`; only the loop, the components and tests
// use this header.
//
// Contract:
// - Installed once per engine (Install, or Of on first use) under PhysicsWorld and Physics. It
//   is a Subsystem: each fixed physics step, after the components' physics steps, it
//     1. pushes what code changed since the last step to the world: transforms moved by code
//        (detected by Transform::version()) teleport their bodies and colliders; changed fields
//        of rigidbodies, colliders and joints are applied;
//     2. steps the world once by the fixed step dt;
//     3. writes the poses of moved dynamic bodies (and kinematic bodies moved by MovePosition /
//        MoveRotation) to their transforms, parents before children;
//     4. delivers the step's events in the world's order (see world.h): trigger exits, enters,
//        stays, then contact ends, begins, stays. For each pair the side of the collider created
//        first hears first. Events of objects marked for destruction are not delivered (their
//        ends are, to the other side). When a handler switches a collider off, the ends of its
//        pairs are delivered right after the event being delivered; its pairs get no further
//        begins or stays in this delivery, and a begin still waiting is dropped with its end.
// - Scene settings "physics": { "gravity": [x, y, z], "ignoreLayerCollisions": [[a, b], ...] }.
// - Determinism: the same scene and the same calls give the same results, step for step.
#pragma once

#include <unordered_set>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/contact.h"
#include "platform/physics/physics.h"
#include "platform/physics/world.h"

namespace fl {

class Collider;
class Joint;
class Rigidbody;

class PhysicsWorld : public Physics, public Subsystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  // Adds a physics world to the engine under PhysicsWorld and Physics.
  static PhysicsWorld& Install(Engine& engine);
  // The engine's physics world, installed on first use.
  static PhysicsWorld& Of(Engine& engine);

  phys::World& world() { return world_; }

  // Physics
  std::optional<RaycastHit> Raycast(const RaycastQuery& query) const override;
  std::vector<RaycastHit> RaycastAll(const RaycastQuery& query) const override;
  std::optional<RaycastHit> SphereCast(const SphereCastQuery& query) const override;
  std::optional<RaycastHit> CapsuleCast(const CapsuleCastQuery& query) const override;
  bool CheckCapsule(const CapsuleCheck& query) const override;
  bool CheckSphere(const SphereCheck& query) const override;
  std::vector<Collider*> OverlapSphere(const SphereCheck& query) const override;
  void IgnoreLayerCollision(int a, int b, bool ignore = true) override;
  bool GetIgnoreLayerCollision(int a, int b) const override;
  void IgnoreCollision(Collider& a, Collider& b, bool ignore = true) override;
  bool GetIgnoreCollision(Collider& a, Collider& b) const override;
  Vector3 gravity() const override;
  void SetGravity(Vector3 gravity) override;
  void SyncTransforms() override;

  // Subsystem
  void OnPhysicsStep(Engine& engine, float dt) override;
  FrameSlot slot() const override { return FrameSlot::Physics; }

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class Joint;

  // Collider lifecycle.
  void EnsureHandle(Collider& c);
  void EnableCollider(Collider& c);
  void DisableCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void ResolveBody(Collider& c);
  void SyncCollider(Collider& c);
  bool ColliderInSync(const Collider& c, uint64_t version) const;
  bool PollWithBody(Collider& c, uint64_t version);
  // The link between a body and the collider it polls (either may be null).
  void LinkOwnCollider(Rigidbody* rb, Collider* c);
  // Rigidbody lifecycle.
  void EnableBody(Rigidbody& rb);
  void DisableBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void ForgetBody(Rigidbody& rb);
  // Joints.
  void AddJoint(Joint& j);
  void RemoveJoint(Joint& j);

  void WriteBack();
  void DeliverEvents();
  // Delivers End/Exit events produced outside a world step (a collider switched off).
  void DeliverEnded(const std::vector<phys::PairEvent>& ended);
  void DeliverOne(const phys::PairEvent& e, const phys::ContactPointData* points, bool ending);
  RaycastHit ToHit(const phys::Hit& h) const;

  Engine& engine_;
  phys::World world_;
  std::vector<Collider*> colliders_;
  // By collider (as colliders_): the sync pass that polled it with its body.
  std::vector<uint32_t> colliderPolled_;
  uint32_t syncPass_ = 0;
  std::vector<Rigidbody*> bodies_;
  std::vector<Joint*> joints_;
  // Event delivery state.
  bool delivering_ = false;
  std::unordered_set<const Collider*> switchedOff_;  // disabled during the current delivery
  std::vector<uint64_t> pendingBegins_;             // begins of the current delivery not yet sent, sorted
  std::vector<phys::PairEvent> deferredEnds_;        // ends caused by a handler, sent after its event
  std::vector<ContactPoint> scratch_;
  std::vector<phys::MovedBody> moved_;
  std::vector<phys::MovedBody> movedScratch_;  // StableSort's buffer for moved_
  std::vector<phys::BodyTeleport> posed_;       // SyncTransforms' batch of body teleports
};

}  // namespace fl
