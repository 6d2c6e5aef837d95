// Collider: the base of the shape components (BoxCollider, SphereCollider, CapsuleCollider,
// MeshCollider, TerrainCollider).
//
// Contract:
// - A collider takes part in physics while it is enabled on an active object. It uses its
//   object's layer and its object's world pose and lossy scale.
// - It belongs to the nearest Rigidbody on its own object or an ancestor (checked when it or a
//   Rigidbody is enabled or disabled, and when its parent changes); it then moves with that body
//   as part of one compound body. Without one it is static geometry.
// - Fields (isTrigger, material, the shape's fields) and poses changed by code are picked up at
//   the next physics step (or Physics::SyncTransforms()); bounds() reports the world's view.
// - Triggers exert no force; a trigger pair reports OnTriggerEnter/Stay/Exit to both sides.
//   Disabling, deactivating or destroying a collider ends its pairs at once: the other side
//   receives OnTriggerExit / OnContactEnd during that call (this side too, while its object is
//   still active and not destroyed).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/core/component.h"
#include "platform/physics/physics.h"
#include "platform/physics/world.h"

namespace fl {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
 public:
  bool isTrigger = false;
  PhysicMaterial material;

  // World-space box around the collider (empty while it is not in the world).
  Bounds bounds() const;
  // The rigidbody this collider belongs to, or null for static geometry.
  Rigidbody* attachedRigidbody() const { return body_; }

  ~Collider() override;
  static void Describe(TypeBuilder<Collider>& t);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  // The shape as the component's fields describe it, in the object's frame, without scale.
  virtual phys::Shape MakeShape() const = 0;
  // Whether MakeShape() would give `applied` (its scale aside). Polled every step for every
  // collider: the simple shapes compare their fields instead of building a shape to compare.
  virtual bool ShapeIs(const phys::Shape& applied) const;

 private:
  friend class PhysicsWorld;
  friend class Rigidbody;
  PhysicsWorld* world_ = nullptr;
  phys::ColliderId id_;
  Rigidbody* body_ = nullptr;
  size_t registry_ = SIZE_MAX;  // index in the world's collider list
  // What the world was last told. The step polls every collider: what it reads each time comes
  // first and together, so that a collider costs the poll few cache lines.
  uint64_t seenVersion_ = 0;
  Transform* seenParent_ = nullptr;
  int appliedLayer_ = 0;
  bool appliedTrigger_ = false;
  bool live_ = false;         // enabled in the world
  bool onBodyObject_ = false;  // body_ is on this collider's own object: the body's pose is its pose
  Rigidbody* polledBy_ = nullptr;  // the body that polls this collider with itself (Rigidbody::ownCollider_)
  PhysicMaterial appliedMaterial_;
  phys::Shape appliedShape_;
  phys::Pose appliedLocal_;
};

}  // namespace fl
