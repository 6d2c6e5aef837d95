// The SDL2 input device: keyboard, mouse, touch screen and game controllers (SDL GameController
// API) of the render system's window. The window is the only place that polls SDL events; this
// device listens to them (GlWindow::AddEventListener) and turns them into DeviceEvents.
#include <SDL.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/bindings.h"
#include "platform/input/input_device.h"
#include "platform/render/gl/gl_window.h"
#include "platform/render/render.h"

namespace fl {
namespace {

// Apart from the extra ones, which give nullptr and are dropped by OnEvent, buttons get the exact
// names that the input system tests for; a changed spelling here would make it treat the button as
// an ordinary control.
const char* MouseButtonName(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return "Mouse Left";
    case SDL_BUTTON_RIGHT: return "Mouse Right";
    case SDL_BUTTON_MIDDLE: return "Mouse Middle";
    case SDL_BUTTON_X1: return "Mouse 4";
    case SDL_BUTTON_X2: return "Mouse 5";
    default: return nullptr;
  }
}

// A null result marks a button without a name, which lets the removal code walk the whole SDL
// range and skip the gaps.
const char* PadButtonName(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return "Pad A";
    case SDL_CONTROLLER_BUTTON_B: return "Pad B";
    case SDL_CONTROLLER_BUTTON_X: return "Pad X";
    case SDL_CONTROLLER_BUTTON_Y: return "Pad Y";
    case SDL_CONTROLLER_BUTTON_BACK: return "Pad Back";
    case SDL_CONTROLLER_BUTTON_GUIDE: return "Pad Guide";
    case SDL_CONTROLLER_BUTTON_START: return "Pad Start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "Pad Left Stick";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "Pad Right Stick";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "Pad Left Shoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "Pad Right Shoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "Pad Dpad Up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "Pad Dpad Down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "Pad Dpad Left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "Pad Dpad Right";
    default: return nullptr;
  }
}

const char* PadAxisName(Uint8 axis) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: return "Pad Left X";
    case SDL_CONTROLLER_AXIS_LEFTY: return "Pad Left Y";
    case SDL_CONTROLLER_AXIS_RIGHTX: return "Pad Right X";
    case SDL_CONTROLLER_AXIS_RIGHTY: return "Pad Right Y";
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return "Pad Left Trigger";
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return "Pad Right Trigger";
    default: return nullptr;
  }
}

// The window's listener translates SDL events into queue_ as they arrive, and Poll hands the queue
// over once asked. Nothing is interpreted here beyond names, units and axis directions. The window
// is held by reference and must outlive the device.
class SdlInputDevice final : public InputDevice {
 public:
  explicit SdlInputDevice(GlWindow& window) : window_(window) {
    // A failure costs only the controllers; keyboard, mouse and touch go on. The flag is kept
    // because SDL counts subsystem starts, and only a successful one may be matched by a quit.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
      padsReady_ = true;
    } else {
      LogWarning(std::string("Input: game controllers are off: ") + SDL_GetError());
    }
    listener_ = window_.AddEventListener([this](const SDL_Event& e) { OnEvent(e); });
  }

  ~SdlInputDevice() override {
    // The listener holds this object's pointer, so it goes first. Controllers are closed before
    // their subsystem is shut down.
    window_.RemoveEventListener(listener_);
    if (SDL_GetRelativeMouseMode()) SDL_SetRelativeMouseMode(SDL_FALSE);
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    pads_.clear();
    if (padsReady_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  void Poll(std::vector<DeviceEvent>& out) override {
    // Appends in arrival order and leaves what the caller already has in the list.
    for (auto& e : queue_) out.push_back(std::move(e));
    queue_.clear();
  }

  void SetMouseCaptured(bool captured) override {
    if (SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) != 0)
      LogWarning(std::string("Input: mouse capture failed: ") + SDL_GetError());
  }

  int screenWidth() const override {
    int w = 0, h = 0;
    // The drawable is measured in pixels and can be larger than the window's size on high-density
    // displays. Pointer positions use the same pixels, so the two can be compared.
    SDL_GL_GetDrawableSize(window_.window(), &w, &h);
    return w;
  }
  int screenHeight() const override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_.window(), &w, &h);
    return h;
  }

 private:
  // Window coordinates (points, y down) to drawable pixels (y up).
  Vector2 ToScreen(float x, float y, float& sx, float& sy) const {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window_.window(), &ww, &wh);
    SDL_GL_GetDrawableSize(window_.window(), &dw, &dh);
    // The scale is also handed back for converting movements. In an 800x600 window with a
    // 1600x1200 drawable both scales are 2, and the point (100, 50) becomes (200, 1200 - 100) =
    // (200, 1100). A window size of 0 falls back to 1 instead of dividing by zero.
    sx = ww > 0 ? static_cast<float>(dw) / ww : 1.0f;
    sy = wh > 0 ? static_cast<float>(dh) / wh : 1.0f;
    return {x * sx, static_cast<float>(dh) - y * sy};
  }

  // Maps SDL's arbitrary finger ids to small numbers that are reused: with 0 and 1 down, lifting 0
  // gives 0 to the next finger. Only a finger going down may create an entry; for others an
  // unknown id gives -2, which the caller drops as negative.
  int FingerNumber(SDL_FingerID id, bool create) {
    auto it = fingers_.find(id);
    if (it != fingers_.end()) return it->second;
    if (!create) return -2;
    // The lowest number no finger on the screen uses.
    auto taken = [this](int n) {
      for (auto& [k, v] : fingers_)
        if (v == n) return true;
      return false;
    };
    int n = 0;
    while (taken(n)) ++n;
    fingers_[id] = n;
    return n;
  }

  void OnEvent(const SDL_Event& e) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // A key held down is already held as a control, so the system's repeats add nothing.
        if (e.key.repeat) return;
        // Scancodes name the physical key, so a binding keeps its place on the keyboard whatever
        // layout is active.
        const char* name = SDL_GetScancodeName(e.key.keysym.scancode);
        if (!name || !IsControlName(name)) return;
        queue_.push_back(e.type == SDL_KEYDOWN ? DeviceEvent::Press(name) : DeviceEvent::Release(name));
        return;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return;  // the touch screen reports itself
        const char* name = MouseButtonName(e.button.button);
        if (!name) return;
        float sx, sy;
        Vector2 p = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), sx, sy);
        // Queued before the button so that a press starts at the place clicked, even if no motion
        // event came first. In relative mode the cursor does not follow the mouse, so its position
        // is left out.
        if (!SDL_GetRelativeMouseMode()) queue_.push_back(DeviceEvent::MouseMove(p, {}));
        queue_.push_back(e.type == SDL_MOUSEBUTTONDOWN ? DeviceEvent::Press(name) : DeviceEvent::Release(name));
        return;
      }
      case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        float sx, sy;
        Vector2 p = ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), sx, sy);
        // SDL counts y downwards, so the vertical movement is negated: 3 down at a scale of 2
        // becomes -6.
        queue_.push_back(DeviceEvent::MouseMove(p, {e.motion.xrel * sx, -e.motion.yrel * sy}));
        return;
      }
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
        float y = e.wheel.preciseY;
        // SDL marks reversed scrolling with this direction; negating it gives one meaning to the
        // sign on each setup.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        queue_.push_back(DeviceEvent::Wheel(y));
        return;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        int n = FingerNumber(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (n < 0) return;
        int dw = 1, dh = 1;
        SDL_GL_GetDrawableSize(window_.window(), &dw, &dh);
        // SDL gives touches as fractions of the window with y down: (0.25, 0.25) on a 1600x1200
        // drawable becomes (400, 900).
        Vector2 p{e.tfinger.x * dw, (1.0f - e.tfinger.y) * dh};
        TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                           : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                    : TouchPhase::Moved;
        queue_.push_back(DeviceEvent::Finger(n, phase, p));
        // The number is freed only after the end is queued, so a new finger that reuses it begins
        // later in the queue.
        if (phase == TouchPhase::Ended) fingers_.erase(e.tfinger.fingerId);
        return;
      }
      case SDL_CONTROLLERDEVICEADDED: {
        if (!padsReady_) return;
        // For an added controller SDL passes a device index, while removal passes an instance id.
        // The map is therefore keyed by the instance id taken from the opened controller.
        SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
        if (!pad) return;
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        if (pads_.count(id)) {
          SDL_GameControllerClose(pad);  // opened already (SDL counts opens)
          return;
        }
        pads_[id] = pad;
        Log(std::string("Input: game controller \"") + (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?") +
            "\" connected");
        return;
      }
      case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = pads_.find(e.cdevice.which);
        if (it == pads_.end()) return;
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
        // An unplugged controller sends no releases, so a held button or a tilted stick would stay
        // as it was. Every named button is released and every named axis set to 0.
        for (Uint8 b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
          if (const char* name = PadButtonName(b)) queue_.push_back(DeviceEvent::Release(name));
        for (Uint8 a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
          if (const char* name = PadAxisName(a)) queue_.push_back(DeviceEvent::ControlValue(name, 0));
        return;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        const char* name = PadButtonName(e.cbutton.button);
        if (!name) return;
        queue_.push_back(e.type == SDL_CONTROLLERBUTTONDOWN ? DeviceEvent::Press(name) : DeviceEvent::Release(name));
        return;
      }
      case SDL_CONTROLLERAXISMOTION: {
        const char* name = PadAxisName(e.caxis.axis);
        if (!name) return;
        // The raw range is -32768 to 32767, so each side has its own divisor and both ends reach
        // exactly -1 and 1.
        float v = e.caxis.value >= 0 ? e.caxis.value / 32767.0f : e.caxis.value / 32768.0f;
        // SDL's stick Y grows downwards; the game's grows upwards.
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY || e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;
        queue_.push_back(DeviceEvent::ControlValue(name, v));
        return;
      }
      case SDL_WINDOWEVENT:
        // Keys let go while another window has the focus send no key-up here, so the loss itself
        // is queued.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) queue_.push_back(DeviceEvent::FocusLost());
        return;
      default:
        return;
    }
  }

  GlWindow& window_;
  int listener_ = 0;
  bool padsReady_ = false;
  std::vector<DeviceEvent> queue_;
  std::unordered_map<SDL_FingerID, int> fingers_;
  // Holds open controllers by instance id; this device owns them and closes each on removal or in
  // the destructor.
  std::unordered_map<SDL_JoystickID, SDL_GameController*> pads_;
};

// Registration is a side effect of initializing this constant before main, so it happens only in
// programs that link this object file.
[[maybe_unused]] const bool registered = [] {
  RegisterInputDeviceFactory([](Engine& engine) -> std::unique_ptr<InputDevice> {
    RenderSystem* render = engine.Find<RenderSystem>();
    // A missing render system and a render system without such a window both end in a null device,
    // which leaves the input system with scripted and injected input.
    GlWindow* window = render ? GetGlWindow(*render) : nullptr;
    if (!window) {
      Log("Input: no window; keyboard, mouse, touch and game pads are not read");
      return nullptr;
    }
    return std::make_unique<SdlInputDevice>(*window);
  });
  return true;
}();

}  // namespace
}  // namespace fl
