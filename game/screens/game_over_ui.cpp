/*
 * Guards the game-over sound with a flag that is set even when no sound controller exists.
 */
#include "game/screens/game_over_ui.h"

#include "game/sound/sound_controller.h"

void GameOverUI::Describe(fl::TypeBuilder<GameOverUI>& t) { t.Base<BaseUI>(); }
FL_REGISTER_COMPONENT(GameOverUI)

void GameOverUI::OnEnable() {
  if (shown_) return;
  shown_ = true;
  if (SoundController* sound = SoundController::Get()) sound->GameOverPlay();
}
