// InputSystem: the loop side of the input service. It owns the device backend and the bindings,
// polls once per frame in Subsystem::OnFrameBegin (before anything else of the frame reads
// input), applies scripted input, and records or replays whole frames.
//
// Contract:
// - Registered as a service under both InputSystem and Input (InstallInput does both); gameplay
//   asks for Input only.
// - Poll order: capture changes asked for since the last poll; device events, then injected
//   events, in order; scripted operations in the order they were issued; bindings evaluated into
//   the named buttons and axes; the frame recorded. While a replay runs, the device, injected
//   events and scripted operations are ignored and each poll takes the next recorded frame
//   instead; when the recording runs out the system logs "Input replay finished after N frames"
//   and goes back to live input.
// - Bindings: DefaultBindings, then the shipped file (content/input/bindings.json), then the
//   player's copy (PlayerBindingsPath) in windowed runs; each file overrides by entry name.
// - Scene settings key "input": {"mouseLook": bool}; the scene's value applies when it starts.
#pragma once

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/bindings.h"
#include "platform/input/input.h"
#include "platform/input/input_device.h"

namespace fl {

struct RunConfig;

class InputSystem final : public Input, public Subsystem {
 public:
  // No device: headless (scripted and injected input only) with the given screen size.
  explicit InputSystem(std::unique_ptr<InputDevice> device = nullptr, int screenWidth = 1280,
                       int screenHeight = 720);
  ~InputSystem() override;

  void SetBindings(InputBindings bindings);
  const InputBindings& bindings() const { return bindings_; }
  void SetScreenSize(int width, int height);

  // Recording: to `path` line by line as frames happen (a crash keeps what was played), or into
  // memory when the path is empty (recording()).
  bool StartRecording(const std::string& path = {}, std::string* error = nullptr);
  void StopRecording();
  bool recordingActive() const { return recording_; }
  const InputRecording& recording() const { return memoryRecording_; }

  // Replay: from now on each poll takes the next frame of `recording`.
  void StartReplay(InputRecording recording);
  bool StartReplayFile(const std::string& path, std::string* error = nullptr);
  bool replaying() const { return replaying_; }
  // The real duration of the frame the next poll will replay, for the app's loop.
  std::optional<float> NextReplayFrameTime() const;
  // The screen size of the replayed recording.
  int replayScreenWidth() const { return replay_.screenWidth; }
  int replayScreenHeight() const { return replay_.screenHeight; }

  // Subsystem.
  void OnFrameBegin(Engine& engine) override;
  void OnSceneUnload(Engine& engine) override;
  void OnSceneLoaded(Engine& engine, std::string_view sceneName) override;
  FrameSlot slot() const override { return FrameSlot::Input; }

  // Scene settings handler body ("input": {...}).
  bool ReadSceneSettings(const Value& settings, std::string& error);

 private:
  struct Control {
    float value = 0;
    bool down = false;  // went down during this poll's events
    bool up = false;    // went up during this poll's events
  };
  struct Scripted {
    bool held = false;
    bool releaseNext = false;
    bool down = false;
    bool up = false;
  };
  void PollLive(Engine& engine);
  void ApplyReplayFrame(const InputFrame& f);
  void ApplyCapture(bool captured);
  void ProcessEvent(const DeviceEvent& e);
  void SetControl(const std::string& name, float value);
  void ReleaseControls(bool mouseOnly);
  void ApplyScriptOps();
  void EvaluateBindings();
  void UpdateButton(const std::string& name, bool heldNow, bool tapped);
  bool ControlHeld(const std::string& name) const;
  float SourceValue(const AxisSource& s) const;
  InputFrame CaptureFrame(float dt) const;
  void RebuildKnownNames();

  std::unique_ptr<InputDevice> device_;
  InputBindings bindings_;
  NameMap<Control> controls_;
  NameMap<Scripted> scripted_;
  NameMap<float> scriptedAxes_;
  std::unordered_map<int, Vector2> fingers_;
  bool mouseFingerDown_ = false;
  bool settingsMouseLook_ = false;
  std::vector<DeviceEvent> events_;

  std::ofstream recordFile_;
  InputRecording memoryRecording_;
  bool recordToFile_ = false;
  int64_t recordedFrames_ = 0;

  InputRecording replay_;
  size_t replayIndex_ = 0;
  bool replaying_ = false;
};

// Adds the input service to `engine`: the SDL device when `withDevice` and a device backend is
// linked, else none; the bindings (<contentRoot>/input/bindings.json, by default the scenes'
// content root, and the player's copy only with a device); the "input" scene settings.
InputSystem& InstallInput(Engine& engine, bool withDevice, int screenWidth = 1280, int screenHeight = 720,
                          const std::string& contentRoot = {});

}  // namespace fl
