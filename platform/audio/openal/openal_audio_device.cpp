// OpenAL Soft backend: a real output device, or a loopback device that renders the mix into memory.
//
// Coordinates: the engine is left-handed (X right, Y up, Z forward), OpenAL right-handed with the
// listener looking down -Z. A point (x, y, z) maps to (x, y, -z); the listener's "at" and "up"
// vectors map the same way, which keeps left and right where the engine has them.
//
// Spatial blend: 0 plays the voice relative to the listener at its origin, unspatialised (stereo
// stays stereo, mono is centred) and without roll-off. 1 places it at its world position with the
// voice's own distance model (linear or inverse distance, clamped) when AL_EXT_source_distance_model
// is present. In between, the voice sits relative to the listener in its true direction, its
// directional focus widened with AL_EXT_SOURCE_RADIUS as the blend falls (a source whose radius
// encloses the listener surrounds it), and the mixer's roll-off gain blended towards 1.
//
// Scheduled starts: a start at most kPrefixHorizon seconds ahead is made sample-exact by queueing a
// buffer of silence of the right length before the clip; later starts (and looping clips, or starts
// in mid-clip) wait until their time comes. A real device then starts them at the first engine frame
// at or after it, skipping into the clip by however late that is; the loopback device splits its
// rendering at the start, so they are sample-exact there as well.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "platform/audio/audio_mixer.h"
#include "platform/core/log.h"

namespace fl {

namespace {

constexpr double kPrefixHorizon = 1.0;
constexpr int kRenderChunk = 1024;
constexpr float kPi = 3.14159265358979f;

ALfloat ToAL(float v) { return static_cast<ALfloat>(v); }

struct ALVector {
  ALfloat x, y, z;
};
// Engine (left-handed) to OpenAL (right-handed).
ALVector MapPoint(Vector3 v) { return {ToAL(v.x), ToAL(v.y), ToAL(-v.z)}; }

class OpenALAudioDevice : public AudioDevice {
 public:
  OpenALAudioDevice(ALCdevice* device, ALCcontext* context, bool loopback, int frequency, bool capture);
  ~OpenALAudioDevice() override;

  bool ok() const { return !voices_.empty() || requestedVoices_ == 0; }
  void CreateVoices(int count);

  std::string name() const override { return name_; }
  int voiceCount() const override { return static_cast<int>(voices_.size()); }
  double Clock() const override;
  void Advance(double unscaledDeltaTime) override;
  void SetListener(Vector3 position, Quaternion rotation, float gain) override;
  void Start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params, double offset,
             std::optional<double> startAt) override;
  void Update(int voice, const VoiceParams& params) override;
  void Pause(int voice) override;
  void Resume(int voice) override;
  void Seek(int voice, double offsetSeconds) override;
  void Stop(int voice) override;
  void Release(int voice) override;
  int mixFrequency() const override { return loopback_ ? frequency_ : 0; }
  std::vector<float> TakeCapturedMix() override {
    std::vector<float> out;
    out.swap(captured_);
    return out;
  }

 private:
  struct Voice {
    ALuint source = 0;
    std::shared_ptr<const AudioClip> clip;
    ALuint silence = 0;        // queued silence buffer of a sample-exact scheduled start
    double silenceSeconds = 0;
    bool pending = false;      // waiting for pendingAt before it starts
    double pendingAt = 0;
    double pendingOffset = 0;
    VoiceParams params;
    bool hasParams = false;
  };

  void MakeCurrent() const;
  Voice* At(int v) { return v >= 0 && static_cast<size_t>(v) < voices_.size() ? &voices_[v] : nullptr; }
  ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip);
  void Reset(Voice& v);
  void PlayFrom(Voice& v, double offset);
  void PlayAfterSilence(Voice& v, double delay);
  void ApplyParams(Voice& v, const VoiceParams& p, bool force);
  void StartDuePending();
  void CheckError(const char* what) const;

  ALCdevice* device_;
  ALCcontext* context_;
  bool loopback_;
  int frequency_;
  bool capture_;
  int requestedVoices_ = 0;
  std::string name_;
  std::vector<Voice> voices_;
  struct CachedBuffer {
    ALuint buffer = 0;
    std::weak_ptr<const AudioClip> clip;
  };
  std::unordered_map<uint64_t, CachedBuffer> buffers_;

  bool hasSourceDistanceModel_ = false;
  bool hasSourceRadius_ = false;
  bool hasSpatialize_ = false;
  LPALCRENDERSAMPLESSOFT renderSamples_ = nullptr;
  LPALCGETINTEGER64VSOFT getInteger64_ = nullptr;
  ALCint64SOFT clockBase_ = 0;
  std::chrono::steady_clock::time_point wallBase_;
  mutable double lastClock_ = 0;

  // Loopback: frames rendered so far, the fraction of a frame owed, and the captured mix.
  int64_t renderedFrames_ = 0;
  double frameDebt_ = 0;
  std::vector<float> captured_;
  std::vector<float> scratch_;
};

OpenALAudioDevice::OpenALAudioDevice(ALCdevice* device, ALCcontext* context, bool loopback, int frequency,
                                     bool capture)
    : device_(device), context_(context), loopback_(loopback), frequency_(frequency), capture_(capture) {
  MakeCurrent();
  const ALCchar* devName = alcGetString(device_, ALC_DEVICE_SPECIFIER);
  name_ = std::string(loopback ? "OpenAL loopback" : "OpenAL") + (devName ? std::string(": ") + devName : "");
  hasSourceDistanceModel_ = alIsExtensionPresent("AL_EXT_source_distance_model");
  hasSourceRadius_ = alIsExtensionPresent("AL_EXT_SOURCE_RADIUS");
  hasSpatialize_ = alIsExtensionPresent("AL_SOFT_source_spatialize");
  if (hasSourceDistanceModel_) alEnable(AL_SOURCE_DISTANCE_MODEL);
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alDopplerFactor(0.0f);  // the game wants no Doppler shift
  if (loopback_) {
    renderSamples_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device_, "alcRenderSamplesSOFT"));
  } else if (alcIsExtensionPresent(device_, "ALC_SOFT_device_clock")) {
    getInteger64_ = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device_, "alcGetInteger64vSOFT"));
    if (getInteger64_) getInteger64_(device_, ALC_DEVICE_CLOCK_SOFT, 1, &clockBase_);
  }
  wallBase_ = std::chrono::steady_clock::now();
}

OpenALAudioDevice::~OpenALAudioDevice() {
  MakeCurrent();
  for (Voice& v : voices_) {
    Reset(v);
    alDeleteSources(1, &v.source);
  }
  for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b.buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context_);
  alcCloseDevice(device_);
}

void OpenALAudioDevice::MakeCurrent() const {
  if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
}

void OpenALAudioDevice::CheckError(const char* what) const {
  ALenum err = alGetError();
  if (err != AL_NO_ERROR) LogWarning(std::string("Audio: OpenAL error ") + std::to_string(err) + " in " + what);
}

void OpenALAudioDevice::CreateVoices(int count) {
  MakeCurrent();
  requestedVoices_ = count;
  alGetError();
  for (int i = 0; i < count; ++i) {
    Voice v;
    alGenSources(1, &v.source);
    if (alGetError() != AL_NO_ERROR) break;
    alSourcef(v.source, AL_MAX_GAIN, 16.0f);  // one-shot volume scales above 1 are allowed
    alSourcef(v.source, AL_MIN_GAIN, 0.0f);
    voices_.push_back(v);
  }
  if (static_cast<int>(voices_.size()) < count)
    Log("Audio: OpenAL gave " + std::to_string(voices_.size()) + " of " + std::to_string(count) + " voices");
}

double OpenALAudioDevice::Clock() const {
  double t;
  if (loopback_) {
    t = static_cast<double>(renderedFrames_) / frequency_;
  } else if (getInteger64_) {
    MakeCurrent();
    ALCint64SOFT now = 0;
    getInteger64_(device_, ALC_DEVICE_CLOCK_SOFT, 1, &now);
    t = static_cast<double>(now - clockBase_) * 1e-9;
  } else {
    t = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBase_).count();
  }
  lastClock_ = std::max(lastClock_, t);
  return lastClock_;
}

void OpenALAudioDevice::Advance(double unscaledDeltaTime) {
  MakeCurrent();
  if (!loopback_) {
    StartDuePending();  // at the first frame at or after its time, skipping in by the lateness
    return;
  }
  frameDebt_ += std::max(0.0, unscaledDeltaTime) * frequency_;
  auto frames = static_cast<int64_t>(std::floor(frameDebt_));
  frameDebt_ -= static_cast<double>(frames);
  while (frames > 0) {
    StartDuePending();
    // A chunk ends where the next waiting start falls due, so that it begins on its own frame.
    int64_t chunk = std::min<int64_t>(frames, kRenderChunk);
    for (const Voice& v : voices_) {
      if (!v.pending) continue;
      auto due = static_cast<int64_t>(std::ceil(v.pendingAt * frequency_)) - renderedFrames_;
      if (due > 0) chunk = std::min(chunk, due);
    }
    scratch_.resize(static_cast<size_t>(chunk) * 2);
    renderSamples_(device_, scratch_.data(), static_cast<ALCsizei>(chunk));
    if (capture_) captured_.insert(captured_.end(), scratch_.begin(), scratch_.end());
    renderedFrames_ += chunk;
    frames -= chunk;
  }
}

void OpenALAudioDevice::StartDuePending() {
  double now = Clock();
  for (Voice& v : voices_) {
    if (!v.pending || v.pendingAt > now) continue;
    v.pending = false;
    double late = std::max(0.0, now - v.pendingAt);
    double offset = v.pendingOffset + late * std::max(0.0f, v.params.pitch);
    if (v.clip && (v.params.looping || offset < v.clip->lengthSeconds())) {
      double len = v.clip->lengthSeconds();
      PlayFrom(v, v.params.looping ? std::fmod(offset, len) : offset);
    }
  }
}

void OpenALAudioDevice::SetListener(Vector3 position, Quaternion rotation, float gain) {
  MakeCurrent();
  ALVector p = MapPoint(position);
  ALVector at = MapPoint(rotation * Vector3::Forward());
  ALVector up = MapPoint(rotation * Vector3::Up());
  ALfloat orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
  alListener3f(AL_POSITION, p.x, p.y, p.z);
  alListenerfv(AL_ORIENTATION, orientation);
  alListenerf(AL_GAIN, std::max(0.0f, gain));
}

ALuint OpenALAudioDevice::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
  auto it = buffers_.find(clip->id());
  if (it != buffers_.end()) return it->second.buffer;
  // Drop the copies of clips nobody holds any more (a playing voice holds its clip).
  for (auto i = buffers_.begin(); i != buffers_.end();) {
    if (i->second.clip.expired()) {
      alDeleteBuffers(1, &i->second.buffer);
      i = buffers_.erase(i);
    } else {
      ++i;
    }
  }
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  auto data = clip->data();
  alBufferData(buffer, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, data.data(),
               static_cast<ALsizei>(data.size_bytes()), clip->frequency());
  CheckError("uploading a clip");
  buffers_[clip->id()] = {buffer, clip};
  return buffer;
}

void OpenALAudioDevice::Reset(Voice& v) {
  alSourceStop(v.source);
  alSourcei(v.source, AL_BUFFER, 0);  // detaches a static buffer and unqueues a queue
  if (v.silence) {
    alDeleteBuffers(1, &v.silence);
    v.silence = 0;
  }
  v.silenceSeconds = 0;
  v.pending = false;
}

void OpenALAudioDevice::PlayFrom(Voice& v, double offset) {
  Reset(v);
  alSourcei(v.source, AL_BUFFER, static_cast<ALint>(BufferFor(v.clip)));
  alSourcei(v.source, AL_LOOPING, v.params.looping ? AL_TRUE : AL_FALSE);
  // An offset set on a stopped source applies when it plays.
  alSourcef(v.source, AL_SEC_OFFSET, static_cast<ALfloat>(std::max(0.0, offset)));
  alSourcePlay(v.source);
  CheckError("starting a voice");
}

void OpenALAudioDevice::PlayAfterSilence(Voice& v, double delay) {
  Reset(v);
  const AudioClip& clip = *v.clip;
  auto frames = static_cast<size_t>(std::llround(delay * clip.frequency()));
  if (frames == 0) {
    PlayFrom(v, 0.0);
    return;
  }
  std::vector<int16_t> zeros(frames * static_cast<size_t>(clip.channels()), 0);
  alGenBuffers(1, &v.silence);
  alBufferData(v.silence, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, zeros.data(),
               static_cast<ALsizei>(zeros.size() * sizeof(int16_t)), clip.frequency());
  v.silenceSeconds = static_cast<double>(frames) / clip.frequency();
  ALuint queue[2] = {v.silence, BufferFor(v.clip)};
  alSourcei(v.source, AL_LOOPING, AL_FALSE);
  alSourceQueueBuffers(v.source, 2, queue);
  alSourcePlay(v.source);
  CheckError("scheduling a voice");
}

void OpenALAudioDevice::Start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params,
                              double offset, std::optional<double> startAt) {
  Voice* v = At(voice);
  if (!v || !clip) return;
  MakeCurrent();
  Reset(*v);
  v->clip = clip;
  ApplyParams(*v, params, true);
  double now = Clock();
  if (startAt && *startAt > now) {
    double delay = *startAt - now;
    if (delay <= kPrefixHorizon && !params.looping && offset <= 0.0) {
      PlayAfterSilence(*v, delay);
    } else {
      v->pending = true;
      v->pendingAt = *startAt;
      v->pendingOffset = offset;
    }
    return;
  }
  PlayFrom(*v, offset);
}

void OpenALAudioDevice::ApplyParams(Voice& v, const VoiceParams& p, bool force) {
  if (!force && v.hasParams) {
    const VoiceParams& o = v.params;
    bool same = o.gain == p.gain && o.pitch == p.pitch && o.looping == p.looping &&
                o.spatialBlend == p.spatialBlend && o.worldPosition == p.worldPosition &&
                o.localPosition == p.localPosition && o.attenuation == p.attenuation &&
                o.rolloffMode == p.rolloffMode && o.minDistance == p.minDistance && o.maxDistance == p.maxDistance;
    if (same) return;
  }
  v.params = p;
  v.hasParams = true;
  ALuint s = v.source;
  float blend = std::clamp(p.spatialBlend, 0.0f, 1.0f);
  alSourcef(s, AL_PITCH, std::max(0.0f, p.pitch));
  if (!v.silence) alSourcei(s, AL_LOOPING, p.looping ? AL_TRUE : AL_FALSE);
  if (blend <= 0.0f) {
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0, 0, 0);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    if (hasSourceRadius_) alSourcef(s, AL_SOURCE_RADIUS, 0.0f);
    if (hasSpatialize_) alSourcei(s, AL_SOURCE_SPATIALIZE_SOFT, AL_FALSE);
    alSourcef(s, AL_GAIN, p.gain);
  } else if (blend >= 1.0f && hasSourceDistanceModel_) {
    ALVector pos = MapPoint(p.worldPosition);
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSource3f(s, AL_POSITION, pos.x, pos.y, pos.z);
    alSourcei(s, AL_DISTANCE_MODEL,
              p.rolloffMode == AudioRolloffMode::Linear ? AL_LINEAR_DISTANCE_CLAMPED : AL_INVERSE_DISTANCE_CLAMPED);
    alSourcef(s, AL_REFERENCE_DISTANCE, p.minDistance);
    alSourcef(s, AL_MAX_DISTANCE, p.maxDistance);
    alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
    if (hasSourceRadius_) alSourcef(s, AL_SOURCE_RADIUS, 0.0f);
    if (hasSpatialize_) alSourcei(s, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
    alSourcef(s, AL_GAIN, p.gain);
  } else {
    // Direction only, at distance 1 from the listener; the mixer's roll-off carries the distance.
    float len = p.localPosition.Magnitude();
    Vector3 dir = len > 1e-4f ? p.localPosition / len : Vector3::Zero();
    ALVector pos = MapPoint(dir);
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, pos.x, pos.y, pos.z);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    if (hasSourceRadius_) {
      // Angular spread (1 - blend) x 360 degrees. At distance 1 a radius r < 1 spans 2 asin(r);
      // a radius r >= 1 encloses the listener and spans 360 - 180 / r degrees.
      float spread = (1.0f - blend) * 2.0f * kPi;
      float radius = spread <= kPi ? std::sin(spread * 0.5f) : 1.0f / (2.0f * std::max(blend, 1e-3f));
      alSourcef(s, AL_SOURCE_RADIUS, radius);
    }
    if (hasSpatialize_) alSourcei(s, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
    alSourcef(s, AL_GAIN, p.gain * (1.0f + (p.attenuation - 1.0f) * blend));
  }
}

void OpenALAudioDevice::Update(int voice, const VoiceParams& params) {
  Voice* v = At(voice);
  if (!v || !v->clip) return;
  MakeCurrent();
  ApplyParams(*v, params, false);
}

void OpenALAudioDevice::Pause(int voice) {
  Voice* v = At(voice);
  if (!v) return;
  MakeCurrent();
  alSourcePause(v->source);
}

void OpenALAudioDevice::Resume(int voice) {
  Voice* v = At(voice);
  if (!v || !v->clip || v->pending) return;
  MakeCurrent();
  ALint state = 0;
  alGetSourcei(v->source, AL_SOURCE_STATE, &state);
  if (state == AL_PAUSED) alSourcePlay(v->source);
}

void OpenALAudioDevice::Seek(int voice, double offsetSeconds) {
  Voice* v = At(voice);
  if (!v || !v->clip) return;
  MakeCurrent();
  if (v->pending) {
    v->pendingOffset = offsetSeconds;
    return;
  }
  ALint state = 0;
  alGetSourcei(v->source, AL_SOURCE_STATE, &state);
  if (state == AL_STOPPED || state == AL_INITIAL) {
    PlayFrom(*v, offsetSeconds);  // the clip had run out on the device just before the seek
    return;
  }
  // A queued start counts its offset from the start of the silence.
  alSourcef(v->source, AL_SEC_OFFSET, static_cast<ALfloat>(v->silenceSeconds + std::max(0.0, offsetSeconds)));
  CheckError("seeking a voice");
}

void OpenALAudioDevice::Stop(int voice) {
  Voice* v = At(voice);
  if (!v) return;
  MakeCurrent();
  Reset(*v);
  v->clip.reset();
  v->hasParams = false;
}

void OpenALAudioDevice::Release(int voice) {
  // The last samples may still be in flight: leave the source to stop by itself; the next Start on
  // this voice resets it.
  Voice* v = At(voice);
  if (!v) return;
  v->pending = false;
}

}  // namespace

std::unique_ptr<AudioDevice> CreateOpenALAudioDevice(int voices) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    Log("Audio: alcOpenDevice found no output device");
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context) {
    Log("Audio: could not create an OpenAL context");
    alcCloseDevice(device);
    return nullptr;
  }
  alcMakeContextCurrent(context);
  auto d = std::make_unique<OpenALAudioDevice>(device, context, false, 0, false);
  d->CreateVoices(voices);
  if (!d->ok()) {
    Log("Audio: OpenAL gave no voices");
    return nullptr;
  }
  Log("Audio: playing through " + d->name());
  return d;
}

std::unique_ptr<AudioDevice> CreateLoopbackAudioDevice(int voices, int frequency, bool captureMix) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    Log("Audio: OpenAL has no ALC_SOFT_loopback extension");
    return nullptr;
  }
  auto openLoopback =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
      alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  if (!openLoopback || !formatSupported || !alcGetProcAddress(nullptr, "alcRenderSamplesSOFT")) {
    Log("Audio: OpenAL loopback functions are missing");
    return nullptr;
  }
  ALCdevice* device = openLoopback(nullptr);
  if (!device) {
    Log("Audio: could not open an OpenAL loopback device");
    return nullptr;
  }
  frequency = std::clamp(frequency, 8000, 192000);
  if (!formatSupported(device, frequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    Log("Audio: OpenAL loopback cannot render stereo float at " + std::to_string(frequency) + " Hz");
    alcCloseDevice(device);
    return nullptr;
  }
  // Plain stereo panning: no HRTF and no output limiter, so the rendered mix is what the gains say.
  ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                    ALC_FREQUENCY, frequency, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
  ALCcontext* context = alcCreateContext(device, attrs);
  if (!context) {
    Log("Audio: could not create an OpenAL loopback context");
    alcCloseDevice(device);
    return nullptr;
  }
  alcMakeContextCurrent(context);
  auto d = std::make_unique<OpenALAudioDevice>(device, context, true, frequency, captureMix);
  d->CreateVoices(voices);
  if (!d->ok()) return nullptr;
  return d;
}

}  // namespace fl
