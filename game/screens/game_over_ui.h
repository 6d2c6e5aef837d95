// GameOverUI: the game-over screen, with the replay and home buttons of BaseUI.
//
// Contract:
// - The first time the screen is shown in a loaded scene it plays the game-over sound through the
//   run's sound controller (skipped when there is none). Showing it again plays nothing: the
//   level watcher shows it at once and the game-over sequence shows it again 2 s later.
// - It does not pause the game.
#pragma once

#include "game/menu/base_ui.h"
#include "platform/core/registry.h"

class GameOverUI : public BaseUI {
 public:
  void OnEnable() override;

  static void Describe(fl::TypeBuilder<GameOverUI>& t);

 private:
  bool shown_ = false;
};
