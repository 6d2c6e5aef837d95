/*
 * Each frame either restores one recorded frame or polls live. A live poll feeds device and
 * injected events into raw controls, fingers and the pointer list, then applies queued script
 * operations, and last lets the bindings combine both into the named buttons and axes. That order
 * matters because the down and up marks of a control or scripted button last for one poll only.
 * Recording copies the named state after it is evaluated, so replay writes that state directly and
 * bypasses controls and bindings. Installation at the end joins the registered device factory, the
 * bindings files and the scene settings to the engine.
 */
#include "platform/input/input_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace fl {
namespace {

bool IsMouseButton(std::string_view name) {
  return name == "Mouse Left" || name == "Mouse Right" || name == "Mouse Middle" || name == "Mouse 4" ||
         name == "Mouse 5";
}

// The sign is ignored, so a stick at -0.8 counts as held just like one at 0.8; exactly 0.5 does
// not.
bool Held(float value) { return std::fabs(value) > 0.5f; }

// The function-local static is built on first use. A backend registers from a static initializer
// in another source file, and the order of those across files is not defined, so a plain global
// might not exist yet.
InputDeviceFactory& DeviceFactory() {
  static InputDeviceFactory factory;
  return factory;
}

}  // namespace

void RegisterInputDeviceFactory(InputDeviceFactory factory) { DeviceFactory() = std::move(factory); }

const InputDeviceFactory* FindInputDeviceFactory() { return DeviceFactory() ? &DeviceFactory() : nullptr; }

// The default bindings make the named buttons work even if nobody calls SetBindings. With a
// device, the size given here lasts only until the first live poll reads the device's own.
InputSystem::InputSystem(std::unique_ptr<InputDevice> device, int screenWidth, int screenHeight)
    : device_(std::move(device)) {
  screenWidth_ = screenWidth;
  screenHeight_ = screenHeight;
  SetBindings(DefaultBindings());
}

InputSystem::~InputSystem() { StopRecording(); }

void InputSystem::SetBindings(InputBindings bindings) {
  bindings_ = std::move(bindings);
  RebuildKnownNames();
}

void InputSystem::SetScreenSize(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
}

// Starts from nothing, so names that scripts or a replay added are forgotten until they are used
// again.
void InputSystem::RebuildKnownNames() {
  known_.clear();
  for (auto& [name, c] : bindings_.buttons) known_.emplace(name, true);
  for (auto& [name, s] : bindings_.axes) known_.emplace(name, true);
}

// ---- Recording and replay --------------------------------------------------------------------

bool InputSystem::StartRecording(const std::string& path, std::string* error) {
  // Closes a running recording first, since opening a stream that is already open fails. It also
  // leaves recording_ false, which is the state kept if the open below fails.
  StopRecording();
  memoryRecording_ = {};
  memoryRecording_.screenWidth = screenWidth_;
  memoryRecording_.screenHeight = screenHeight_;
  recordedFrames_ = 0;
  if (!path.empty()) {
    recordFile_.open(path, std::ios::binary | std::ios::trunc);
    if (!recordFile_) {
      std::string msg = "Input: cannot write the recording " + path;
      LogError(msg);
      if (error) *error = msg;
      return false;
    }
    recordFile_ << InputRecordingHeader(screenWidth_, screenHeight_) << '\n';
    recordFile_.flush();
    recordToFile_ = true;
  }
  recording_ = true;
  // Commands issued before the start belong to no recorded frame.
  pendingCommands_.clear();
  return true;
}

// Frames recorded to memory stay readable after the stop; the next StartRecording discards them.
void InputSystem::StopRecording() {
  if (recordToFile_) {
    recordFile_.flush();
    recordFile_.close();
    Log("Input: recorded " + std::to_string(recordedFrames_) + " frames");
  }
  recordToFile_ = false;
  recording_ = false;
}

void InputSystem::StartReplay(InputRecording recording) {
  replay_ = std::move(recording);
  replayIndex_ = 0;
  replaying_ = true;
  // Recorded pointer positions are pixels of the recorded screen, so its size must apply while
  // they play. With a device, the first live poll afterwards restores the real size.
  screenWidth_ = replay_.screenWidth;
  screenHeight_ = replay_.screenHeight;
}

bool InputSystem::StartReplayFile(const std::string& path, std::string* error) {
  // Reading into a local leaves a replay in progress untouched when the file cannot be read.
  InputRecording r;
  std::string err;
  if (!r.Read(path, err)) {
    LogError("Input: " + err);
    if (error) *error = err;
    return false;
  }
  StartReplay(std::move(r));
  return true;
}

// Only looks at the next frame, so call it before the poll that consumes it. After the last frame
// is taken it returns nothing, although replaying_ stays true until the following poll.
std::optional<float> InputSystem::NextReplayFrameTime() const {
  if (!replaying_ || replayIndex_ >= replay_.frames.size()) return std::nullopt;
  return replay_.frames[replayIndex_].deltaTime;
}

InputFrame InputSystem::CaptureFrame(float dt) const {
  InputFrame f;
  f.deltaTime = dt;
  for (auto& [name, b] : buttons_) {
    if (b.held) f.held.push_back(name);
    if (b.down) f.down.push_back(name);
    if (b.up) f.up.push_back(name);
  }
  // Hash map order is unspecified; sorting gives equal input the same recorded lines.
  std::sort(f.held.begin(), f.held.end());
  std::sort(f.down.begin(), f.down.end());
  std::sort(f.up.begin(), f.up.end());
  for (auto& [name, v] : axes_)
    if (v != 0) f.axes.emplace_back(name, v);
  std::sort(f.axes.begin(), f.axes.end());
  f.pointer = pointer_;
  f.mousePosition = mousePosition_;
  return f;
}

void InputSystem::ApplyReplayFrame(const InputFrame& f) {
  // A frame lists only active buttons and nonzero axes, so everything else must be reset first or
  // it would stay on from the frame before. The down and up marks are copied, not derived, which
  // preserves a tap that was never held.
  for (auto& [name, b] : buttons_) b = {};
  for (auto& [name, v] : axes_) v = 0;
  for (auto& n : f.held) buttons_[n].held = true;
  for (auto& n : f.down) buttons_[n].down = true;
  for (auto& n : f.up) buttons_[n].up = true;
  for (auto& [n, v] : f.axes) axes_[n] = v;
  for (auto* list : {&f.held, &f.down, &f.up})
    for (auto& n : *list) known_.emplace(n, true);
  for (auto& [n, v] : f.axes) known_.emplace(n, true);
  pointer_ = f.pointer;
  mousePosition_ = f.mousePosition;
  replayedCommands_ = f.commands;
}

// ---- The poll --------------------------------------------------------------------------------

void InputSystem::OnFrameBegin(Engine& engine) {
  ++frame_;
  // Cleared before anything can append, because a capture change in PollLive may add a Canceled
  // event ahead of the device events.
  pointer_.clear();
  replayedCommands_.clear();
  if (replaying_) {
    if (replayIndex_ < replay_.frames.size()) {
      // Live input is dropped while the recording plays.
      events_.clear();
      // The device is still drained during replay; otherwise its queue would pile up and arrive
      // all at once in the first live poll.
      if (device_) device_->Poll(events_);
      injected_.clear();
      scriptOps_.clear();
      pendingCommands_.clear();
      ApplyReplayFrame(replay_.frames[replayIndex_++]);
      return;
    }
    Log("Input replay finished after " + std::to_string(replay_.frames.size()) + " frames");
    replaying_ = false;
    // With 3 recorded frames, polls 1 to 3 replay and poll 4 lands here, then goes on as a live
    // poll. Buttons held in the last recorded frame are dropped without an up mark.
    for (auto& [name, b] : buttons_) b = {};
  }
  PollLive(engine);
  if (recording_) {
    InputFrame f = CaptureFrame(engine.time().unscaledDeltaTime);
    f.commands = std::move(pendingCommands_);
    // A moved-from vector has an unspecified content, so it is emptied explicitly.
    pendingCommands_.clear();
    if (recordToFile_) {
      recordFile_ << InputFrameLine(f) << '\n';
      recordFile_.flush();
    } else {
      memoryRecording_.frames.push_back(std::move(f));
    }
    ++recordedFrames_;
  }
}

void InputSystem::PollLive(Engine&) {
  // Only the marks are cleared. Values persist, because a key or stick reports changes, not its
  // state in each poll.
  for (auto& [name, c] : controls_) c.down = c.up = false;
  // These three hold the sum of one poll's movement, so they start again from 0.
  for (const char* mouseAxis : {"Mouse X", "Mouse Y", "Mouse Wheel"}) {
    auto it = controls_.find(std::string_view(mouseAxis));
    if (it != controls_.end()) it->second.value = 0;
  }
  for (auto& [name, s] : scripted_) s.down = s.up = false;

  if (device_) {
    screenWidth_ = device_->screenWidth();
    screenHeight_ = device_->screenHeight();
  }
  // Done before the events are read, so that mouse events of this poll are already handled in the
  // new mode.
  if (wantCapture_ != captured_) ApplyCapture(wantCapture_);

  events_.clear();
  if (device_) device_->Poll(events_);
  for (auto& e : injected_) events_.push_back(std::move(e));
  injected_.clear();
  for (const DeviceEvent& e : events_) ProcessEvent(e);

  ApplyScriptOps();
  EvaluateBindings();
}

void InputSystem::ApplyCapture(bool captured) {
  // Also overwrites the request, or the next poll would capture the mouse again right after Escape
  // released it.
  wantCapture_ = captured;
  if (captured == captured_) return;
  captured_ = captured;
  if (device_) device_->SetMouseCaptured(captured);
  if (captured) {
    if (mouseFingerDown_) {
      // Once captured, the button's release goes to the controls and never ends this touch, so it
      // is canceled now.
      pointer_.push_back({kMouseFinger, TouchPhase::Canceled, mousePosition_, {}});
      mouseFingerDown_ = false;
    }
  } else {
    // Once uncaptured, button releases go to the pointer, so a mouse button still held as a
    // control would stay held.
    ReleaseControls(true);
  }
}

void InputSystem::SetControl(const std::string& name, float value) {
  auto it = controls_.find(name);
  if (it == controls_.end()) it = controls_.emplace(name, Control{}).first;
  Control& c = it->second;
  bool was = Held(c.value);
  bool now = Held(value);
  if (!was && now) c.down = true;
  if (was && !now) c.up = true;
  c.value = value;
}

void InputSystem::ReleaseControls(bool mouseOnly) {
  for (auto& [name, c] : controls_) {
    if (mouseOnly && !IsMouseButton(name)) continue;
    if (Held(c.value)) c.up = true;
    if (name != "Mouse X" && name != "Mouse Y" && name != "Mouse Wheel") c.value = 0;
  }
}

void InputSystem::ProcessEvent(const DeviceEvent& e) {
  switch (e.kind) {
    case DeviceEvent::Kind::Control:
      if (!captured_ && IsMouseButton(e.control)) {
        // An uncaptured mouse is a pointer: its left button is the finger, the others do nothing.
        if (e.control != "Mouse Left") return;
        // The flag pairs the events: a repeated press adds no second Began, and a release after a
        // canceled touch adds no Ended.
        if (Held(e.value) && !mouseFingerDown_) {
          mouseFingerDown_ = true;
          pointer_.push_back({kMouseFinger, TouchPhase::Began, mousePosition_, {}});
        } else if (!Held(e.value) && mouseFingerDown_) {
          mouseFingerDown_ = false;
          pointer_.push_back({kMouseFinger, TouchPhase::Ended, mousePosition_, {}});
        }
        return;
      }
      SetControl(e.control, e.value);
      // The press is stored first, so bindings still see Escape. Capture ends at once, so later
      // events of this same poll already treat the mouse as a pointer.
      if (e.control == "Escape" && Held(e.value) && captured_) ApplyCapture(false);
      return;
    case DeviceEvent::Kind::MouseMotion:
      mousePosition_ = e.position;
      if (captured_) {
        // Several motions in one poll add up: 3 and then 4 give 7.
        controls_["Mouse X"].value += e.delta.x;
        controls_["Mouse Y"].value += e.delta.y;
      } else if (mouseFingerDown_) {
        pointer_.push_back({kMouseFinger, TouchPhase::Moved, mousePosition_, e.delta});
      }
      return;
    case DeviceEvent::Kind::MouseWheel:
      controls_["Mouse Wheel"].value += e.value;
      return;
    case DeviceEvent::Kind::Touch: {
      auto it = fingers_.find(e.finger);
      if (e.phase == TouchPhase::Began) {
        if (it != fingers_.end()) {
          // A finger that began again without ending: close the old touch first.
          pointer_.push_back({e.finger, TouchPhase::Canceled, it->second, {}});
        }
        fingers_[e.finger] = e.position;
        pointer_.push_back({e.finger, TouchPhase::Began, e.position, {}});
        return;
      }
      if (it == fingers_.end()) return;  // moves and ends of a finger we never saw begin
      // Movement is measured from the last stored position: from (100, 200) to (110, 205) the
      // delta is (10, 5).
      Vector2 delta = e.position - it->second;
      it->second = e.position;
      TouchPhase phase = e.phase == TouchPhase::Stationary ? TouchPhase::Moved : e.phase;
      pointer_.push_back({e.finger, phase, e.position, delta});
      if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) fingers_.erase(it);
      return;
    }
    case DeviceEvent::Kind::Reset:
      ReleaseControls(false);
      if (mouseFingerDown_) {
        pointer_.push_back({kMouseFinger, TouchPhase::Canceled, mousePosition_, {}});
        mouseFingerDown_ = false;
      }
      return;
  }
}

void InputSystem::ApplyScriptOps() {
  // A press from the previous poll ends now.
  for (auto& [name, s] : scripted_) {
    // Runs before the new operations, so a Press is held for one poll and goes up in the next.
    if (s.releaseNext) {
      s.releaseNext = false;
      if (s.held) s.up = true;
      s.held = false;
    }
  }
  for (auto& op : scriptOps_) {
    if (op.kind == ScriptOp::Kind::Axis) {
      // The value stays in force on later polls until another Axis operation for the name replaces
      // it.
      scriptedAxes_[op.name] = op.value;
      known_.emplace(op.name, true);
      continue;
    }
    Scripted& s = scripted_[op.name];
    known_.emplace(op.name, true);
    bool press = op.kind != ScriptOp::Kind::Release;
    if (press && !s.held) s.down = true;
    if (!press && s.held) s.up = true;
    s.held = press;
    // The last operation on a name decides, so a later one of another kind cancels the automatic
    // release.
    s.releaseNext = op.kind == ScriptOp::Kind::Press;
  }
  scriptOps_.clear();
}

bool InputSystem::ControlHeld(const std::string& name) const {
  auto it = controls_.find(name);
  return it != controls_.end() && Held(it->second.value);
}

float InputSystem::SourceValue(const AxisSource& s) const {
  if (!s.analog()) {
    // Opposite controls held together cancel out to 0.
    float v = 0;
    if (!s.positive.empty() && ControlHeld(s.positive)) v += 1;
    if (!s.negative.empty() && ControlHeld(s.negative)) v -= 1;
    return v;
  }
  auto it = controls_.find(s.axis);
  float raw = it == controls_.end() ? 0.0f : it->second.value;
  float mag = std::fabs(raw);
  float v = 0;
  // Rescales what lies beyond the dead zone so the output starts at 0 without a jump. With a dead
  // zone of 0.2, raw 0.6 gives 0.4 / 0.8 = 0.5, raw -0.6 gives -0.5 and raw 1 gives 1. The dead
  // zone must be below 1. Nothing is clamped, so mouse movement can exceed 1.
  if (mag > s.deadZone) v = std::copysign((mag - s.deadZone) / (1 - s.deadZone), raw);
  v *= s.scale;
  return s.invert ? -v : v;
}

// Marks come from the named button's own previous state, so pressing a second bound key while the
// first is held gives no new down. A tap that began and ended within one poll gives down and up
// together with held false.
void InputSystem::UpdateButton(const std::string& name, bool heldNow, bool tapped) {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) it = buttons_.emplace(name, ButtonState{}).first;
  ButtonState& b = it->second;
  bool prev = b.held;
  b.down = !prev && (heldNow || tapped);
  b.up = !heldNow && (prev || tapped);
  b.held = heldNow;
}

void InputSystem::EvaluateBindings() {
  for (auto& [name, controls] : bindings_.buttons) {
    bool held = false;
    bool tapped = false;
    for (auto& c : controls) {
      auto it = controls_.find(c);
      if (it == controls_.end()) continue;
      bool h = Held(it->second.value);
      held = held || h;
      // A control that went up and then down again has both marks too, but it ends held and is not
      // a tap.
      tapped = tapped || (it->second.down && it->second.up && !h);
    }
    auto s = scripted_.find(name);
    if (s != scripted_.end()) {
      held = held || s->second.held;
      tapped = tapped || (s->second.down && s->second.up && !s->second.held);
    }
    UpdateButton(name, held, tapped);
  }
  for (auto& [name, s] : scripted_) {
    // Bound names were already updated above; a second update would see the new held state as the
    // previous one and lose the down mark.
    if (bindings_.FindButton(name)) continue;
    UpdateButton(name, s.held, s.down && s.up && !s.held);
  }
  for (auto& [name, sources] : bindings_.axes) {
    float best = 0;
    for (auto& src : sources) {
      float v = SourceValue(src);
      // The strongest source wins instead of a sum: a key at 1 and a stick at 0.4 give 1. On a tie
      // the earlier source stays.
      if (std::fabs(v) > std::fabs(best)) best = v;
    }
    axes_[name] = best;
  }
  // Written last, so a scripted axis replaces whatever the bindings gave, even with 0.
  for (auto& [name, v] : scriptedAxes_) axes_[name] = v;
}

// ---- Scenes ------------------------------------------------------------------------------------

bool InputSystem::ReadSceneSettings(const Value& settings, std::string& error) {
  if (!settings.IsObject()) {
    error = "expected an object such as {\"mouseLook\": true}";
    return false;
  }
  // Parsed into a local, so an error leaves the stored setting alone. An object without the member
  // means false.
  bool mouseLook = false;
  for (auto& [key, v] : settings.AsObject()) {
    if (key == "mouseLook") {
      if (!v.IsBool()) {
        error = "\"mouseLook\" must be true or false";
        return false;
      }
      mouseLook = v.AsBool();
    } else {
      error = "unknown member \"" + key + "\" (known: mouseLook)";
      return false;
    }
  }
  settingsMouseLook_ = mouseLook;
  return true;
}

void InputSystem::OnSceneUnload(Engine&) {
  // Without this, a scene that has no input settings would inherit the mouse look of the one
  // before.
  settingsMouseLook_ = false;
  virtualInput().Reset();
}

void InputSystem::OnSceneLoaded(Engine&, std::string_view) {
  sceneMouseLook_ = settingsMouseLook_;
  RequestMouseCapture(sceneMouseLook_);
}

// ---- Installation ------------------------------------------------------------------------------

InputSystem& InstallInput(Engine& engine, bool withDevice, int screenWidth, int screenHeight,
                          const std::string& contentRoot) {
  std::unique_ptr<InputDevice> device;
  if (withDevice) {
    if (const InputDeviceFactory* factory = FindInputDeviceFactory()) {
      device = (*factory)(engine);
    } else {
      Log("Input: no device backend is linked; only scripted input is read");
    }
  }
  // Must be read before the device is moved into the system. It is also false when a linked
  // factory returned no device.
  bool live = device != nullptr;
  auto& system = EngineLoop::Of(engine).AddService(std::make_unique<InputSystem>(std::move(device), screenWidth, screenHeight));
  EngineLoop::Of(engine).AddAlias<Input>(system);
  InputBindings bindings = DefaultBindings();
  // Loaded over the defaults and before the player's file, so that the player's entries win.
  LoadBindingsFile((contentRoot.empty() ? engine.scenes().contentRoot() : contentRoot) + "/input/bindings.json",
                   bindings);
  if (live) {
    std::string player = PlayerBindingsPath();
    if (!player.empty() && LoadBindingsFile(player, bindings)) Log("Input: bindings from " + player);
  }
  system.SetBindings(std::move(bindings));
  InputSystem* sys = &system;
  // The handler keeps a plain pointer, so the system must outlive any reading of scene settings.
  engine.scenes().RegisterSettings("input", [sys](const Value& v, std::string& err) {
    return sys->ReadSceneSettings(v, err);
  });
  return system;
}

}  // namespace fl
