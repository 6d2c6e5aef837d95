// UIManager: the gameplay scene's screens controller. It owns the pause, game-over and
// level-complete screens and the group of on-screen gameplay buttons, starts the in-game music,
// pauses the game, runs the delayed game-over sequence and keeps the level's outcome.
//
// Contract:
// - One per gameplay scene; the level watcher, the player controller and the player find it as the
//   first UIManager in the scene. The screens are scene objects that start hidden and are shown
//   only through the operations here (and the level watcher's and player controller's outcomes).
// - The first outcome of a level decides it. Whoever is about to schedule a win or a loss asks
//   DecideOutcome first and schedules nothing when it answers false: once a loss is under way no
//   completion shows, pays or unlocks, once a win is under way no game-over screen follows, and a
//   second loss (another obstacle contact, a death after the time ran out) starts no second
//   game-over sequence.
// - Pausing sets the game-time scale to 0; whatever runs in game time (movement, the countdown,
//   scheduled calls, waits) stands still until a screen handler sets it back to 1. The game-over
//   and level-complete screens do not pause. The pause button, the "Pause" input and Esc on the
//   desktop all go through TogglePause, so the screen and the time scale always agree: with the
//   screen up the input closes it (as the screen's close button does), Esc also gives the mouse up.
// - GameOverSequence() is the game-over sequence as a routine that the caller runs on itself
//   (StartRoutine(uimanager->GameOverSequence())): 2 s of game time, then the game-over screen and
//   its ads. GameOver() (the player's death, and the message "GameOver") decides the loss and runs
//   the same sequence on the UIManager itself.
// - Ads go to the run's ad manager when there is one; sounds to the run's sound controller when
//   there is one. Either missing is skipped.
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "player/game_over_handler.h"

class UIManager : public fl::Component, public fl::shooter::GameOverHandler {
 public:
  static constexpr float kGameOverDelay = 2.0f;

  enum class Outcome { Open, Lost, Won };

  fl::Ref<fl::SceneObject> pauseUI;
  fl::Ref<fl::SceneObject> gameOver;
  fl::Ref<fl::SceneObject> levelComplete;
  fl::Ref<fl::SceneObject> GameplayButtons;

  void OnCreate() override;
  void OnFrame() override;

  // The pause button: time scale 0, pause screen, banners and a skippable video.
  void PauseBtnClicked();
  // The "Pause" input and Esc: opens the pause screen as the button does, or closes it as the
  // screen's close button does when it is up. Over a game-over or level-complete screen it does
  // nothing, as the covered pause button does.
  void TogglePause();
  // The game-over sequence; the caller runs it as its own routine.
  fl::Routine GameOverSequence();
  // The player died (and the message "GameOver"): the loss, when it is the level's first outcome,
  // with the sequence as a routine of this component.
  void GameOver() override;
  // Shows the level-complete screen (which pays and unlocks when it is first shown).
  void LevelCompleted();

  // Records `outcome` as the level's outcome when none is decided yet; true when it was recorded.
  bool DecideOutcome(Outcome outcome);
  Outcome outcome() const { return outcome_; }

  // Shows or hides a screen object; a missing one is skipped.
  static void Show(const fl::Ref<fl::SceneObject>& screen, bool on);

  static void Describe(fl::TypeBuilder<UIManager>& t);

 private:
  Outcome outcome_ = Outcome::Open;
  bool screenWasUp_ = false;
};
