// Null audio device: plays nothing, keeps what it was told. Its clock advances by exactly the
// unscaled frame time the mixer hands to Advance(), so headless runs and tests are deterministic
// (wall time never enters). Tests may inspect a voice's last orders through voice().
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"

namespace fl {

class NullAudioDevice : public AudioDevice {
 public:
  // What one voice was last told.
  struct VoiceState {
    std::shared_ptr<const AudioClip> clip;
    VoiceParams params;
    double offset = 0;                 // clip offset of the last Start or Seek
    std::optional<double> startAt;     // scheduled start of the last Start, if any
    bool active = false;               // between Start and Stop/Release
    bool paused = false;
    int starts = 0;                    // Start calls so far
  };

  explicit NullAudioDevice(int voices) : voices_(static_cast<size_t>(voices < 0 ? 0 : voices)) {}

  std::string name() const override { return "null"; }
  int voiceCount() const override { return static_cast<int>(voices_.size()); }
  double Clock() const override { return clock_; }
  void Advance(double unscaledDeltaTime) override {
    if (unscaledDeltaTime > 0) clock_ += unscaledDeltaTime;
  }
  void SetListener(Vector3 position, Quaternion rotation, float gain) override {
    listenerPosition_ = position;
    listenerRotation_ = rotation;
    listenerGain_ = gain;
  }
  void Start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params, double offset,
             std::optional<double> startAt) override;
  void Update(int voice, const VoiceParams& params) override;
  void Pause(int voice) override;
  void Resume(int voice) override;
  void Seek(int voice, double offsetSeconds) override;
  void Stop(int voice) override;
  void Release(int voice) override { Stop(voice); }

  const VoiceState& voice(int v) const { return voices_.at(static_cast<size_t>(v)); }
  Vector3 listenerPosition() const { return listenerPosition_; }
  Quaternion listenerRotation() const { return listenerRotation_; }
  float listenerGain() const { return listenerGain_; }

 private:
  VoiceState* At(int v) { return v >= 0 && static_cast<size_t>(v) < voices_.size() ? &voices_[v] : nullptr; }

  std::vector<VoiceState> voices_;
  double clock_ = 0;
  Vector3 listenerPosition_;
  Quaternion listenerRotation_;
  float listenerGain_ = 1;
};

}  // namespace fl
