#include <algorithm>
#include <filesystem>

#include "platform/audio/audio.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/services.h"

namespace fl {

AudioSystem::AudioSystem(std::unique_ptr<AudioMixer> mixer) : mixer_(std::move(mixer)) {}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SourceStarted(AudioSource* source) {
  if (source->sounding_) return;
  source->sounding_ = true;
  sounding_.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source) {
  if (!source->sounding_) return;
  source->sounding_ = false;
  std::erase(sounding_, source);
}

void AudioSystem::ListenerEnabled(AudioListener* listener) {
  std::erase(listeners_, listener);
  listeners_.push_back(listener);
  if (listeners_.size() > warnedListeners_) {
    Log("Audio: " + std::to_string(listeners_.size()) + " audio listeners are enabled; the most recently enabled one, on \"" +
        listener->object().Path() + "\", hears the scene");
    warnedListeners_ = listeners_.size();
  }
}

void AudioSystem::ListenerDisabled(AudioListener* listener) {
  std::erase(listeners_, listener);
  warnedListeners_ = std::max<size_t>(1, listeners_.size());
}

void AudioSystem::OnLateFrame(Engine& engine) {
  if (const AudioListener* l = listener()) {
    const Transform& t = l->transform();
    mixer_->SetListener(t.position(), t.rotation());
  }
  // Silent sources are not visited: their fields reach the mixer with their next play call. A
  // source whose sounds all finished (in the last frame's update or since) leaves the list here, in
  // the same look at its mixer record as its sync.
  // Each source costs misses on three scattered places (the component, its object with the
  // pose, the mixer's record): the pass asks for them a few sources ahead, the component first.
  constexpr size_t kAhead = 8;
  const size_t n = sounding_.size();
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i + 2 * kAhead < n) {
      const char* c = reinterpret_cast<const char*>(sounding_[i + 2 * kAhead]);
      for (size_t line = 0; line < sizeof(AudioSource); line += 64) __builtin_prefetch(c + line);
    }
    if (i + kAhead < n) {
      const AudioSource* ahead = sounding_[i + kAhead];
      mixer_->PrefetchSource(ahead->sourceId());
      // The object's active flag shares a line with its layer; the world matrix gives the position.
      ahead->object().PrefetchPose();
    }
    AudioSource* s = sounding_[i];
    if (!mixer_->HasSound(s->sourceId())) {
      s->sounding_ = false;
      continue;
    }
    if (s->isActiveAndEnabled()) s->Sync();
    sounding_[kept++] = s;
  }
  sounding_.resize(kept);
  mixer_->Update(engine.time().unscaledDeltaTime);
}

std::unique_ptr<AudioSystem> CreateAudioSystem(AudioBackend backend, const AudioOptions& options) {
  return std::make_unique<AudioSystem>(AudioMixer::Create(backend, options));
}

AudioSystem& InstallAudioSystem(Engine& engine, std::unique_ptr<AudioSystem> system) {
  AudioSystem& audio = EngineLoop::Of(engine).AddService<AudioSystem>(std::move(system));
  AudioSystem* raw = &audio;
  engine.assets().SetLoader<AudioClip>([raw](const std::string& name, std::string&) {
    // Clips are immutable; the asset slot is typed non-const only for the field codec.
    return std::const_pointer_cast<AudioClip>(raw->FindClip(name));
  });
  return audio;
}

namespace {

// Windowed runs play through OpenAL (falling back to the null device when no output opens);
// headless runs use the null device, whose clock follows the fixed frame time.
void InstallAudio(Engine& engine, const RunConfig& config) {
  AudioBackend backend = config.headless ? AudioBackend::Null : AudioBackend::OpenAL;
  AudioSystem& audio = InstallAudioSystem(engine, CreateAudioSystem(backend));
  std::filesystem::path root = config.generatedRoot.empty() ? DefaultGeneratedRoot() : config.generatedRoot;
  std::filesystem::path folder = root / "audio";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    LogWarning("Audio: no generated sounds in \"" + folder.string() + "\"; scenes that name clips will not load");
    return;
  }
  auto report = audio.clips().LoadFolder(folder);
  Log("Audio: " + std::to_string(report.loaded) + " clips loaded from \"" + folder.string() + "\" (" +
      audio.mixer().device().name() + ")");
}

}  // namespace

FL_SERVICE_INSTALLER(Audio, InstallAudio)

}  // namespace fl
