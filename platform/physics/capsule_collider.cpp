/*
 * Gives the collider base an upright capsule: MakeShape copies the three fields into a fresh shape
 * and ShapeIs compares the same fields with the applied one, so a field handled in one must be
 * handled in the other.
 */
#include "platform/physics/capsule_collider.h"

#include "platform/core/registry.h"

namespace fl {

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
  t.Base<Collider>();
  t.Field("center", &CapsuleCollider::center);
  t.Field("radius", &CapsuleCollider::radius);
  t.Field("height", &CapsuleCollider::height);
}

phys::Shape CapsuleCollider::MakeShape() const {
  phys::Shape s;
  s.type = phys::ShapeType::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  return s;
}

bool CapsuleCollider::ShapeIs(const phys::Shape& applied) const {
  // The fields MakeShape sets; the rest of a built shape keeps its defaults.
  return applied.type == phys::ShapeType::Capsule && applied.center == center && applied.radius == radius &&
         applied.height == height;
}

FL_REGISTER_COMPONENT(CapsuleCollider)

}  // namespace fl
