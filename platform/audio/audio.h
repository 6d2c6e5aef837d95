// Audio for gameplay: clips, the AudioSource and AudioListener components, and the AudioSystem
// service (pause of all audio, master volume, the audio clock).
//
// Contract:
// - Clips are assets: a scene field `Asset<AudioClip>` names a clip of the AudioSystem's library
//   ("click", "ak_fire"); an unknown name is a scene error. Clips are shared and immutable.
// - An AudioSource plays through the engine's AudioSystem service. Its public fields are read at
//   every play call and again every frame while it has a sound (playing, paused, waiting for its
//   scheduled start or for a voice; OnLateFrame of the service), together with its object's world
//   position, so gameplay sets them like plain values. A silent source costs nothing per frame: what
//   changed while it was silent reaches the mixer with its next play call. A new `clip` takes effect
//   at the next Play. Without an AudioSystem service, or while the component is not active and enabled, the
//   play calls do nothing and isPlaying() is false.
// - Play() starts `clip` from its beginning, cutting what the source played (one-shots excepted);
//   PlayOneShot(clip, scale) layers a clip at volume x scale over whatever the source plays; Stop()
//   ends everything; Pause()/UnPause() hold and release what it plays now; PlayScheduled(t) starts
//   `clip` at time t of the audio clock (dspTime) and lets the previous sound run until then;
//   SetScheduledEndTime(t) ends the main sound at t. Exact rules: audio_mixer.h.
// - playOnAwake plays `clip` each time the component becomes enabled on an active object; disabling
//   it, deactivating its object or destroying it stops everything it plays.
// - The listener is the most recently enabled AudioListener (the main camera carries one); it
//   follows its object's transform every frame. With none, the last pose stays.
// - The audio clock: on the null device (headless runs, tests) it advances by the engine's unscaled
//   frame time at each OnLateFrame, so a run is deterministic; on a real device it follows the
//   sound card. It keeps running while audio is paused.
// - Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace fl {

class AudioSystem;

class AudioSource : public Component {
 public:
  Asset<AudioClip> clip;
  float volume = 1;          // 0..1
  float pitch = 1;           // playback speed; 0 holds the sound
  bool loop = false;
  bool playOnAwake = true;
  float spatialBlend = 0;    // 0 flat (2D) .. 1 positional (3D)
  float minDistance = 1;     // full volume up to here
  float maxDistance = 500;   // where the roll-off ends
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
  bool mute = false;
  int priority = 128;        // 0 most important .. 256; decides who keeps a voice when all are busy

  static void Describe(TypeBuilder<AudioSource>& t);

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  void PlayOneShot(const Asset<AudioClip>& oneShot, float volumeScale = 1);
  void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1);
  void PlayScheduled(double dspTime);
  void SetScheduledEndTime(double dspTime);
  bool isPlaying() const;
  // Position of the main sound in its clip, seconds.
  float time() const;
  void SetTime(float seconds);

  // Engine side: the mixer's id of this source (0 without an audio service).
  AudioSourceId sourceId() const { return id_; }
  // Copies the fields and the object's position to the mixer (the service does it every frame
  // while the source has a sound, skipping the copy when nothing changed since the last one).
  void Sync();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  bool Ready();
  AudioMixer* mixer() const;
  AudioSourceSettings Settings() const;
  // After a play call: the service follows the source from now on, while it has a sound.
  void Started();

  AudioSystem* system_ = nullptr;
  AudioSourceId id_ = 0;
  bool sounding_ = false;          // in the service's list of sources with a sound
  AudioSourceSettings lastSynced_;  // what the last Sync gave the mixer
};

class AudioListener : public Component {
 public:
  static void Describe(TypeBuilder<AudioListener>&) {}

  void OnEnable() override;
  void OnDisable() override;
};

class AudioSystem : public Subsystem {
 public:
  explicit AudioSystem(std::unique_ptr<AudioMixer> mixer);
  ~AudioSystem() override;

  // ---- Gameplay ----
  // Pauses every sound (the pause of all audio while an ad plays); the clock keeps running.
  void SetPaused(bool paused) { mixer_->SetPaused(paused); }
  bool paused() const { return mixer_->paused(); }
  void SetMasterVolume(float volume) { mixer_->SetMasterVolume(volume); }
  float masterVolume() const { return mixer_->masterVolume(); }
  // The audio clock in seconds.
  double dspTime() const { return mixer_->dspTime(); }
  std::shared_ptr<const AudioClip> FindClip(const std::string& name) const { return clips_.Find(name); }

  // ---- Engine side ----
  AudioClipLibrary& clips() { return clips_; }
  AudioMixer& mixer() { return *mixer_; }
  AudioBackend backend() const { return mixer_->backend(); }
  // Sources with a sound and the listener follow their objects (sources whose sounds have all
  // finished leave the list); then the mixer advances by the unscaled frame time. Runs after the
  // other late-frame subsystems, which may still move objects.
  void OnLateFrame(Engine& engine) override;
  FrameSlot slot() const override { return FrameSlot::Audio; }

  // Called by the components: a source that has just been given a sound, and one going away.
  void SourceStarted(AudioSource* source);
  void Unregister(AudioSource* source);
  void ListenerEnabled(AudioListener* listener);
  void ListenerDisabled(AudioListener* listener);
  const AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.back(); }

 private:
  std::unique_ptr<AudioMixer> mixer_;
  AudioClipLibrary clips_;
  std::vector<AudioSource*> sounding_;  // sources with a sound, in the order they started one
  std::vector<AudioListener*> listeners_;  // enabled ones, in order of enabling
  size_t warnedListeners_ = 1;
};

// A service on a new device of that kind (OpenAL falls back to the null device with a log line).
std::unique_ptr<AudioSystem> CreateAudioSystem(AudioBackend backend, const AudioOptions& options = {});
// Adds the service to `engine` and makes its clips loadable by name for scene fields.
AudioSystem& InstallAudioSystem(Engine& engine, std::unique_ptr<AudioSystem> system);

}  // namespace fl

FL_ENUM_NAMES(fl::AudioRolloffMode, {fl::AudioRolloffMode::Logarithmic, "Logarithmic"},
              {fl::AudioRolloffMode::Linear, "Linear"})
