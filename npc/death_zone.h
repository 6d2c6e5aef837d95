#pragma once
// `InstantDeathCollider`: a trigger volume that kills the player outright (a drop, a pit).
//
// Contract:
// - The player entering it (a collider tagged "Player") takes maximumHitPoints + 1 damage; with
//   `killInvulnerable` its invulnerability is cleared first, so the hit always kills.
// - Any other collider with a rigid body that enters it has its body's object deactivated.
#include "platform/core/component.h"
#include "platform/core/registry.h"

class InstantDeathCollider : public fl::Component {
 public:
  bool killInvulnerable = true;

  static void Describe(fl::TypeBuilder<InstantDeathCollider>& t);
  void OnTriggerEnter(fl::Collider& other) override;
};
