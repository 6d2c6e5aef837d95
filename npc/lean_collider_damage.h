// LeanColliderDamage: on the player's lean collider; an NPC shot that meets the head of a leaning
// player is passed on to the player's FPSPlayer (found at start through the main camera).
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

class FPSPlayer;

class LeanColliderDamage : public fl::Component {
 public:
  fl::Ref<FPSPlayer> FPSPlayerComponent;

  void OnStart() override;
  void ApplyDamage(float damage);

  static void Describe(fl::TypeBuilder<LeanColliderDamage>& t);
};
