/*
 * Fills the registry's entries with inactive copies at start, then serves requests by stepping a
 * cursor round each entry's ring of copies. The start step must look up the player's capsule
 * before filling, because the collision exemptions are set on each copy as it is made. Spawning
 * reads the cursor and advances it, while recycling only parks an object and leaves the cursor
 * alone. Until the start step has run the entries are empty, so requests get nullptr.
 */
#include "weapons/orsk_object_pool.h"

#include <algorithm>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "player/camera_control.h"
#include "player/fps_rigid_body_walker.h"

namespace fl {

OrskObjectPool* OrskObjectPool::instance = nullptr;

void MultiDimensionalPool::Describe(TypeBuilder<MultiDimensionalPool>& t) {
  t.Field("prefab", &MultiDimensionalPool::prefab);
  t.Field("poolSize", &MultiDimensionalPool::poolSize);
  t.Field("ignorePlayerCollision", &MultiDimensionalPool::ignorePlayerCollision);
}

void OrskObjectPool::Describe(TypeBuilder<OrskObjectPool>& t) {
  t.Field("objRegistry", &OrskObjectPool::objRegistry);
}
FL_REGISTER_COMPONENT(OrskObjectPool)

void OrskObjectPool::OnCreate() {
  instance = this;
  myTransform = &transform();
}

void OrskObjectPool::OnDestroy() {
  // A newer pool may have replaced this one in `instance`; the test keeps its pointer when the
  // older pool goes.
  if (instance == this) instance = nullptr;
}

void OrskObjectPool::OnStart() {
  FindPlayerCapsule();
  for (MultiDimensionalPool& entry : objRegistry) FillEntry(entry);
  reportedEmpty_.assign(objRegistry.size(), false);
}

// Follows main camera, camera control, player and walker to the capsule. A missing link anywhere
// leaves the capsule null, and FillEntry then sets no collision exemptions.
void OrskObjectPool::FindPlayerCapsule() {
  Camera* camera = Camera::Main(engine());
  auto* cameraControl = camera ? camera->GetComponent<::CameraControl>() : nullptr;
  SceneObject* player = cameraControl ? cameraControl->playerObj.get() : nullptr;
  auto* walker = player ? player->GetComponent<::FPSRigidBodyWalker>() : nullptr;
  FPSWalkerCapsule = walker ? static_cast<Collider*>(walker->capsule.get()) : nullptr;
}

void OrskObjectPool::FillEntry(MultiDimensionalPool& entry) {
  entry.pooledObjs.clear();
  entry.nextActive = 0;
  SceneObject* prefab = entry.prefab.get();
  if (!prefab) return;
  Physics* physics = engine().Find<Physics>();
  // A negative size counts as 0 here; cast straight to size_t it would ask for an enormous
  // reservation.
  entry.pooledObjs.reserve(static_cast<size_t>(std::max(0, entry.poolSize)));
  for (int i = 0; i < entry.poolSize; ++i) {
    SceneObject* copy = engine().Instantiate(*prefab, myTransform->position(), myTransform->rotation());
    if (entry.ignorePlayerCollision && physics && FPSWalkerCapsule)
      if (auto* collider = copy->GetComponent<Collider>()) physics->IgnoreCollision(*collider, *FPSWalkerCapsule);
    copy->SetActive(false);
    entry.pooledObjs.emplace_back(copy);
    copy->transform().SetParent(myTransform);
  }
}

bool OrskObjectPool::HasCopies(int objRegIndex) const {
  return objRegIndex >= 0 && objRegIndex < static_cast<int>(objRegistry.size()) &&
         !objRegistry[static_cast<size_t>(objRegIndex)].pooledObjs.empty();
}

SceneObject* OrskObjectPool::SpawnPooledObj(int objRegIndex, Vector3 spawnPosition, Quaternion spawnRotation) {
  if (!HasCopies(objRegIndex)) {
    size_t i = static_cast<size_t>(std::max(0, objRegIndex));
    // Only indices covered by reportedEmpty_ have a flag, so an empty entry is logged once but a
    // negative or too large index on every request.
    if (objRegIndex < 0 || i >= reportedEmpty_.size() || !reportedEmpty_[i]) {
      LogWarning("Object pool entry " + std::to_string(objRegIndex) + " has no copies to hand out");
      if (objRegIndex >= 0 && i < reportedEmpty_.size()) reportedEmpty_[i] = true;
    }
    return nullptr;
  }
  MultiDimensionalPool& entry = objRegistry[static_cast<size_t>(objRegIndex)];
  if (entry.nextActive < 0 || entry.nextActive >= static_cast<int>(entry.pooledObjs.size())) entry.nextActive = 0;
  SceneObject* copy = entry.pooledObjs[static_cast<size_t>(entry.nextActive)].get();
  // With 3 copies the cursor runs 0, 1, 2, 0. It moves before the copy is checked, so a destroyed
  // copy costs one request and cannot block the entry.
  entry.nextActive = (entry.nextActive + 1) % static_cast<int>(entry.pooledObjs.size());
  // A copy can die with an object it was stuck to; the rotation then skips its turn.
  if (!copy || copy->IsDestroyed()) return nullptr;
  copy->SetActive(true);
  copy->transform().SetPositionAndRotation(spawnPosition, spawnRotation);
  return copy;
}

SceneObject* OrskObjectPool::RecyclePooledObj(int objRegIndex, SceneObject* obj) {
  if (!obj || objRegIndex < 0 || objRegIndex >= static_cast<int>(objRegistry.size())) return obj;
  for (const Ref<SceneObject>& pooled : objRegistry[static_cast<size_t>(objRegIndex)].pooledObjs) {
    if (pooled.get() != obj) continue;
    obj->transform().SetParent(myTransform);
    obj->SetActive(false);
    break;
  }
  return obj;
}

}  // namespace fl
