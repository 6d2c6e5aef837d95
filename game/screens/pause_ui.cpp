/*
 * Reverses UIManager::PauseBtnClicked; UIManager::TogglePause calls the same handler, so the
 * button and the input leave the game in the same state.
 */
#include "game/screens/pause_ui.h"

#include "ads/ads_manager.h"
#include "platform/core/engine.h"

void PauseUI::Describe(fl::TypeBuilder<PauseUI>& t) {
  t.Base<BaseUI>();
  t.Message("ClosePopUp", &PauseUI::ClosePopUp);
}
FL_REGISTER_COMPONENT(PauseUI)

void PauseUI::ClosePopUp() {
  engine().time().timeScale = 1;
  object().SetActive(false);
  if (AdsManager* ads = AdsManager::Get()) {
    ads->Hide_Banners_Panel();
    ads->Show_Video_Skippable();
  }
}
