#pragma once
// `MainMenu`: the shooter core's own in-game menu on the look object; the player state enables it
// while the menu shows. The menu itself comes with the in-game menu issue.
#include "platform/core/component.h"
#include "platform/core/registry.h"

class MainMenu : public fl::Component {
 public:
  bool useMainMenu = true;  // the player state may open the menu

  static void Describe(fl::TypeBuilder<MainMenu>& t) { t.Field("useMainMenu", &MainMenu::useMainMenu); }
};
