// Audio device: what a backend (OpenAL Soft, loopback, null) must do for the mixer. Engine side
// only; gameplay never sees a device.
//
// Contract:
// - The mixer (audio_mixer.h) decides everything: which sound plays on which voice, when it starts
//   and ends, its gain, pitch and position. A device only carries those decisions out on a fixed
//   set of voices 0..voiceCount()-1, and owns the audio clock.
// - Clock() is the audio clock in seconds, 0 when the device opens, never decreasing. Advance() is
//   called once per engine frame with the unscaled frame time: the null device moves its clock by
//   exactly that much; a real device ignores it (its clock follows the sound card); the loopback
//   device renders that much audio into memory and its clock follows the rendered samples.
// - Calls name a voice the mixer owns; a voice is idle until Start and after Stop or Release.
//   Start on a busy voice first stops what it plays. Pause/Resume/Seek/Update on an idle voice
//   are ignored.
// - All calls come from the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/math.h"

namespace fl {

enum class AudioRolloffMode { Logarithmic, Linear };

// What a voice should sound like; recomputed by the mixer every frame.
struct VoiceParams {
  // Source volume x one-shot scale (0 when muted). Excludes the master volume (the listener gain
  // carries it) and the distance roll-off.
  float gain = 1;
  float pitch = 1;
  bool looping = false;
  // 0 flat (no panning, no roll-off) .. 1 fully positional.
  float spatialBlend = 0;
  Vector3 worldPosition;
  // The source in listener space: x right, y up, z forward (engine convention).
  Vector3 localPosition;
  // Roll-off gain at the current distance, as RolloffGain() computes it. A device that applies its
  // own distance model to fully positional voices may ignore it for those.
  float attenuation = 1;
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
  float minDistance = 1;
  float maxDistance = 500;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual std::string name() const = 0;
  virtual int voiceCount() const = 0;
  virtual double Clock() const = 0;
  virtual void Advance(double unscaledDeltaTime) = 0;

  // Listener pose in engine coordinates and the master gain.
  virtual void SetListener(Vector3 position, Quaternion rotation, float gain) = 0;
  // Plays `clip` on `voice` from `offsetSeconds` into the clip: now, or at `startAt` on the clock
  // when that lies in the future.
  virtual void Start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params,
                     double offsetSeconds, std::optional<double> startAt) = 0;
  virtual void Update(int voice, const VoiceParams& params) = 0;
  virtual void Pause(int voice) = 0;
  virtual void Resume(int voice) = 0;
  virtual void Seek(int voice, double offsetSeconds) = 0;
  // Cuts the voice off now.
  virtual void Stop(int voice) = 0;
  // The clip played to its end: the voice is idle, but a real device may let the last samples
  // still in flight finish.
  virtual void Release(int voice) = 0;

  // Loopback only: the sample rate of the rendered mix, and the interleaved stereo frames rendered
  // since the last call (when capturing). Other devices return 0 and nothing.
  virtual int mixFrequency() const { return 0; }
  virtual std::vector<float> TakeCapturedMix() { return {}; }
};

}  // namespace fl
