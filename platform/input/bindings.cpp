/*
 * Builds the table that ties named buttons and axes to physical controls, overlays it with a
 * player's JSON document and converts it back to a Value. LoadBindingsFile parses the text and
 * hands the document to ApplyBindings, which reads each entry through ReadButton or ReadAxis down
 * to ReadControl. An entry reaches SetButton or SetAxis only after it has been read in full, so a
 * bad one leaves the table's current entry as it was. The table to overlay must therefore be
 * filled first, for instance by DefaultBindings.
 */
#include "platform/input/bindings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace fl {
namespace {

// Key-cap names, as the SDL backend reports them (its scancode names).
const std::vector<std::string_view>& KeyNames() {
  // Built once, on the first call. The views point at string literals, which live as long as the
  // program. Names are matched exactly, including case and spaces.
  static const std::vector<std::string_view> names = {
      "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
      "V", "W", "X", "Y", "Z", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "Return", "Escape",
      "Backspace", "Tab", "Space", "-", "=", "[", "]", "\\", ";", "'", "`", ",", ".", "/", "CapsLock", "F1",
      "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "PrintScreen", "ScrollLock",
      "Pause", "Insert", "Home", "PageUp", "Delete", "End", "PageDown", "Right", "Left", "Down", "Up",
      "Numlock", "Keypad /", "Keypad *", "Keypad -", "Keypad +", "Keypad Enter", "Keypad 1", "Keypad 2",
      "Keypad 3", "Keypad 4", "Keypad 5", "Keypad 6", "Keypad 7", "Keypad 8", "Keypad 9", "Keypad 0",
      "Keypad .", "Left Ctrl", "Left Shift", "Left Alt", "Left GUI", "Right Ctrl", "Right Shift",
      "Right Alt", "Right GUI"};
  return names;
}

const std::vector<std::string_view>& OtherButtonNames() {
  static const std::vector<std::string_view> names = {
      "Mouse Left", "Mouse Right", "Mouse Middle", "Mouse 4", "Mouse 5",
      "Pad A", "Pad B", "Pad X", "Pad Y", "Pad Back", "Pad Guide", "Pad Start", "Pad Left Stick",
      "Pad Right Stick", "Pad Left Shoulder", "Pad Right Shoulder", "Pad Dpad Up", "Pad Dpad Down",
      "Pad Dpad Left", "Pad Dpad Right"};
  return names;
}

// This list also decides which names an "axis" member accepts, through IsAxisControl.
const std::vector<std::string_view>& AxisNames() {
  static const std::vector<std::string_view> names = {
      "Pad Left X", "Pad Left Y", "Pad Right X", "Pad Right Y", "Pad Left Trigger", "Pad Right Trigger",
      "Mouse X", "Mouse Y", "Mouse Wheel"};
  return names;
}

bool Contains(const std::vector<std::string_view>& v, std::string_view s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// The pointer leads into the vector, so it holds only until an entry is added.
template <class T>
T* FindEntry(std::vector<std::pair<std::string, T>>& v, std::string_view name) {
  for (auto& [n, t] : v)
    if (n == name) return &t;
  return nullptr;
}

// Checks the name against the three tables, and writes `out` only on success; otherwise `error`
// says why.
bool ReadControl(const Value& v, std::string& out, std::string& error) {
  if (!v.IsString()) {
    error = "expected a control name, got " + v.ToJson();
    return false;
  }
  if (!IsControlName(v.AsString())) {
    error = "unknown control \"" + v.AsString() + "\"";
    return false;
  }
  out = v.AsString();
  return true;
}

// Names are appended as they are read, so a failure on the third leaves two in `out`: pass a fresh
// list and drop it on false. An empty list is valid and leaves the button without controls.
bool ReadButton(const Value& v, std::vector<std::string>& out, std::string& error) {
  if (!v.IsArray()) {
    error = "expected a list of control names, got " + v.ToJson();
    return false;
  }
  for (const Value& c : v.AsArray()) {
    std::string name;
    if (!ReadControl(c, name, error)) return false;
    out.push_back(std::move(name));
  }
  return true;
}

bool ReadNumber(const Value& v, const char* member, float& out, std::string& error) {
  if (!v.IsNumber()) {
    error = std::string("\"") + member + "\" must be a number, got " + v.ToJson();
    return false;
  }
  out = static_cast<float>(v.AsNumber());
  return true;
}

// Reads the members in whatever order the document has them, so the rules about which may go
// together are checked only after the loop. An unknown member refuses the whole source, so a
// misspelt name is reported instead of ignored. On failure `s` may be partly filled.
bool ReadSource(const Value& v, AxisSource& s, std::string& error) {
  if (!v.IsObject()) {
    error = "expected an axis source object, got " + v.ToJson();
    return false;
  }
  for (auto& [key, val] : v.AsObject()) {
    if (key == "positive" || key == "negative") {
      if (!ReadControl(val, key == "positive" ? s.positive : s.negative, error)) return false;
    } else if (key == "axis") {
      if (!ReadControl(val, s.axis, error)) return false;
      // ReadControl accepts buttons as well, so "Space" gets past it and is refused here.
      if (!IsAxisControl(s.axis)) {
        error = "\"" + s.axis + "\" is a button, not an axis";
        return false;
      }
    } else if (key == "scale") {
      if (!ReadNumber(val, "scale", s.scale, error)) return false;
    } else if (key == "deadZone") {
      if (!ReadNumber(val, "deadZone", s.deadZone, error)) return false;
      // 0 and 0.19 pass; 1 and negative values are refused.
      if (s.deadZone < 0 || s.deadZone >= 1) {
        error = "\"deadZone\" must lie in 0..1 (below 1)";
        return false;
      }
    } else if (key == "invert") {
      if (!val.IsBool()) {
        error = "\"invert\" must be true or false";
        return false;
      }
      s.invert = val.AsBool();
    } else {
      error = "unknown member \"" + key + "\"";
      return false;
    }
  }
  // {"axis": "Mouse X", "positive": "D"} is refused here. A source with just one of "positive" and
  // "negative" is fine, and one with neither these nor "axis" is refused below.
  if (s.analog() && (!s.positive.empty() || !s.negative.empty())) {
    error = "a source is either \"axis\" or \"positive\"/\"negative\", not both";
    return false;
  }
  if (!s.analog() && s.positive.empty() && s.negative.empty()) {
    error = "a source needs \"axis\" or \"positive\"/\"negative\"";
    return false;
  }
  return true;
}

// One bad source refuses the whole list. The index put before the message counts from 0, so
// "source 1" is the second one.
bool ReadAxis(const Value& v, std::vector<AxisSource>& out, std::string& error) {
  if (!v.IsArray()) {
    error = "expected a list of axis sources, got " + v.ToJson();
    return false;
  }
  for (size_t i = 0; i < v.AsArray().size(); ++i) {
    AxisSource s;
    if (!ReadSource(v.AsArray()[i], s, error)) {
      error = "source " + std::to_string(i) + ": " + error;
      return false;
    }
    out.push_back(std::move(s));
  }
  return true;
}

AxisSource Keys(std::string positive, std::string negative) {
  AxisSource s;
  s.positive = std::move(positive);
  s.negative = std::move(negative);
  return s;
}

AxisSource Analog(std::string axis, float scale = 1, float deadZone = 0) {
  AxisSource s;
  s.axis = std::move(axis);
  s.scale = scale;
  s.deadZone = deadZone;
  return s;
}

}  // namespace

// Returns null when the name has no entry, but a valid pointer to an empty list when the entry has
// no controls. The pointer must not be kept across a SetButton that adds an entry.
const std::vector<std::string>* InputBindings::FindButton(std::string_view name) const {
  for (auto& [n, c] : buttons)
    if (n == name) return &c;
  return nullptr;
}

const std::vector<AxisSource>* InputBindings::FindAxis(std::string_view name) const {
  for (auto& [n, s] : axes)
    if (n == name) return &s;
  return nullptr;
}

// Replaces the whole list and does not merge: setting "Jump" to {"J"} drops "Space" and "Pad A".
// An existing entry keeps its place in the order, and a new name is added at the end.
void InputBindings::SetButton(std::string name, std::vector<std::string> controls) {
  if (auto* c = FindEntry(buttons, name)) {
    *c = std::move(controls);
  } else {
    buttons.emplace_back(std::move(name), std::move(controls));
  }
}

void InputBindings::SetAxis(std::string name, std::vector<AxisSource> sources) {
  if (auto* s = FindEntry(axes, name)) {
    *s = std::move(sources);
  } else {
    axes.emplace_back(std::move(name), std::move(sources));
  }
}

bool IsControlName(std::string_view name) {
  return Contains(KeyNames(), name) || Contains(OtherButtonNames(), name) || Contains(AxisNames(), name);
}

bool IsAxisControl(std::string_view name) { return Contains(AxisNames(), name); }

// Goes through SetAxis and SetButton, so each name has one entry and a repeated call for a name
// would replace the earlier one. The order of the calls is the order in which BindingsToValue
// lists the entries.
InputBindings DefaultBindings() {
  InputBindings b;
  // Shared by the four stick axes; triggers and mouse sources keep Analog's default of 0.
  const float stickDead = 0.19f;
  b.SetAxis("Horizontal", {Keys("D", "A"), Keys("Right", "Left"), Analog("Pad Left X", 1, stickDead)});
  b.SetAxis("Vertical", {Keys("W", "S"), Keys("Up", "Down"), Analog("Pad Left Y", 1, stickDead)});
  // The first "Mouse X" is the name of the table's axis entry, the second the physical control
  // from AxisNames; they are separate name spaces that happen to share a word.
  b.SetAxis("Mouse X", {Analog("Mouse X", 0.1f)});
  b.SetAxis("Mouse Y", {Analog("Mouse Y", 0.1f)});
  b.SetAxis("Mouse Scroll Wheel", {Analog("Mouse Wheel", 0.1f)});
  b.SetAxis("Joystick Look X", {Analog("Pad Right X", 1, stickDead)});
  b.SetAxis("Joystick Look Y", {Analog("Pad Right Y", 1, stickDead)});
  b.SetAxis("Xbox R Trigger", {Analog("Pad Right Trigger")});
  b.SetAxis("Xbox L Trigger", {Analog("Pad Left Trigger")});

  b.SetButton("Fire", {"Mouse Left"});
  b.SetButton("Zoom", {"Mouse Right"});
  b.SetButton("Reload", {"R", "Pad X"});
  b.SetButton("Crouch", {"C", "Pad B"});
  b.SetButton("Fire Mode", {"B"});
  b.SetButton("Jump", {"Space", "Pad A"});
  b.SetButton("Prone", {"Z"});
  b.SetButton("Sprint", {"Left Shift", "Pad Left Stick"});
  b.SetButton("Lean Left", {"Q"});
  b.SetButton("Lean Right", {"F"});
  b.SetButton("Use", {"E", "Pad Y"});
  b.SetButton("Toggle Camera", {"V"});
  b.SetButton("Throw Grenade", {"G"});
  b.SetButton("Melee Attack", {"Mouse Middle", "Pad Right Stick"});
  b.SetButton("Toggle Flashlight", {"L"});
  b.SetButton("Holster Weapon", {"H"});
  b.SetButton("Drop Weapon", {"Backspace"});
  b.SetButton("Bullet Time", {"T"});
  b.SetButton("Toggle Deadzone Aiming", {"Y"});
  b.SetButton("Help", {"F1"});
  b.SetButton("Main Menu", {"Tab", "Pad Back"});
  b.SetButton("Pause", {"P", "Escape", "Pad Start"});
  b.SetButton("Select Next Weapon", {"]", "Pad Right Shoulder"});
  b.SetButton("Select Previous Weapon", {"[", "Pad Left Shoulder"});
  b.SetButton("Select Next Grenade", {"N"});
  // The digit serves as both the name's suffix and the key: i = 3 ties "Select Weapon 3" to the
  // key "3".
  for (int i = 1; i <= 9; ++i) b.SetButton("Select Weapon " + std::to_string(i), {std::to_string(i)});
  b.SetButton("Select Weapon 0", {"0"});
  return b;
}

// Changes `bindings` in place and returns one message for each refused part, empty when all went
// in. Entries stand alone: {"buttons": {"Jump": ["J"], "Fire": ["Nope"]}} rebinds Jump, leaves
// Fire as it was and reports one problem. Entries the document does not name stay unchanged, and a
// name the table lacks is added.
std::vector<std::string> ApplyBindings(const Value& doc, std::string_view origin, InputBindings& bindings) {
  std::vector<std::string> problems;
  std::string where = "Input bindings " + std::string(origin) + ": ";
  if (!doc.IsObject()) {
    problems.push_back(where + "expected an object with \"buttons\" and \"axes\"; keeping the defaults");
    return problems;
  }
  for (auto& [section, entries] : doc.AsObject()) {
    bool isButtons = section == "buttons";
    if (!isButtons && section != "axes") {
      problems.push_back(where + "unknown section \"" + section + "\" (expected \"buttons\" or \"axes\")");
      continue;
    }
    if (!entries.IsObject()) {
      problems.push_back(where + "\"" + section + "\" must be an object of named entries; keeping the defaults");
      continue;
    }
    for (auto& [name, value] : entries.AsObject()) {
      std::string error;
      if (isButtons) {
        std::vector<std::string> controls;
        if (ReadButton(value, controls, error)) {
          bindings.SetButton(name, std::move(controls));
          continue;
        }
      } else {
        // A fresh list for each entry, so sources read before a failure never reach the table.
        std::vector<AxisSource> sources;
        if (ReadAxis(value, sources, error)) {
          bindings.SetAxis(name, std::move(sources));
          continue;
        }
      }
      // Reached only when the entry was refused, since both successful branches continue the loop.
      problems.push_back(where + (isButtons ? "button \"" : "axis \"") + name + "\": " + error +
                         "; keeping the default");
    }
  }
  return problems;
}

// False means that `bindings` is untouched: the file could not be opened, which is not logged, or
// its text did not parse, which is. True means only that the document was parsed; refused entries
// are logged one by one and the rest still apply.
bool LoadBindingsFile(const std::string& path, InputBindings& bindings) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string error;
  auto doc = ParseJson(ss.str(), error);
  if (!doc) {
    LogError("Input bindings " + path + ": " + error + "; keeping the defaults");
    return false;
  }
  for (auto& problem : ApplyBindings(*doc, path, bindings)) LogError(problem);
  return true;
}

// Produces the layout that ApplyBindings reads, with entries and sources in table order.
Value BindingsToValue(const InputBindings& bindings) {
  Value::Object buttons;
  for (auto& [name, controls] : bindings.buttons) {
    Value::Array a;
    for (auto& c : controls) a.emplace_back(c);
    buttons.emplace_back(name, std::move(a));
  }
  Value::Object axes;
  for (auto& [name, sources] : bindings.axes) {
    Value::Array a;
    for (auto& s : sources) {
      Value::Object o;
      if (s.analog()) {
        o.emplace_back("axis", s.axis);
        // Scale 1, dead zone 0 and no inversion are left out to keep the text short. The default
        // "Pad Left X" source becomes {"axis": "Pad Left X", "deadZone": 0.19}; the dead zone
        // prints that short because AppendNumber finds that it came from a float.
        if (s.scale != 1) o.emplace_back("scale", s.scale);
        if (s.deadZone != 0) o.emplace_back("deadZone", s.deadZone);
        if (s.invert) o.emplace_back("invert", true);
      } else {
        if (!s.positive.empty()) o.emplace_back("positive", s.positive);
        if (!s.negative.empty()) o.emplace_back("negative", s.negative);
      }
      a.emplace_back(std::move(o));
    }
    axes.emplace_back(name, std::move(a));
  }
  Value::Object doc;
  doc.emplace_back("buttons", std::move(buttons));
  doc.emplace_back("axes", std::move(axes));
  return doc;
}

// Only builds the path; it neither checks that the file exists nor creates folders. The result is
// empty when neither variable gives a usable folder, so callers must be ready for that.
std::string PlayerBindingsPath() {
  namespace fs = std::filesystem;
  // The XDG base directory rules say to ignore a relative path, so such a value, like an empty
  // one, falls through to HOME. With /cfg the result is /cfg/frontline/bindings.json.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && fs::path(xdg).is_absolute())
    return (fs::path(xdg) / "frontline" / "bindings.json").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".config" / "frontline" / "bindings.json").string();
  return {};
}

}  // namespace fl
