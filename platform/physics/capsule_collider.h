// CapsuleCollider: an upright capsule (along the object's Y axis) around `center`: `height` from
// the bottom of the lower cap to the top of the upper cap, caps of `radius`. A height below
// twice the radius gives a sphere. The radius scales with the larger of the object's x and z
// scale, the height with its y scale.
#pragma once

#include "platform/physics/collider.h"

namespace fl {

class CapsuleCollider : public Collider {
 public:
  Vector3 center;
  float radius = 0.5f;
  float height = 2.0f;

  static void Describe(TypeBuilder<CapsuleCollider>& t);

 protected:
  phys::Shape MakeShape() const override;
  bool ShapeIs(const phys::Shape& applied) const override;
};

}  // namespace fl
