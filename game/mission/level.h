// Level: the watcher of one level. It counts the level's time limit down in game time, shows the
// time and the enemies left, and schedules the outcome: lost when the time runs out, won (and the
// civilians start running) when the last enemy is down.
//
// Contract:
// - Sits on a level object of the gameplay scene; LevelManager activates exactly one level, so the
//   first active Level in the scene is the current level's watcher (the NPCs' damage component
//   finds it that way and calls EnemyKilled for every hostile NPC that dies; nothing else lowers
//   `enemyleft`, though scripts may set it).
// - The first outcome of the level decides it (UIManager::DecideOutcome): a time-out after a win
//   or the last enemy down after a loss schedules nothing. In the frame where both happen the
//   time-out comes first, so the level is lost.
// - At creation it looks up the first UIManager in the scene; a scene without one is a scene
//   error (logged; the outcomes then show nothing).
// - The watch step runs every frame while the watcher is enabled (see WatchStep). Once it has
//   scheduled an outcome it disables itself; nothing enables it again. PlayerController disables
//   it too (a finish point or an obstacle). The scheduled outcomes are delayed calls of this
//   component, so they still run while it is disabled, and wait while the game is paused.
// - `PlayerPOS` is the level's start point: LevelManager puts the player there.
// - Each of `Civilians` carries a PathFollower (switched off in the scene) and an Animator with
//   the bool "Run", on the object or below it.
#pragma once

#include <vector>

#include "npc/level_watcher.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"

class UIManager;

class Level : public fl::Component, public fl::shooter::LevelWatcher {
 public:
  static constexpr float kOutcomeDelay = 2.0f;

  fl::Ref<fl::Text> Timetext;
  float time = 100;
  fl::Ref<fl::Text> EnemyLefttext;
  int enemyleft = 10;
  fl::Ref<UIManager> uimanager;
  fl::Ref<fl::SceneObject> PlayerPOS;
  std::vector<fl::Ref<fl::SceneObject>> Civilians;

  void OnCreate() override;
  void OnFrame() override { WatchStep(); }

  // One frame of watching:
  //  1. enemyleft > 0: EnemyLefttext shows it (at 0 or below the display keeps its last value);
  //  2. time > 0: Timetext shows time rounded to a whole number (halves to even), then time loses
  //     the frame's game time;
  //  3. time <= 0 now: when the loss is the level's first outcome, GameOver is scheduled 2 s
  //     later and "GameOver" logged;
  //  4. enemyleft <= 0: when the win is the level's first outcome, the civilians start running,
  //     Levelccomplete is scheduled 2 s later and "Levelccomplete" logged;
  //  5. if 3 or 4 held the watcher disables itself.
  void WatchStep();

  // One hostile soldier of this level is down.
  void EnemyKilled() override;

  // The lost outcome: game-over screen at once, then the game-over sequence (run by this watcher).
  void GameOver();
  // The won outcome: the level-complete screen.
  void Levelccomplete();

  static void Describe(fl::TypeBuilder<Level>& t);

 private:
  void StartCivilians();
  // Asks the screens controller to record `won` or lost as the level's outcome; true when this
  // is the first outcome (or when the scene has no screens controller to ask).
  bool Decide(bool won);
};
