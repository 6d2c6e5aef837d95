/*
 * Each frame either refills the timer while the instance exists or counts down towards a respawn.
 */
#include "weapons/weapon_spawn.h"

#include "platform/core/engine.h"

namespace fl {
FL_REGISTER_COMPONENT(WeaponSpawn)

void WeaponSpawn::OnFrame() {
  if (gunInstance) {
    timeLeft = spawnTime;
    return;
  }
  timeLeft -= engine().time().deltaTime;
  // With the default `timeLeft` of 0, the first frame already spawns.
  if (timeLeft > 0 || !gunPrefab) return;
  gunInstance = engine().Instantiate(*gunPrefab, transform().position(), transform().rotation());
  if (gunInstance) gunInstance->SetActive(true);
  // Also reached when instantiation yields null, so a retry waits the full `spawnTime`.
  timeLeft = spawnTime;
}

}  // namespace fl
