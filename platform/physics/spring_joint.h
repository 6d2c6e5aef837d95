// SpringJoint: pulls the two anchors together with force spring × (distance − maxDistance) while
// they are farther apart than maxDistance, and pushes them apart while closer than minDistance;
// `damper` resists their relative speed along the line between them while the spring acts.
#pragma once

#include "platform/physics/joint.h"

namespace fl {

class SpringJoint : public Joint {
 public:
  float spring = 10.0f;
  float damper = 0.2f;
  float minDistance = 0.0f;
  float maxDistance = 0.0f;

  static void Describe(TypeBuilder<SpringJoint>& t);

 protected:
  phys::JointDesc MakeDesc() const override;
};

}  // namespace fl
