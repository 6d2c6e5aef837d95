#pragma once
// `ArrowObject`: a bow's arrow, a pooled projectile. The bow takes a copy from the object pool,
// calls InitializeProjectile, sets the shot's values (`damageAddAmt`, `velFactor`, `visibleDelay`,
// `objectPoolIndex`) and pushes its rigid body.
//
// Contract:
// - In flight the arrow is a dynamic body with a trigger box collider, hidden for `visibleDelay`
//   after launch (and shown after it, also when it stuck sooner). Every frame it casts a look-ahead ray along its forward axis (length
//   `hitCheckDist` × (1 + 3 × `velFactor`), `rayMask`, triggers ignored), after a cast along the
//   way it flew since the last frame (a long frame must not carry it through a wall), and turns
//   along its velocity. The player's capsule and other arrows never stop it.
// - On a hit (HitTarget) it sticks: kinematic, tagged "Usable", its collider doubled across so it
//   is easier to pick up, its `AmmoPickup` enabled (picking it up gives the bow an arrow back and
//   returns the copy to the pool). In a body that moves it rides on a carrier object under the hit
//   collider; in static geometry it stays put. It pushes what it hit with `force` along its axis
//   and deals `damage` + `damageAddAmt` by the hit collider's layer: NPC body parts (13) through
//   CharacterDamage / LocationDamage (not when the NPC's AI is off), breakables (1) and props of
//   the world (0) through the one-number "ApplyDamage" message (no receiver required).
// - `waitDuration` seconds after the hit it goes back to the pool. When the collider it is stuck
//   in is switched off it is released: solid, dynamic, off its carrier, still collectable.
// - A pool rotation may take the arrow over at any time; InitializeProjectile resets it fully.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"

class FPSPlayer;
class FPSRigidBodyWalker;

namespace fl {

class AmmoPickup;
class BoxCollider;
class Collider;
class Renderer;
class Rigidbody;
class WeaponEffects;

class ArrowObject : public Component {
 public:
  static constexpr float kPullInDistance = 0.15f;  // how far an arrow in a body part sits from its origin
  static constexpr float kSameSpot = 0.001f;       // a hit this close to the part's origin is on it

  // ---- Settings ----
  float damage = 50;
  float damageAdd = 20;       // extra damage at full draw
  float force = 3;            // impulse given to the body hit
  float waitDuration = 30;    // seconds a stuck arrow stays
  float hitCheckDist = 0.4f;  // base length of the look-ahead ray
  LayerMask rayMask;
  Vector3 scale{1, 1, 1};            // local scale restored at every launch
  Vector3 initialColSize{0.04f, 0.04f, 0.7f};

  // ---- Set by the weapon for each shot ----
  float damageAddAmt = 0;
  float velFactor = 0;
  float visibleDelay = 0;
  int objectPoolIndex = 0;

  // ---- State ----
  bool hit = false;
  bool falling = false;
  float startTime = 0, hitTime = 0;
  Ref<Collider> hitCol;
  RaycastHit arrowRayHit;
  Ref<SceneObject> emptyObject;  // the carrier on a moving body
  Ref<Rigidbody> myRigidbody;
  Ref<BoxCollider> myBoxCol;
  Ref<AmmoPickup> AmmoPickupComponent;
  Ref<::FPSPlayer> FPSPlayerComponent;
  Ref<::FPSRigidBodyWalker> FPSWalkerComponent;
  Ref<WeaponEffects> WeaponEffectsComponent;

  static void Describe(TypeBuilder<ArrowObject>& t);
  void OnCreate() override;
  void OnFrame() override;

  // Resets a pooled arrow for a new shot.
  void InitializeProjectile();
  // Handles the hit in `arrowRayHit`; nothing once the arrow has hit.
  void HitTarget();
  // Moves the arrow back under the pool and destroys its carrier, if it has one.
  void DeleteEmptyObj();
  // Lets go of a stuck arrow: solid, dynamic, off its carrier, tagged "Usable", `falling`.
  void Release();
  // The length of the look-ahead ray for the current `velFactor`.
  float LookAheadLength() const { return hitCheckDist + hitCheckDist * 3 * velFactor; }

 private:
  void FindLinks();
  void Fly(float now);
  void StayStuck(float now);
  void DealDamage(SceneObject& target, Vector3 hitPoint);
  void NoteHitForMarker() const;
  void SetVisible(bool on);
  Transform* PoolTransform() const;
  void ReturnToPool();
  bool linked_ = false;
  Vector3 lastPosition_;  // where the last flight step found the arrow
  bool visible_ = true;
};

}  // namespace fl
