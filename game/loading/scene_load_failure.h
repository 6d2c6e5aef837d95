// What the game does when a scene it asked for does not load (a broken or missing file, a bad
// scene name on a loading screen): never a loading screen left up for good.
//
// Contract:
// - The loader has already logged "Scene "<name>" failed to load: <cause>".
// - A headless run ends with exit status 2 after the current frame, so a scripted run or a test
//   sees the failure.
// - A windowed run goes back to the menu ("MainMenuScene") and shows the failure there, over the
//   menu, until the player presses its "OK" button. When the menu itself is the scene that failed
//   the notice is shown over the screen that asked for it, which stays.
// - The notice is one persistent overlay object; a second failure replaces its text.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace fl {
class SceneLoad;
}

// Handles a failed load that `asker` started.
void HandleFailedSceneLoad(fl::Component& asker, const fl::SceneLoad& load);

// The visible notice of a failed load, drawn with the overlay until dismissed.
class SceneLoadNotice : public fl::Component {
 public:
  static constexpr const char* kObjectName = "SceneLoadNotice";
  static constexpr const char* kButtonLabel = "OK";

  std::string message;

  void OnFrame() override;

  static void Describe(fl::TypeBuilder<SceneLoadNotice>& t);
};
