// The input record: dead zone, look acceleration, fire modes and the restart gate, driven through
// the input service's scripted input.
#include <cmath>

#include "tests/player/player_fixture.h"

namespace fl::test {
namespace {

// Drives an InputControl and an FPSPlayer on one bare object by scripting axes and buttons,
// running a frame and reading the control's public fields. The constructor runs one frame first,
// so the components are already running when a test body begins. Input set by a test reaches the
// fields only with the next Frame, and press and release flags last a single frame, so the number
// of frames between two checks matters. Calls that switch the fire mode act on the fields and mode
// buttons at once.
class InputControlTest : public PlayerTest {
 protected:
  InputControlTest() {
    SceneObject* o = engine.CreateObject("Player");
    controls = o->AddComponent<InputControl>();
    player = o->AddComponent<FPSPlayer>();
    Step(1, 1.0f / 60);
  }
  void Frame() { Step(1, 1.0f / 60); }
};

struct DeadZoneCase {
  Vector2 stick;
  Vector2 expected;
};

// The length beyond the zone is rescaled and the direction kept: 0.6 gives (0.6 - 0.2) / 0.8 =
// 0.5. For (1, 1) the length 1.4142 becomes 1.5178, which is 1.0732 per axis, so the result is not
// limited to a unit vector.
TEST_F(InputControlTest, RadialDeadZoneCutsTheCentreAndRescalesTheRest) {
  const DeadZoneCase cases[] = {
      {{0.15f, 0}, {0, 0}},                                  // inside the zone
      {{0.2f, 0}, {0, 0}},                                   // exactly on its edge
      {{0, -0.2f}, {0, 0}},         {{1, 0}, {1, 0}},        // full deflection stays a unit vector
      {{0, -1}, {0, -1}},           {{0.6f, 0}, {0.5f, 0}},  // linear in between
      {{1, 1}, {1.0732f, 1.0732f}},                          // longer than 1 comes out longer than 1
  };
  for (const DeadZoneCase& c : cases) {
    Vector2 v = InputControl::RadialDeadZone(c.stick, 0.2f);
    EXPECT_NEAR(v.x, c.expected.x, 1e-3f) << c.stick.x << ", " << c.stick.y;
    EXPECT_NEAR(v.y, c.expected.y, 1e-3f) << c.stick.x << ", " << c.stick.y;
  }
}

// The zone is tested on the combined length, here about 0.156, which is below 0.2.
TEST_F(InputControlTest, StickBelowTheDeadZoneDoesNotMove) {
  input->SetAxis("Horizontal", 0.1f);
  input->SetAxis("Vertical", -0.12f);
  Frame();
  EXPECT_EQ(controls->moveInput, (Vector2{0, 0}));
  EXPECT_EQ(controls->moveX, 0);
  EXPECT_EQ(controls->moveY, 0);
}

// moveInput keeps the rescaled stick value above 1, while moveX and moveY are limited to 1.
TEST_F(InputControlTest, DiagonalStickIsClampedIntoMoveCommands) {
  input->SetAxis("Horizontal", 1);
  input->SetAxis("Vertical", 1);
  Frame();
  EXPECT_NEAR(controls->moveInput.x, 1.0732f, 1e-3f);
  EXPECT_NEAR(controls->moveInput.y, 1.0732f, 1e-3f);
  EXPECT_EQ(controls->moveX, 1);
  EXPECT_EQ(controls->moveY, 1);
}

// The stick at 0.6 counts as 0.5 after the dead zone. The vertical offset of -2 shows the limit at
// -1 with the stick at rest.
TEST_F(InputControlTest, ButtonOffsetsAddToTheStickBeforeClamping) {
  controls->moveXButton = 0.5f;
  controls->moveYButton = -2;
  input->SetAxis("Horizontal", 0.6f);
  Frame();
  EXPECT_NEAR(controls->moveX, 1.0f, 1e-5f);  // 0.5 + 0.5
  EXPECT_EQ(controls->moveY, -1);
}

// With both sticks at rest, the mouse deltas must pass through unchanged: no dead zone, no
// squaring and no limit at 1.
TEST_F(InputControlTest, LookDeltasAddTouchPadAndAcceleratedStickUnclamped) {
  input->SetAxis("Mouse X", 3.5f);
  input->SetAxis("Mouse Y", -2);
  Frame();
  EXPECT_FLOAT_EQ(controls->lookX, 3.5f);
  EXPECT_FLOAT_EQ(controls->lookY, -2);
}

TEST_F(InputControlTest, AccelerateInputIsSquaredAndScaledToSixtyFramesPerSecond) {
  Frame();
  Frame();
  // The acceleration depends on the smoothed frame time, so the expected values hold only once
  // that has settled at 1/60. There the scale is 1, and 0.5 gives 0.25 while the sign of -1 is
  // kept.
  ASSERT_NEAR(engine.time().smoothDeltaTime, 1.0f / 60, 1e-6f);
  EXPECT_NEAR(controls->AccelerateInput(0.5f), 0.25f, 1e-5f);
  EXPECT_NEAR(controls->AccelerateInput(-1), -1.0f, 1e-5f);
  EXPECT_NEAR(controls->AccelerateInput(0), 0.0f, 1e-6f);
}

// The order of the two stages shows in the numbers: 0.5 squared is 0.25, then (0.25 - 0.2) / 0.8 =
// 0.0625. With the dead zone first it would be 0.375 squared, about 0.14.
TEST_F(InputControlTest, GamePadLookIsAcceleratedThenDeadZoned) {
  Frame();
  input->SetAxis("Joystick Look X", 0.5f);  // accelerated to 0.25, then the radial zone of 0.2
  Frame();
  EXPECT_NEAR(controls->lookInput.x, 0.0625f, 1e-4f);
  EXPECT_NEAR(controls->lookX, 0.0625f, 1e-4f);
  input->SetAxis("Joystick Look X", 0.3f);  // (0.09, -0.09): inside the zone together
  input->SetAxis("Joystick Look Y", -0.3f);
  Frame();
  EXPECT_EQ(controls->lookInput, (Vector2{0, 0}));
}

// firePress is set only in the frame the button goes down, and fireHold for as long as it is held.
// The analogue triggers count as held from some threshold on: 0.05 is too little, 0.2 is enough.
TEST_F(InputControlTest, FireAndZoomFollowTheButtonsAndTriggers) {
  input->Hold("Fire");
  Frame();
  EXPECT_TRUE(controls->fireHold);
  EXPECT_TRUE(controls->firePress);
  Frame();
  EXPECT_TRUE(controls->fireHold);
  EXPECT_FALSE(controls->firePress);
  input->Release("Fire");
  input->SetAxis("Xbox L Trigger", 0.5f);
  Frame();
  EXPECT_FALSE(controls->fireHold);
  EXPECT_TRUE(controls->zoomHold);
  input->SetAxis("Xbox L Trigger", 0.05f);
  input->SetAxis("Xbox R Trigger", 0.2f);
  Frame();
  EXPECT_FALSE(controls->zoomHold);
  EXPECT_TRUE(controls->fireHold);
}

// On a slow frame a quick click can begin and end between two polls: it still fires that frame.
TEST_F(InputControlTest, AClickWithinOneFrameHoldsTheTriggerForThatFrame) {
  // The capture has to be in effect before the click is injected, so it is requested a frame
  // earlier and asserted.
  input->RequestMouseCapture(true);
  Frame();
  ASSERT_TRUE(input->mouseCaptured());
  // Both events arrive before the next poll, when the button is already up again. Reading only its
  // current state would lose the shot.
  input->Inject(DeviceEvent::Press("Mouse Left"));
  input->Inject(DeviceEvent::Release("Mouse Left"));
  Frame();
  EXPECT_TRUE(controls->firePress);
  EXPECT_TRUE(controls->fireHold);
  Frame();
  EXPECT_FALSE(controls->firePress);
  EXPECT_FALSE(controls->fireHold);
}

TEST_F(InputControlTest, AutoFireModeLeavesFireHoldToTheTargetTest) {
  controls->autofire();
  EXPECT_TRUE(controls->AutoShoot);
  input->Hold("Fire");
  Frame();
  EXPECT_FALSE(controls->fireHold);
  // The crosshair's target test holds the trigger while a target is under it.
  // This bare player has no camera, so the test ray starts at the player object.
  player->rayMask = LayerMask(kAllLayers);
  Transform& eye = player->transform();
  SceneObject* head = StaticBox("Target", eye.position() + eye.forward() * 5, {1, 1, 1});
  head->SetTag("Head");
  // With the button released, only the target test can set fireHold in the next frame.
  input->Release("Fire");
  Frame();
  EXPECT_TRUE(controls->fireHold);
  engine.Destroy(head);

  controls->Manualfire();
  Frame();
  EXPECT_FALSE(controls->fireHold);
  input->Hold("Fire");
  Frame();
  EXPECT_TRUE(controls->fireHold);
}

// Each mode shows the button that leads to the other one, and the fire button only in manual mode.
// No frame is run, so the switch must take effect within the call.
TEST_F(InputControlTest, ModeButtonsAreShownAndHidden) {
  SceneObject* fire = engine.CreateObject("Fire");
  SceneObject* manual = engine.CreateObject("Manual");
  SceneObject* automatic = engine.CreateObject("Auto");
  controls->FireButton = fire;
  controls->MFButton = manual;
  controls->AFButton = automatic;
  controls->autofire();
  EXPECT_FALSE(fire->activeSelf());
  EXPECT_TRUE(manual->activeSelf());
  EXPECT_FALSE(automatic->activeSelf());
  controls->Manualfire();
  EXPECT_TRUE(fire->activeSelf());
  EXPECT_FALSE(manual->activeSelf());
  EXPECT_TRUE(automatic->activeSelf());
}

// While restarting, the fields keep the values of the last poll: moveY and crouchHold stay set
// although their inputs have been released. Only fireHold is cleared, even when it was set
// directly in automatic mode.
TEST_F(InputControlTest, RestartStopsPollingButForcesFireOff) {
  input->SetAxis("Vertical", 1);
  input->Hold("Crouch");
  Frame();
  ASSERT_EQ(controls->moveY, 1);
  ASSERT_TRUE(controls->crouchHold);

  controls->autofire();
  controls->fireHold = true;
  player->restarting = true;
  input->SetAxis("Vertical", 0);
  input->Release("Crouch");
  Frame();
  EXPECT_FALSE(controls->fireHold);
  EXPECT_EQ(controls->moveY, 1);
  EXPECT_TRUE(controls->crouchHold);
}

// Without the player component the control takes no new input, so the stick at 1 leaves moveY at
// 0, and fireHold is still cleared. The frame after Destroy lets the removal take effect first.
TEST_F(InputControlTest, MissingPlayerStateStopsPolling) {
  engine.Destroy(player);
  Frame();
  input->SetAxis("Vertical", 1);
  controls->fireHold = true;
  Frame();
  EXPECT_EQ(controls->moveY, 0);
  EXPECT_FALSE(controls->fireHold);
}

TEST_F(InputControlTest, UseReleaseShowsForExactlyOneFrame) {
  input->Hold("Use");
  Frame();
  EXPECT_TRUE(controls->usePress);
  EXPECT_TRUE(controls->useHold);
  Frame();
  EXPECT_FALSE(controls->usePress);
  input->Release("Use");
  Frame();
  EXPECT_TRUE(controls->usePressUp);
  EXPECT_FALSE(controls->useHold);
  Frame();
  EXPECT_FALSE(controls->usePressUp);
}

// Press needs no matching release: the command reads as both pressed and held in the next frame,
// and the press is gone in the one after.
TEST_F(InputControlTest, EngineCommandsReadAsDownForOneFrame) {
  input->Press("Jump");
  input->Press("Select Weapon 3");
  input->Press("Bullet Time");
  Frame();
  EXPECT_TRUE(controls->jumpPress);
  EXPECT_TRUE(controls->jumpHold);
  EXPECT_TRUE(controls->selectWeap3Press);
  EXPECT_TRUE(controls->bulletTimePress);
  EXPECT_FALSE(controls->selectWeap4Press);
  Frame();
  EXPECT_FALSE(controls->jumpPress);
  EXPECT_FALSE(controls->selectWeap3Press);
}

}  // namespace
}  // namespace fl::test
