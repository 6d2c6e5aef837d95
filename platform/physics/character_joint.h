// CharacterJoint: a ball joint with twist and swing limits, for ragdoll limbs. The body twists
// about `axis` between lowTwistLimit and highTwistLimit and swings about `swingAxis` up to
// ±swing1Limit and about their cross product up to ±swing2Limit (degrees; both axes in this
// object's frame). swing1Limit is capped at 85 degrees.
#pragma once

#include "platform/physics/joint.h"

namespace fl {

class CharacterJoint : public Joint {
 public:
  Vector3 axis{1, 0, 0};
  Vector3 swingAxis{0, 1, 0};
  float lowTwistLimit = -20.0f;
  float highTwistLimit = 70.0f;
  float swing1Limit = 40.0f;
  float swing2Limit = 40.0f;

  static void Describe(TypeBuilder<CharacterJoint>& t);

 protected:
  phys::JointDesc MakeDesc() const override;
};

}  // namespace fl
