// InputDevice: the backend that reads the real devices (SDL in a window); headless runs have none.
//
// Contract:
// - The input system owns its device and polls it once per frame, at the start of the frame; the
//   device appends everything that happened since the previous poll, oldest first.
// - SetMouseCaptured(true) hides the cursor and switches the mouse to relative motion (mouse
//   look); false gives the cursor back. The device reports the drawable size of the screen.
// - Device backends register a factory at static-initialisation time; the input installer asks
//   for it in a windowed run (link the backend library whole, as with components).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/input/device_event.h"

namespace fl {

class Engine;

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  virtual void Poll(std::vector<DeviceEvent>& out) = 0;
  virtual void SetMouseCaptured(bool captured) { (void)captured; }
  virtual int screenWidth() const = 0;
  virtual int screenHeight() const = 0;
};

// nullptr when the device cannot start (no window); the factory logs why.
using InputDeviceFactory = std::function<std::unique_ptr<InputDevice>(Engine&)>;
void RegisterInputDeviceFactory(InputDeviceFactory factory);
const InputDeviceFactory* FindInputDeviceFactory();

}  // namespace fl
