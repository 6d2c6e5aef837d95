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

bool BoxCollider::ShapeIs(const phys::Shape& applied) const {
  // The fields MakeShape sets; the rest of a built shape keeps its defaults.
  return applied.type == phys::ShapeType::Box && applied.center == center && applied.size == size;
}

FL_REGISTER_COMPONENT(BoxCollider)

}  // namespace fl
