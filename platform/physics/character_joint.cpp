/*
 * Publishes the twist and swing fields under their scene names and copies them unchanged into a
 * joint description, which the base class completes with bodies and anchors and compares with the
 * last one applied to notice edited limits.
 */
#include "platform/physics/character_joint.h"

#include "platform/core/registry.h"

namespace fl {

void CharacterJoint::Describe(TypeBuilder<CharacterJoint>& t) {
  t.Base<Joint>();
  t.Field("axis", &CharacterJoint::axis);
  t.Field("swingAxis", &CharacterJoint::swingAxis);
  t.Field("lowTwistLimit", &CharacterJoint::lowTwistLimit);
  t.Field("highTwistLimit", &CharacterJoint::highTwistLimit);
  t.Field("swing1Limit", &CharacterJoint::swing1Limit);
  t.Field("swing2Limit", &CharacterJoint::swing2Limit);
}

phys::JointDesc CharacterJoint::MakeDesc() const {
  phys::JointDesc d;
  d.type = phys::JointType::Character;
  d.axis = axis;
  d.swingAxis = swingAxis;
  d.lowTwistLimit = lowTwistLimit;
  d.highTwistLimit = highTwistLimit;
  d.swing1Limit = swing1Limit;
  d.swing2Limit = swing2Limit;
  return d;
}

FL_REGISTER_COMPONENT(CharacterJoint)

}  // namespace fl
