// Input: the player's input as the game reads it, by name. Everything gameplay reads of the
// keyboard, mouse, game pad and touch screen comes through this one service, so that a recorded
// run replays exactly.
//
// Three sources, each asked by name:
// - engine inputs: GetAxis / GetButton / GetButtonDown / GetButtonUp answer the bindings
//   (bindings.h) of the keyboard, mouse and game pad, plus scripted input;
// - the virtual layer, virtualInput(): buttons and axes that on-screen controls set (TouchButton,
//   TouchJoystick, TouchPad), falling back to the engine input of the same name;
// - pointer events: the touches of this frame, and the mouse acting as one more finger
//   (kMouseFinger) while it is not captured. The UI routes them to buttons and touch controls.
//
// Contract:
// - The input system polls once per frame, first thing in the frame (Subsystem::OnFrameBegin);
//   every query answers for that poll until the next one. "Down" / "up" mean "in this frame".
// - Values: buttons are held or not; GetAxis and GetAxisRaw are the same unsmoothed value (stick
//   and trigger axes in -1..1 / 0..1 after their dead zone, "Mouse X" / "Mouse Y" the mouse motion
//   of this frame scaled by the binding, "Mouse Scroll Wheel" the wheel notches of this frame
//   scaled).
// - The mouse: while captured (mouse look), its buttons are ordinary controls ("Mouse Left" fires)
//   and its motion feeds "Mouse X" / "Mouse Y"; while not captured it is a pointer and its buttons
//   and motion feed no engine input. Esc gives the capture up; in a scene whose settings ask for
//   mouse look ("settings": {"input": {"mouseLook": true}}) the capture is taken when the scene
//   starts and again by a click that lands on no UI control or on a look pad.
// - Scripted input (the script runner, tests): Press(name) holds the named button in the next
//   frame and releases it in the one after; Hold / Release hold and release it until told
//   otherwise; SetAxis(name, v) overrides the named axis until changed. Scripted names need no
//   binding. Inject(event) feeds a device event as if a device had reported it; it is read at the
//   next poll.
// - Each engine input also answers for the virtual button or axis of the same name (held when
//   either is held; an axis reads the virtual value when the bound one is 0), so an on-screen
//   "Jump" button jumps whichever source the reader asks.
// - An engine input name that no binding, script or recording knows reads 0 / false and is
//   reported once per name in the log (a misspelt name shows up at once).
// - Screen positions are pixels with the origin at the bottom-left, y up (device_event.h).
// - SuspendGameInput(true) (a full-screen ad covers the game) makes every engine input and every
//   virtual button and axis read released and 0 until it is lifted; pointer events still arrive,
//   for the overlay that covers the screen. The suspension also gives the mouse capture up, so that
//   the mouse is a pointer on the covering screen (its close button); a capture asked for while
//   suspended (a scene that starts, a screen that closes behind the ad) is kept for later, and the
//   capture the game wants is taken again when the suspension is lifted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/device_event.h"
#include "platform/input/input_recording.h"
#include "platform/input/name_map.h"
#include "platform/input/virtual_input.h"

namespace fl {

class Input {
 public:
  Input();
  virtual ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // ---- Engine inputs ----
  float GetAxis(std::string_view name) const;
  float GetAxisRaw(std::string_view name) const;
  bool GetButton(std::string_view name) const;
  bool GetButtonDown(std::string_view name) const;
  bool GetButtonUp(std::string_view name) const;

  // ---- Virtual layer (touch controls, on-screen buttons) ----
  VirtualInput& virtualInput() { return virtual_; }
  const VirtualInput& virtualInput() const { return virtual_; }

  // ---- Pointer and screen ----
  const std::vector<PointerEvent>& pointerEvents() const { return pointer_; }
  Vector2 mousePosition() const { return mousePosition_; }
  bool mouseCaptured() const { return captured_; }
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  // Number of polls so far; frame() of the current frame's poll.
  int64_t frame() const { return frame_; }

  // ---- Scripted input ----
  void Press(std::string_view name);
  void Hold(std::string_view name);
  void Release(std::string_view name);
  void SetAxis(std::string_view name, float value);
  void Inject(DeviceEvent event);
  // A script command to keep in the recording (the UI's "click /path"); ignored unless recording.
  void RecordCommand(std::string command);
  // During a replay: the commands recorded before this frame, for the UI to carry out again.
  const std::vector<std::string>& replayedCommands() const { return replayedCommands_; }

  // ---- Suspension ----
  void SuspendGameInput(bool suspended);
  bool gameInputSuspended() const { return suspended_; }

  // ---- Mouse look ----
  // Asks for the capture to be taken or given up at the next poll (while game input is suspended:
  // when the suspension is lifted).
  void RequestMouseCapture(bool captured);
  // The active scene asked for mouse look.
  bool mouseLookScene() const { return sceneMouseLook_; }

  // The engine input without the unknown-name report (the virtual layer's fallback).
  bool QuietButton(std::string_view name, bool& held, bool& down, bool& up) const;
  float QuietAxis(std::string_view name) const;

 protected:
  struct ButtonState {
    bool held = false;
    bool down = false;
    bool up = false;
  };
  struct ScriptOp {
    enum class Kind { Press, Hold, Release, Axis } kind;
    std::string name;
    float value = 0;
  };
  bool Known(std::string_view name) const;
  bool Lookup(std::string_view name, bool& held, bool& down, bool& up) const;
  void ReportUnknown(std::string_view name) const;

  NameMap<ButtonState> buttons_;
  NameMap<float> axes_;
  NameMap<bool> known_;
  mutable NameMap<bool> reported_;
  std::vector<PointerEvent> pointer_;
  Vector2 mousePosition_;
  bool captured_ = false;
  bool wantCapture_ = false;
  bool sceneMouseLook_ = false;
  int screenWidth_ = 1280;
  int screenHeight_ = 720;
  int64_t frame_ = 0;
  std::vector<ScriptOp> scriptOps_;
  std::vector<DeviceEvent> injected_;
  std::vector<std::string> pendingCommands_;
  std::vector<std::string> replayedCommands_;
  bool recording_ = false;
  bool suspended_ = false;
  // The capture the game asked for, kept while a suspension holds the mouse free.
  bool captureAfterSuspension_ = false;

 private:
  VirtualInput virtual_;
};

}  // namespace fl
