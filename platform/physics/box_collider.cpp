#include "platform/physics/box_collider.h"

#include "platform/core/registry.h"

namespace fl {

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
  t.Base<Collider>();
  t.Field("center", &BoxCollider::center);
  t.Field("size", &BoxCollider::size);
}

phys::Shape BoxCollider::MakeShape() const {
  phys::Shape s;
  s.type = phys::ShapeType::Box;
  s.center = center;
  s.size = size;
  return s;
}

FL_REGISTER_COMPONENT(BoxCollider)

}  // namespace fl
