// What a contact event tells the components of one side of a touching pair.
//
// Contract:
// - The engine calls OnContactBegin/Stay/End(const Contact&) on every component (enabled or not)
//   of each active object involved: the object of each collider and, when that collider belongs
//   to a rigidbody on another object, the rigidbody's object as well. "this" is the receiving
//   side, "other" the collider it touches.
// - points lists the contact points of the step, each with a unit normal pointing from the other
//   collider's surface towards this one (a body resting on the floor sees normals pointing up)
//   and the two colliders (the same as the Contact's: one Contact per pair of colliders).
//   An End event has no points. The span is valid only during the call.
// - relativeVelocity is this side's body velocity minus the other side's (static colliders count
//   as still), taken before the step resolved the contact; zero for End events.
#pragma once

#include <span>

#include "platform/core/math.h"

namespace fl {

class Collider;
class Rigidbody;
class SceneObject;
class Transform;

struct ContactPoint {
  Vector3 point;
  Vector3 normal;
  float separation = 0;  // negative while the shapes interpenetrate
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

struct Contact {
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
  Rigidbody* thisRigidbody = nullptr;
  Rigidbody* otherRigidbody = nullptr;
  Vector3 relativeVelocity;
  std::span<const ContactPoint> points;

  // The other collider's object, and the transform of the other rigidbody if there is one, else
  // of the other collider.
  SceneObject& otherObject() const;
  Transform& otherTransform() const;
};

}  // namespace fl
