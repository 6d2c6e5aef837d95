#pragma once
// `DamageZone`: a trigger volume that hurts whoever stays in it, `damage` per tick, one tick per
// `delay` seconds for the whole zone: the timer (`damageTime`) is shared, so of two victims inside
// only one is hurt per tick.
//
// Contract:
// - The player (a collider tagged "Player") takes FPSPlayer::ApplyDamage(damage).
// - An NPC (a collider on layer 13 whose object carries the NPC's CharacterDamage) receives that
//   component's "ApplyDamage" message with the damage; body parts alone are not hurt.
// - Time is the game clock: a paused game hurts nobody.
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

class FPSPlayer;

class DamageZone : public fl::Component {
 public:
  static constexpr int kNpcLayer = 13;
  // The NPC root's damage component, reached by its registered name so that zones need no NPC code.

  float damage = 1;
  float delay = 1.75f;
  float damageTime = 0;
  fl::Ref<FPSPlayer> FPSPlayerComponent;

  static void Describe(fl::TypeBuilder<DamageZone>& t);
  void OnTriggerStay(fl::Collider& other) override;

 private:
  bool TickDue() const;
};
