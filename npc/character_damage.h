// CharacterDamage: an NPC's hit points, retaliation and death, on the NPC's root.
//
// Contract:
// - ApplyDamage is the entry point of all damage to the NPC, directly or through a body part's
//   LocationDamage. The "ApplyDamage" message (one number) counts as the player's hit from the
//   player's camera. Hits on a dead NPC are ignored.
// - Retaliation: once the NPC has lost more than 35 % of its hit points, a hit from the player
//   (unless ignoreFriendlyFire) or from an NPC of another faction makes the attacker its target.
//   Explosions never turn it.
// - Back-stab: a player's own hit while the player stands behind it with a melee weapon takes
//   32 x the damage.
// - Death: `onDie` runs, the NPC leaves the registry (and its spawner), stops thinking and
//   shooting, and turns into a ragdoll when it has more than one rigid body (RagDollDie), else is
//   replaced by `deadReplacement` (Die) or, without one, stays where it fell, inert. A hostile
//   death (faction other than 1) lowers the level's enemy count exactly once.
// - A falling ragdoll hides `gunObj` and drops a copy of `gunItem` (which may be an inactive child
//   of the NPC, kept out of the NPC's own bodies) beside it, not colliding with the body; with
//   `gunStayTime` > 0 the copy's WeaponPickup removes it after that many seconds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {
class Rigidbody;
namespace shooter {
class LevelWatcher;
}
}  // namespace fl
class AI;
class RemoveBody;

// One scene-wired callback of `onDie`: a message sent to an object.
struct DieCall {
  fl::Ref<fl::SceneObject> target;
  std::string message;
  static void Describe(fl::TypeBuilder<DieCall>& t);
};

class CharacterDamage : public fl::Component {
 public:
  static constexpr float kBackstabFactor = 32;
  static constexpr float kRetaliateFraction = 0.65f;

  // ---- Settings ----
  float hitPoints = 100;
  float attackForce = 2.75f;
  fl::Ref<fl::SceneObject> gunItem;
  fl::Ref<fl::SceneObject> gunObj;
  fl::Vector3 gunItemRotation{0, 180, 180};
  float gunStayTime = -1;
  bool ragdollActive = false;
  fl::Ref<fl::SceneObject> deadReplacement;
  fl::Asset<fl::AudioClip> dieSound;
  bool notParent = false;
  bool removeBody = false;
  float bodyStayTime = 15;
  float sloMoDeathChance = 0;
  bool sloMoBackstab = true;
  float sloMoDeathTime = 0.9f, sloMoBackstabTime = 0.9f;
  fl::shooter::LevelWatcher* mylevels = nullptr;  // the level watcher, found when enabled
  fl::Ref<AI> thisai;
  std::vector<DieCall> onDie;
  std::vector<std::function<void()>> onDieListeners;  // code-side listeners, after the scene's calls

  // ---- State ----
  fl::Ref<AI> AIComponent;
  fl::Ref<RemoveBody> RemoveBodyComponent;
  float initialHitPoints = 100;
  std::vector<fl::Ref<fl::Rigidbody>> bodies;
  bool ragdollState = false;
  fl::Ref<fl::SceneObject> gunInst;
  fl::Ref<fl::SceneObject> dead;
  fl::Vector3 attackerPos2, attackDir2;
  bool explosionCheck = false;
  bool enemyCounted = false;

  void OnEnable() override;
  void OnStart() override;
  void OnFrame() override;  // the body-mode switch (ragdolls only)

  void ApplyDamage(float damage, fl::Vector3 attackDir, fl::Vector3 attackerPos, fl::Transform* attacker, bool isPlayer,
                   bool isExplosion, fl::Rigidbody* hitBody, float bodyForce);
  // The "ApplyDamage" message: a hit from the player.
  void ApplyDamageFromPlayer(float damage);
  void Die();
  void RagDollDie(fl::Rigidbody* hitBody, float bodyForce);
  fl::Routine ApplyForce(fl::Ref<fl::Rigidbody> body, float force);

  static void Describe(fl::TypeBuilder<CharacterDamage>& t);

 private:
  void StopThinking();
  void CountEnemyDown();
  void Unregister();
  void PlayDieSound();
  void StartPlayerSlowMotion(float duration);
  void IgnorePlayerCollisions(fl::SceneObject& root);
  void SwitchBodyMode();
  void SetJointsEnabled(bool on);
};
