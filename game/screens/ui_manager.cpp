#include "game/screens/ui_manager.h"

#include "ads/ads_manager.h"
#include "game/sound/sound_controller.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

void UIManager::Describe(fl::TypeBuilder<UIManager>& t) {
  t.Field("pauseUI", &UIManager::pauseUI);
  t.Field("gameOver", &UIManager::gameOver);
  t.Field("levelComplete", &UIManager::levelComplete);
  t.Field("GameplayButtons", &UIManager::GameplayButtons);
  t.Message("PauseBtnClicked", &UIManager::PauseBtnClicked);
  t.Message("GameOver", &UIManager::RunGameOver);
  t.Message("LevelCompleted", &UIManager::LevelCompleted);
}
FL_REGISTER_COMPONENT(UIManager)

void UIManager::Show(const fl::Ref<fl::SceneObject>& screen, bool on) {
  if (screen) screen->SetActive(on);
}

void UIManager::OnCreate() {
  if (SoundController* sound = SoundController::Get()) sound->InGamePlay();
}

void UIManager::PauseBtnClicked() {
  engine().time().timeScale = 0;
  Show(pauseUI, true);
  if (AdsManager* ads = AdsManager::Get()) {
    ads->Show_Banners_Panel();
    ads->Show_Video_Skippable();
  }
  fl::Log("pause click");
}

fl::Routine UIManager::GameOver() {
  // The routine belongs to the caller, so it keeps its own reference to the screen.
  fl::Ref<fl::SceneObject> screen = gameOver;
  co_await fl::WaitSeconds{kGameOverDelay};
  Show(screen, true);
  if (AdsManager* ads = AdsManager::Get()) {
    ads->Show_Banners_Panel();
    ads->Show_Interstitial();
  }
}

void UIManager::RunGameOver() { StartRoutine(GameOver(), "GameOver"); }

void UIManager::LevelCompleted() { Show(levelComplete, true); }
