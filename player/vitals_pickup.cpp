/*
 * Shared base for pickups, built around the links OnStart resolves from the main camera to the
 * player. Consume is the end of a use: it plays the sound, then detaches pooled marks and destroys
 * the object. The base only supplies these steps and does not itself decide when a pickup is used.
 */
#include "player/vitals_pickup.h"

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/one_shot_sound.h"
#include "weapons/fade_out_decals.h"
#include "weapons/orsk_object_pool.h"

void VitalsPickup::Describe(fl::TypeBuilder<VitalsPickup>& t) {
  t.Field("removeOnUse", &VitalsPickup::removeOnUse);
  t.Field("pickupSound", &VitalsPickup::pickupSound);
  t.Field("fullSound", &VitalsPickup::fullSound);
}

void VitalsPickup::OnStart() {
  myTransform = &transform();
  fl::Camera* camera = fl::Camera::Main(engine());
  auto* cameraControl = camera ? camera->GetComponent<CameraControl>() : nullptr;
  // Each link falls back to null, so a scene without a camera or player still starts.
  playerObj = cameraControl ? cameraControl->playerObj.get() : nullptr;
  FPSPlayerComponent = playerObj ? playerObj->GetComponent<FPSPlayer>() : nullptr;
  auto* walker = playerObj ? playerObj->GetComponent<FPSRigidBodyWalker>() : nullptr;
  auto* physics = engine().Find<fl::Physics>();
  auto* collider = GetComponent<fl::Collider>();
  if (physics && collider && walker && walker->capsule) physics->IgnoreCollision(*collider, *walker->capsule);
}

void VitalsPickup::PlaySound(const fl::Asset<fl::AudioClip>& clip) {
  // The sound comes from PlayClipAt rather than a source on the pickup, so it can outlast the
  // pickup.
  if (clip) PlayClipAt(engine(), clip, transform().position(), 0.75f, 1, 1, 1, 500);
}

void VitalsPickup::FreePooledObjects() {
  fl::OrskObjectPool* pool = fl::OrskObjectPool::instance;
  for (fl::FadeOutDecals* decal : object().GetComponentsInChildren<fl::FadeOutDecals>(true)) {
    fl::SceneObject* mark = decal->parentObj.get();
    if (!mark) continue;
    // Moved under the pool before being hidden, so the mark is no longer a child when the pickup
    // is destroyed.
    if (pool && pool->myTransform) mark->transform().SetParent(pool->myTransform);
    mark->SetActive(false);
  }
}

void VitalsPickup::Consume() {
  PlaySound(pickupSound);
  // A pickup that is not removed keeps its marks and stays in the scene.
  if (!removeOnUse) return;
  FreePooledObjects();
  engine().Destroy(&object());
}
