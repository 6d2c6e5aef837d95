/*
 * Connects the audio components of scene objects to the audio service. A source keeps its settings
 * in its own fields; Ready gets it a mixer source, and the play calls then run Sync, the mixer
 * call and Started in that order. Started puts a sounding source on the system's list, whose frame
 * pass keeps calling Sync until the sounds end. Listeners just report being enabled or disabled.
 */
#include "platform/audio/audio.h"

namespace fl {

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip);
  t.Field("volume", &AudioSource::volume);
  t.Field("pitch", &AudioSource::pitch);
  t.Field("loop", &AudioSource::loop);
  t.Field("playOnAwake", &AudioSource::playOnAwake);
  t.Field("spatialBlend", &AudioSource::spatialBlend);
  t.Field("minDistance", &AudioSource::minDistance);
  t.Field("maxDistance", &AudioSource::maxDistance);
  t.Field("rolloffMode", &AudioSource::rolloffMode);
  t.Field("mute", &AudioSource::mute);
  t.Field("priority", &AudioSource::priority);
}

AudioMixer* AudioSource::mixer() const { return system_ ? &system_->mixer() : nullptr; }

// The mixer source exists from creation on; a component reached before its creation hook (its
// object was never active) gets one on first use.
bool AudioSource::Ready() {
  if (!system_) {
    system_ = engine().Find<AudioSystem>();
    if (!system_) return false;
    id_ = system_->mixer().CreateSource(object().Path());
    // Taken from the mixer's own record, so the first Sync compares the fields with what the mixer
    // really holds.
    lastSynced_ = *system_->mixer().source(id_);
  }
  return true;
}

void AudioSource::Sync() {
  if (!system_) return;
  AudioSourceSettings s = Settings();
  if (s == lastSynced_) return;  // the mixer has these already
  // With the old position put back, equality proves that nothing else changed: a move from x = 0
  // to x = 3 at the same volume sends the position alone, while a move with volume going from 1 to
  // 0.5 sends everything.
  AudioSourceSettings unmoved = s;
  unmoved.position = lastSynced_.position;
  if (unmoved == lastSynced_)
    system_->mixer().SetSourcePosition(id_, s.position);  // only the object moved
  else
    system_->mixer().SetSource(id_, s);
  lastSynced_ = s;
}

AudioSourceSettings AudioSource::Settings() const {
  AudioSourceSettings s;
  s.volume = volume;
  s.pitch = pitch;
  s.loop = loop;
  s.spatialBlend = spatialBlend;
  s.minDistance = minDistance;
  s.maxDistance = maxDistance;
  s.rolloffMode = rolloffMode;
  s.mute = mute;
  s.priority = priority;
  s.position = transform().position();
  return s;
}

void AudioSource::Started() {
  // A play call the mixer ignores, for example one without a clip, adds no sound, so a silent
  // source stays off the list.
  if (system_ && system_->mixer().HasSound(id_)) system_->SourceStarted(this);
}

void AudioSource::Play() {
  if (!isActiveAndEnabled() || !Ready()) return;
  // The frame pass skips silent sources, so fields changed since the last sound may not have
  // reached the mixer; without this step the sound would begin with the old volume or pitch.
  Sync();
  mixer()->Play(id_, clip.ptr);
  Started();
}

void AudioSource::PlayScheduled(double dspTime) {
  if (!isActiveAndEnabled() || !Ready()) return;
  Sync();
  mixer()->PlayScheduled(id_, clip.ptr, dspTime);
  Started();
}

void AudioSource::PlayOneShot(const Asset<AudioClip>& oneShot, float volumeScale) {
  PlayOneShot(std::shared_ptr<const AudioClip>(oneShot.ptr), volumeScale);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
  if (!isActiveAndEnabled() || !Ready()) return;
  Sync();
  mixer()->PlayOneShot(id_, std::move(oneShot), volumeScale);
  Started();
}

void AudioSource::SetScheduledEndTime(double dspTime) {
  // Before the first successful Ready there is no mixer source, and the end time is dropped, not
  // kept for a later play.
  if (AudioMixer* m = mixer()) m->SetScheduledEndTime(id_, dspTime);
}

void AudioSource::Stop() {
  if (AudioMixer* m = mixer()) m->Stop(id_);
}

void AudioSource::Pause() {
  if (AudioMixer* m = mixer()) m->Pause(id_);
}

void AudioSource::UnPause() {
  if (AudioMixer* m = mixer()) m->UnPause(id_);
}

bool AudioSource::isPlaying() const {
  AudioMixer* m = mixer();
  return m && m->IsPlaying(id_);
}

float AudioSource::time() const {
  AudioMixer* m = mixer();
  return m ? static_cast<float>(m->Time(id_)) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
  if (AudioMixer* m = mixer()) m->SetTime(id_, seconds);
}

void AudioSource::OnCreate() { Ready(); }

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  if (!system_) return;
  // The system's list holds plain pointers, so the source must leave it before the component is
  // gone.
  system_->Unregister(this);
  system_->mixer().DestroySource(id_);
  system_ = nullptr;
  id_ = 0;
}

void AudioListener::OnEnable() {
  if (AudioSystem* s = engine().Find<AudioSystem>()) s->ListenerEnabled(this);
}

void AudioListener::OnDisable() {
  if (AudioSystem* s = engine().Find<AudioSystem>()) s->ListenerDisabled(this);
}

FL_REGISTER_COMPONENT(AudioSource)
FL_REGISTER_COMPONENT(AudioListener)

}  // namespace fl
