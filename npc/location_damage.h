// LocationDamage: one body part of an NPC (head, chest, limb), on the part's collider (layer 13).
//
// Contract:
// - ApplyDamage forwards to the NPC's CharacterDamage with the part's rigid body; the player's hits
//   are multiplied by `damageMultiplier`, other hits pass unchanged. The "ApplyDamage" message
//   (one number) counts as the player's hit.
// - The head part plays `headShot` on the killing hit from the player within 15 m (once).
// - A part without its AI reference logs a configuration error and the hit is lost.
// - Touching a dead NPC's part switches collisions between the two parts off.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {
class Rigidbody;
}
class AI;

class LocationDamage : public fl::Component {
 public:
  static constexpr float kHeadShotRange = 15;

  fl::Ref<AI> AIComponent;
  float damageMultiplier = 1;
  float damageForce = 2.75f;
  fl::Asset<fl::AudioClip> headShot;
  float sloMoKillChance = 0;
  float sloMoTime = 0.9f;
  bool headShotState = false;
  fl::Ref<fl::Rigidbody> thisRigidBody;

  void OnEnable() override;
  void OnContactBegin(const fl::Contact& contact) override;

  void ApplyDamage(float damage, fl::Vector3 attackDir, fl::Vector3 attackerPos, fl::Transform* attacker, bool isPlayer,
                   bool isExplosion);
  void ApplyDamageFromPlayer(float damage);

  static void Describe(fl::TypeBuilder<LocationDamage>& t);
};
