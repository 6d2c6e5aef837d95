/*
 * Refills the command record in place each frame. OnFrame checks the player link and passes the
 * input service to Poll, which sends stick values through RadialDeadZone, with look axes going
 * through AccelerateInput first, and then adds the button offsets or mouse deltas. Buttons are
 * copied straight into flags, the last group through a table. autofire and Manualfire flip
 * AutoShoot, which decides whether Poll may write fireHold.
 */
#include "player/input_control.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "player/fps_player.h"

namespace {

// Engine button "down" flags in poll order, after the virtual ones.
struct EngineDown {
  // A pointer to member names the field without an object, so one static table can serve any
  // InputControl.
  bool InputControl::*flag;
  const char* name;
};

}  // namespace

void InputControl::Describe(fl::TypeBuilder<InputControl>& t) {
  t.Field("FPSPlayerComponent", &InputControl::FPSPlayerComponent);
  t.Field("deadzone", &InputControl::deadzone);
  t.Field("moveXButton", &InputControl::moveXButton);
  t.Field("moveYButton", &InputControl::moveYButton);
  t.Field("AutoShoot", &InputControl::AutoShoot);
  t.Field("FireButton", &InputControl::FireButton);
  t.Field("MFButton", &InputControl::MFButton);
  t.Field("AFButton", &InputControl::AFButton);
  t.Field("moveInput", &InputControl::moveInput);
  t.Field("lookInput", &InputControl::lookInput);
  t.Field("moveX", &InputControl::moveX);
  t.Field("moveY", &InputControl::moveY);
  t.Field("lookX", &InputControl::lookX);
  t.Field("lookY", &InputControl::lookY);
  t.Field("mouseWheel", &InputControl::mouseWheel);
  t.Field("fireHold", &InputControl::fireHold);
  t.Field("firePress", &InputControl::firePress);
  t.Field("zoomHold", &InputControl::zoomHold);
  t.Field("zoomPress", &InputControl::zoomPress);
  t.Field("reloadPress", &InputControl::reloadPress);
  t.Field("crouchHold", &InputControl::crouchHold);
  t.Field("fireModePress", &InputControl::fireModePress);
  t.Field("jumpHold", &InputControl::jumpHold);
  t.Field("jumpPress", &InputControl::jumpPress);
  t.Field("proneHold", &InputControl::proneHold);
  t.Field("sprintHold", &InputControl::sprintHold);
  t.Field("leanLeftHold", &InputControl::leanLeftHold);
  t.Field("leanRightHold", &InputControl::leanRightHold);
  t.Field("useHold", &InputControl::useHold);
  t.Field("usePress", &InputControl::usePress);
  t.Field("usePressUp", &InputControl::usePressUp);
  t.Field("toggleCameraHold", &InputControl::toggleCameraHold);
  t.Field("toggleCameraDown", &InputControl::toggleCameraDown);
  t.Field("grenadeHold", &InputControl::grenadeHold);
  t.Field("meleePress", &InputControl::meleePress);
  t.Field("flashlightPress", &InputControl::flashlightPress);
  t.Field("holsterPress", &InputControl::holsterPress);
  t.Field("dropPress", &InputControl::dropPress);
  t.Field("bulletTimePress", &InputControl::bulletTimePress);
  t.Field("deadzonePress", &InputControl::deadzonePress);
  t.Field("helpPress", &InputControl::helpPress);
  t.Field("menuPress", &InputControl::menuPress);
  t.Field("pausePress", &InputControl::pausePress);
  t.Field("selectNextPress", &InputControl::selectNextPress);
  t.Field("selectPrevPress", &InputControl::selectPrevPress);
  t.Field("selectGrenPress", &InputControl::selectGrenPress);
  t.Field("selectWeap1Press", &InputControl::selectWeap1Press);
  t.Field("selectWeap2Press", &InputControl::selectWeap2Press);
  t.Field("selectWeap3Press", &InputControl::selectWeap3Press);
  t.Field("selectWeap4Press", &InputControl::selectWeap4Press);
  t.Field("selectWeap5Press", &InputControl::selectWeap5Press);
  t.Field("selectWeap6Press", &InputControl::selectWeap6Press);
  t.Field("selectWeap7Press", &InputControl::selectWeap7Press);
  t.Field("selectWeap8Press", &InputControl::selectWeap8Press);
  t.Field("selectWeap9Press", &InputControl::selectWeap9Press);
  t.Field("selectWeap0Press", &InputControl::selectWeap0Press);
  t.Field("xboxDpadLeftPress", &InputControl::xboxDpadLeftPress);
  t.Field("xboxDpadRightPress", &InputControl::xboxDpadRightPress);
  t.Field("xboxDpadUpPress", &InputControl::xboxDpadUpPress);
  t.Field("xboxDpadDownPress", &InputControl::xboxDpadDownPress);
  t.Message("autofire", &InputControl::autofire);
  t.Message("Manualfire", &InputControl::Manualfire);
}
FL_REGISTER_COMPONENT(InputControl)

void InputControl::OnCreate() { FindPlayerState(); }

// Objects built in code may add the player state after this component; look again before the
// first poll.
void InputControl::OnStart() {
  if (!FPSPlayerComponent) FindPlayerState();
}

// Searches only this component's own object. OnCreate calls it without a test, so it replaces
// whatever the link held; OnStart calls it only if the link is still empty.
void InputControl::FindPlayerState() { FPSPlayerComponent = GetComponent<FPSPlayer>(); }

void InputControl::OnFrame() {
  const fl::Input* input = engine().Find<fl::Input>();
  // The player link is tested before its restarting flag is read. fireHold is cleared here even
  // while AutoShoot is set, so a held trigger does not keep firing through a restart.
  if (!FPSPlayerComponent || FPSPlayerComponent->restarting) {
    fireHold = false;
    return;
  }
  // Without an input service nothing is written, and the whole record, fireHold included, keeps
  // its last values.
  if (input) Poll(*input);
}

void InputControl::Poll(const fl::Input& input) {
  const fl::VirtualInput& touch = input.virtualInput();

  // The dead zone judges both axes together: with a zone of 0.2, (0.1, 0.9) keeps its small x
  // because the vector is about 0.91 long.
  moveInput = RadialDeadZone({touch.GetAxis("Horizontal"), touch.GetAxis("Vertical")}, deadzone);
  // The curve comes before the dead zone, so the zone is measured on curved values. At 60 frames
  // per second a deflection of 0.4 becomes 0.16 and is dropped, while 0.5 becomes 0.25 and leaves
  // the zone as 0.0625.
  lookInput = RadialDeadZone(
      {AccelerateInput(input.GetAxis("Joystick Look X")), AccelerateInput(input.GetAxis("Joystick Look Y"))},
      deadzone);

  // Offset and stick may add up past full deflection: 1 + 0.5 is cut back to 1.
  moveX = fl::Mathf::Clamp(moveXButton + moveInput.x, -1.0f, 1.0f);
  moveY = fl::Mathf::Clamp(moveYButton + moveInput.y, -1.0f, 1.0f);
  lookX = touch.GetAxis("Mouse X") + lookInput.x;
  lookY = touch.GetAxis("Mouse Y") + lookInput.y;

  // A click that began and ended between two frames (a slow frame) still pulls the trigger once.
  bool fireActive = touch.GetAxisRaw("Xbox R Trigger") > 0.1f || touch.GetButton("Fire") || touch.GetButtonDown("Fire");
  if (!AutoShoot) fireHold = fireActive;
  // The analogue trigger counts as held above 0.1, so slight resting noise does not raise the
  // sights.
  zoomHold = touch.GetAxisRaw("Xbox L Trigger") > 0.1f || touch.GetButton("Zoom");
  mouseWheel = input.GetAxis("Mouse Scroll Wheel");

  // Unlike fireHold, this is polled in auto-fire mode too. The Down calls report the start of a
  // press, so readers of these flags must run every frame or they miss it.
  firePress = touch.GetButtonDown("Fire");
  zoomPress = touch.GetButtonDown("Zoom");
  reloadPress = touch.GetButtonDown("Reload");
  fireModePress = input.GetButtonDown("Fire Mode");
  jumpHold = input.GetButton("Jump");
  jumpPress = input.GetButtonDown("Jump");
  proneHold = input.GetButton("Prone");
  crouchHold = touch.GetButton("Crouch");
  sprintHold = input.GetButton("Sprint");
  leanLeftHold = input.GetButton("Lean Left");
  leanRightHold = input.GetButton("Lean Right");
  useHold = input.GetButton("Use");
  usePress = input.GetButtonDown("Use");
  usePressUp = input.GetButtonUp("Use");
  toggleCameraHold = input.GetButton("Toggle Camera");
  toggleCameraDown = input.GetButtonDown("Toggle Camera");
  grenadeHold = input.GetButton("Throw Grenade");

  // A further engine press command needs a public flag and a row here. Rows write separate flags,
  // so their order does not affect the result.
  static const EngineDown kDown[] = {
      {&InputControl::meleePress, "Melee Attack"},
      {&InputControl::flashlightPress, "Toggle Flashlight"},
      {&InputControl::holsterPress, "Holster Weapon"},
      {&InputControl::dropPress, "Drop Weapon"},
      {&InputControl::bulletTimePress, "Bullet Time"},
      {&InputControl::deadzonePress, "Toggle Deadzone Aiming"},
      {&InputControl::helpPress, "Help"},
      {&InputControl::menuPress, "Main Menu"},
      {&InputControl::pausePress, "Pause"},
      {&InputControl::selectNextPress, "Select Next Weapon"},
      {&InputControl::selectPrevPress, "Select Previous Weapon"},
      {&InputControl::selectGrenPress, "Select Next Grenade"},
      {&InputControl::selectWeap1Press, "Select Weapon 1"},
      {&InputControl::selectWeap2Press, "Select Weapon 2"},
      {&InputControl::selectWeap3Press, "Select Weapon 3"},
      {&InputControl::selectWeap4Press, "Select Weapon 4"},
      {&InputControl::selectWeap5Press, "Select Weapon 5"},
      {&InputControl::selectWeap6Press, "Select Weapon 6"},
      {&InputControl::selectWeap7Press, "Select Weapon 7"},
      {&InputControl::selectWeap8Press, "Select Weapon 8"},
      {&InputControl::selectWeap9Press, "Select Weapon 9"},
      {&InputControl::selectWeap0Press, "Select Weapon 0"},
  };
  // Member access binds tighter than ->*, so this reads as this->*(d.flag). Each flag is assigned
  // either way, which clears last frame's presses.
  for (const EngineDown& d : kDown) this->*d.flag = input.GetButtonDown(d.name);
}

fl::Vector2 InputControl::RadialDeadZone(fl::Vector2 v, float zone) {
  float length = v.Magnitude();
  if (length < zone) return {0, 0};
  // Matters when the zone is 0: a centred stick passes the first test and would otherwise be
  // divided by a length of 0.
  if (length <= 0) return {0, 0};
  // Keeps the direction and rescales the length: with a zone of 0.2, (0.6, 0) becomes (0.5, 0).
  // Lengths above 1 are not cut, so (1, 1) gives about (1.07, 1.07); Poll clamps the movement
  // values afterwards.
  return v / length * ((length - zone) / (1.0f - zone));
}

float InputControl::AccelerateInput(float input) const {
  // The factors 0.125 and 8 cancel, and fabs keeps the sign. An input of -0.5 gives -0.25 at 60
  // frames per second and -0.5 at 30, so this curve adds up to the same amount per second.
  return (input * 0.125f) * (std::fabs(input) * 8.0f) * time().smoothDeltaTime * 60.0f;
}

// From the next poll on, fireHold keeps its value until another writer changes it. Each button
// reference is tested, so a scene may leave some unset.
void InputControl::autofire() {
  AutoShoot = true;
  if (AFButton) AFButton->SetActive(false);
  if (MFButton) MFButton->SetActive(true);
  if (FireButton) FireButton->SetActive(false);
}

// Undoes autofire, buttons included. The next poll writes fireHold from the fire sources again,
// replacing whatever auto-fire left there.
void InputControl::Manualfire() {
  AutoShoot = false;
  if (AFButton) AFButton->SetActive(true);
  if (MFButton) MFButton->SetActive(false);
  if (FireButton) FireButton->SetActive(true);
}
