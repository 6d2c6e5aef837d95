// BoxCollider: a box of `size` around `center`, both in the object's frame (scaled with it).
#pragma once

#include "platform/physics/collider.h"

namespace fl {

class BoxCollider : public Collider {
 public:
  Vector3 center;
  Vector3 size{1, 1, 1};

  static void Describe(TypeBuilder<BoxCollider>& t);

 protected:
  phys::Shape MakeShape() const override;
  bool ShapeIs(const phys::Shape& applied) const override;
};

}  // namespace fl
