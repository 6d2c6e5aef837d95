/*
 * Describes a joint by its type alone; the base class fills in the bodies and anchors.
 */
#include "platform/physics/fixed_joint.h"

#include "platform/core/registry.h"

namespace fl {

void FixedJoint::Describe(TypeBuilder<FixedJoint>& t) { t.Base<Joint>(); }

phys::JointDesc FixedJoint::MakeDesc() const {
  phys::JointDesc d;
  d.type = phys::JointType::Fixed;
  return d;
}

FL_REGISTER_COMPONENT(FixedJoint)

}  // namespace fl
