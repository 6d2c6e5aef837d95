#include "platform/physics/sphere_collider.h"

#include "platform/core/registry.h"

namespace fl {

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
  t.Base<Collider>();
  t.Field("center", &SphereCollider::center);
  t.Field("radius", &SphereCollider::radius);
}

phys::Shape SphereCollider::MakeShape() const {
  phys::Shape s;
  s.type = phys::ShapeType::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

bool SphereCollider::ShapeIs(const phys::Shape& applied) const {
  // The fields MakeShape sets; the rest of a built shape keeps its defaults.
  return applied.type == phys::ShapeType::Sphere && applied.center == center && applied.radius == radius;
}

FL_REGISTER_COMPONENT(SphereCollider)

}  // namespace fl
