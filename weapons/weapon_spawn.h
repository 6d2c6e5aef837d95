#pragma once
// `WeaponSpawn`: brings a pickup back `spawnTime` seconds after the last one was taken. While no
// instance of `gunPrefab` exists, `timeLeft` counts down in game time; at 0 a new instance appears
// at the spawner's position and rotation.
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {

class WeaponSpawn : public Component {
 public:
  Ref<SceneObject> gunPrefab;
  float spawnTime = 30;
  Ref<SceneObject> gunInstance;
  float timeLeft = 0;

  static void Describe(TypeBuilder<WeaponSpawn>& t) {
    t.Field("gunPrefab", &WeaponSpawn::gunPrefab);
    t.Field("spawnTime", &WeaponSpawn::spawnTime);
    t.Field("timeLeft", &WeaponSpawn::timeLeft);
  }
  void OnFrame() override;
};

}  // namespace fl
