// PlayerController: the scripted moments of a level, on the player object (which has the rigid
// body): a freeze at a first point, the finish point, and the obstacles that end the mission.
//
// Contract:
// - At creation it looks up the first UIManager and the first LevelManager in the scene.
// - FirstPoint and FinalDestination are called by the scene (a PlayerTrigger of a level sends
//   them), never by other game code.
// - FirstPoint: the body turns kinematic (frozen) and the gameplay buttons hide; 3 s of game time
//   later the buttons show again and the body is released. A second call restarts the 3 s.
// - FinalDestination: when the win is the level's first outcome (UIManager::DecideOutcome), logs
//   "Levelcomplete", freezes the body, stops the current level's watcher, and 2 s later shows the
//   level-complete screen (which pays and unlocks when first shown); the watcher's own
//   level-completed step does not run. After a loss it does nothing.
// - While the player stays in a trigger tagged "FinalDestinatin" (sic; "FinalDestination" is
//   left alone) that trigger's object is deactivated.
// - A contact with an object tagged "Hurdle", when the loss is the level's first outcome, freezes
//   the body, stops the watcher, runs the game-over sequence (as a routine of this component) and
//   logs "i am enter". Later contacts, or one after a win, do nothing.
// - Missing links (no body, no screens controller, no level) skip the parts that need them.
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"

namespace fl {
class Rigidbody;
}
class LevelManager;
class UIManager;

class PlayerController : public fl::Component {
 public:
  static constexpr float kFirstPointFreeze = 3.0f;
  static constexpr float kFinishDelay = 2.0f;
  static constexpr const char* kFinishTag = "FinalDestinatin";
  static constexpr const char* kHurdleTag = "Hurdle";

  fl::Ref<UIManager> uimanager;
  fl::Ref<LevelManager> levelmanager;

  void OnCreate() override;
  void OnTriggerStay(fl::Collider& other) override;
  void OnContactBegin(const fl::Contact& contact) override;

  void FirstPoint();
  void FinalDestination();

  static void Describe(fl::TypeBuilder<PlayerController>& t);

 private:
  fl::Routine ReleaseAfterFirstPoint();
  fl::Routine ShowLevelCompleteLater();
  void Freeze(bool frozen);
  void StopWatcher();
  void ShowGameplayButtons(bool on);
};
