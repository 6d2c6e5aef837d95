// SphereCollider: a sphere of `radius` around `center` in the object's frame; the radius scales
// with the largest axis of the object's scale.
#pragma once

#include "platform/physics/collider.h"

namespace fl {

class SphereCollider : public Collider {
 public:
  Vector3 center;
  float radius = 0.5f;

  static void Describe(TypeBuilder<SphereCollider>& t);

 protected:
  phys::Shape MakeShape() const override;
  bool ShapeIs(const phys::Shape& applied) const override;
};

}  // namespace fl
