// What OpenAL Soft actually mixes, rendered into memory through the loopback device, and the
// real-device backend with its fall-back to the null device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/audio/audio_mixer.h"
#include "platform/core/log.h"
#include "tests/audio/wav_writer.h"

namespace fl::test {
namespace {

constexpr int kRate = 44100;

struct Level {
  double left = 0, right = 0;
  double peak = 0;
  double Total() const { return std::sqrt(left * left + right * right); }
};

// RMS per channel of interleaved stereo frames [from, to).
Level Measure(const std::vector<float>& mix, size_t from, size_t to) {
  Level l;
  to = std::min(to, mix.size() / 2);
  if (to <= from) return l;
  for (size_t i = from; i < to; ++i) {
    l.left += mix[2 * i] * mix[2 * i];
    l.right += mix[2 * i + 1] * mix[2 * i + 1];
    l.peak = std::max({l.peak, std::fabs(double(mix[2 * i])), std::fabs(double(mix[2 * i + 1]))});
  }
  l.left = std::sqrt(l.left / (to - from));
  l.right = std::sqrt(l.right / (to - from));
  return l;
}

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    mixer = AudioMixer::Create(AudioBackend::Loopback, {.voices = 8, .loopbackFrequency = kRate, .captureMix = true});
    SetLogToStderr(true);
    if (mixer->backend() != AudioBackend::Loopback) GTEST_SKIP() << "OpenAL loopback rendering is unavailable";
    ASSERT_EQ(mixer->mixFrequency(), kRate);
  }
  // Renders `seconds` in frames of 1/60 s and returns the mix rendered.
  std::vector<float> Render(double seconds) {
    int frames = static_cast<int>(std::llround(seconds * 60));
    for (int i = 0; i < frames; ++i) mixer->Update(1.0 / 60.0);
    return mixer->TakeCapturedMix();
  }
  // Level of a steady tone played by a source with these settings, measured after its start.
  Level ToneLevel(const AudioSourceSettings& settings) {
    AudioSourceId s = mixer->CreateSource();
    mixer->SetSource(s, settings);
    mixer->Update(0);  // settings reach the device before the render
    mixer->Play(s, tone);
    std::vector<float> mix = Render(0.25);
    mixer->DestroySource(s);
    Render(0.05);
    return Measure(mix, kRate / 20, kRate / 5);
  }

  std::unique_ptr<AudioMixer> mixer;
  std::shared_ptr<const AudioClip> tone = MakeClip("tone", 1.0, kRate, true);
};

TEST_F(Loopback, APlayedClipIsHeardAndSilenceFollowsItsEnd) {
  auto shortTone = MakeClip("short", 0.2, kRate, true);
  AudioSourceId s = mixer->CreateSource();
  std::vector<float> before = Render(0.1);
  EXPECT_EQ(Measure(before, 0, before.size() / 2).peak, 0.0);
  mixer->Play(s, shortTone);
  std::vector<float> mix = Render(0.5);
  EXPECT_DOUBLE_EQ(mixer->dspTime(), 0.6);  // the clock is the rendered samples
  EXPECT_GT(Measure(mix, 0, kRate / 5).Total(), 0.05);
  EXPECT_LT(Measure(mix, kRate / 4, kRate / 2).peak, 1e-4);
  EXPECT_FALSE(mixer->IsPlaying(s));
}

TEST_F(Loopback, PausedSoundsAreSilentUntilResumed) {
  AudioSourceSettings looping;
  looping.loop = true;
  AudioSourceId s = mixer->CreateSource();
  mixer->SetSource(s, looping);
  mixer->Play(s, tone);
  EXPECT_GT(Measure(Render(0.2), 2000, 8000).Total(), 0.05);

  mixer->Pause(s);
  EXPECT_LT(Measure(Render(0.3), 1000, 13000).peak, 1e-4);
  mixer->UnPause(s);
  EXPECT_GT(Measure(Render(0.2), 2000, 8000).Total(), 0.05);

  mixer->SetPaused(true);  // the game-wide pause
  EXPECT_LT(Measure(Render(0.3), 1000, 13000).peak, 1e-4);
  mixer->SetPaused(false);
  EXPECT_GT(Measure(Render(0.2), 2000, 8000).Total(), 0.05);
}

TEST_F(Loopback, AFlatSoundIsCentredAndAPositionalOneIsPannedLeftHandedly) {
  AudioSourceSettings flat;
  Level centre = ToneLevel(flat);
  EXPECT_GT(centre.left, 0.05);
  EXPECT_NEAR(centre.left, centre.right, 1e-3);

  AudioSourceSettings right;
  right.spatialBlend = 1;
  right.position = {1, 0, 0};  // +X is the listener's right
  Level r = ToneLevel(right);
  EXPECT_GT(r.right, 4 * r.left);

  // The listener faces +X; then +Z (forward in the world) lies on its left. Without the flip of Z
  // into OpenAL's right-handed frame this would come out on the right.
  mixer->SetListener({0, 0, 0}, Quaternion::Euler(0, 90, 0));
  AudioSourceSettings north;
  north.spatialBlend = 1;
  north.position = {0, 0, 1};
  Level l = ToneLevel(north);
  EXPECT_GT(l.left, 4 * l.right);

  // Half blended: still to the left, but less sharply.
  north.spatialBlend = 0.5f;
  Level half = ToneLevel(north);
  EXPECT_GT(half.left, half.right * 1.2);
  EXPECT_LT(half.left, half.right * 4);
}

TEST_F(Loopback, DistanceRolloffMatchesWhatTheMixerReports) {
  AudioSourceSettings near;
  near.spatialBlend = 1;
  near.position = {0, 0, 0.5f};
  double reference = ToneLevel(near).Total();
  ASSERT_GT(reference, 0.05);

  struct Case {
    AudioRolloffMode mode;
    float distance, blend;
  };
  const Case cases[] = {
      {AudioRolloffMode::Logarithmic, 4, 1},
      {AudioRolloffMode::Linear, 3, 1},
      {AudioRolloffMode::Linear, 7, 1},
      {AudioRolloffMode::Logarithmic, 4, 0.5f},
  };
  for (const auto& c : cases) {
    AudioSourceSettings s;
    s.spatialBlend = c.blend;
    s.rolloffMode = c.mode;
    s.minDistance = 1;
    s.maxDistance = 9;
    s.position = {0, 0, c.distance};  // straight ahead: same panning as the reference
    double expected = Mathf::LerpUnclamped(1, RolloffGain(c.mode, c.distance, 1, 9), c.blend);
    double heard = ToneLevel(s).Total() / reference;
    if (c.blend < 1) {
      EXPECT_NEAR(heard, expected, 0.1) << "blend " << c.blend;  // the wider spread shifts the pan law
    } else {
      EXPECT_NEAR(heard, expected, 0.01) << "mode " << static_cast<int>(c.mode) << " at " << c.distance;
    }
  }
}

// Near starts are queued behind silence; a looping clip waits on the device and the render is split
// at its start. Both land on their frame.
TEST_F(Loopback, AScheduledStartIsSampleExact) {
  for (bool loop : {false, true}) {
    AudioSourceId s = mixer->CreateSource();
    AudioSourceSettings settings;
    settings.loop = loop;
    mixer->SetSource(s, settings);
    double now = mixer->dspTime();
    mixer->PlayScheduled(s, tone, now + 0.4);  // inside a frame
    std::vector<float> mix = Render(0.6);
    size_t first = 0;
    while (first < mix.size() / 2 && std::fabs(mix[2 * first]) < 1e-4 && std::fabs(mix[2 * first + 1]) < 1e-4)
      ++first;
    EXPECT_NEAR(static_cast<double>(first), 0.4 * kRate, 4.0) << (loop ? "looping" : "once");
    mixer->DestroySource(s);
    Render(0.1);
  }
}

TEST(OpenALDevice, OpensTheNullOutputWhenAskedAndKeepsTheApi) {
  const char* drivers = std::getenv("ALSOFT_DRIVERS");
  if (!drivers || std::string(drivers) != "null") GTEST_SKIP() << "needs ALSOFT_DRIVERS=null";
  SetLogToStderr(false);
  auto mixer = AudioMixer::Create(AudioBackend::OpenAL, {.voices = 4});
  SetLogToStderr(true);
  ASSERT_EQ(mixer->backend(), AudioBackend::OpenAL);
  EXPECT_NE(mixer->device().name().find("OpenAL"), std::string::npos);
  EXPECT_EQ(mixer->voiceCount(), 4);
  AudioSourceId s = mixer->CreateSource();
  mixer->Play(s, MakeClip("tone", 0.5, kRate, true));
  mixer->Update(1.0 / 60.0);
  EXPECT_TRUE(mixer->IsPlaying(s));
  EXPECT_GE(mixer->dspTime(), 0.0);
  mixer->Stop(s);
  EXPECT_FALSE(mixer->IsPlaying(s));
}

// Run with ALSOFT_DRIVERS naming no usable driver (see tests/audio/CMakeLists.txt).
TEST(OpenALFallback, NoDeviceFallsBackToTheNullDeviceWithALogLine) {
  const char* drivers = std::getenv("ALSOFT_DRIVERS");
  if (!drivers || std::string(drivers) != "none") GTEST_SKIP() << "needs ALSOFT_DRIVERS=none";
  std::vector<std::string> lines;
  SetLogToStderr(false);
  int sink = AddLogSink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
  auto mixer = AudioMixer::Create(AudioBackend::OpenAL, {.voices = 4});
  RemoveLogSink(sink);
  SetLogToStderr(true);
  EXPECT_EQ(mixer->backend(), AudioBackend::Null);
  EXPECT_EQ(mixer->device().name(), "null");
  bool logged = false;
  for (auto& l : lines) logged |= l.find("using the null audio device") != std::string::npos;
  EXPECT_TRUE(logged);
  mixer->Update(0.5);
  EXPECT_DOUBLE_EQ(mixer->dspTime(), 0.5);
}

}  // namespace
}  // namespace fl::test
