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

FL_REGISTER_COMPONENT(SphereCollider)

}  // namespace fl
