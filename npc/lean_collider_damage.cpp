/*
 * Relays damage from this collider to the player component that OnStart looks up once.
 */
#include "npc/lean_collider_damage.h"

#include "platform/core/engine.h"
#include "player/camera_control.h"
#include "player/fps_player.h"

FL_REGISTER_COMPONENT(LeanColliderDamage)

void LeanColliderDamage::Describe(fl::TypeBuilder<LeanColliderDamage>&) {}

void LeanColliderDamage::OnStart() {
  // Any link from camera to player may be missing; the reference then stays empty and ApplyDamage
  // does nothing.
  fl::SceneObject* cameraObj = engine().FindWithTag("MainCamera");
  CameraControl* camera = cameraObj ? cameraObj->GetComponent<CameraControl>() : nullptr;
  if (camera && camera->playerObj) FPSPlayerComponent = camera->playerObj->GetComponent<FPSPlayer>();
}

void LeanColliderDamage::ApplyDamage(float damage) {
  if (FPSPlayerComponent) FPSPlayerComponent->ApplyDamage(damage, nullptr, false);
}
