/*
 * Keeps the physics world's joint in step with its component. OnEnable registers the component,
 * and Refresh, which the world repeats on each sync, creates, updates, rebuilds or drops the joint
 * by comparing fields and bodies with those last applied. Drop leaves the component registered, so
 * a later Refresh can build the joint again.
 */
#include "platform/physics/joint.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/physics/physics_world.h"

namespace fl {

void Joint::Describe(TypeBuilder<Joint>& t) {
  t.Field("connectedBody", &Joint::connectedBody);
  t.Field("anchor", &Joint::anchor);
  t.Field("connectedAnchor", &Joint::connectedAnchor);
  t.Field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor);
  t.Field("enableCollision", &Joint::enableCollision);
  t.AlsoKnownAs("Joint");
}

Joint::~Joint() {
  if (world_ && registry_ != SIZE_MAX) world_->RemoveJoint(*this);
}

void Joint::OnEnable() {
  world_ = &PhysicsWorld::Of(engine());
  // This only logs: the joint is registered anyway, and a Rigidbody added later is found by the
  // next Refresh.
  if (!GetComponent<Rigidbody>())
    LogError("Joint on \"" + object().name() + "\" needs a Rigidbody on the same object");
  world_->AddJoint(*this);
}

void Joint::OnDisable() {
  if (world_) world_->RemoveJoint(*this);
}

void Joint::OnDestroy() {
  if (world_) world_->RemoveJoint(*this);
}

void Joint::Drop() {
  if (world_ && id_) world_->world().DestroyJoint(id_);
  id_ = {};
  appliedConnected_ = nullptr;
}

void Joint::Refresh() {
  Rigidbody* own = GetComponent<Rigidbody>();
  Rigidbody* other = connectedBody.get();
  if (other && !other->id_) other = nullptr;  // its body is gone: hold on to the world instead
  if (!own || !own->id_ || other == own) {
    Drop();
    return;
  }
  phys::JointDesc d = MakeDesc();
  d.body = own->id_;
  d.connectedBody = other ? other->id_ : phys::BodyId{};
  d.anchor = anchor;
  d.connectedAnchor = connectedAnchor;
  d.autoConfigureConnectedAnchor = autoConfigureConnectedAnchor;
  d.enableCollision = enableCollision;
  // The epoch goes up with each body a Rigidbody receives, so a body made anew behind the same
  // pointer is noticed: with bodyEpoch_ 1 and epoch_ 2 the joint is rebuilt instead of updated.
  bool sameBodies = id_ && own->epoch_ == bodyEpoch_ && other == appliedConnected_ &&
                    (other ? other->epoch_ : 0) == connectedEpoch_;
  if (sameBodies && d == applied_) return;
  phys::World& w = world_->world();
  if (sameBodies) {
    w.UpdateJoint(id_, d);
  } else {
    if (id_) w.DestroyJoint(id_);
    id_ = w.CreateJoint(d);
  }
  applied_ = d;
  bodyEpoch_ = own->epoch_;
  connectedEpoch_ = other ? other->epoch_ : 0;
  appliedConnected_ = other;
}

}  // namespace fl
