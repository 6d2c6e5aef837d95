/*
 * Runs a level's countdown and enemy count until one of them reaches zero. Each frame WatchStep
 * tests both, asks the UIManager through Decide whether the outcome is still open, and schedules
 * GameOver or Levelccomplete by the names registered in Describe. After that the component is
 * disabled and only the delayed call is left to act.
 */
#include "game/mission/level.h"

#include <string>

#include "game/screens/ui_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/paths/path_follower.h"

void Level::Describe(fl::TypeBuilder<Level>& t) {
  t.Field("Timetext", &Level::Timetext);
  t.Field("time", &Level::time);
  t.Field("EnemyLefttext", &Level::EnemyLefttext);
  t.Field("enemyleft", &Level::enemyleft);
  t.Field("uimanager", &Level::uimanager);
  t.Field("PlayerPOS", &Level::PlayerPOS);
  t.Field("Civilians", &Level::Civilians);
  t.Message("GameOver", &Level::GameOver);
  t.Message("Levelccomplete", &Level::Levelccomplete);
}
FL_REGISTER_COMPONENT(Level)

void Level::OnCreate() {
  uimanager = engine().FindObjectOfType<UIManager>();
  if (!uimanager) fl::LogError("Level on " + object().Path() + ": the scene has no UIManager (screens controller)");
}

void Level::WatchStep() {
  if (enemyleft > 0 && EnemyLefttext) EnemyLefttext->text = std::to_string(enemyleft);
  if (time > 0) {
    if (Timetext) Timetext->text = std::to_string(fl::Mathf::RoundToInt(time));
    // The label is written before this subtraction and the test below comes after it, so a level
    // ends in the very frame that uses up its time. With 0.01 s left and a 0.02 s frame, the label
    // shows 0, time becomes -0.01 and the loss is decided.
    time -= engine().time().deltaTime;  // the field hides Component::time()
  }
  bool ended = false;
  if (time <= 0) {
    ended = true;
    if (Decide(false)) {
      Invoke("GameOver", kOutcomeDelay);
      fl::Log("GameOver");
    }
  }
  if (enemyleft <= 0) {
    ended = true;
    if (Decide(true)) {
      StartCivilians();
      Invoke("Levelccomplete", kOutcomeDelay);
      fl::Log("Levelccomplete");
    }
  }
  // This happens even when Decide refused, because the outcome was then taken elsewhere and there
  // is nothing left to watch.
  if (ended) SetEnabled(false);
}

// There is no lower limit: extra calls take the count below zero, which the <= 0 test in WatchStep
// covers.
void Level::EnemyKilled() { --enemyleft; }

bool Level::Decide(bool won) {
  // With no controller there is no record to consult, so an outcome counts as first.
  if (!uimanager) return true;
  return uimanager->DecideOutcome(won ? UIManager::Outcome::Won : UIManager::Outcome::Lost);
}

void Level::StartCivilians() {
  for (const fl::Ref<fl::SceneObject>& civilian : Civilians) {
    if (!civilian) continue;
    if (auto* mover = civilian->GetComponentInChildren<fl::PathFollower>(true)) mover->SetEnabled(true);
    if (auto* animator = civilian->GetComponentInChildren<fl::Animator>(true)) animator->SetBool("Run", true);
  }
}

void Level::GameOver() {
  fl::Log("inside");
  if (!uimanager) return;
  UIManager::Show(uimanager->gameOver, true);
  StartRoutine(uimanager->GameOverSequence(), "GameOver");
}

void Level::Levelccomplete() {
  if (uimanager) uimanager->LevelCompleted();
}
