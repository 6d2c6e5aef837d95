/*
 * Handles the player's scripted moments: a timed freeze at a first point, a win at the final
 * destination and a loss on touching a hurdle. Both endings first claim the outcome from the
 * UIManager, then freeze the body, stop the level's watcher and start a routine that leads to the
 * screen. The scene references are looked up once at creation and tested at each use.
 */
#include "game/mission/player_controller.h"

#include "game/mission/level.h"
#include "game/mission/level_manager.h"
#include "game/screens/ui_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigidbody.h"

void PlayerController::Describe(fl::TypeBuilder<PlayerController>& t) {
  t.Field("uimanager", &PlayerController::uimanager);
  t.Field("levelmanager", &PlayerController::levelmanager);
  t.Message("FirstPoint", &PlayerController::FirstPoint);
  t.Message("FinalDestination", &PlayerController::FinalDestination);
}
FL_REGISTER_COMPONENT(PlayerController)

namespace {

// The tag of the object a collider belongs to, or of the body that carries it.
bool Tagged(const fl::Collider& collider, std::string_view tag) {
  if (collider.object().CompareTag(tag)) return true;
  const fl::Rigidbody* body = collider.attachedRigidbody();
  return body && body->object().CompareTag(tag);
}

}  // namespace

void PlayerController::OnCreate() {
  uimanager = engine().FindObjectOfType<UIManager>();
  levelmanager = engine().FindObjectOfType<LevelManager>();
}

void PlayerController::Freeze(bool frozen) {
  // Forces and gravity do not move a kinematic body, so the player holds still until this is
  // called with false.
  if (fl::Rigidbody* body = GetComponent<fl::Rigidbody>()) body->isKinematic = frozen;
}

void PlayerController::StopWatcher() {
  // Disabling the watcher stops its countdown, which would otherwise run on after the level has
  // ended.
  if (levelmanager && levelmanager->currentlevel) levelmanager->currentlevel->SetEnabled(false);
}

void PlayerController::ShowGameplayButtons(bool on) {
  if (uimanager) UIManager::Show(uimanager->GameplayButtons, on);
}

void PlayerController::FirstPoint() {
  Freeze(true);
  ShowGameplayButtons(false);
  // A second call during the wait starts it afresh; without this stop, the earlier routine would
  // release the player too soon.
  StopRoutine("FirstPoint");
  StartRoutine(ReleaseAfterFirstPoint(), "FirstPoint");
}

fl::Routine PlayerController::ReleaseAfterFirstPoint() {
  co_await fl::WaitSeconds{kFirstPointFreeze};
  ShowGameplayButtons(true);
  Freeze(false);
}

void PlayerController::FinalDestination() {
  // DecideOutcome both asks and records, so it is called once per attempt. With no UIManager the
  // test is skipped and the player is still frozen.
  if (uimanager && !uimanager->DecideOutcome(UIManager::Outcome::Won)) return;  // already decided
  fl::Log("Levelcomplete");
  Freeze(true);
  StopWatcher();
  StartRoutine(ShowLevelCompleteLater(), "FinalDestination");
}

fl::Routine PlayerController::ShowLevelCompleteLater() {
  co_await fl::WaitSeconds{kFinishDelay};
  if (uimanager) UIManager::Show(uimanager->levelComplete, true);
}

void PlayerController::OnTriggerStay(fl::Collider& other) {
  // Only the finish object is hidden here; the win itself is decided in FinalDestination.
  if (other.object().CompareTag(kFinishTag)) other.object().SetActive(false);
}

void PlayerController::OnContactBegin(const fl::Contact& contact) {
  // The tag test must come before DecideOutcome, because that call records the loss: in the other
  // order, touching a plain wall would lose the level.
  if (!contact.otherCollider || !Tagged(*contact.otherCollider, kHurdleTag)) return;
  if (uimanager && !uimanager->DecideOutcome(UIManager::Outcome::Lost)) return;  // already decided
  Freeze(true);
  StopWatcher();
  if (uimanager) StartRoutine(uimanager->GameOverSequence(), "GameOver");
  fl::Log("i am enter");
}
