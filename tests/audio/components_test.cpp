// AudioSource and AudioListener on a headless engine with the null audio device: scene fields,
// play on enable, following objects, stopping with their objects, and the clock of a paused game.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/audio/null/null_audio_device.h"
#include "tests/audio/wav_writer.h"
#include "tests/core/engine_fixture.h"

namespace fl::test {
namespace {

// Drives audio components through engine frames and reads the outcome back from the mixer, its
// event history and the null device. The fixture installs an audio system with eight voices and
// two named clips, and its helper hands out sources on inactive objects. A test sets the fields,
// switches the object on, plays and then steps the engine, since a moved object or changed field
// of a sounding source reaches the mixer during a frame. The last fixture installs no audio system
// and runs the same calls without one.
class AudioComponents : public EngineTest {
 protected:
  AudioComponents() {
    audio = &InstallAudioSystem(engine, CreateAudioSystem(AudioBackend::Null, {.voices = 8}));
    // The device belongs to the mixer; this pointer is a view for reading voices and must not
    // outlive the audio system. The cast gives null for any other kind of device.
    device = dynamic_cast<NullAudioDevice*>(&audio->mixer().device());
    audio->clips().Add(MakeClip("click", 0.25));
    audio->clips().Add(MakeClip("music", 2.0));
  }
  // Fills in the name and the pointer by hand, as a resolved clip field would have them. The cast
  // is needed because FindClip returns a pointer to const and the asset holds a non-const one.
  Asset<AudioClip> Clip(const std::string& name) {
    Asset<AudioClip> a;
    a.name = name;
    a.ptr = std::const_pointer_cast<AudioClip>(audio->FindClip(name));
    return a;
  }
  // An inactive object with a source, so that fields can be set before its hooks run.
  AudioSource* NewSource(const std::string& name, const std::string& clip, bool playOnAwake) {
    SceneObject* o = engine.CreateObject(name);
    o->SetActive(false);
    auto* s = o->AddComponent<AudioSource>();
    s->clip = Clip(clip);
    s->playOnAwake = playOnAwake;
    // The object comes back inactive, so a test has to switch it on before the source can play.
    return s;
  }
  // Asks the mixer rather than the component, so one-shots are listed as well as the main sound.
  std::vector<AudioPlaybackInfo> PlayingOn(const AudioSource* s) const { return audio->mixer().Playbacks(s->sourceId()); }

  AudioSystem* audio = nullptr;
  NullAudioDevice* device = nullptr;
};

TEST_F(AudioComponents, SceneFieldsReadByName) {
  const TypeInfo* type = TypeRegistry::Get().Find("AudioSource");
  ASSERT_NE(type, nullptr);
  ASSERT_NE(TypeRegistry::Get().Find("AudioListener"), nullptr);
  AudioSource* s = NewSource("Speaker", "click", false);
  FieldContext ctx;
  ctx.engine = &engine;
  struct Case {
    const char* field;
    Value value;
  };
  // Values are written as scene data would give them: clips and modes by name, floats as plain
  // numbers. The source starts with the clip "click", so finding "music" later shows that the name
  // was looked up.
  const Case cases[] = {{"clip", "music"},       {"volume", 0.5},       {"pitch", 1.5},
                        {"loop", true},          {"playOnAwake", true}, {"spatialBlend", 1.0},
                        {"minDistance", 3.0},    {"maxDistance", 40.0}, {"rolloffMode", "Linear"},
                        {"mute", true},          {"priority", 10}};
  for (const auto& c : cases) {
    const FieldInfo* f = type->FindField(c.field);
    ASSERT_NE(f, nullptr) << c.field;
    EXPECT_TRUE(f->read(s, c.value, ctx)) << c.field << ": " << ctx.error;
  }
  EXPECT_EQ(s->clip.get()->name(), "music");
  EXPECT_EQ(s->volume, 0.5f);
  EXPECT_EQ(s->rolloffMode, AudioRolloffMode::Linear);
  EXPECT_EQ(s->priority, 10);
  EXPECT_TRUE(s->mute);

  // A fresh context, so the message checked below can come from this read alone.
  FieldContext bad;
  bad.engine = &engine;
  EXPECT_FALSE(type->FindField("clip")->read(s, "no_such_sound", bad));
  EXPECT_NE(bad.error.find("unknown audio clip \"no_such_sound\""), std::string::npos) << bad.error;
  FieldContext badMode;
  badMode.engine = &engine;
  EXPECT_FALSE(type->FindField("rolloffMode")->read(s, "Exponential", badMode));
}

TEST_F(AudioComponents, PlayOnAwakePlaysEachTimeTheSourceIsEnabled) {
  AudioSource* s = NewSource("Music", "music", true);
  EXPECT_FALSE(s->isPlaying());
  s->object().SetActive(true);
  // The sound starts with the activation itself; no frame has run yet.
  EXPECT_TRUE(s->isPlaying());
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  s->SetEnabled(true);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.0f);

  AudioSource* quiet = NewSource("Quiet", "music", false);
  quiet->object().SetActive(true);
  EXPECT_FALSE(quiet->isPlaying());
}

TEST_F(AudioComponents, DeactivatingOrDestroyingTheObjectStopsItsSounds) {
  AudioSource* s = NewSource("Gun", "music", false);
  s->object().SetActive(true);
  s->Play();
  s->PlayOneShot(Clip("click"));
  EXPECT_EQ(PlayingOn(s).size(), 2u);
  s->object().SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(PlayingOn(s).empty());
  s->Play();  // an inactive source does not play
  EXPECT_FALSE(s->isPlaying());

  s->object().SetActive(true);
  s->Play();
  // The id is taken while the source exists, because s must not be used once its object is
  // destroyed.
  AudioSourceId id = s->sourceId();
  engine.Destroy(&s->object());
  // A frame runs before the checks, so they hold whether the object goes at once or at the end of
  // a frame.
  Step();
  EXPECT_EQ(audio->mixer().source(id), nullptr);
  EXPECT_EQ(audio->mixer().voicesInUse(), 0);
}

TEST_F(AudioComponents, SourcesAndTheListenerFollowTheirObjects) {
  SceneObject* camera = engine.CreateObject("Main Camera");
  camera->AddComponent<AudioListener>();
  // A yaw of 90 turns the listener from +Z to +X, which puts world +Z on its left. A source 3 m
  // along +Z is therefore at x = -3 in listener space.
  camera->transform().SetPositionAndRotation({5, 1, 0}, Quaternion::Euler(0, 90, 0));
  AudioSource* s = NewSource("Radio", "music", false);
  s->spatialBlend = 1;
  s->object().SetActive(true);
  s->Play();
  s->object().transform().SetPosition({5, 1, 3});  // 3 m along +Z: the listener's left
  Step();
  const VoiceParams& p = device->voice(PlayingOn(s).at(0).voice).params;
  EXPECT_EQ(p.worldPosition, (Vector3{5, 1, 3}));
  EXPECT_NEAR(p.localPosition.x, -3.0f, 1e-4);
  // At 3 m the gain is 1/3, the logarithmic curve for a minimum distance of 1.
  EXPECT_NEAR(p.attenuation, 1.0f / 3.0f, 1e-5);
  EXPECT_EQ(device->listenerPosition(), (Vector3{5, 1, 0}));

  s->volume = 0.5f;  // a field changed by gameplay reaches the device the next frame
  Step();
  EXPECT_FLOAT_EQ(device->voice(PlayingOn(s).at(0).voice).params.gain, 0.5f);
}

TEST_F(AudioComponents, OnlySourcesWithASoundAreFollowedAndASilentOneCatchesUpWhenItPlays) {
  AudioSource* s = NewSource("Radio", "click", false);
  s->object().SetActive(true);
  // A reference into the mixer's own record, so the checks below see its current values without
  // asking again. It is good only while the source exists.
  const AudioSourceSettings& mixed = *audio->mixer().source(s->sourceId());
  s->volume = 0.3f;
  s->object().transform().SetPosition({1, 2, 3});
  Step(3);
  EXPECT_EQ(mixed.volume, 1.0f) << "a silent source is left alone";
  // No frame runs between this and the checks, so the values can only have come over with the call
  // itself.
  s->Play();
  EXPECT_EQ(mixed.volume, 0.3f) << "the play call brings everything over";
  EXPECT_EQ(mixed.position, (Vector3{1, 2, 3}));
  s->volume = 0.6f;
  s->object().transform().SetPosition({4, 5, 6});
  Step();
  EXPECT_EQ(mixed.volume, 0.6f) << "while it sounds it follows every frame";
  EXPECT_EQ(mixed.position, (Vector3{4, 5, 6}));
  s->Pause();
  s->volume = 0.7f;
  Step(30);  // longer than the clip: a paused sound is not over
  // A paused source is still followed, though it is not heard.
  EXPECT_EQ(mixed.volume, 0.7f);
  s->UnPause();
  Step(30);  // the click ends
  ASSERT_FALSE(s->isPlaying());
  s->volume = 0.2f;
  Step();
  EXPECT_EQ(mixed.volume, 0.7f) << "silent again";
  s->PlayOneShot(Clip("click"));
  // Changed after the call on purpose: 0.9 can reach the mixer only by following, not as part of
  // starting the one-shot.
  s->volume = 0.9f;
  Step();
  EXPECT_EQ(mixed.volume, 0.9f) << "a one-shot counts as a sound";
}

TEST_F(AudioComponents, TheMostRecentlyEnabledListenerHears) {
  SceneObject* a = engine.CreateObject("CamA");
  a->transform().SetPosition({1, 0, 0});
  a->AddComponent<AudioListener>();
  SceneObject* b = engine.CreateObject("CamB");
  b->transform().SetPosition({2, 0, 0});
  b->AddComponent<AudioListener>();
  EXPECT_TRUE(Logged("2 audio listeners are enabled"));
  Step();
  EXPECT_EQ(device->listenerPosition(), (Vector3{2, 0, 0}));
  // Listener A was never switched off, so hearing falls back to it at x = 1.
  b->SetActive(false);
  Step();
  EXPECT_EQ(device->listenerPosition(), (Vector3{1, 0, 0}));
}

TEST_F(AudioComponents, TheClockRunsOnUnscaledFrameTimeWhileTheGameIsPaused) {
  AudioSource* s = NewSource("Music", "music", true);
  s->object().SetActive(true);
  Step(30, 1.0f / 60.0f);
  EXPECT_NEAR(audio->dspTime(), 0.5, 1e-6);
  // Stops game time only. The next 30 frames of 1/60 s still move the audio clock from 0.5 to 1.0.
  engine.time().timeScale = 0;
  Step(30, 1.0f / 60.0f);
  EXPECT_NEAR(audio->dspTime(), 1.0, 1e-6);
  EXPECT_NEAR(s->time(), 1.0f, 1e-5);  // game pause is not audio pause

  audio->SetPaused(true);  // the pause of all audio
  Step(30, 1.0f / 60.0f);
  EXPECT_NEAR(s->time(), 1.0f, 1e-5);
  EXPECT_TRUE(s->isPlaying());
  audio->SetPaused(false);
  Step(30, 1.0f / 60.0f);
  // The position was held at 1.0 during the audio pause and now gains 0.5, still short of the
  // clip's 2 s.
  EXPECT_NEAR(s->time(), 1.5f, 1e-5);
}

// The pooled one-shot sound object: a copy is placed, given a clip and played, and switches itself
// off after the clip's length; reusing the copy restarts it cleanly.
TEST_F(AudioComponents, APooledSoundObjectPlaysAtAPointAndIsReused) {
  AudioSource* s = NewSource("TempAudio", "click", false);
  s->object().SetActive(true);
  for (Vector3 at : {Vector3{1, 0, 0}, Vector3{0, 0, 9}}) {
    s->object().transform().SetPosition(at);
    s->spatialBlend = 1;
    s->minDistance = 3;
    s->maxDistance = 500;
    s->Play();
    // Read before any frame runs: Play itself has to bring the new position over, or a reused
    // object would start at its old place.
    EXPECT_EQ(device->voice(PlayingOn(s).at(0).voice).params.worldPosition, at);
    StepSeconds(0.25f);
    EXPECT_FALSE(s->isPlaying());
    // What a pool does between uses. With play on awake off, switching the object on again starts
    // nothing, which keeps the count of ends at one per round.
    s->object().SetActive(false);
    s->object().SetActive(true);
  }
  int ends = 0;
  for (const auto& e : audio->mixer().history())
    if (e.kind == AudioEventKind::End && e.label == "/TempAudio") ++ends;
  // Sounds that were cut would be recorded as Stop, so two End events show that both ran their
  // full length.
  EXPECT_EQ(ends, 2);
}

TEST_F(AudioComponents, ScheduledPlayOnAComponentStartsOnTheClock) {
  AudioSource* s = NewSource("Auto1", "click", false);
  s->object().SetActive(true);
  Step(6);
  // The time falls within the next six frames, and the recorded start has to be this very value
  // and not the time of a frame.
  double at = audio->dspTime() + 0.05;
  s->PlayScheduled(at);
  EXPECT_TRUE(s->isPlaying());
  Step(6);
  std::vector<double> starts;
  for (const auto& e : audio->mixer().history())
    if (e.kind == AudioEventKind::Start) starts.push_back(e.dspTime);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_DOUBLE_EQ(starts[0], at);
  // An end time equal to the present clock cuts the sound at the next update.
  s->SetScheduledEndTime(audio->dspTime());
  Step();
  EXPECT_FALSE(s->isPlaying());
}

class NoAudioService : public EngineTest {};

TEST_F(NoAudioService, SourcesAreSilentAndHarmless) {
  SceneObject* o = engine.CreateObject("Speaker");
  auto* s = o->AddComponent<AudioSource>();
  o->AddComponent<AudioListener>();
  s->Play();
  s->PlayOneShot(std::shared_ptr<const AudioClip>(MakeClip("x", 0.1)));
  s->PlayScheduled(1.0);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.0f);
  // Frames and destruction are run too, because following an object and letting go of a source
  // would also need the audio system.
  Step(3);
  engine.Destroy(o);
  Step();
}

}  // namespace
}  // namespace fl::test
