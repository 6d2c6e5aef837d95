#pragma once
// `PlayerCharacter`: the visible body of the player. The camera writes `tpSwitchTime` when it
// returns to first person. The body itself comes with the visible-body issue.
#include "platform/core/component.h"
#include "platform/core/registry.h"

class PlayerCharacter : public fl::Component {
 public:
  float tpSwitchTime = 0;  // game time the camera last returned to first person

  static void Describe(fl::TypeBuilder<PlayerCharacter>& t) {
    t.Field("tpSwitchTime", &PlayerCharacter::tpSwitchTime);
  }
};
