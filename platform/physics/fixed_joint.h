// FixedJoint: holds the body at the pose it had relative to the connected body (or the world)
// when the joint was made.
#pragma once

#include "platform/physics/joint.h"

namespace fl {

class FixedJoint : public Joint {
 public:
  static void Describe(TypeBuilder<FixedJoint>& t);

 protected:
  phys::JointDesc MakeDesc() const override;
};

}  // namespace fl
