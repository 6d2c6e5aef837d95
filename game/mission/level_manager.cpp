/*
 * Turns the chosen level number into a running level. ActivateLevel checks the list entry and its
 * Level, switches the object on and prepares navigation; PlacePlayer then moves the player to that
 * level's start. PlacePlayer uses currentlevel without a null test, so it may run only after a
 * successful activation. The player object gets its PlayerController even when activation fails.
 */
#include "game/mission/level_manager.h"

#include <cstdio>
#include <string>

#include "game/mission/level.h"
#include "game/mission/player_controller.h"
#include "game/progress/constant.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/nav/level_navigation.h"
#include "player/smooth_mouse_look.h"

void LevelManager::Describe(fl::TypeBuilder<LevelManager>& t) {
  t.Field("LevelList", &LevelManager::LevelList);
  t.Field("currentlevel", &LevelManager::currentlevel);
  t.Field("playerObj", &LevelManager::playerObj);
  t.Field("levelno", &LevelManager::levelno);
  t.Field("isTestMode", &LevelManager::isTestMode);
}
FL_REGISTER_COMPONENT(LevelManager)

namespace {

std::string RotationText(fl::Quaternion q) {
  // snprintf stops at the buffer's size, so very large values would shorten the log text and not
  // overrun it.
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w);
  return buf;
}

std::string NameOf(const fl::SceneObject* o) { return o ? o->name() : std::string("null"); }

}  // namespace

void LevelManager::OnStart() {
  // In test mode the number stored in the component is kept, so the menu's choice has no effect.
  if (!isTestMode) levelno = Constant::SelectedLevel;
  fl::Log("level no = " + std::to_string(levelno));
  currentlevel = ActivateLevel();
  if (currentlevel) PlacePlayer();
  // The player rig is the shooter core's; the mission's hooks on its body are the game's own.
  if (playerObj && !playerObj->GetComponent<PlayerController>()) playerObj->AddComponent<PlayerController>();
}

// Both failure paths return null before anything is switched on, so the level object stays as the
// scene had it.
Level* LevelManager::ActivateLevel() {
  const std::string where = "LevelManager on " + object().Path() + ": ";
  // The order of the tests matters: the sign and size are checked before the cast and the
  // indexing, so -1 never becomes a huge index. With 11 entries, 0 to 10 pass the range tests, and
  // an empty entry is then refused by the last one.
  if (levelno < 0 || levelno >= static_cast<int>(LevelList.size()) || !LevelList[static_cast<size_t>(levelno)]) {
    fl::LogError(where + "LevelList has no level object for level " + std::to_string(levelno));
    return nullptr;
  }
  fl::SceneObject& levelObject = *LevelList[static_cast<size_t>(levelno)];
  Level* level = levelObject.GetComponent<Level>();
  if (!level) {
    fl::LogError(where + "level object " + levelObject.Path() + " holds no Level");
    return nullptr;
  }
  levelObject.SetActive(true);
  // The level's static geometry exists only now: bake (or load) the navigation mesh for it.
  fl::BuildLevelNavMesh(engine(), engine().scenes().activeScene() + "-Level" + std::to_string(levelno));
  return level;
}

void LevelManager::PlacePlayer() {
  fl::SceneObject* start = currentlevel->PlayerPOS.get();
  fl::Log("POSITION = " + NameOf(start));
  if (!start) {
    fl::LogError("LevelManager on " + object().Path() + ": level " + std::to_string(levelno) + " has no PlayerPOS");
    return;
  }
  if (playerObj) {
    playerObj->transform().SetPosition(start->transform().position());
    playerObj->transform().SetRotation(start->transform().rotation());
    // The walker faces where the look faces: turn the look to the start point's heading too.
    if (auto* look = engine().FindObjectOfType<SmoothMouseLook>())
      look->FaceYaw(start->transform().eulerAngles().y);
  } else {
    fl::LogError("LevelManager on " + object().Path() + ": playerObj is not set");
  }
  fl::Log("POSITION = " + NameOf(start));
  fl::Log("Rotation == " + RotationText(start->transform().rotation()));
}
