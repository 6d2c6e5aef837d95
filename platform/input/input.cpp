/*
 * Answers button and axis queries by name from the polled state in buttons_ and axes_, merged with
 * the virtual layer, which reads back through its reference to Input when it has no value of its
 * own. The suspension flag is tested ahead of both stores, so one switch silences them together.
 * Script operations, injected events and recorded commands are only appended to queues here, so a
 * call changes no answer by itself. Virtual buttons and axes take effect at once and stamp their
 * edges with the current frame number.
 */
#include "platform/input/input.h"

#include <cmath>

#include "platform/core/log.h"

namespace fl {

// ---- Input ---------------------------------------------------------------------------------------

Input::Input() : virtual_(*this) {}
Input::~Input() = default;

void Input::SuspendGameInput(bool suspended) {
  // Repeating the same state must do nothing: a second SuspendGameInput(true) would copy the
  // already cleared wantCapture_ over the saved wish, and lifting the suspension would then not
  // restore the capture.
  if (suspended == suspended_) return;
  if (suspended) {
    // The covering screen needs a pointer: the capture waits until the suspension is lifted.
    captureAfterSuspension_ = wantCapture_;
    wantCapture_ = false;
  } else {
    wantCapture_ = captureAfterSuspension_;
  }
  suspended_ = suspended;
}

void Input::RequestMouseCapture(bool captured) {
  // While suspended the request only replaces the saved wish, so the last request made before the
  // lift wins.
  if (suspended_) {
    captureAfterSuspension_ = captured;
  } else {
    wantCapture_ = captured;
  }
}

bool Input::Known(std::string_view name) const { return known_.find(name) != known_.end(); }

void Input::ReportUnknown(std::string_view name) const {
  // reported_ is mutable so that these const queries can remember which names were already logged.
  if (reported_.find(name) != reported_.end()) return;
  reported_.emplace(std::string(name), true);
  LogWarning("Input: no input named \"" + std::string(name) + "\" is bound (content/input/bindings.json)");
}

bool Input::QuietButton(std::string_view name, bool& held, bool& down, bool& up) const {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) {
    held = down = up = false;
    return false;
  }
  held = it->second.held;
  down = it->second.down;
  up = it->second.up;
  return true;
}

float Input::QuietAxis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

float Input::GetAxisRaw(std::string_view name) const {
  if (suspended_) return 0;
  auto it = axes_.find(name);
  float v = it == axes_.end() ? 0.0f : it->second;
  // The virtual value counts only when the bound one is exactly 0: bound 0.2 with virtual 1 reads
  // 0.2. VirtualInput::GetAxisRaw prefers the other way round.
  if (v == 0) v = virtual_.VirtualAxis(name);
  if (it == axes_.end() && !Known(name) && !virtual_.HasAxis(name)) ReportUnknown(name);
  return v;
}

float Input::GetAxis(std::string_view name) const { return GetAxisRaw(name); }

bool Input::Lookup(std::string_view name, bool& held, bool& down, bool& up) const {
  // Returning here also keeps names from being reported as unknown while nothing is looked up.
  if (suspended_) {
    held = down = up = false;
    return true;
  }
  // A name that is missing clears all three flags, so the merge below can treat the bound source
  // as idle.
  bool found = QuietButton(name, held, down, up);
  if (virtual_.HasButton(name)) {
    // Combine the two sources as one button: its edges are those of "either is held".
    bool vHeld = virtual_.VirtualButtonHeld(name);
    bool vDown = virtual_.VirtualButtonDown(name);
    bool vUp = virtual_.VirtualButtonUp(name);
    // Works out the state before this frame from the flags: held without a down edge was held
    // already, and an up edge without a down edge was held until now. Down and up together without
    // held is a whole tap inside the frame.
    auto wasHeld = [](bool h, bool d, bool u) { return h ? !d : (u && !d); };
    auto tapped = [](bool h, bool d, bool u) { return !h && d && u; };
    bool was = wasHeld(held, down, up) || wasHeld(vHeld, vDown, vUp);
    bool tap = tapped(held, down, up) || tapped(vHeld, vDown, vUp);
    held = held || vHeld;
    // A key held since earlier (1,0,0) plus a virtual press now (1,1,0) gives was = true, so no
    // second down edge is seen. A lone tap (0,1,1) gives was = false and tap = true, so both down
    // and up are reported.
    down = !was && (held || tap);
    up = !held && (was || tap);
    found = true;
  }
  if (!found && !Known(name)) ReportUnknown(name);
  return found;
}

bool Input::GetButton(std::string_view name) const {
  // Left uninitialised because Lookup writes all three flags on each of its paths.
  bool held, down, up;
  Lookup(name, held, down, up);
  return held;
}

bool Input::GetButtonDown(std::string_view name) const {
  bool held, down, up;
  Lookup(name, held, down, up);
  return down;
}

bool Input::GetButtonUp(std::string_view name) const {
  bool held, down, up;
  Lookup(name, held, down, up);
  return up;
}

void Input::Press(std::string_view name) { scriptOps_.push_back({ScriptOp::Kind::Press, std::string(name)}); }
void Input::Hold(std::string_view name) { scriptOps_.push_back({ScriptOp::Kind::Hold, std::string(name)}); }
void Input::Release(std::string_view name) { scriptOps_.push_back({ScriptOp::Kind::Release, std::string(name)}); }
void Input::SetAxis(std::string_view name, float value) {
  scriptOps_.push_back({ScriptOp::Kind::Axis, std::string(name), value});
}
void Input::Inject(DeviceEvent event) { injected_.push_back(std::move(event)); }

void Input::RecordCommand(std::string command) {
  if (recording_) pendingCommands_.push_back(std::move(command));
}

// ---- VirtualInput ----------------------------------------------------------------------------

void VirtualInput::SetButtonDown(std::string_view name) {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) it = buttons_.emplace(std::string(name), Button{}).first;
  Button& b = it->second;
  // Several controls may hold one name, so holders counts them and only the first press stamps the
  // down edge. Two presses and one release leave holders at 1: still held, with no up edge.
  if (b.holders == 0) b.downFrame = input_.frame();
  ++b.holders;
}

void VirtualInput::SetButtonUp(std::string_view name) {
  auto it = buttons_.find(name);
  // A release without a matching press is dropped, which keeps the count from going below 0.
  if (it == buttons_.end() || it->second.holders == 0) return;
  Button& b = it->second;
  if (--b.holders == 0) b.upFrame = input_.frame();
}

void VirtualInput::SetAxis(std::string_view name, float value) {
  auto it = axes_.find(name);
  if (it == axes_.end()) {
    axes_.emplace(std::string(name), value);
  } else {
    it->second = value;
  }
}

void VirtualInput::ClearAxis(std::string_view name) {
  auto it = axes_.find(name);
  // Erasing differs from setting 0: HasAxis turns false, so the name no longer counts as known
  // through this layer.
  if (it != axes_.end()) axes_.erase(it);
}

void VirtualInput::Reset() {
  // Held buttons vanish without an up edge, and a SetButtonUp that arrives later finds no entry
  // and is ignored.
  buttons_.clear();
  axes_.clear();
}

bool VirtualInput::VirtualButtonHeld(std::string_view name) const {
  auto it = buttons_.find(name);
  return it != buttons_.end() && it->second.holders > 0;
}

bool VirtualInput::VirtualButtonDown(std::string_view name) const {
  auto it = buttons_.find(name);
  // Edges expire by themselves because they are frame stamps: pressed in frame 7, this is true in
  // frame 7 and false in frame 8, with nothing to clear.
  return it != buttons_.end() && it->second.downFrame == input_.frame();
}

bool VirtualInput::VirtualButtonUp(std::string_view name) const {
  auto it = buttons_.find(name);
  return it != buttons_.end() && it->second.upFrame == input_.frame();
}

float VirtualInput::VirtualAxis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

bool VirtualInput::HasButton(std::string_view name) const { return buttons_.find(name) != buttons_.end(); }

bool VirtualInput::HasAxis(std::string_view name) const { return axes_.find(name) != axes_.end(); }

bool VirtualInput::GetButton(std::string_view name) const {
  if (input_.gameInputSuspended()) return false;
  if (VirtualButtonHeld(name)) return true;
  bool held, down, up;
  input_.QuietButton(name, held, down, up);
  return held;
}

bool VirtualInput::GetButtonDown(std::string_view name) const {
  if (input_.gameInputSuspended()) return false;
  // An edge from either source is enough here, unlike the merge in Input::Lookup: a virtual press
  // while the bound key is already held reads down here but not there.
  if (VirtualButtonDown(name)) return true;
  bool held, down, up;
  input_.QuietButton(name, held, down, up);
  return down;
}

bool VirtualInput::GetButtonUp(std::string_view name) const {
  if (input_.gameInputSuspended()) return false;
  if (VirtualButtonUp(name)) return true;
  bool held, down, up;
  input_.QuietButton(name, held, down, up);
  return up;
}

float VirtualInput::GetAxisRaw(std::string_view name) const {
  if (input_.gameInputSuspended()) return 0;
  auto it = axes_.find(name);
  // A stored 0 falls through to the engine axis, so a joystick at rest does not mask the keyboard.
  if (it != axes_.end() && it->second != 0) return it->second;
  return input_.QuietAxis(name);
}

float VirtualInput::GetAxis(std::string_view name) const { return GetAxisRaw(name); }

}  // namespace fl
