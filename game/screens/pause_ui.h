// PauseUI: the pause screen. Its buttons close it (ClosePopUp, which asks for a video ad), resume
// without an ad (Resme), replay the level or go home (BaseUI).
//
// Contract:
// - Sits on the pause screen object that UIManager shows; every handler sets the game-time scale
//   back to 1 and hides that object.
#pragma once

#include "game/menu/base_ui.h"
#include "platform/core/registry.h"

class PauseUI : public BaseUI {
 public:
  // Back to the game: time scale 1, screen hidden, banners hidden, a skippable video requested.
  void ClosePopUp();

  static void Describe(fl::TypeBuilder<PauseUI>& t);
};
