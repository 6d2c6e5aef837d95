#pragma once
// What the shooter core tells the level it is played in. The game layer's level watcher (`Level`)
// implements it; an NPC's damage component finds the first active one in the scene when the NPC
// is enabled, and calls it once when a hostile NPC of that level dies.

namespace fl::shooter {

class LevelWatcher {
 public:
  virtual ~LevelWatcher() = default;
  // One hostile soldier of this level is down: the count of enemies left falls by one.
  virtual void EnemyKilled() = 0;
};

}  // namespace fl::shooter
