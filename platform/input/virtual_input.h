// The virtual input layer: named buttons and axes that on-screen controls set, queried by name.
//
// Contract:
// - On-screen controls (TouchButton, TouchJoystick, TouchPad, or gameplay code) write: a button
//   goes down with SetButtonDown and up with SetButtonUp; several controls may share a name, and
//   the button is held while any of them holds it. SetAxis keeps a value until it is set again or
//   cleared.
// - Readers ask by name. Every query also answers for the engine input of the same name (the
//   bindings of the keyboard, mouse and game pad), so the same names work with a touch screen and
//   on the desktop: a button is held when the virtual button or the engine button is held; an
//   axis reads the virtual value while it is not 0, else the engine axis.
// - "Down" and "up" mean "in this frame": a button that went down during the frame's pointer
//   routing (the start of the frame) reads down for the rest of that frame; a control that goes
//   down and up within one frame reads both down and up in that frame.
// - The engine inputs answer for the virtual layer in turn (input.h), so an on-screen "Jump"
//   button also holds the engine input "Jump".
// - Names nobody registered and no binding knows read 0 / false without a complaint: that is how
//   the layer tells "not on this platform" from "not pressed".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/input/name_map.h"

namespace fl {

class Input;

class VirtualInput {
 public:
  explicit VirtualInput(const Input& engineInput) : input_(engineInput) {}
  VirtualInput(const VirtualInput&) = delete;
  VirtualInput& operator=(const VirtualInput&) = delete;

  // Writers.
  void SetButtonDown(std::string_view name);
  void SetButtonUp(std::string_view name);
  void SetAxis(std::string_view name, float value);
  void ClearAxis(std::string_view name);
  // Forgets every virtual button and axis (scene changes do this).
  void Reset();

  // Readers.
  bool GetButton(std::string_view name) const;
  bool GetButtonDown(std::string_view name) const;
  bool GetButtonUp(std::string_view name) const;
  float GetAxis(std::string_view name) const;
  float GetAxisRaw(std::string_view name) const;

  // The virtual part alone (no engine fallback): the engine inputs' own fallback, tests.
  bool VirtualButtonHeld(std::string_view name) const;
  bool VirtualButtonDown(std::string_view name) const;
  bool VirtualButtonUp(std::string_view name) const;
  float VirtualAxis(std::string_view name) const;
  bool HasButton(std::string_view name) const;
  bool HasAxis(std::string_view name) const;

 private:
  struct Button {
    int holders = 0;
    int64_t downFrame = -1;
    int64_t upFrame = -1;
  };
  const Input& input_;
  NameMap<Button> buttons_;
  NameMap<float> axes_;
};

}  // namespace fl
