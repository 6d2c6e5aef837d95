#include "weapons/temp_audio_timer.h"

namespace fl {

void TempAudioTimer::Describe(TypeBuilder<TempAudioTimer>& t) {
  t.Field("aSource", &TempAudioTimer::aSource);
}
FL_REGISTER_COMPONENT(TempAudioTimer)

void TempAudioTimer::OnCreate() {
  obj = &object();
  // A copy made from a template keeps its own source.
  if (!aSource || &aSource->object() != &object()) aSource = GetComponent<AudioSource>();
}

void TempAudioTimer::DeactivateTimer() {
  AudioSource* source = aSource.get();
  float length = source && source->clip ? source->clip->length() : 0.0f;
  // A faster pitch ends the clip sooner; a held pitch (0) would never end, so it gets the length.
  float pitch = source && source->pitch > 0.01f ? source->pitch : 1.0f;
  deactivateTime_ = time().time + length / pitch;
  waiting_ = true;
}

void TempAudioTimer::OnFrame() {
  if (!waiting_ || time().time < deactivateTime_) return;
  waiting_ = false;
  object().SetActive(false);
}

}  // namespace fl
