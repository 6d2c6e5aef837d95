// Audio mixer: the backend-independent heart of the audio service. It keeps every sound source's
// state (what plays, from when, at which position in its clip), shares a fixed pool of device
// voices among them, and drives one device (OpenAL Soft, loopback or null). Engine side: the
// AudioSystem service and the AudioSource/AudioListener components sit on top of it; tests drive
// it directly.
//
// Contract:
// - Time is the audio clock, dspTime(), in seconds from 0 when the device opened. On the null
//   device it advances only in Update(), by the unscaled frame time it is given, so headless runs
//   are deterministic; on a real device it follows the sound card; on the loopback device it
//   follows the rendered samples (Update renders the frame's worth of audio).
// - The mixer's state is the truth on every backend: IsPlaying, Time, Playbacks and the history
//   are computed from the clock, never read back from the device, so the null device reports what
//   a real one would play.
// - A source plays one main sound (Play, PlayScheduled) plus any number of one-shots layered over
//   it (PlayOneShot). Play starts the main sound from the beginning, cutting the previous one;
//   PlayScheduled lets the previous main sound play on until the new one starts; Stop ends all of
//   them; Pause/UnPause hold and release all that the source plays at the time of the call.
// - A source's settings (AudioSourceSettings) may change at any time; they reach the device at
//   the next Update and at every start. A new clip only takes effect with the next play call.
// - A sound holds a voice from its play call to its end. When all voices are taken, the voice of
//   the least important sound is taken over: the highest priority number (0 is most important),
//   among equals the one that got its voice first. A sound more important than every candidate
//   is never displaced; the newcomer then plays virtually: its time runs and it ends as usual,
//   but it is silent until a voice frees up. Displaced sounds continue virtually the same way.
// - Pauses (per source, or SetPaused for everything, the game's pause of all audio) freeze a
//   sound's position; the clock keeps running. A scheduled start that falls due while its sound is
//   paused happens when the pause ends, from the clip's start (or the offset set with SetTime).
//   End times from SetScheduledEndTime are absolute and apply even while paused.
// - IsPlaying: true while any sound of the source is scheduled or playing and not paused by the
//   source's own Pause (a game-wide SetPaused does not make it false). Pitch is clamped to 0..8
//   (0 holds the sound where it is), volume to 0..1; a one-shot's volume scale may exceed 1.
// - Calls with an id that was never created or was destroyed, and play calls without a clip (or
//   with a clip of no samples), are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/core/math.h"

namespace fl {

// Roll-off gain 0..1 of a fully positional sound at `distance`:
// - Logarithmic: 1 inside minDistance, then minDistance / distance, held at its value at
//   maxDistance beyond it (inverse distance, clamped).
// - Linear: 1 inside minDistance, falling in a straight line to 0 at maxDistance.
// minDistance is at least 0.001 and maxDistance at least minDistance.
float RolloffGain(AudioRolloffMode mode, float distance, float minDistance, float maxDistance);

struct AudioSourceSettings {
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  float spatialBlend = 0;  // 0 flat (2D) .. 1 fully positional (3D)
  float minDistance = 1;
  float maxDistance = 500;
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
  bool mute = false;
  int priority = 128;  // 0 most important .. 256 least
  Vector3 position;    // world position of the source

  bool operator==(const AudioSourceSettings&) const = default;
};

enum class AudioBackend { Null, OpenAL, Loopback };

struct AudioOptions {
  int voices = 32;
  // Loopback: sample rate of the rendered mix, and whether Update keeps the rendered frames for
  // TakeCapturedMix().
  int loopbackFrequency = 44100;
  bool captureMix = false;
};

using AudioSourceId = uint32_t;

enum class AudioEventKind {
  Start,       // a sound began to sound (at the play call, or at its scheduled time)
  Schedule,    // PlayScheduled was called (dspTime of the event is the call's time)
  Stop,        // cut off: Stop, a scheduled end time, Play over it, a newer scheduled start
  End,         // its clip ran out
  Pause,
  UnPause,
  Virtualize,  // lost (or did not get) a voice; keeps playing silently
  Restore,     // got a voice again
};
const char* ToString(AudioEventKind kind);

// One line of the mixer's history: what happened to which sound, and when on the audio clock.
// The texts are views of names the mixer keeps for as long as it lives (each name is stored once,
// so recording a line allocates nothing).
struct AudioEvent {
  double dspTime = 0;
  AudioEventKind kind = AudioEventKind::Start;
  AudioSourceId source = 0;
  std::string_view label;  // the source's label (the component's object path)
  std::string_view clip;
  bool oneShot = false;
};

// The last `capacity` events, oldest first: a ring that takes its storage once, at the first
// event, and then overwrites the oldest line.
class AudioHistory {
 public:
  explicit AudioHistory(size_t capacity) : capacity_(capacity) {}

  class const_iterator {
   public:
    const_iterator(const AudioHistory* history, size_t index) : history_(history), index_(index) {}
    const AudioEvent& operator*() const { return (*history_)[index_]; }
    const AudioEvent* operator->() const { return &(*history_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return index_ == o.index_; }

   private:
    const AudioHistory* history_;
    size_t index_;
  };

  size_t size() const { return events_.size(); }
  bool empty() const { return events_.empty(); }
  // i = 0 is the oldest event kept.
  const AudioEvent& operator[](size_t i) const { return events_[(oldest_ + i) % events_.size()]; }
  const AudioEvent& front() const { return (*this)[0]; }
  const AudioEvent& back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  void push_back(const AudioEvent& e) {
    if (capacity_ == 0) return;
    if (events_.size() < capacity_) {
      if (events_.capacity() == 0) events_.reserve(capacity_);
      events_.push_back(e);
      return;
    }
    events_[oldest_] = e;
    oldest_ = (oldest_ + 1) % capacity_;
  }
  void clear() {
    events_.clear();
    oldest_ = 0;
  }

 private:
  size_t capacity_;
  std::vector<AudioEvent> events_;
  size_t oldest_ = 0;  // index in events_ of the oldest event once the ring is full
};

// A snapshot of one sound of a source.
struct AudioPlaybackInfo {
  AudioSourceId source = 0;
  std::string clip;
  bool oneShot = false;
  bool scheduled = false;  // waiting for its start time
  bool paused = false;     // by the source's Pause
  bool virtualVoice = false;
  int voice = -1;
  double startTime = 0;  // on the audio clock (scheduled or actual)
  double endTime = std::numeric_limits<double>::infinity();
  double position = 0;  // seconds into the clip
  // Gain the listener hears: master x volume x scale x roll-off blended by spatial blend (0 muted).
  float heardGain = 0;
};

class AudioMixer {
 public:
  // `backend` only labels the device for backend(); Create() picks it.
  explicit AudioMixer(std::unique_ptr<AudioDevice> device, AudioBackend backend = AudioBackend::Null);
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // A mixer on a new device of that kind. OpenAL falls back to the null device (with a log
  // line) when no device opens; Loopback falls back likewise when the extension is missing.
  static std::unique_ptr<AudioMixer> Create(AudioBackend backend, const AudioOptions& options = {});

  AudioDevice& device() { return *device_; }
  // Backend in use after any fallback.
  AudioBackend backend() const { return backend_; }

  double dspTime() const { return device_->Clock(); }
  // Once per engine frame, with the unscaled frame time: pushes settings and listener to the
  // device, advances the clock (null, loopback), starts scheduled sounds, ends finished ones and
  // hands free voices to virtual ones.
  void Update(double unscaledDeltaTime);

  void SetListener(Vector3 position, Quaternion rotation);
  Vector3 listenerPosition() const { return listenerPosition_; }
  Quaternion listenerRotation() const { return listenerRotation_; }
  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  void SetMasterVolume(float volume);
  float masterVolume() const { return masterVolume_; }

  AudioSourceId CreateSource(std::string label = {});
  void DestroySource(AudioSourceId id);
  void SetSource(AudioSourceId id, const AudioSourceSettings& settings);
  // Moves the source and leaves its other settings as they are (the common case of a sounding
  // source on a moving object).
  void SetSourcePosition(AudioSourceId id, Vector3 position);
  void SetSourceLabel(AudioSourceId id, std::string label);
  // nullptr for an unknown id.
  const AudioSourceSettings* source(AudioSourceId id) const;

  void Play(AudioSourceId id, std::shared_ptr<const AudioClip> clip);
  void PlayScheduled(AudioSourceId id, std::shared_ptr<const AudioClip> clip, double dspTime);
  // Ends the source's main sound (playing or scheduled) at that time on the audio clock.
  void SetScheduledEndTime(AudioSourceId id, double dspTime);
  void PlayOneShot(AudioSourceId id, std::shared_ptr<const AudioClip> clip, float volumeScale = 1);
  void Stop(AudioSourceId id);
  void Pause(AudioSourceId id);
  void UnPause(AudioSourceId id);
  bool IsPlaying(AudioSourceId id) const;
  // Whether the source has any sound not finished yet: playing, paused, virtual or scheduled.
  bool HasSound(AudioSourceId id) const {
    const Source* source = FindSource(id);
    return source && source->sounds > 0;
  }
  // Asks the memory for the source's record ahead of a HasSound or a settings change.
  void PrefetchSource(AudioSourceId id) const {
    if (id < sources_.size()) __builtin_prefetch(&sources_[id]);
  }
  // Position of the main sound in its clip, in seconds (0 without one).
  double Time(AudioSourceId id) const;
  void SetTime(AudioSourceId id, double seconds);

  std::vector<AudioPlaybackInfo> Playbacks() const;
  std::vector<AudioPlaybackInfo> Playbacks(AudioSourceId id) const;
  // Most recent events last; holds the last kHistoryLimit events.
  static constexpr size_t kHistoryLimit = 4096;
  const AudioHistory& history() const { return history_; }
  void ClearHistory() { history_.clear(); }
  int voiceCount() const { return static_cast<int>(voiceOwner_.size()); }
  int voicesInUse() const;

  // Loopback only (empty otherwise): see AudioDevice.
  int mixFrequency() const { return device_->mixFrequency(); }
  std::vector<float> TakeCapturedMix() { return device_->TakeCapturedMix(); }

 private:
  struct Playback;
  struct Source {
    AudioSourceSettings settings;
    std::string_view label;  // one of names_
    bool live = false;
    int sounds = 0;          // its playbacks not finished yet
    // Its records in playbacks_, in the same order (finished ones until the next Update): the
    // per-source calls (play, stop, pause, a pitch change) visit these only.
    std::vector<Playback*> playbacks;
  };
  // Heterogeneous lookup, so that finding a name already kept builds no string.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // Sources by id, looked up every frame for every source and playback: a direct index.
  Source* FindSource(AudioSourceId id) { return id < sources_.size() && sources_[id].live ? &sources_[id] : nullptr; }
  const Source* FindSource(AudioSourceId id) const {
    return id < sources_.size() && sources_[id].live ? &sources_[id] : nullptr;
  }

  Playback* MainOf(AudioSourceId id) const;
  Playback& NewPlayback(AudioSourceId id, std::shared_ptr<const AudioClip> clip, bool oneShot);
  bool EffectivelyPaused(const Playback& p) const;
  bool Looping(const Playback& p) const;
  float Pitch(const Playback& p) const;
  int PriorityOf(const Playback& p) const;
  void Settle(Playback& p, double now);
  double LivePosition(const Playback& p, double now) const;
  VoiceParams ParamsFor(const Playback& p) const;
  float HeardGain(const Playback& p) const;
  bool AcquireVoice(Playback& p);
  void StartOnDevice(Playback& p);
  void HoldOnDevice(Playback& p);
  void ResumeOnDevice(Playback& p, double now);
  void ReleaseOnDevice(Playback& p, bool natural);
  void RestoreVirtual(double now);
  void Finish(Playback& p, AudioEventKind kind, double when);
  // The frame's step of one sound that has not finished: start when due, move on, end.
  void Advance(Playback& p, double now);
  // A finished record leaves its source's list and goes to the free list, its clip let go.
  void Retire(std::unique_ptr<Playback> owned);
  void Record(AudioEventKind kind, const Playback& p, double when);
  void FlushEvents();
  void Append(AudioEvent e);
  AudioPlaybackInfo Info(const Playback& p) const;
  // The kept copy of a label or clip name.
  std::string_view Name(std::string_view text);

  std::unique_ptr<AudioDevice> device_;
  AudioBackend backend_ = AudioBackend::Null;
  std::vector<Source> sources_;  // by id (0 unused); a destroyed source's slot stays dead
  // Every sound in start order. A sound that finishes between updates (stopped, cut by a play
  // call) stays here, marked finished and passed over, until the next Update's pass retires it.
  std::vector<std::unique_ptr<Playback>> playbacks_;
  std::vector<std::unique_ptr<Playback>> freePlaybacks_;  // finished records, reused by NewPlayback
  std::vector<Playback*> waiting_;  // the frame pass's sounds waiting for a voice, for RestoreVirtual
  std::vector<Playback*> voiceOwner_;  // by voice index; nullptr when free
  AudioSourceId nextSourceId_ = 1;
  uint64_t nextSerial_ = 1;
  uint64_t nextVoiceSerial_ = 1;
  bool batching_ = false;  // inside Update: events are sorted by time before they are appended
  Vector3 listenerPosition_;
  Quaternion listenerRotation_;
  float masterVolume_ = 1;
  bool paused_ = false;
  std::vector<AudioEvent> pendingEvents_, pendingScratch_;
  std::unordered_set<std::string, NameHash, std::equal_to<>> names_;
  AudioHistory history_{kHistoryLimit};
};

// The devices themselves, for tests that build a mixer by hand.
std::unique_ptr<AudioDevice> CreateNullAudioDevice(int voices);
// nullptr (with a log line) when no device opens.
std::unique_ptr<AudioDevice> CreateOpenALAudioDevice(int voices);
// nullptr (with a log line) when ALC_SOFT_loopback is unavailable.
std::unique_ptr<AudioDevice> CreateLoopbackAudioDevice(int voices, int frequency, bool captureMix);

}  // namespace fl
