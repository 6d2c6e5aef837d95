// UIManager: the gameplay scene's screens controller. It owns the pause, game-over and
// level-complete screens and the group of on-screen gameplay buttons, starts the in-game music,
// pauses the game and runs the delayed game-over sequence.
//
// Contract:
// - One per gameplay scene; the level watcher, the player controller and the player find it as the
//   first UIManager in the scene. The screens are scene objects that start hidden and are shown
//   only through the operations here (and the level watcher's and player controller's outcomes).
// - Pausing sets the game-time scale to 0; whatever runs in game time (movement, the countdown,
//   scheduled calls, waits) stands still until a screen handler sets it back to 1. The game-over
//   and level-complete screens do not pause.
// - GameOver() is the game-over sequence as a routine that the caller runs on itself
//   (StartRoutine(uimanager->GameOver())): 2 s of game time, then the game-over screen and its ads.
//   The message "GameOver" runs the same sequence on the UIManager itself, for senders that reach
//   it by name (the player's death).
// - Ads go to the run's ad manager when there is one; sounds to the run's sound controller when
//   there is one. Either missing is skipped.
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"

class UIManager : public fl::Component {
 public:
  static constexpr float kGameOverDelay = 2.0f;

  fl::Ref<fl::SceneObject> pauseUI;
  fl::Ref<fl::SceneObject> gameOver;
  fl::Ref<fl::SceneObject> levelComplete;
  fl::Ref<fl::SceneObject> GameplayButtons;

  void OnCreate() override;

  // The pause button: time scale 0, pause screen, banners and a skippable video.
  void PauseBtnClicked();
  // The game-over sequence; the caller runs it as its own routine.
  fl::Routine GameOver();
  // The message "GameOver": the sequence as a routine of this component.
  void RunGameOver();
  // Shows the level-complete screen (which pays and unlocks when it is first shown).
  void LevelCompleted();

  // Shows or hides a screen object; a missing one is skipped.
  static void Show(const fl::Ref<fl::SceneObject>& screen, bool on);

  static void Describe(fl::TypeBuilder<UIManager>& t);
};
