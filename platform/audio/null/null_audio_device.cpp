/*
 * Keeps a record per voice of what the mixer last asked for and plays nothing: Start fills the
 * record, Stop ends it, and the calls between them change it only while the voice is active.
 */
#include "platform/audio/null/null_audio_device.h"

#include "platform/audio/audio_mixer.h"

namespace fl {

// Replaces whatever the voice held and clears a pause left by the previous sound.
void NullAudioDevice::Start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params,
                            double offset, std::optional<double> startAt) {
  VoiceState* v = At(voice);
  if (!v) return;
  v->clip = clip;
  v->params = params;
  v->offset = offset;
  v->startAt = startAt;
  v->active = true;
  v->paused = false;
  ++v->starts;
}

void NullAudioDevice::Update(int voice, const VoiceParams& params) {
  VoiceState* v = At(voice);
  if (v && v->active) v->params = params;
}

void NullAudioDevice::Pause(int voice) {
  VoiceState* v = At(voice);
  if (v && v->active) v->paused = true;
}

void NullAudioDevice::Resume(int voice) {
  VoiceState* v = At(voice);
  if (v && v->active) v->paused = false;
}

void NullAudioDevice::Seek(int voice, double offsetSeconds) {
  VoiceState* v = At(voice);
  if (v && v->active) v->offset = offsetSeconds;
}

// Clip, parameters and offset stay in the record after the stop.
void NullAudioDevice::Stop(int voice) {
  VoiceState* v = At(voice);
  if (!v) return;
  v->active = false;
  v->paused = false;
}

std::unique_ptr<AudioDevice> CreateNullAudioDevice(int voices) { return std::make_unique<NullAudioDevice>(voices); }

}  // namespace fl
