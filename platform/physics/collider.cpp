/*
 * Ties the life cycle of a collider component to the physics world. Enabling looks up the world
 * and registers there, disabling only switches the collider off, and destruction removes it.
 * Subclasses supply the geometry through MakeShape, from which the default ShapeIs also detects
 * changed fields.
 */
#include "platform/physics/collider.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/contact.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

FL_ENUM_NAMES(fl::PhysicMaterialCombine, {fl::PhysicMaterialCombine::Average, "Average"},
              {fl::PhysicMaterialCombine::Minimum, "Minimum"}, {fl::PhysicMaterialCombine::Multiply, "Multiply"},
              {fl::PhysicMaterialCombine::Maximum, "Maximum"})

namespace fl {

void PhysicMaterial::Describe(TypeBuilder<PhysicMaterial>& t) {
  t.Field("dynamicFriction", &PhysicMaterial::dynamicFriction);
  t.Field("staticFriction", &PhysicMaterial::staticFriction);
  t.Field("bounciness", &PhysicMaterial::bounciness);
  t.Field("frictionCombine", &PhysicMaterial::frictionCombine);
  t.Field("bounceCombine", &PhysicMaterial::bounceCombine);
}

SceneObject& Contact::otherObject() const { return otherCollider->object(); }

Transform& Contact::otherTransform() const {
  return otherRigidbody ? otherRigidbody->transform() : otherCollider->transform();
}

void Collider::Describe(TypeBuilder<Collider>& t) {
  t.Field("isTrigger", &Collider::isTrigger);
  t.Field("material", &Collider::material);
  t.AlsoKnownAs("Collider");
}

bool Collider::ShapeIs(const phys::Shape& applied) const {
  phys::Shape shape = MakeShape();
  // The applied shape carries the object's scale and MakeShape leaves it out, so it is copied over
  // to keep scale from counting as a field change.
  shape.scale = applied.scale;
  return shape == applied;
}

Bounds Collider::bounds() const {
  if (!world_ || !live_) return {};
  return world_->world().ColliderBounds(id_);
}

void Collider::OnEnable() {
  world_ = &PhysicsWorld::Of(engine());
  world_->EnableCollider(*this);
}

void Collider::OnDisable() {
  if (world_) world_->DisableCollider(*this);
}

void Collider::OnDestroy() {
  if (world_) world_->RemoveCollider(*this);
}

Collider::~Collider() {
  // Does nothing once RemoveCollider has cleared id_ or the world's own destructor has cleared
  // world_.
  if (world_ && id_) world_->RemoveCollider(*this);
}

}  // namespace fl
