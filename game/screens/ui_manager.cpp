#include "game/screens/ui_manager.h"

#include "ads/ads_manager.h"
#include "game/screens/pause_ui.h"
#include "game/sound/sound_controller.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"

void UIManager::Describe(fl::TypeBuilder<UIManager>& t) {
  t.Field("pauseUI", &UIManager::pauseUI);
  t.Field("gameOver", &UIManager::gameOver);
  t.Field("levelComplete", &UIManager::levelComplete);
  t.Field("GameplayButtons", &UIManager::GameplayButtons);
  t.Message("PauseBtnClicked", &UIManager::PauseBtnClicked);
  t.Message("GameOver", &UIManager::GameOver);
  t.Message("LevelCompleted", &UIManager::LevelCompleted);
}
FL_REGISTER_COMPONENT(UIManager)

namespace {

bool Shown(const fl::Ref<fl::SceneObject>& screen) { return screen && screen->activeSelf(); }

}  // namespace

void UIManager::Show(const fl::Ref<fl::SceneObject>& screen, bool on) {
  if (screen) screen->SetActive(on);
}

void UIManager::OnCreate() {
  if (SoundController* sound = SoundController::Get()) sound->InGamePlay();
}

bool UIManager::DecideOutcome(Outcome outcome) {
  if (outcome_ != Outcome::Open || outcome == Outcome::Open) return false;
  outcome_ = outcome;
  return true;
}

void UIManager::OnFrame() {
  fl::Input* input = engine().Find<fl::Input>();
  if (input && input->GetButtonDown("Pause")) TogglePause();
  // A screen that wants clicks frees the mouse; leaving the pause screen (by the input or any of
  // its buttons) gives mouse look back in a scene that uses it.
  bool screenUp = Shown(pauseUI) || Shown(gameOver) || Shown(levelComplete);
  if (input && screenUp && !screenWasUp_) input->RequestMouseCapture(false);
  if (input && !screenUp && screenWasUp_ && input->mouseLookScene()) input->RequestMouseCapture(true);
  screenWasUp_ = screenUp;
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

void UIManager::TogglePause() {
  if (!Shown(pauseUI)) {
    // An end screen covers the pause button; the keys do not reach past it either.
    if (Shown(gameOver) || Shown(levelComplete)) return;
    PauseBtnClicked();
  } else if (PauseUI* screen = pauseUI->GetComponent<PauseUI>()) {
    screen->ClosePopUp();
  }
}

fl::Routine UIManager::GameOverSequence() {
  // The routine belongs to the caller, so it keeps its own reference to the screen.
  fl::Ref<fl::SceneObject> screen = gameOver;
  co_await fl::WaitSeconds{kGameOverDelay};
  Show(screen, true);
  if (AdsManager* ads = AdsManager::Get()) {
    ads->Show_Banners_Panel();
    ads->Show_Interstitial();
  }
}

void UIManager::GameOver() {
  if (DecideOutcome(Outcome::Lost)) StartRoutine(GameOverSequence(), "GameOver");
}

void UIManager::LevelCompleted() { Show(levelComplete, true); }
