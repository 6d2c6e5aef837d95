#pragma once
// `OrskObjectPool`: the scene's one pool of reusable objects (sound objects, bullet marks, shell
// cases, projectiles). Each registry entry owns `poolSize` copies of its `prefab`, made once when the
// scene begins and kept as inactive children of the pool.
//
// Contract:
// - `instance` is the pool of the running scene, set at creation (before any start step) and
//   cleared when that pool goes away.
// - `SpawnPooledObj(i, ...)` hands out entry i's copies in strict rotation, whether or not the copy
//   is still in use: the oldest copy is taken over, nothing is ever created during play. It returns
//   nullptr (and logs once per entry) for an index outside the registry, an entry without copies or
//   a copy destroyed by its host, instead of crashing.
// - `RecyclePooledObj(i, obj)` re-parents a copy of entry i under the pool and deactivates it; it
//   leaves `nextActive` alone. An object that is not one of entry i's copies is left untouched.
// - Entry 0 holds the temporary sound objects of `PlayAudioAtPos::PlayClipAt`; users that keep a
//   pool index treat 0 as "no pool".
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {

class Collider;
class SceneObject;

// One registry entry: a template and its copies.
struct MultiDimensionalPool {
  Ref<SceneObject> prefab;             // copied poolSize times; an entry without one stays empty
  int poolSize = 1;
  int nextActive = 0;                  // the copy the next request gets
  bool ignorePlayerCollision = false;  // copies never collide with the player's capsule
  std::vector<Ref<SceneObject>> pooledObjs;

  static void Describe(TypeBuilder<MultiDimensionalPool>& t);
};

class OrskObjectPool : public Component {
 public:
  static OrskObjectPool* instance;

  std::vector<MultiDimensionalPool> objRegistry;
  Transform* myTransform = nullptr;
  Ref<Collider> FPSWalkerCapsule;

  SceneObject* SpawnPooledObj(int objRegIndex, Vector3 spawnPosition, Quaternion spawnRotation);
  SceneObject* RecyclePooledObj(int objRegIndex, SceneObject* obj);
  // True when entry i can hand out a copy.
  bool HasCopies(int objRegIndex) const;

  static void Describe(TypeBuilder<OrskObjectPool>& t);
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void FillEntry(MultiDimensionalPool& entry);
  void FindPlayerCapsule();
  std::vector<bool> reportedEmpty_;
};

}  // namespace fl
