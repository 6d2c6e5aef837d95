#pragma once
// `ShellEjection`: a spent case thrown by the weapon's shell step. The weapon takes the case from
// the pool, parents it to itself, gives it its throw impulse and the fields marked "weapon" below,
// then calls `InitializeShell`.
//
// Contract:
// - The case spins, rides with the weapon for a moment (so it does not hang in the air when the
//   view turns), then falls free; it takes over the player's velocity in the cases the movement
//   calls for. `shellDuration` seconds after the throw it goes back to its pool entry.
// - Its first contact plays one random entry of `shellSounds`; later bounces are silent; an empty
//   list leaves it silent.
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/physics/rigidbody.h"

class FPSPlayer;
class FPSRigidBodyWalker;

namespace fl {

class PlayerWeapons;
class WeaponBehavior;

class ShellEjection : public Component {
 public:
  // ---- Set by the weapon ----
  Ref<SceneObject> playerObj, gunObj;
  bool dzAiming = false;
  Ref<Rigidbody> PlayerRigidbodyComponent;
  Ref<WeaponBehavior> WeaponBehaviorComponent;
  Ref<Rigidbody> RigidbodyComponent;
  int RBPoolIndex = 0;

  // ---- Found by InitializeShell ----
  Ref<::FPSPlayer> FPSPlayerComponent;
  Ref<PlayerWeapons> PlayerWeaponsComponent;
  Ref<::FPSRigidBodyWalker> FPSWalkerComponent;
  Transform* myTransform = nullptr;

  std::vector<Asset<AudioClip>> shellSounds;
  bool parentState = true;
  bool soundState = true;
  float rotateAmt = 0.1f;
  float shellRotateUp = 0.25f;
  float shellRotateSide = 0.25f;
  int shellDuration = 5;
  float startTime = 0;
  float shellRemovalTime = 0;

  void InitializeShell();
  // While the case rides with the weapon: frees it once its ride is over (every frame).
  void CalcShellPos();

  static void Describe(TypeBuilder<ShellEjection>& t);
  void OnFrame() override;
  void OnContactBegin(const Contact& contact) override;

 private:
  bool ReadyToFree(float sinceThrow) const;
  void Free();
};

}  // namespace fl
