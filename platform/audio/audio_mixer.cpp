#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/stable_sort.h"

namespace fl {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr float kMaxPitch = 8.0f;

float ClampPitch(float pitch) { return std::isfinite(pitch) ? std::clamp(pitch, 0.0f, kMaxPitch) : 1.0f; }
int ClampPriority(int priority) { return std::clamp(priority, 0, 256); }
float ClampVolume(float volume) { return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f; }

// A clip without samples has nothing to play (and no length to loop over).
bool Playable(const std::shared_ptr<const AudioClip>& clip) { return clip && clip->samples() > 0; }

}  // namespace

const char* ToString(AudioEventKind kind) {
  switch (kind) {
    case AudioEventKind::Start: return "Start";
    case AudioEventKind::Schedule: return "Schedule";
    case AudioEventKind::Stop: return "Stop";
    case AudioEventKind::End: return "End";
    case AudioEventKind::Pause: return "Pause";
    case AudioEventKind::UnPause: return "UnPause";
    case AudioEventKind::Virtualize: return "Virtualize";
    case AudioEventKind::Restore: return "Restore";
  }
  return "?";
}

float RolloffGain(AudioRolloffMode mode, float distance, float minDistance, float maxDistance) {
  float lo = std::max(minDistance, 0.001f);
  float hi = std::max(maxDistance, lo);
  if (!(distance > lo)) return 1.0f;  // also catches NaN
  float d = std::min(distance, hi);
  if (mode == AudioRolloffMode::Logarithmic) return lo / d;
  if (hi <= lo) return 0.0f;
  return Mathf::Clamp01(1.0f - (d - lo) / (hi - lo));
}

// One sound of a source: its main sound, a sound it still lets play out, or a one-shot.
struct alignas(64) AudioMixer::Playback {
  // What the frame's pass over every sound reads comes first, within one cache line.
  // Seconds into the clip, integrated up to the clock value `anchor`. While scheduled: the offset
  // the sound will start from.
  double position = 0;
  double anchor = 0;
  double endAt = kInfinity;
  double startAt = 0;
  double length = 0;  // the clip's length in seconds
  // The source's clamped pitch and (main sounds) loop setting, kept here by SetSource so that the
  // pass reads no source record.
  float pitch = 1;
  int priority = 128;  // the source's, clamped to 0..256 (kept like the pitch)
  bool looping = false;
  bool finished = false;
  bool paused = false;     // by the source's Pause
  bool scheduled = false;  // waiting for startAt
  bool oneShot = false;
  bool isMain = false;  // the source's current main sound (Time, SetTime, SetScheduledEndTime)
  bool onDevice = false;  // the device plays it (or holds its scheduled start)
  int voice = -1;
  uint64_t serial = 0;
  AudioSourceId source = 0;
  std::shared_ptr<const AudioClip> clip;
  std::string_view clipName;  // the mixer's kept copy of clip->name()
  float volumeScale = 1;
  double startedAt = 0;  // when it began to sound (valid once not scheduled)
  uint64_t voiceSerial = 0;  // when it got its voice; older is displaced first
};

AudioMixer::AudioMixer(std::unique_ptr<AudioDevice> device, AudioBackend backend)
    : device_(std::move(device)), backend_(backend) {
  voiceOwner_.assign(static_cast<size_t>(std::max(0, device_->voiceCount())), nullptr);
  device_->SetListener(listenerPosition_, listenerRotation_, masterVolume_);
}

AudioMixer::~AudioMixer() {
  for (auto& p : playbacks_)
    if (p->voice >= 0 && p->onDevice) device_->Stop(p->voice);
}

std::unique_ptr<AudioMixer> AudioMixer::Create(AudioBackend backend, const AudioOptions& options) {
  int voices = std::max(0, options.voices);
  std::unique_ptr<AudioDevice> device;
  if (backend == AudioBackend::OpenAL) {
    device = CreateOpenALAudioDevice(voices);
    if (!device) Log("Audio: no OpenAL output device could be opened; using the null audio device");
  } else if (backend == AudioBackend::Loopback) {
    device = CreateLoopbackAudioDevice(voices, options.loopbackFrequency, options.captureMix);
    if (!device) Log("Audio: OpenAL loopback rendering is unavailable; using the null audio device");
  }
  if (!device) {
    backend = AudioBackend::Null;
    device = CreateNullAudioDevice(voices);
  }
  return std::make_unique<AudioMixer>(std::move(device), backend);
}

// ---- Listener and global state -----------------------------------------------------------------

void AudioMixer::SetListener(Vector3 position, Quaternion rotation) {
  listenerPosition_ = position;
  listenerRotation_ = rotation;
}

void AudioMixer::SetMasterVolume(float volume) { masterVolume_ = ClampVolume(volume); }

void AudioMixer::SetPaused(bool paused) {
  if (paused == paused_) return;
  double now = dspTime();
  if (paused) {
    for (auto& p : playbacks_) {
      if (p->finished || p->paused) continue;
      Settle(*p, now);
      HoldOnDevice(*p);
    }
    paused_ = true;
  } else {
    paused_ = false;
    for (auto& p : playbacks_)
      if (!p->finished && !p->paused) ResumeOnDevice(*p, now);
  }
  AudioEvent e;
  e.dspTime = now;
  e.kind = paused ? AudioEventKind::Pause : AudioEventKind::UnPause;
  e.label = "all";
  Append(std::move(e));
}

// ---- Sources -----------------------------------------------------------------------------------

AudioSourceId AudioMixer::CreateSource(std::string label) {
  AudioSourceId id = nextSourceId_++;
  if (sources_.size() <= id) sources_.resize(id + 1);
  sources_[id].label = Name(label);
  sources_[id].live = true;
  return id;
}

void AudioMixer::DestroySource(AudioSourceId id) {
  Source* source = FindSource(id);
  if (!source) return;
  Stop(id);
  *source = Source{};  // ids are not reused: the slot stays dead
}

void AudioMixer::SetSource(AudioSourceId id, const AudioSourceSettings& settings) {
  Source* source = FindSource(id);
  if (!source) return;
  float pitch = ClampPitch(settings.pitch);
  if (pitch != ClampPitch(source->settings.pitch)) {
    // Positions so far ran at the old pitch.
    double now = dspTime();
    for (Playback* p : source->playbacks) {
      if (p->finished) continue;
      Settle(*p, now);
      p->pitch = pitch;
    }
  }
  if (settings.loop != source->settings.loop)
    for (Playback* p : source->playbacks) p->looping = !p->oneShot && settings.loop;
  if (settings.priority != source->settings.priority)
    for (Playback* p : source->playbacks) p->priority = ClampPriority(settings.priority);
  source->settings = settings;
}

void AudioMixer::SetSourcePosition(AudioSourceId id, Vector3 position) {
  if (Source* source = FindSource(id)) source->settings.position = position;
}

void AudioMixer::SetSourceLabel(AudioSourceId id, std::string label) {
  if (Source* source = FindSource(id)) source->label = Name(label);
}

const AudioSourceSettings* AudioMixer::source(AudioSourceId id) const {
  const Source* source = FindSource(id);
  return source ? &source->settings : nullptr;
}

AudioMixer::Playback* AudioMixer::MainOf(AudioSourceId id) const {
  const Source* source = FindSource(id);
  if (!source) return nullptr;
  for (Playback* p : source->playbacks)
    if (p->isMain && !p->finished) return p;
  return nullptr;
}

AudioMixer::Playback& AudioMixer::NewPlayback(AudioSourceId id, std::shared_ptr<const AudioClip> clip, bool oneShot) {
  std::unique_ptr<Playback> p;
  if (freePlaybacks_.empty()) {
    p = std::make_unique<Playback>();
  } else {
    p = std::move(freePlaybacks_.back());
    freePlaybacks_.pop_back();
    *p = Playback{};
  }
  p->serial = nextSerial_++;
  p->source = id;
  p->clipName = Name(clip->name());
  p->length = clip->lengthSeconds();
  p->clip = std::move(clip);
  p->oneShot = oneShot;
  p->anchor = dspTime();
  if (Source* source = FindSource(id)) {
    ++source->sounds;
    source->playbacks.push_back(p.get());
    p->pitch = ClampPitch(source->settings.pitch);
    p->looping = !oneShot && source->settings.loop;
    p->priority = ClampPriority(source->settings.priority);
  }
  playbacks_.push_back(std::move(p));
  return *playbacks_.back();
}

void AudioMixer::Play(AudioSourceId id, std::shared_ptr<const AudioClip> clip) {
  Source* source = FindSource(id);
  if (!source || !Playable(clip)) return;
  double now = dspTime();
  // Play cuts the main sound and any sound still playing out under a scheduled one.
  for (Playback* p : source->playbacks)
    if (!p->oneShot && !p->finished) Finish(*p, AudioEventKind::Stop, now);
  Playback& p = NewPlayback(id, std::move(clip), false);
  p.isMain = true;
  p.startedAt = now;
  Record(AudioEventKind::Start, p, now);
  if (AcquireVoice(p))
    StartOnDevice(p);
  else
    Record(AudioEventKind::Virtualize, p, now);
}

void AudioMixer::PlayScheduled(AudioSourceId id, std::shared_ptr<const AudioClip> clip, double time) {
  if (!FindSource(id) || !Playable(clip)) return;
  double now = dspTime();
  // A time in the past starts the sound at once, from its beginning.
  double startAt = std::isfinite(time) ? std::max(time, now) : now;
  if (Playback* old = MainOf(id)) {
    if (old->scheduled) {
      Finish(*old, AudioEventKind::Stop, now);  // a newer schedule replaces a pending one
    } else {
      old->isMain = false;  // plays on until the new sound starts
      old->endAt = std::min(old->endAt, startAt);
    }
  }
  Playback& p = NewPlayback(id, std::move(clip), false);
  p.isMain = true;
  p.scheduled = true;
  p.startAt = startAt;
  Record(AudioEventKind::Schedule, p, now);
  if (AcquireVoice(p))
    StartOnDevice(p);
  else
    Record(AudioEventKind::Virtualize, p, now);
}

void AudioMixer::SetScheduledEndTime(AudioSourceId id, double time) {
  // A time already past ends the sound at the next update.
  if (Playback* p = MainOf(id)) p->endAt = std::isnan(time) ? kInfinity : std::max(time, dspTime());
}

void AudioMixer::PlayOneShot(AudioSourceId id, std::shared_ptr<const AudioClip> clip, float volumeScale) {
  if (!FindSource(id) || !Playable(clip)) return;
  double now = dspTime();
  Playback& p = NewPlayback(id, std::move(clip), true);
  p.volumeScale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f;
  p.startedAt = now;
  Record(AudioEventKind::Start, p, now);
  if (AcquireVoice(p))
    StartOnDevice(p);
  else
    Record(AudioEventKind::Virtualize, p, now);
}

void AudioMixer::Stop(AudioSourceId id) {
  Source* source = FindSource(id);
  if (!source) return;
  double now = dspTime();
  for (Playback* p : source->playbacks)
    if (!p->finished) Finish(*p, AudioEventKind::Stop, now);
}

void AudioMixer::Pause(AudioSourceId id) {
  Source* source = FindSource(id);
  if (!source) return;
  double now = dspTime();
  for (Playback* p : source->playbacks) {
    if (p->finished || p->paused) continue;
    Settle(*p, now);
    bool held = EffectivelyPaused(*p);
    p->paused = true;
    if (!held) HoldOnDevice(*p);
    Record(AudioEventKind::Pause, *p, now);
  }
}

void AudioMixer::UnPause(AudioSourceId id) {
  Source* source = FindSource(id);
  if (!source) return;
  double now = dspTime();
  for (Playback* p : source->playbacks) {
    if (p->finished || !p->paused) continue;
    p->paused = false;
    Record(AudioEventKind::UnPause, *p, now);
    if (!paused_) ResumeOnDevice(*p, now);
  }
}

bool AudioMixer::IsPlaying(AudioSourceId id) const {
  const Source* source = FindSource(id);
  if (!source) return false;
  double now = dspTime();
  for (const Playback* p : source->playbacks) {
    if (p->finished || p->paused) continue;
    if (p->scheduled || Looping(*p)) return true;
    double raw = p->position + (EffectivelyPaused(*p) ? 0.0 : (now - p->anchor) * Pitch(*p));
    if (raw < p->length) return true;
  }
  return false;
}

double AudioMixer::Time(AudioSourceId id) const {
  const Playback* p = MainOf(id);
  return p ? LivePosition(*p, dspTime()) : 0.0;
}

void AudioMixer::SetTime(AudioSourceId id, double seconds) {
  Playback* p = MainOf(id);
  if (!p) return;
  double len = p->length;
  double t = std::isfinite(seconds) ? std::clamp(seconds, 0.0, len) : 0.0;
  if (t >= len && Looping(*p)) t = 0;
  double now = dspTime();
  p->position = t;
  p->anchor = now;
  if (p->voice < 0 || !p->onDevice) return;
  if (p->scheduled)
    StartOnDevice(*p);  // re-issue the start with the new offset
  else
    device_->Seek(p->voice, t);
}

// ---- Frame update ------------------------------------------------------------------------------

void AudioMixer::Update(double unscaledDeltaTime) {
  double dt = std::isfinite(unscaledDeltaTime) ? std::max(0.0, unscaledDeltaTime) : 0.0;

  // What the frame changed reaches the device before it plays the frame's audio.
  device_->SetListener(listenerPosition_, listenerRotation_, masterVolume_);
  for (Playback* p : voiceOwner_)
    if (p && p->onDevice && !p->finished) device_->Update(p->voice, ParamsFor(*p));

  device_->Advance(dt);
  double now = dspTime();

  batching_ = true;
  // One pass over every sound: it advances, finished records leave the list (keeping the order of
  // the rest) and the silent ones waiting for a voice are noted for RestoreVirtual. The records
  // are scattered; each is asked for some sounds ahead of its turn.
  constexpr size_t kAhead = 8;
  const size_t count = playbacks_.size();
  waiting_.clear();
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(playbacks_[i + kAhead].get());
    Playback& p = *playbacks_[i];
    if (!p.finished) Advance(p, now);
    if (p.finished) {
      Retire(std::move(playbacks_[i]));
      continue;
    }
    if (p.voice < 0 && !EffectivelyPaused(p)) waiting_.push_back(&p);
    if (kept != i) playbacks_[kept] = std::move(playbacks_[i]);
    ++kept;
  }
  playbacks_.resize(kept);
  RestoreVirtual(now);
  batching_ = false;
  FlushEvents();
}

void AudioMixer::Advance(Playback& p, double now) {
  if (EffectivelyPaused(p)) {
    p.anchor = now;
    if (p.endAt <= now) Finish(p, AudioEventKind::Stop, p.endAt);
    return;
  }
  float pitch = Pitch(p);
  if (p.scheduled) {
    if (p.endAt <= now && p.endAt <= p.startAt) {
      Finish(p, AudioEventKind::Stop, p.endAt);
      return;
    }
    if (p.startAt > now) {
      p.anchor = now;
      return;
    }
    p.scheduled = false;
    p.anchor = p.startedAt = p.startAt;
    Record(AudioEventKind::Start, p, p.startAt);
  }
  double from = p.anchor;
  double pos = p.position + (now - from) * pitch;
  p.anchor = now;
  double len = p.length;
  double naturalEnd = kInfinity;
  if (!Looping(p) && pos >= len) naturalEnd = pitch > 0 ? from + (len - p.position) / pitch : now;
  if (p.endAt <= now && p.endAt <= naturalEnd) {
    p.position = std::min(len, p.position + (std::max(p.endAt, from) - from) * pitch);
    Finish(p, AudioEventKind::Stop, p.endAt);
  } else if (naturalEnd <= now) {
    p.position = len;
    Finish(p, AudioEventKind::End, naturalEnd);
  } else {
    p.position = Looping(p) && pos >= len ? std::fmod(pos, len) : pos;
  }
}

// ---- Voices ------------------------------------------------------------------------------------

int AudioMixer::voicesInUse() const {
  return static_cast<int>(std::count_if(voiceOwner_.begin(), voiceOwner_.end(), [](Playback* p) { return p; }));
}

int AudioMixer::PriorityOf(const Playback& p) const { return p.priority; }

bool AudioMixer::AcquireVoice(Playback& p) {
  int chosen = -1;
  for (size_t v = 0; v < voiceOwner_.size(); ++v)
    if (!voiceOwner_[v]) {
      chosen = static_cast<int>(v);
      break;
    }
  if (chosen < 0) {
    // The least important sound, the earliest to get its voice among equals, gives way unless it
    // is more important than the newcomer.
    Playback* victim = nullptr;
    int victimPriority = 0;
    for (Playback* owner : voiceOwner_) {
      int priority = PriorityOf(*owner);
      if (!victim || priority > victimPriority ||
          (priority == victimPriority && owner->voiceSerial < victim->voiceSerial)) {
        victim = owner;
        victimPriority = priority;
      }
    }
    if (!victim || victimPriority < PriorityOf(p)) return false;
    chosen = victim->voice;
    if (victim->onDevice) device_->Stop(chosen);
    victim->onDevice = false;
    victim->voice = -1;
    voiceOwner_[chosen] = nullptr;
    Record(AudioEventKind::Virtualize, *victim, dspTime());
  }
  voiceOwner_[chosen] = &p;
  p.voice = chosen;
  p.voiceSerial = nextVoiceSerial_++;
  return true;
}

void AudioMixer::StartOnDevice(Playback& p) {
  if (p.voice < 0) return;
  if (EffectivelyPaused(p)) {
    // The voice stays reserved; the sound starts on the device when the pause ends.
    if (p.onDevice) device_->Stop(p.voice);
    p.onDevice = false;
    return;
  }
  std::optional<double> startAt;
  if (p.scheduled) startAt = p.startAt;
  device_->Start(p.voice, p.clip, ParamsFor(p), p.position, startAt);
  p.onDevice = true;
}

void AudioMixer::HoldOnDevice(Playback& p) {
  if (p.voice < 0 || !p.onDevice) return;
  if (p.scheduled) {
    // A pending start cannot be paused on the device: drop it and issue it again on resume.
    device_->Stop(p.voice);
    p.onDevice = false;
  } else {
    device_->Pause(p.voice);
  }
}

void AudioMixer::ResumeOnDevice(Playback& p, double now) {
  p.anchor = now;
  // A start that fell due during the pause happens now.
  if (p.scheduled && p.startAt < now) p.startAt = now;
  if (p.voice < 0) {
    if (AcquireVoice(p)) {
      Record(AudioEventKind::Restore, p, now);
      StartOnDevice(p);
    }
    return;
  }
  if (p.onDevice)
    device_->Resume(p.voice);
  else
    StartOnDevice(p);
}

void AudioMixer::ReleaseOnDevice(Playback& p, bool natural) {
  if (p.voice < 0) return;
  if (p.onDevice) {
    if (natural)
      device_->Release(p.voice);
    else
      device_->Stop(p.voice);
  }
  voiceOwner_[p.voice] = nullptr;
  p.voice = -1;
  p.onDevice = false;
}

void AudioMixer::RestoreVirtual(double now) {
  // The sounds waiting for a voice were noted by the frame's pass. With every voice busy nothing
  // can come back; otherwise the free voices go to the most important (lowest priority number),
  // the earliest started among equals: only as many as there are free voices are put in order.
  size_t free = static_cast<size_t>(std::count(voiceOwner_.begin(), voiceOwner_.end(), nullptr));
  std::vector<Playback*>& waiting = waiting_;
  if (free == 0 || waiting.empty()) return;
  auto first = [](const Playback* a, const Playback* b) {
    if (a->priority != b->priority) return a->priority < b->priority;
    return a->serial < b->serial;
  };
  size_t restored = std::min(free, waiting.size());
  std::partial_sort(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(restored), waiting.end(), first);
  for (size_t i = 0; i < restored; ++i) {
    Playback* p = waiting[i];
    if (!AcquireVoice(*p)) break;
    Record(AudioEventKind::Restore, *p, now);
    StartOnDevice(*p);
  }
}

void AudioMixer::Finish(Playback& p, AudioEventKind kind, double when) {
  if (p.finished) return;
  Record(kind, p, when);
  ReleaseOnDevice(p, kind == AudioEventKind::End);
  p.finished = true;
  p.isMain = false;
  if (Source* source = FindSource(p.source)) --source->sounds;
}

void AudioMixer::Retire(std::unique_ptr<Playback> owned) {
  Playback* p = owned.get();
  if (Source* source = FindSource(p->source)) std::erase(source->playbacks, p);
  p->clip.reset();
  freePlaybacks_.push_back(std::move(owned));
}

// ---- Derived values ----------------------------------------------------------------------------

bool AudioMixer::EffectivelyPaused(const Playback& p) const { return p.paused || paused_; }

bool AudioMixer::Looping(const Playback& p) const { return p.looping; }

float AudioMixer::Pitch(const Playback& p) const { return p.pitch; }

void AudioMixer::Settle(Playback& p, double now) {
  if (!p.scheduled && !EffectivelyPaused(p)) p.position += (now - p.anchor) * Pitch(p);
  if (!p.scheduled) p.anchor = now;
}

double AudioMixer::LivePosition(const Playback& p, double now) const {
  if (p.scheduled) return p.position;
  double pos = p.position + (EffectivelyPaused(p) ? 0.0 : (now - p.anchor) * Pitch(p));
  double len = p.length;
  if (pos < len) return pos;
  return Looping(p) ? std::fmod(pos, len) : len;
}

VoiceParams AudioMixer::ParamsFor(const Playback& p) const {
  VoiceParams v;
  const Source* source = FindSource(p.source);
  if (!source) return v;
  const AudioSourceSettings& s = source->settings;
  v.gain = s.mute ? 0.0f : ClampVolume(s.volume) * p.volumeScale;
  v.pitch = ClampPitch(s.pitch);
  v.looping = Looping(p);
  v.spatialBlend = std::isfinite(s.spatialBlend) ? Mathf::Clamp01(s.spatialBlend) : 0.0f;
  v.worldPosition = s.position;
  v.localPosition = Quaternion::Inverse(listenerRotation_) * (s.position - listenerPosition_);
  v.rolloffMode = s.rolloffMode;
  v.minDistance = std::max(s.minDistance, 0.001f);
  v.maxDistance = std::max(s.maxDistance, v.minDistance);
  v.attenuation = RolloffGain(s.rolloffMode, v.localPosition.Magnitude(), v.minDistance, v.maxDistance);
  return v;
}

float AudioMixer::HeardGain(const Playback& p) const {
  VoiceParams v = ParamsFor(p);
  return masterVolume_ * v.gain * Mathf::LerpUnclamped(1.0f, v.attenuation, v.spatialBlend);
}

// ---- Inspection and history --------------------------------------------------------------------

AudioPlaybackInfo AudioMixer::Info(const Playback& p) const {
  AudioPlaybackInfo i;
  i.source = p.source;
  i.clip = p.clip->name();
  i.oneShot = p.oneShot;
  i.scheduled = p.scheduled;
  i.paused = p.paused;
  i.virtualVoice = p.voice < 0;
  i.voice = p.voice;
  double now = dspTime();
  i.startTime = p.scheduled ? p.startAt : p.startedAt;
  i.endTime = p.endAt;
  i.position = LivePosition(p, now);
  i.heardGain = HeardGain(p);
  return i;
}

std::vector<AudioPlaybackInfo> AudioMixer::Playbacks() const {
  std::vector<AudioPlaybackInfo> out;
  for (const auto& p : playbacks_)
    if (!p->finished) out.push_back(Info(*p));
  return out;
}

std::vector<AudioPlaybackInfo> AudioMixer::Playbacks(AudioSourceId id) const {
  std::vector<AudioPlaybackInfo> out;
  if (const Source* source = FindSource(id))
    for (const Playback* p : source->playbacks)
      if (!p->finished) out.push_back(Info(*p));
  return out;
}

void AudioMixer::Record(AudioEventKind kind, const Playback& p, double when) {
  AudioEvent e;
  e.dspTime = when;
  e.kind = kind;
  e.source = p.source;
  if (const Source* source = FindSource(p.source)) e.label = source->label;
  e.clip = p.clipName;
  e.oneShot = p.oneShot;
  if (batching_)
    pendingEvents_.push_back(std::move(e));
  else
    Append(std::move(e));
}

void AudioMixer::FlushEvents() {
  StableSort(pendingEvents_, pendingScratch_, [](const AudioEvent& a, const AudioEvent& b) { return a.dspTime < b.dspTime; });
  for (auto& e : pendingEvents_) Append(std::move(e));
  pendingEvents_.clear();
}

void AudioMixer::Append(AudioEvent e) {
  history_.push_back(e);
}

std::string_view AudioMixer::Name(std::string_view text) {
  auto it = names_.find(text);
  if (it == names_.end()) it = names_.emplace(text).first;
  return *it;
}

}  // namespace fl
