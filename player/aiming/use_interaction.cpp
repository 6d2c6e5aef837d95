// FPSPlayer, use and targets: the use ray (pickups, activation, backstab chances, the pickup
// reticles) and the late step (crosshair position, the target test behind auto-fire).
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "npc/ai.h"
#include "npc/character_damage.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/health_pickup.h"
#include "player/input_control.h"
#include "player/layers.h"
#include "player/smooth_mouse_look.h"
#include "weapons/ammo_pickup.h"
#include "weapons/ironsights.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"
#include "weapons/weapon_pickup.h"
#include "weapons/weapon_pivot.h"

namespace {
constexpr float kUseTap = 0.4f;  // a press shorter than this is a tap
}

// The weapon's aim in first person (it differs from the view only in free aim), else the camera's.
fl::Vector3 FPSPlayer::LookDirection() const {
  const fl::WeaponBehavior* w = WeaponBehaviorComponent.get();
  bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
  if (!thirdPerson && w && w->myTransform && MouseLookComponent && MouseLookComponent->dzAiming)
    return w->myTransform->forward();
  return CameraControlComponent ? CameraControlComponent->transform().forward() : transform().forward();
}

fl::Vector3 FPSPlayer::RayOrigin() const {
  return CameraControlComponent ? CameraControlComponent->transform().position() : transform().position();
}

void FPSPlayer::UseInteraction(float now) {
  InputControl* in = InputComponent.get();
  fl::Physics* physics = engine().Find<fl::Physics>();
  if (!in || !physics) return;
  // 1. Button tracking.
  if (in->useHold && !useState) {
    usePressTime = now;
    objToPickup = hit ? hit->collider : nullptr;
    useState = true;
  } else if (!in->useHold && useState) {
    useReleaseTime = now;
    useState = false;
  }
  // 2. The ray runs only while the hands are free and the player is not pushing forward.
  const fl::WeaponBehavior* w = WeaponBehaviorComponent.get();
  const FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  bool reloading = IronsightsComponent && IronsightsComponent->reloading;
  bool finishingReload = w && !w->IsMagazineWeapon() && now - w->reloadLastStartTime < w->reloadLastTime;
  bool switching = PlayerWeaponsComponent && PlayerWeaponsComponent->switching;
  bool carrying = walker && walker->holdingObject;
  bool forward = in->moveY > 0;
  bool sprintRecent = walker && now - walker->sprintStopTime <= 0.4f;
  if (reloading || finishingReload || switching || carrying || forward || sprintRecent) {
    canBackstab = false;
    hit.reset();
    UpdateReticle(true);
    return;
  }
  bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
  fl::Vector3 origin = RayOrigin();
  fl::Vector3 direction = LookDirection();
  if (thirdPerson && CameraControlComponent) {
    const CameraControl& cam = *CameraControlComponent;
    direction = cam.transform().forward();
    origin = origin + direction * (cam.zoomDistance + cam.currentDistance + 0.5f);
  }
  float reach = reachDistance + (walker ? walker->playerHeightMod : 0.0f);
  hit = physics->Raycast({origin, direction, reach, rayMask.value});
  if (!hit || !hit->collider) {
    // 4. Nothing in reach. Orders to friendly soldiers come with the squad orders.
    canBackstab = false;
    objToPickup = nullptr;
    UpdateReticle(true);
    return;
  }
  // 3.
  fl::SceneObject& target = hit->collider->object();
  if (w && w->IsMelee() && target.layer() == fl::shooter::kNpcLayer) {
    AI* ai = target.GetComponentInParent<AI>();
    CharacterDamage* body = target.GetComponentInParent<CharacterDamage>();
    canBackstab = ai && ai->playerIsBehind && body && body->hitPoints > 0;
  } else {
    canBackstab = false;
  }
  if (target.tag() == "Usable") {
    bool tap = now - usePressTime < kUseTap && useReleaseTime - usePressTime < kUseTap &&
               useReleaseTime >= usePressTime;
    if (tap && objToPickup.get() == hit->collider) {
      fl::Value user(object().Path());
      target.SendMessageUpwards("PickUpItem", user, fl::SendOptions::DontRequireReceiver);
      target.SendMessageUpwards("ActivateObject", user, fl::SendOptions::DontRequireReceiver);
      pickUpBtnState = false;
      if (FPSWalkerComponent) FPSWalkerComponent->cancelSprint = true;
      usePressTime = -8;
      objToPickup = nullptr;
      // The pickup may have gone with the message: look again next frame.
      hit.reset();
      return;
    }
    if (pickUpBtnState) ChoosePickupReticle(target);
    return;
  }
  objToPickup = nullptr;
  UpdateReticle(true);
}

// The image over a usable object: a weapon case tells whether it gives, swaps or cannot give.
void FPSPlayer::ChoosePickupReticle(fl::SceneObject& usable) {
  pickupTex = pickupReticle;
  if (auto* weapon = usable.GetComponentInParent<fl::WeaponPickup>()) {
    fl::PlayerWeapons* inventory = PlayerWeaponsComponent.get();
    fl::WeaponBehavior* w = inventory ? inventory->WeaponAt(weapon->weaponNumber) : nullptr;
    if (w && (w->haveWeapon || w->dropWillDupe)) {
      pickupTex = weapon->removeOnUse ? pickupReticle : noPickupReticle;
    } else if (w && inventory->totalWeapons == inventory->maxWeapons && w->addsToTotalWeaps) {
      if (useSwapReticle) pickupTex = swapReticle;
    }
  } else if (auto* health = usable.GetComponentInParent<HealthPickup>()) {
    if (health->healthPickupReticle) pickupTex = health->healthPickupReticle;
  }
  UpdateReticle(false);
}

// ---- Late step ----------------------------------------------------------------------------------

void FPSPlayer::OnLateFrame() {
  CrosshairPosition();
  hitmarkerColor.a = 0.2f;
  TargetTest();
}

// Free aim and a crosshair that follows the weapon put it where the weapon points.
void FPSPlayer::CrosshairPosition() {
  const fl::WeaponBehavior* w = WeaponBehaviorComponent.get();
  fl::Camera* cam = fl::Camera::Main(engine());
  bool follow = (MouseLookComponent && MouseLookComponent->dzAiming) || raycastCrosshair;
  fl::Physics* physics = engine().Find<fl::Physics>();
  crosshairPos = {0.5f, 0.5f};
  if (follow && w && !w->unarmed && cam && physics) {
    fl::Vector3 direction = LookDirection();
    auto aimHit = physics->Raycast({RayOrigin(), direction, 100, rayMask.value});
    fl::Vector3 point = aimHit ? aimHit->point
                               : (w->myTransform ? w->myTransform->position() : RayOrigin()) + direction * 2000;
    fl::Vector3 vp = cam->WorldToViewportPoint(point);
    crosshairPos = {vp.x, vp.y};
  }
  camCrosshairPos = crosshairPos;
  if (crosshairObj)
    if (auto* rect = crosshairObj->GetComponent<fl::RectTransform>()) rect->anchorMin = rect->anchorMax = crosshairPos;
}

// A target under the crosshair turns it red and, in auto-fire mode, holds the trigger.
void FPSPlayer::TargetTest() {
  fl::Physics* physics = engine().Find<fl::Physics>();
  if (!physics) return;
  hit3 = physics->Raycast({RayOrigin(), LookDirection(), 100, rayMask.value});
  bool target = false;
  if (hit3 && hit3->collider) {
    const fl::SceneObject& o = hit3->collider->object();
    const std::string& tag = o.tag();
    target = tag == "Flesh" || tag == "Legs" || tag == "Head" || tag == "Enemy" || tag == "Civilian" ||
             o.layer() == fl::shooter::kNpcLayer;
  }
  float alpha = reticleColor.a;
  reticleColor = target ? fl::Color::Red() : fl::Color::White();
  reticleColor.a = alpha;
  if (InputComponent && InputComponent->AutoShoot) InputComponent->fireHold = target;
}
