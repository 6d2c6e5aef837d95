/*
 * Requests ads each time the screen is enabled, but pays behind a flag that lasts as long as this
 * component. The payout goes through Constant into the preference store, and leaving for the menu
 * passes a flag to UIController.
 */
#include "game/screens/level_compelte_ui.h"

#include <string>

#include "ads/ads_manager.h"
#include "game/menu/ui_controller.h"
#include "game/progress/constant.h"
#include "game/sound/sound_controller.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"

void LevelCompelteUI::Describe(fl::TypeBuilder<LevelCompelteUI>& t) {
  t.Base<BaseUI>();
  t.Field("cashBonus", &LevelCompelteUI::cashBonus);
  t.Field("timeBonus", &LevelCompelteUI::timeBonus);
  t.Message("NextLevel", &LevelCompelteUI::NextLevel);
}
FL_REGISTER_COMPONENT(LevelCompelteUI)

void LevelCompelteUI::OnEnable() {
  if (AdsManager* ads = AdsManager::Get()) {
    ads->Show_Banners_Panel();
    ads->Show_Video_Skippable();
  }
  if (!paid_) PayOnce();
}

void LevelCompelteUI::PayOnce() {
  paid_ = true;
  if (SoundController* sound = SoundController::Get()) sound->LevelClearClickPlay();
  // With level 3 selected and 3 unlocked the count becomes 4; with 5 unlocked, or at level 10,
  // nothing changes.
  Constant::SetTotalLevelsUnlock();
  reward_ = engine().random().Range(kRewardMin, kRewardEnd);
  if (cashBonus) cashBonus->text = std::to_string(reward_);
  int bonus = engine().random().Range(kTimeBonusMin, kTimeBonusEnd);
  if (timeBonus) timeBonus->text = std::to_string(bonus);
  Constant::SetTotalCash(reward_);
}

void LevelCompelteUI::NextLevel() {
  engine().time().timeScale = 1;
  object().SetActive(false);
  // Set before the load is requested, so the menu finds it when it starts.
  UIController::levelNext_ = true;
  engine().scenes().Load(kMenuScene);
  if (AdsManager* ads = AdsManager::Get()) {
    ads->Hide_Banners_Panel();
    ads->Show_Video_Skippable();
  }
}
