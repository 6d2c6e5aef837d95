// ArrowObject: launch reset, flight with the look-ahead ray, the hit (sticking, push, damage by
// layer, impact), the stuck arrow's return to the pool and its release when its host goes.
#include "weapons/arrow_object.h"

#include "npc/ai.h"
#include "npc/character_damage.h"
#include "npc/location_damage.h"
#include "platform/core/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/layers.h"
#include "weapons/ammo_pickup.h"
#include "weapons/orsk_object_pool.h"
#include "weapons/weapon_effects.h"

namespace fl {

void ArrowObject::Describe(TypeBuilder<ArrowObject>& t) {
  t.Field("damage", &ArrowObject::damage);
  t.Field("damageAdd", &ArrowObject::damageAdd);
  t.Field("force", &ArrowObject::force);
  t.Field("waitDuration", &ArrowObject::waitDuration);
  t.Field("hitCheckDist", &ArrowObject::hitCheckDist);
  t.Field("rayMask", &ArrowObject::rayMask);
  t.Field("scale", &ArrowObject::scale);
  t.Field("initialColSize", &ArrowObject::initialColSize);
  t.Field("damageAddAmt", &ArrowObject::damageAddAmt);
  t.Field("velFactor", &ArrowObject::velFactor);
  t.Field("visibleDelay", &ArrowObject::visibleDelay);
  t.Field("objectPoolIndex", &ArrowObject::objectPoolIndex);
  t.Field("hit", &ArrowObject::hit);
  t.Field("falling", &ArrowObject::falling);
  t.Field("startTime", &ArrowObject::startTime);
  t.Field("hitTime", &ArrowObject::hitTime);
}
FL_REGISTER_COMPONENT(ArrowObject)

void ArrowObject::OnCreate() {
  myRigidbody = GetComponent<Rigidbody>();
  myBoxCol = GetComponent<BoxCollider>();
  AmmoPickupComponent = GetComponent<AmmoPickup>();
}

// The player (through the main camera's camera component) and the effects component; looked up
// again until found, since a pool may fill before the player rig exists.
void ArrowObject::FindLinks() {
  if (linked_ && FPSPlayerComponent) return;
  Camera* main = Camera::Main(engine());
  auto* cameraControl = main ? main->GetComponent<::CameraControl>() : nullptr;
  if (!cameraControl) cameraControl = engine().FindObjectOfType<::CameraControl>(true);
  if (SceneObject* player = cameraControl ? cameraControl->playerObj.get() : nullptr) {
    FPSPlayerComponent = player->GetComponent<::FPSPlayer>();
    FPSWalkerComponent = player->GetComponent<::FPSRigidBodyWalker>();
  }
  WeaponEffectsComponent = engine().FindObjectOfType<WeaponEffects>();
  linked_ = true;
}

Transform* ArrowObject::PoolTransform() const {
  OrskObjectPool* pool = OrskObjectPool::instance;
  return pool ? pool->myTransform : nullptr;
}

void ArrowObject::SetVisible(bool on) {
  visible_ = on;
  for (Renderer* r : object().GetComponentsInChildren<Renderer>(true)) r->SetEnabled(on);
}

// ---- Launch -------------------------------------------------------------------------------------

void ArrowObject::InitializeProjectile() {
  FindLinks();
  // 1.
  hit = falling = false;
  hitCol = nullptr;
  // 2. Not collectable in flight, hidden until `visibleDelay`, a thin trigger.
  if (AmmoPickupComponent) AmmoPickupComponent->SetEnabled(false);
  SetVisible(false);
  if (BoxCollider* box = myBoxCol.get()) {
    box->size = initialColSize;
    box->isTrigger = true;
  }
  // 3.
  startTime = engine().time().time;
  lastPosition_ = transform().position();
  if (myRigidbody) myRigidbody->isKinematic = false;
  // 4.
  object().SetTag("Untagged");
  transform().SetParent(PoolTransform());
  transform().SetLocalScale(scale);
  // 5.
  DeleteEmptyObj();
}

void ArrowObject::DeleteEmptyObj() {
  if (!emptyObject) return;
  transform().SetParent(PoolTransform());
  engine().Destroy(emptyObject.get());
  emptyObject = nullptr;
}

// ---- Frame step ---------------------------------------------------------------------------------

void ArrowObject::OnFrame() {
  float now = engine().time().time;
  // Drawn once `visibleDelay` has passed since launch, also when it stuck before that.
  if (!visible_ && now > startTime + visibleDelay) SetVisible(true);
  if (!hit)
    Fly(now);
  else
    StayStuck(now);
}

void ArrowObject::Fly(float now) {
  // 1. (the visibility, above)
  // 2. The look-ahead ray, longer the faster the shot. The way flown since the last frame is cast
  //    first: a long frame moves a fast arrow further than the look-ahead reaches, and it must not
  //    pass through a wall or the ground for that.
  if (const Physics* physics = engine().Find<Physics>()) {
    Vector3 here = transform().position();
    Vector3 from = lastPosition_;
    lastPosition_ = here;
    if ((here - from).Magnitude() > kEpsilon)
      if (std::optional<RaycastHit> h = physics->Raycast(Linecast(from, here, rayMask.value, QueryTriggers::Ignore))) {
        arrowRayHit = *h;
        HitTarget();
        if (hit) return;
      }
    RaycastQuery ahead{here, transform().forward(), LookAheadLength(), rayMask.value, QueryTriggers::Ignore};
    if (std::optional<RaycastHit> h = physics->Raycast(ahead)) {
      arrowRayHit = *h;
      HitTarget();
      if (hit) return;
    }
  }
  // 3. The arrow points where it flies.
  if (!falling && myRigidbody) {
    Vector3 v = myRigidbody->velocity();
    if (v.Magnitude() > 0.01f) transform().SetRotation(Quaternion::LookRotation(v));
  }
}

void ArrowObject::StayStuck(float now) {
  // 1. Its time is up: back to the pool (a placed arrow, pool index 0, is destroyed).
  if (now > hitTime + waitDuration) {
    ReturnToPool();
    return;
  }
  // 2. The host was switched off (an NPC that died, a broken object): the arrow drops.
  if (Collider* host = hitCol.get(); host && !falling && !host->isActiveAndEnabled()) Release();
}

void ArrowObject::ReturnToPool() {
  DeleteEmptyObj();
  OrskObjectPool* pool = OrskObjectPool::instance;
  if (objectPoolIndex != 0 && pool) {
    transform().SetParent(PoolTransform());
    pool->RecyclePooledObj(objectPoolIndex, &object());
  } else {
    engine().Destroy(&object());
  }
}

void ArrowObject::Release() {
  // Off the carrier first, so the arrow does not go with its host.
  DeleteEmptyObj();
  if (transform().parent() != PoolTransform()) transform().SetParent(PoolTransform());
  if (myRigidbody) {
    myRigidbody->isKinematic = false;
    myRigidbody->WakeUp();
  }
  if (myBoxCol) myBoxCol->isTrigger = false;
  object().SetTag("Usable");
  falling = true;
}

// ---- Hit ----------------------------------------------------------------------------------------

void ArrowObject::HitTarget() {
  FindLinks();
  const RaycastHit& h = arrowRayHit;
  // 1. Not the thrower's own capsule, not another arrow.
  if (hit || !h.collider) return;
  if (FPSWalkerComponent && FPSWalkerComponent->capsule && h.collider == FPSWalkerComponent->capsule.get()) return;
  if (h.collider->GetComponent<ArrowObject>() || h.collider->GetComponentInParent<ArrowObject>()) return;

  // 2. Stuck: kinematic, collectable, a wider collider to find it by.
  hitCol = h.collider;
  if (myRigidbody) {
    myRigidbody->SetVelocity({});
    myRigidbody->SetAngularVelocity({});
    myRigidbody->isKinematic = true;
  }
  object().SetTag("Usable");
  if (BoxCollider* box = myBoxCol.get()) box->size = {2 * initialColSize.x, 2 * initialColSize.y, initialColSize.z};
  if (AmmoPickup* pickup = AmmoPickupComponent.get()) {
    pickup->objectPoolIndex = objectPoolIndex;  // picked up, the copy goes back where it came from
    pickup->SetEnabled(true);
  }
  // 3.
  transform().SetPosition(h.point);

  // 4. A body that moves takes the arrow along on a carrier and is pushed.
  Transform& host = hitCol->transform();
  Rigidbody* body = hitCol->GetComponent<Rigidbody>();
  if (!body && host.parent()) body = host.parent()->object().GetComponent<Rigidbody>();
  if (body) {
    body->AddForce(transform().forward() * force, ForceMode::Impulse);
    SceneObject* carrier = engine().CreateObject("ArrowCarrier");
    carrier->transform().SetPositionAndRotation(h.point, host.rotation());
    carrier->transform().SetParent(&host);
    transform().SetParent(&carrier->transform());
    emptyObject = carrier;
    engine().Destroy(carrier, waitDuration + 1);
  }

  // 5. Damage by the layer of what was hit.
  DealDamage(hitCol->object(), h.point);

  // 6. Arrows show the melee column of the surface table.
  if (WeaponEffectsComponent) WeaponEffectsComponent->ImpactEffects(hitCol.get(), h.point, false, true, h.normal);

  // 7.
  hitTime = engine().time().time;
  hit = true;
}

void ArrowObject::DealDamage(SceneObject& target, Vector3 hitPoint) {
  float d = damage + damageAddAmt;
  Camera* main = Camera::Main(engine());
  Vector3 shooterPos = main ? main->transform().position() : transform().position();
  Vector3 along = transform().forward();
  switch (target.layer()) {
    case shooter::kNpcLayer: {
      if (auto* character = target.GetComponent<CharacterDamage>();
          character && character->AIComponent && character->AIComponent->enabled()) {
        character->ApplyDamage(d, along, shooterPos, &transform(), true, false, nullptr, 0);
        NoteHitForMarker();
      }
      if (auto* part = target.GetComponent<LocationDamage>(); part && part->AIComponent && part->AIComponent->enabled()) {
        part->ApplyDamage(d, along, shooterPos, &transform(), true, false);
        NoteHitForMarker();
      }
      // Pulled in to sit 0.15 from the part's origin, toward the hit point. A hit point on the
      // origin (within a millimetre) gives no direction to pull along: the arrow stays there.
      Vector3 partPos = target.transform().position();
      Vector3 outward = hitPoint - partPos;
      if (outward.Magnitude() > kSameSpot) transform().SetPosition(partPos + outward.Normalized() * kPullInDistance);
      break;
    }
    // Breakables (layer 1) and props of the world (layer 0: falling props, breakables, explosives,
    // mines) answer the one-number "ApplyDamage" message.
    case shooter::kBreakableLayer:
    case shooter::kWorldLayer:
      if (target.SendMessage("ApplyDamage", static_cast<double>(d), SendOptions::DontRequireReceiver))
        NoteHitForMarker();
      break;
    default:
      break;
  }
}

// The hit marker's clock on the player state (what its UpdateHitTime does).
void ArrowObject::NoteHitForMarker() const {
  if (FPSPlayer* player = FPSPlayerComponent.get()) {
    player->hitTime = engine().time().time;
    player->hitMarkerState = false;
  }
}

}  // namespace fl
