// LevelSelection: the level list of the selected mission — ten buttons, each with a lock mark.
//
// Contract:
// - Button k (from 0) stands for level k + 1. InitLevelsUI makes buttons 0 .. u-1 tappable and
//   hides their lock marks, where u is the selected mission's unlock count, and locks the rest.
//   It runs every time the panel becomes active and when the menu sends "InitLevelsUI", so a level
//   unlocked in the gameplay scene is open the next time the list is shown.
// - The first activation also seeds the unlock counters (Constant::Initialize).
// - LevelClicked(n) stores n as the selected level at once, then after the click and 0.2 s of game
//   time opens the gun panel of `ui_controller`. Backing out of the gun panel keeps the level.
// - The lists are scene data of 10 entries each; shorter lists refresh only what they hold.
#pragma once

#include <vector>

#include "game/menu/base_ui.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"

class UIController;

class LevelSelection : public BaseUI {
 public:
  std::vector<fl::Ref<fl::Button>> levelList;
  std::vector<fl::Ref<fl::SceneObject>> levelsLockImg;
  fl::Ref<UIController> ui_controller;

  void InitLevelsUI();
  void LevelClicked(int val);

  void OnCreate() override;
  void OnEnable() override;

  static void Describe(fl::TypeBuilder<LevelSelection>& t);

 private:
  fl::Routine OpenGunPanel();
  void SetLevelOpen(size_t position, bool open);
};
