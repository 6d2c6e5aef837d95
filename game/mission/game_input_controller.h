// GameInputController: the bridge from the gameplay scene's on-screen joystick to the player's
// input record.
//
// Contract:
// - Every frame, with v the stick's vertical value and h its horizontal one (-1..1): the record's
//   moveY = v, moveX = h, and sprintHold is set exactly when v > 0.75 or v < -0.75 (a push of
//   exactly 0.75 walks).
// - The stick is read through the input service's virtual layer under the axis names of
//   `Joystick` ("Horizontal" / "Vertical" when no joystick is linked), so the on-screen stick, a
//   game pad stick, the keyboard and scripted axes all drive the same values. Without an input
//   service the linked joystick's own values are read.
// - It must run after the record's own poll in the frame (place it after the player in the
//   scene): whichever writer runs later wins.
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {
class TouchJoystick;
}
class InputControl;

class GameInputController : public fl::Component {
 public:
  static constexpr float kSprintThreshold = 0.75f;

  fl::Ref<fl::TouchJoystick> Joystick;
  fl::Ref<InputControl> walker;

  void OnFrame() override;

  static void Describe(fl::TypeBuilder<GameInputController>& t);
};
