// RemoveBody: removes a dead NPC's body (the ragdoll NPC or its replacement body) `bodyStayTime`
// seconds after it was enabled, keeping `GunPickup` in the world.
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

class RemoveBody : public fl::Component {
 public:
  float bodyStayTime = 15;
  fl::Ref<fl::SceneObject> GunPickup;
  float startTime = 0;

  void OnEnable() override;
  void OnPhysicsStep() override;

  static void Describe(fl::TypeBuilder<RemoveBody>& t);
};
