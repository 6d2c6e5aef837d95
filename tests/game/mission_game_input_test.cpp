// The joystick bridge: the on-screen stick's axes become the player's move and sprint inputs.
#include <gtest/gtest.h>

#include "game/mission/game_input_controller.h"
#include "mission_fixture.h"
#include "platform/input/input_system.h"
#include "platform/input/touch_joystick.h"
#include "player/input_control.h"

namespace mission_test {
namespace {

// Sets up an input record, a stick and the bridge between them. The bridge is created inactive and
// switched on only after both of its references are set, so it never runs half wired.
class JoystickBridgeTest : public MissionTest {
 protected:
  JoystickBridgeTest() : input(fl::InstallInput(engine, false)) {
    record = Make("Player")->AddComponent<InputControl>();
    fl::SceneObject* stick = Make("Joystick");
    joystick = stick->AddComponent<fl::TouchJoystick>();
    bridge = Make("GameInputController", nullptr, false)->AddComponent<GameInputController>();
    bridge->walker = record;
    bridge->Joystick = joystick;
    bridge->object().SetActive(true);
  }
  // The stick's value this frame, as the virtual layer delivers it.
  void Push(float h, float v) {
    // The names are looked up at each push, so a test that renames the stick's axes also redirects
    // where this writes.
    input.SetAxis(joystick->horizontalAxisName, h);
    input.SetAxis(joystick->verticalAxisName, v);
    Step();
  }

  fl::InputSystem& input;
  InputControl* record = nullptr;
  fl::TouchJoystick* joystick = nullptr;
  GameInputController* bridge = nullptr;
};

TEST_F(JoystickBridgeTest, SprintIsHeldBeyondThreeQuartersEitherWay) {
  // The limit itself does not sprint: 0.75 is exact in binary, so 0.75 stays false while 0.7501
  // turns true. The sign is ignored, so -0.76 sprints too.
  const std::pair<float, bool> cases[] = {{0.8f, true},   {0.75f, false}, {0.7501f, true}, {-0.9f, true},
                                          {-0.75f, false}, {0.0f, false},  {1.0f, true},    {-0.76f, true}};
  for (auto [v, sprint] : cases) {
    Push(0.3f, v);
    EXPECT_EQ(record->sprintHold, sprint) << v;
    EXPECT_FLOAT_EQ(record->moveY, v);
    EXPECT_FLOAT_EQ(record->moveX, 0.3f);
  }
}

TEST_F(JoystickBridgeTest, TheStickIsReadUnderItsOwnAxisNames) {
  joystick->horizontalAxisName = "Move X";
  joystick->verticalAxisName = "Move Y";
  // A decoy: a bridge that still read the default axis would report 0.9 and sprint, instead of 0.2
  // and no sprint.
  input.SetAxis("Vertical", 0.9f);
  Push(-0.5f, 0.2f);
  EXPECT_FLOAT_EQ(record->moveY, 0.2f);
  EXPECT_FLOAT_EQ(record->moveX, -0.5f);
  EXPECT_FALSE(record->sprintHold);
}

TEST_F(JoystickBridgeTest, WithoutAJoystickTheDefaultAxesDriveTheRecord) {
  // With the reference cleared after activation, the next step has to fall back to the default
  // names.
  bridge->Joystick.reset();
  input.SetAxis("Horizontal", 0.4f);
  input.SetAxis("Vertical", -0.8f);
  Step();
  EXPECT_FLOAT_EQ(record->moveX, 0.4f);
  EXPECT_FLOAT_EQ(record->moveY, -0.8f);
  EXPECT_TRUE(record->sprintHold);
}

}  // namespace
}  // namespace mission_test
