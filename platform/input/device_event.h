// Device events: what a keyboard, mouse, game pad or touch screen reported, in the device-neutral
// form the input service consumes.
//
// Contract:
// - A device backend (SDL in a window, nothing headless) turns its native events into these, in the
//   order they happened; tests and the script runner inject the same events through
//   Input::Inject. The input service reads them once per frame, at its poll.
// - Controls are named: keys by their key-cap names ("A", "Space", "Left Shift", "Up", "F1"),
//   mouse buttons "Mouse Left", "Mouse Right", "Mouse Middle", "Mouse 4", "Mouse 5", game-pad
//   buttons "Pad A", "Pad B", "Pad X", "Pad Y", "Pad Back", "Pad Guide", "Pad Start",
//   "Pad Left Stick", "Pad Right Stick", "Pad Left Shoulder", "Pad Right Shoulder", "Pad Dpad Up",
//   "Pad Dpad Down", "Pad Dpad Left", "Pad Dpad Right", and game-pad axes "Pad Left X",
//   "Pad Left Y", "Pad Right X", "Pad Right Y" (-1..1, Y positive up) and "Pad Left Trigger",
//   "Pad Right Trigger" (0..1). IsControlName (bindings.h) knows the full list.
// - Screen positions are pixels of the drawable area with the origin at the bottom-left corner,
//   y up. Mouse motion deltas are pixels with y up as well.
#pragma once

#include <string>

#include "platform/core/math.h"

namespace fl {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// The finger number the mouse uses when it acts as a touch.
inline constexpr int kMouseFinger = -1;

struct DeviceEvent {
  enum class Kind {
    Control,      // a key, mouse button, pad button (value 1 down, 0 up) or pad axis (value)
    MouseMotion,  // position: where the mouse is now; delta: how far it moved
    MouseWheel,   // value: notches, positive away from the user
    Touch,        // finger, phase, position
    Reset,        // the window lost focus: every control is released
  };
  Kind kind = Kind::Control;
  std::string control;
  float value = 0;
  Vector2 position;
  Vector2 delta;
  int finger = 0;
  TouchPhase phase = TouchPhase::Began;

  static DeviceEvent Press(std::string control) { return ControlValue(std::move(control), 1); }
  static DeviceEvent Release(std::string control) { return ControlValue(std::move(control), 0); }
  static DeviceEvent ControlValue(std::string control, float value) {
    DeviceEvent e;
    e.kind = Kind::Control;
    e.control = std::move(control);
    e.value = value;
    return e;
  }
  static DeviceEvent MouseMove(Vector2 position, Vector2 delta) {
    DeviceEvent e;
    e.kind = Kind::MouseMotion;
    e.position = position;
    e.delta = delta;
    return e;
  }
  static DeviceEvent Wheel(float notches) {
    DeviceEvent e;
    e.kind = Kind::MouseWheel;
    e.value = notches;
    return e;
  }
  static DeviceEvent Finger(int finger, TouchPhase phase, Vector2 position) {
    DeviceEvent e;
    e.kind = Kind::Touch;
    e.finger = finger;
    e.phase = phase;
    e.position = position;
    return e;
  }
  static DeviceEvent FocusLost() {
    DeviceEvent e;
    e.kind = Kind::Reset;
    return e;
  }
};

}  // namespace fl
