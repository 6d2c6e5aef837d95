// LevelCompelteUI: the level-complete screen. It pays the level's cash reward, unlocks the next
// level and offers the next-level, replay and home buttons.
//
// Contract:
// - Every time the screen is shown: banners and a skippable video from the run's ad manager.
// - The first time it is shown in a loaded scene, in this order: the level-clear sound (when the
//   run has a sound controller); Constant::SetTotalLevelsUnlock (the next level unlocks only when
//   this was the highest unlocked one); a cash reward drawn from 100..299 shown in `cashBonus`; a
//   time bonus drawn from 50..199 shown in `timeBonus` (shown only, never credited); the reward
//   added to the balance. Both draws use the engine's random generator.
// - A replay or the next level reloads the scene, so every completion pays afresh.
// - NextLevel goes back to the menu, which opens on the level list (UIController::levelNext_),
//   not straight into the next level.
#pragma once

#include "game/menu/base_ui.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"

class LevelCompelteUI : public BaseUI {
 public:
  static constexpr int kRewardMin = 100;
  static constexpr int kRewardEnd = 300;     // exclusive
  static constexpr int kTimeBonusMin = 50;
  static constexpr int kTimeBonusEnd = 200;  // exclusive

  fl::Ref<fl::Text> cashBonus;
  fl::Ref<fl::Text> timeBonus;

  void OnEnable() override;
  void NextLevel();

  // The reward paid when the screen was first shown (0 before that).
  int reward() const { return reward_; }

  static void Describe(fl::TypeBuilder<LevelCompelteUI>& t);

 private:
  void PayOnce();
  bool paid_ = false;
  int reward_ = 0;
};
