// Joint: the base of the joint components (CharacterJoint, SpringJoint, FixedJoint). A joint
// sits on an object with a Rigidbody and ties that body to `connectedBody`, or to a fixed point
// in the world when there is none.
//
// Contract:
// - `anchor` is in this object's frame; `connectedAnchor` in the connected body's frame (world
//   space without one). With autoConfigureConnectedAnchor the connected anchor is computed when
//   the joint is made so that the two anchors coincide, and the joint starts at rest.
// - The joint exists while it is enabled on an active object and its bodies exist. Field
//   changes (including connectedBody) rebuild it at the next physics step.
// - Connected bodies do not collide with each other unless enableCollision is set.
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/world.h"

namespace fl {

class PhysicsWorld;

class Joint : public Component {
 public:
  Ref<Rigidbody> connectedBody;
  Vector3 anchor;
  Vector3 connectedAnchor;
  bool autoConfigureConnectedAnchor = true;
  bool enableCollision = false;

  ~Joint() override;
  static void Describe(TypeBuilder<Joint>& t);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  // The joint as this component's fields describe it (bodies and anchors are filled in by the
  // base).
  virtual phys::JointDesc MakeDesc() const = 0;

 private:
  friend class PhysicsWorld;
  void Refresh();  // makes the world's joint match the fields and bodies
  void Drop();

  PhysicsWorld* world_ = nullptr;
  phys::JointId id_;
  size_t registry_ = SIZE_MAX;
  phys::JointDesc applied_;
  uint64_t bodyEpoch_ = 0, connectedEpoch_ = 0;
  Rigidbody* appliedConnected_ = nullptr;
};

}  // namespace fl
