/*
 * Registers a spring joint's four settings as fields and copies them into a joint description; the
 * bodies and anchors keep their JointDesc defaults here, so MakeDesc's result is not complete by
 * itself.
 */
#include "platform/physics/spring_joint.h"

#include "platform/core/registry.h"

namespace fl {

void SpringJoint::Describe(TypeBuilder<SpringJoint>& t) {
  t.Base<Joint>();
  t.Field("spring", &SpringJoint::spring);
  t.Field("damper", &SpringJoint::damper);
  t.Field("minDistance", &SpringJoint::minDistance);
  t.Field("maxDistance", &SpringJoint::maxDistance);
}

phys::JointDesc SpringJoint::MakeDesc() const {
  phys::JointDesc d;
  d.type = phys::JointType::Spring;
  d.spring = spring;
  d.damper = damper;
  d.minDistance = minDistance;
  d.maxDistance = maxDistance;
  return d;
}

FL_REGISTER_COMPONENT(SpringJoint)

}  // namespace fl
