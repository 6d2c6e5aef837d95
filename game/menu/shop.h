// Shop: the small shop panel of the menu, closed with a short delay so that its close animation
// and click can play.
//
// Contract:
// - `soundController` is looked up at creation (the first one in the scene, the persistent one
//   included) unless the scene sets it.
// - CloseBtnClick starts the routine "Close": click (skipped when there is no sound controller),
//   0.2 s, then 0.25 s more and the shop's object is hidden. Waits are in game time.
#pragma once

#include <string>

#include "game/sound/sound_controller.h"
#include "platform/core/component.h"
#include "platform/core/registry.h"

class Shop : public fl::Component {
 public:
  fl::Ref<SoundController> soundController;

  void CloseBtnClick();

  void OnCreate() override;

  static void Describe(fl::TypeBuilder<Shop>& t);

 private:
  fl::Routine Close(std::string name);
};
