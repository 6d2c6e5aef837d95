/*
 * Copies the stick's two axes into the linked input record each frame, replacing what an earlier
 * writer left there. When the input service exists, the joystick object supplies only the axis
 * names.
 */
#include "game/mission/game_input_controller.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/input/touch_joystick.h"
#include "player/input_control.h"

void GameInputController::Describe(fl::TypeBuilder<GameInputController>& t) {
  t.Field("Joystick", &GameInputController::Joystick);
  t.Field("walker", &GameInputController::walker);
}
FL_REGISTER_COMPONENT(GameInputController)

void GameInputController::OnFrame() {
  if (!walker) return;
  // Both stay zero when neither source exists, so the record then gets no movement and no sprint.
  float v = 0, h = 0;
  if (const fl::Input* input = engine().Find<fl::Input>()) {
    const fl::VirtualInput& axes = input->virtualInput();
    v = axes.GetAxis(Joystick ? Joystick->verticalAxisName : "Vertical");
    h = axes.GetAxis(Joystick ? Joystick->horizontalAxisName : "Horizontal");
  } else if (Joystick) {
    v = Joystick->Vertical();
    h = Joystick->Horizontal();
  }
  walker->sprintHold = v > kSprintThreshold || v < -kSprintThreshold;
  walker->moveY = v;
  walker->moveX = h;
}
