// VitalsPickup: what the health, food and drink pickups share. At start it finds the player (through
// the main camera's camera component) and lets the player's capsule pass through the pickup's
// collider; it plays the pickup's sounds at its position and, when used up, frees the pooled marks
// stuck to it and destroys it. The use interaction reaches a pickup with the "PickUpItem" message.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

class FPSPlayer;

class VitalsPickup : public fl::Component {
 public:
  bool removeOnUse = true;
  fl::Asset<fl::AudioClip> pickupSound;
  fl::Asset<fl::AudioClip> fullSound;

  fl::Ref<fl::SceneObject> playerObj;
  fl::Transform* myTransform = nullptr;
  fl::Ref<FPSPlayer> FPSPlayerComponent;

  // Decals stuck to the pickup go back to the pool, so they do not vanish with it.
  void FreePooledObjects();

  static void Describe(fl::TypeBuilder<VitalsPickup>& t);
  void OnStart() override;

 protected:
  void PlaySound(const fl::Asset<fl::AudioClip>& clip);
  // Plays the pickup sound and, with removeOnUse, frees the marks and destroys the pickup.
  void Consume();
};
