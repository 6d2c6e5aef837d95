// InputControl: the player's commands of this frame as a flat record of public fields.
//
// It sits on the player object beside FPSPlayer, polls every input source once per frame and
// rewrites the record; movement, look, camera, the player state and the weapons read the fields in
// the same frame instead of asking the input service themselves, so the names of the input axes
// and buttons appear only here.
//
// Sources, each asked by name through the input service (platform/input/input.h):
// - the touch controls: the virtual layer's axes "Horizontal", "Vertical", "Mouse X", "Mouse Y"
//   (on-screen joystick and look pad; on the desktop they fall back to the engine axes);
// - the virtual buttons "Fire", "Zoom", "Reload", "Crouch" and the raw trigger axes
//   "Xbox R Trigger", "Xbox L Trigger";
// - every other command from the engine's named inputs.
//
// Contract:
// - The poll runs in this component's frame step. While the player state is missing or restarting
//   only fireHold is written (false); every other field keeps its last value.
// - moveX and moveY are clamped to -1..1; lookX and lookY are look deltas of this frame and are
//   not clamped.
// - While AutoShoot is set the fire sources leave fireHold alone: the player state's crosshair
//   target test writes it late in the frame.
// - The record flows one way: this component's poll fills it, and the movement, the look and the
//   camera hold it as `fl::Ref<const InputControl>`, so they cannot write back into it; the body
//   follows the record, the camera follows the body.
// - Two writers besides the poll: the player state, which sets fireHold for auto-fire (above), and
//   the game layer's joystick bridge (GameInputController), which writes moveX, moveY and
//   sprintHold every frame; whichever writer runs later in the frame wins (the bridge asks to be
//   placed after the player in the scene).
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {
class Input;
}

class FPSPlayer;

class InputControl : public fl::Component {
 public:
  // ---- Link and settings ----
  fl::Ref<FPSPlayer> FPSPlayerComponent;
  float deadzone = 0.2f;  // radius of the radial dead zone; must be below 1
  float moveXButton = 0;  // offsets added to the stick before clamping (scene values)
  float moveYButton = 0;
  bool AutoShoot = false;
  fl::Ref<fl::SceneObject> FireButton;
  fl::Ref<fl::SceneObject> MFButton;
  fl::Ref<fl::SceneObject> AFButton;

  // ---- Analogue outputs ----
  fl::Vector2 moveInput;
  fl::Vector2 lookInput;
  float moveX = 0;
  float moveY = 0;
  float lookX = 0;
  float lookY = 0;
  float mouseWheel = 0;

  // ---- Command flags ----
  bool fireHold = false;
  bool firePress = false;
  bool zoomHold = false;
  bool zoomPress = false;
  bool reloadPress = false;
  bool crouchHold = false;
  bool fireModePress = false;
  bool jumpHold = false;
  bool jumpPress = false;
  bool proneHold = false;
  bool sprintHold = false;
  bool leanLeftHold = false;
  bool leanRightHold = false;
  bool useHold = false;
  bool usePress = false;
  bool usePressUp = false;
  bool toggleCameraHold = false;
  bool toggleCameraDown = false;
  bool grenadeHold = false;
  bool meleePress = false;
  bool flashlightPress = false;
  bool holsterPress = false;
  bool dropPress = false;
  bool bulletTimePress = false;
  bool deadzonePress = false;
  bool helpPress = false;
  bool menuPress = false;
  bool pausePress = false;
  bool selectNextPress = false;
  bool selectPrevPress = false;
  bool selectGrenPress = false;
  bool selectWeap1Press = false;
  bool selectWeap2Press = false;
  bool selectWeap3Press = false;
  bool selectWeap4Press = false;
  bool selectWeap5Press = false;
  bool selectWeap6Press = false;
  bool selectWeap7Press = false;
  bool selectWeap8Press = false;
  bool selectWeap9Press = false;
  bool selectWeap0Press = false;
  // Direction-pad flags read by the weapons; nothing here sets them.
  bool xboxDpadLeftPress = false;
  bool xboxDpadRightPress = false;
  bool xboxDpadUpPress = false;
  bool xboxDpadDownPress = false;

  static void Describe(fl::TypeBuilder<InputControl>& t);

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;

  // Response curve of the game-pad look axes: x·|x|, scaled so that a full deflection gives 1
  // per frame at 60 frames per second (uses the smoothed frame time).
  float AccelerateInput(float input) const;
  // Auto-fire on / off; bound to the click events of the two on-screen mode buttons.
  void autofire();
  void Manualfire();

  // The radial dead zone: (0, 0) inside `deadzone`, else rescaled so that the edge of the zone
  // maps to 0 and a unit deflection to a unit vector.
  static fl::Vector2 RadialDeadZone(fl::Vector2 v, float deadzone);

 private:
  void Poll(const fl::Input& input);
  void FindPlayerState();
};
