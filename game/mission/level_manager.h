// LevelManager: picks the level of the gameplay scene. At start it activates the level object the
// player chose and puts the player at that level's start point.
//
// Contract:
// - `LevelList` is indexed directly by level number (1..10; entry 0 is unused) and every entry
//   the menu can choose holds a Level; all level objects are inactive in the scene.
// - At start: unless `isTestMode`, `levelno` = Constant::SelectedLevel; then the level object is
//   activated (its Level's creation finds the screens controller), `currentlevel` is its watcher,
//   and `playerObj` takes the position, then the rotation, of the watcher's PlayerPOS.
// - At start the player object also gets its PlayerController (the level's scripted moments) when
//   the player rig does not carry one; that component takes nothing from the scene.
// - A level number outside the list, a missing entry or an entry without a Level is a scene
//   error: logged, no level is activated and `currentlevel` stays empty.
// - Place LevelManager before the player in the scene, so that the player is placed before its
//   own start steps run.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

class Level;

class LevelManager : public fl::Component {
 public:
  std::vector<fl::Ref<fl::SceneObject>> LevelList;
  fl::Ref<Level> currentlevel;
  fl::Ref<fl::SceneObject> playerObj;
  int levelno = 0;
  bool isTestMode = false;

  void OnStart() override;

  static void Describe(fl::TypeBuilder<LevelManager>& t);

 private:
  Level* ActivateLevel();
  void PlacePlayer();
};
