// FPSRigidBodyWalker's contact rules: moving platforms carry the body and the look object by
// parenting while the body stands on them; steep contacts below the body mark capsuleTooSteep.
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/contact.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"

using fl::Vector3;

// Only a point near the capsule's base whose normal is less than 70 degrees from up counts as
// standing on the platform, so touching its side does not attach the body. The first such point
// sets parentState, which stops later ones from parenting again.
void FPSRigidBodyWalker::OnContactBegin(const fl::Contact& contact) {
  if (!capsule) return;
  float min = CapsuleMinY();
  fl::SceneObject& other = contact.otherObject();
  for (const fl::ContactPoint& cp : contact.points) {
    if (cp.point.y >= min + capsuleCheckRadius) continue;
    if (parentState || Vector3::Angle(cp.normal, Vector3::Up()) >= 70.0f || !IsPlatform(other)) continue;
    fl::Transform& platform = other.transform();
    myTransform->SetParent(&platform);
    if (CameraObj) {
      CameraObj->transform().SetParent(&platform);
      CameraObj->transform().SetLocalScale(Vector3::One());
    }
    playerParented = true;
    parentState = true;
  }
}

// lowpos holds the lowest contact seen since the last OnContactEnd. With the capsule's base at
// 1.0, a steep contact marks the capsule at a lowpos of 0.7 but not at 0.9. ApplyMovementForce
// holds the body back only when rayTooSteep agrees.
void FPSRigidBodyWalker::OnContactStay(const fl::Contact& contact) {
  if (!capsule) return;
  float min = CapsuleMinY();
  for (const fl::ContactPoint& cp : contact.points) {
    if (cp.point.y >= min + capsuleCheckRadius) continue;
    lowpos = std::min(lowpos, cp.point.y);
    capsuleTooSteep = Vector3::Angle(cp.normal, Vector3::Up()) > static_cast<float>(slopeLimit) && !inWater &&
                      lowpos < min - 0.2f;
  }
}

void FPSRigidBodyWalker::OnContactEnd(const fl::Contact& contact) {
  if (playerParented && contact.otherCollider && IsPlatform(contact.otherObject())) {
    bool detachToRoot = !FPSPlayerComponent || FPSPlayerComponent->removePrefabRoot;
    // A null parent puts the body at the scene root.
    myTransform->SetParent(detachToRoot || !mainObj ? nullptr : &mainObj->transform());
    if (CameraObj) {
      CameraObj->transform().SetParent(nullptr);
      CameraObj->transform().SetLocalScale(Vector3::One());
    }
    playerParented = false;
  }
  parentState = false;
  // Cleared for every ended contact; OnContactStay sets it again from those that remain.
  capsuleTooSteep = false;
  inWater = false;
  lowpos = myTransform->position().y;
}
