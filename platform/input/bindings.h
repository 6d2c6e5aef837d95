// Input bindings: which device controls answer each named engine input ("Jump", "Horizontal").
//
// Contract:
// - A named button is held while any of its controls is held. A control that is an axis (a pad
//   trigger or stick) counts as held beyond half deflection.
// - A named axis takes, of its sources, the value of largest magnitude. A digital source gives +1
//   for its positive control, -1 for its negative one, 0 for both or neither; an analog source
//   gives the control's value with its dead zone cut out (|v| <= deadZone reads 0, above it the
//   range rescales to reach 1 at full deflection), then scaled and optionally inverted.
// - The bindings file is JSON:
//     { "buttons": { "Jump": ["Space", "Pad A"], ... },
//       "axes": { "Horizontal": [ { "positive": "D", "negative": "A" },
//                                 { "axis": "Pad Left X", "deadZone": 0.19 } ],
//                 "Mouse X": [ { "axis": "Mouse X", "scale": 0.1 } ], ... } }
//   Every entry read replaces the entry of that name; an entry that does not read (an unknown
//   control, a wrong value type, an unknown member) is reported in one log line naming the file
//   and the entry, and the entry already in place (the default) is kept.
// - Control names are those of device_event.h plus the mouse axes "Mouse X", "Mouse Y" (pixels of
//   motion in the frame, y up) and "Mouse Wheel" (notches in the frame).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/value.h"

namespace fl {

struct AxisSource {
  // Digital: both may be set, or one of them.
  std::string positive;
  std::string negative;
  // Analog: a pad axis or mouse axis.
  std::string axis;
  float scale = 1;
  float deadZone = 0;
  bool invert = false;

  bool analog() const { return !axis.empty(); }
  bool operator==(const AxisSource&) const = default;
};

struct InputBindings {
  std::vector<std::pair<std::string, std::vector<std::string>>> buttons;
  std::vector<std::pair<std::string, std::vector<AxisSource>>> axes;

  const std::vector<std::string>* FindButton(std::string_view name) const;
  const std::vector<AxisSource>* FindAxis(std::string_view name) const;
  void SetButton(std::string name, std::vector<std::string> controls);
  void SetAxis(std::string name, std::vector<AxisSource> sources);
  bool operator==(const InputBindings&) const = default;
};

// The desktop and game-pad scheme the game ships with (the same table as
// content/input/bindings.json).
InputBindings DefaultBindings();

// True for every control name a device can report (keys, mouse, pad).
bool IsControlName(std::string_view name);
// True for the controls that carry a value rather than up/down: pad axes and mouse axes.
bool IsAxisControl(std::string_view name);

// Reads the entries of `doc` over `bindings` (see the contract); returns one message per entry
// that was refused, each already prefixed with `origin` (the file name).
std::vector<std::string> ApplyBindings(const Value& doc, std::string_view origin, InputBindings& bindings);

// Reads a bindings file over `bindings` and logs every problem; false when the file is missing or
// is not JSON (then nothing changes).
bool LoadBindingsFile(const std::string& path, InputBindings& bindings);

// The bindings as a JSON document of the file format.
Value BindingsToValue(const InputBindings& bindings);

// Where the player's own copy lives: $XDG_CONFIG_HOME/frontline/bindings.json when that variable
// is an absolute path, else $HOME/.config/frontline/bindings.json; empty when neither is set.
std::string PlayerBindingsPath();

}  // namespace fl
