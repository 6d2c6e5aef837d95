#pragma once
// What the player tells the in-level screens. The game layer's screens controller (`UIManager`)
// implements it; `FPSPlayer` finds the first one in the scene at start and calls it once when the
// player dies.

namespace fl::shooter {

class GameOverHandler {
 public:
  virtual ~GameOverHandler() = default;
  // The player died: run the game-over sequence.
  virtual void GameOver() = 0;
};

}  // namespace fl::shooter
