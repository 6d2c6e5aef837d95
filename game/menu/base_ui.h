// BaseUI: the button handlers shared by the main menu, the level list and the in-level screens —
// resume, replay, home, and the store and social links.
//
// Contract:
// - Holds no state. Every handler plays the click through the run's sound controller when there is
//   one, and asks the run's ad manager for its ads when there is one.
// - Resme, Replay and Home set the game-time scale back to 1 and hide the object that holds the
//   handler (the screen the button sits on) before acting; Replay and Home load a scene by name.
// - CommonBtnClicked waits 0.2 s of game time after the click, then opens a link by name. Links are
//   build settings and go to fl::Application::OpenURL only (never a shell); the outcome is ignored.
// - Derived types register with t.Base<BaseUI>() so that their scene buttons reach these handlers.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/registry.h"

class BaseUI : public fl::Component {
 public:
  static constexpr const char* kMenuScene = "MainMenuScene";
  static constexpr const char* kGameplayScene = "GamePlay";

  void Resme();
  void Replay();
  void Home();
  void CommonBtnClicked(std::string val);

  static void Describe(fl::TypeBuilder<BaseUI>& t);

 protected:
  // Opens an address through the platform; logs when the run has no application service.
  void OpenLink(const std::string& url);
  // The build setting at `key` ("links.moreGames"), empty when absent.
  std::string BuildSetting(const char* key) const;

 private:
  void LeaveScreenFor(const char* sceneName);
  fl::Routine CommonButton(std::string val);
};
