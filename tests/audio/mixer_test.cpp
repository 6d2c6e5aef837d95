// The mixer on the null device: what plays, when, for how long and how loud, all on the audio
// clock that the test advances by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/null/null_audio_device.h"
#include "platform/core/log.h"
#include "tests/audio/wav_writer.h"

namespace fl::test {
namespace {

// Plays sounds on a mixer whose clock moves only when a test calls Update, then checks positions,
// voices and recorded events against times worked out by hand. A test creates a source, gives it
// settings, starts a clip and runs the clock in frames. What the mixer believes is read from its
// playbacks and history, and what it passed on is read from the null device. Many of the expected
// event times lie between two updates, since starts and ends are recorded at their exact moment. A
// smaller pool of two voices is used where sounds have to compete.
class NullMixer : public ::testing::Test {
 protected:
  explicit NullMixer(int voices = 8) {
    auto d = std::make_unique<NullAudioDevice>(voices);
    // The pointer is taken before the move. The mixer owns the device from then on, so this is
    // valid as long as the mixer lives.
    device = d.get();
    mixer = std::make_unique<AudioMixer>(std::move(d));
  }
  // Advances the audio clock in frames of `dt` seconds.
  void Run(double seconds, double dt = 0.125) {
    // Rounds to the nearest whole frame, because a plain cast could lose one when the division
    // lands just below a whole number. The default frame of 0.125 s is exact in binary, so its
    // sums carry no rounding error.
    int frames = static_cast<int>(std::llround(seconds / dt));
    for (int i = 0; i < frames; ++i) mixer->Update(dt);
  }
  // Copies the events of one kind in the order of the history, oldest first.
  std::vector<AudioEvent> Events(AudioEventKind kind) const {
    std::vector<AudioEvent> out;
    for (const auto& e : mixer->history())
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  AudioPlaybackInfo Only(AudioSourceId id) const {
    auto list = mixer->Playbacks(id);
    EXPECT_EQ(list.size(), 1u);
    // A failed expectation does not leave this function, so an empty list has to be handled here;
    // calling front() on it would be undefined.
    return list.empty() ? AudioPlaybackInfo{} : list.front();
  }

  NullAudioDevice* device = nullptr;
  std::unique_ptr<AudioMixer> mixer;
  std::shared_ptr<const AudioClip> oneSecond = MakeClip("one", 1.0);
  std::shared_ptr<const AudioClip> quarter = MakeClip("quarter", 0.25);
};

TEST_F(NullMixer, TheClockAdvancesByExactlyTheFrameTimesGiven) {
  EXPECT_EQ(mixer->dspTime(), 0.0);
  mixer->Update(1.0 / 60.0);
  mixer->Update(1.0 / 60.0);
  mixer->Update(0.5);
  mixer->Update(-1.0);  // ignored
  EXPECT_DOUBLE_EQ(mixer->dspTime(), 2.0 / 60.0 + 0.5);
}

TEST_F(NullMixer, APlayedClipRunsForItsLengthThenEnds) {
  AudioSourceId s = mixer->CreateSource("gun");
  mixer->Play(s, oneSecond);
  EXPECT_TRUE(mixer->IsPlaying(s));
  EXPECT_TRUE(device->voice(Only(s).voice).active);
  Run(0.5);
  EXPECT_DOUBLE_EQ(mixer->Time(s), 0.5);
  EXPECT_TRUE(mixer->IsPlaying(s));
  // The clock is now at 1.125, past the clip's length of 1.0. The End event below carries the
  // moment the clip ran out, not the time of the last update.
  Run(0.625);
  EXPECT_FALSE(mixer->IsPlaying(s));
  EXPECT_TRUE(mixer->Playbacks(s).empty());
  EXPECT_EQ(mixer->voicesInUse(), 0);
  auto ends = Events(AudioEventKind::End);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_DOUBLE_EQ(ends[0].dspTime, 1.0);  // inside a frame, yet exact
  EXPECT_EQ(ends[0].label, "gun");
  EXPECT_EQ(ends[0].clip, "one");
}

TEST_F(NullMixer, PitchScalesHowFastTheClipRuns) {
  AudioSourceId s = mixer->CreateSource();
  AudioSourceSettings fast;
  fast.pitch = 2;
  mixer->SetSource(s, fast);
  mixer->Play(s, oneSecond);
  Run(0.25);
  // A quarter second at pitch 2 covers half a second of the clip.
  EXPECT_DOUBLE_EQ(mixer->Time(s), 0.5);
  fast.pitch = 0;  // a zero time scale holds the sound
  mixer->SetSource(s, fast);
  Run(1.0);
  EXPECT_DOUBLE_EQ(mixer->Time(s), 0.5);
  EXPECT_TRUE(mixer->IsPlaying(s));
  // Half a second of the clip is left, which takes 1.0 s at this pitch. With 0.25 s at double
  // speed and 1.0 s held before it, the end falls at 2.25 while the clock runs on to 2.5.
  fast.pitch = 0.5;
  mixer->SetSource(s, fast);
  Run(1.25);
  EXPECT_FALSE(mixer->IsPlaying(s));
  EXPECT_DOUBLE_EQ(Events(AudioEventKind::End).at(0).dspTime, 0.25 + 1.0 + 1.0);
}

// Per-source calls act on that source's sounds only, also after finished sounds of others were
// cleared out from between them.
TEST_F(NullMixer, PlayPitchAndStopReachOnlyTheirOwnSourceAfterOthersFinished) {
  AudioSourceId a = mixer->CreateSource("a"), b = mixer->CreateSource("b"), c = mixer->CreateSource("c");
  mixer->Play(a, quarter);
  mixer->Play(b, oneSecond);
  mixer->Play(c, oneSecond);
  Run(0.375);  // a's quarter is over
  mixer->Play(c, oneSecond);  // cuts c's first sound; both finished records are cleared out
  AudioSourceSettings fast;
  fast.pitch = 2;
  mixer->SetSource(b, fast);
  Run(0.125);
  // Sound b ran 0.375 s at normal pitch, then 0.125 s at double pitch, which adds 0.25. The change
  // of pitch does not rescale what was already played.
  EXPECT_DOUBLE_EQ(mixer->Time(b), 0.375 + 0.25);
  EXPECT_DOUBLE_EQ(mixer->Time(c), 0.125);
  mixer->Stop(b);
  EXPECT_FALSE(mixer->IsPlaying(b));
  EXPECT_TRUE(mixer->IsPlaying(c));
  EXPECT_EQ(mixer->Playbacks(c).size(), 1u);
}

TEST_F(NullMixer, ALoopingClipWrapsUntilLoopingIsSwitchedOff) {
  AudioSourceId s = mixer->CreateSource();
  AudioSourceSettings looping;
  looping.loop = true;
  mixer->SetSource(s, looping);
  mixer->Play(s, quarter);
  Run(1.125);
  EXPECT_TRUE(mixer->IsPlaying(s));
  // After 1.125 s the 0.25 s clip has gone round four times and is 0.125 into the fifth.
  EXPECT_DOUBLE_EQ(mixer->Time(s), 0.125);
  EXPECT_TRUE(device->voice(Only(s).voice).params.looping);
  // Switching looping off lets the current round finish. It has 0.125 s left at 1.125, hence the
  // end at 1.25.
  looping.loop = false;
  mixer->SetSource(s, looping);
  Run(0.25);
  EXPECT_FALSE(mixer->IsPlaying(s));
  EXPECT_DOUBLE_EQ(Events(AudioEventKind::End).at(0).dspTime, 1.25);
}

TEST_F(NullMixer, PlayRestartsFromTheBeginningAndCutsThePreviousSound) {
  AudioSourceId s = mixer->CreateSource();
  mixer->Play(s, oneSecond);
  Run(0.5);
  mixer->Play(s, quarter);
  EXPECT_EQ(mixer->Time(s), 0.0);
  ASSERT_EQ(mixer->Playbacks(s).size(), 1u);
  EXPECT_EQ(Only(s).clip, "quarter");
  // A sound that is replaced is recorded as Stop; End is kept for sounds that run out.
  auto stops = Events(AudioEventKind::Stop);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].clip, "one");
}

TEST_F(NullMixer, OneShotsLayerOverTheMainSoundAndStopEndsThemAll) {
  AudioSourceId s = mixer->CreateSource("ui");
  AudioSourceSettings half;
  half.volume = 0.5;
  mixer->SetSource(s, half);
  mixer->Play(s, oneSecond);
  mixer->PlayOneShot(s, quarter, 1.6f);
  mixer->PlayOneShot(s, quarter, 1.0f);
  // The main sound is listed first, then the one-shots in the order they were started, and the
  // checks below rely on that.
  auto list = mixer->Playbacks(s);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_FLOAT_EQ(list[0].heardGain, 0.5f);
  EXPECT_FLOAT_EQ(list[1].heardGain, 0.8f);  // a scale above 1 is kept: 0.5 x 1.6
  EXPECT_NE(list[0].voice, list[1].voice);

  // Replacing the main sound leaves the one-shots alone, and the one-shots end on their own.
  mixer->Play(s, oneSecond);
  // Still three: the new main sound took the place of the old one and was not added to it.
  EXPECT_EQ(mixer->Playbacks(s).size(), 3u);
  // Longer than the one-shots of 0.25 s and shorter than the main sound, so just the main sound
  // remains.
  Run(0.375);
  ASSERT_EQ(mixer->Playbacks(s).size(), 1u);
  EXPECT_FALSE(Only(s).oneShot);

  mixer->PlayOneShot(s, quarter);
  mixer->Stop(s);
  EXPECT_FALSE(mixer->IsPlaying(s));
  EXPECT_TRUE(mixer->Playbacks(s).empty());
  EXPECT_EQ(mixer->voicesInUse(), 0);
}

TEST_F(NullMixer, AOneShotAloneMakesTheSourcePlayButHasNoTime) {
  AudioSourceId s = mixer->CreateSource();
  mixer->PlayOneShot(s, quarter);
  Run(0.125);
  EXPECT_TRUE(mixer->IsPlaying(s));
  // Time speaks of the main sound, and a source with nothing but a one-shot has none.
  EXPECT_EQ(mixer->Time(s), 0.0);
  Run(0.125);
  EXPECT_FALSE(mixer->IsPlaying(s));
}

TEST_F(NullMixer, PauseHoldsTheSourceAndUnPauseGoesOnFromThere) {
  AudioSourceId s = mixer->CreateSource();
  mixer->Play(s, oneSecond);
  mixer->PlayOneShot(s, quarter);
  Run(0.125);
  mixer->Pause(s);
  EXPECT_FALSE(mixer->IsPlaying(s));
  // The device voices have to be held too, or they would run on while the mixer's positions stand
  // still.
  for (const auto& p : mixer->Playbacks(s)) EXPECT_TRUE(device->voice(p.voice).paused);
  Run(2.0);
  EXPECT_DOUBLE_EQ(mixer->Time(s), 0.125);
  EXPECT_EQ(mixer->Playbacks(s).size(), 2u);  // the short one-shot has not run out while paused
  mixer->UnPause(s);
  EXPECT_TRUE(mixer->IsPlaying(s));
  for (const auto& p : mixer->Playbacks(s)) EXPECT_FALSE(device->voice(p.voice).paused);
  Run(0.125);
  EXPECT_DOUBLE_EQ(mixer->Time(s), 0.25);
  EXPECT_EQ(mixer->Playbacks(s).size(), 1u);
  // The one-shot played 0.125 s, was held for 2.0 s and then played its last 0.125 s.
  EXPECT_DOUBLE_EQ(Events(AudioEventKind::End).at(0).dspTime, 2.25);
}

TEST_F(NullMixer, PausingAllFreezesEverySoundWhileTheClockRuns) {
  AudioSourceId music = mixer->CreateSource("music");
  AudioSourceId shot = mixer->CreateSource("shot");
  AudioSourceSettings looping;
  looping.loop = true;
  mixer->SetSource(music, looping);
  mixer->Play(music, oneSecond);
  mixer->Play(shot, quarter);
  Run(0.125);
  // The source's own pause and the global one are kept apart, so ending the second must not end
  // the first.
  mixer->Pause(shot);  // paused by itself too: stays paused after the global pause ends
  mixer->SetPaused(true);
  Run(3.0);
  EXPECT_DOUBLE_EQ(mixer->dspTime(), 3.125);
  EXPECT_DOUBLE_EQ(mixer->Time(music), 0.125);
  EXPECT_TRUE(mixer->IsPlaying(music));  // a game-wide pause is not the source's own pause
  EXPECT_TRUE(device->voice(Only(music).voice).paused);
  // Starting a sound during the pause holds it as well.
  AudioSourceId late = mixer->CreateSource();
  mixer->Play(late, quarter);
  Run(1.0);
  // Started during the pause, the sound is held at its beginning although the clock moved on by a
  // second.
  EXPECT_DOUBLE_EQ(mixer->Time(late), 0.0);

  mixer->SetPaused(false);
  Run(0.125);
  EXPECT_DOUBLE_EQ(mixer->Time(music), 0.25);
  EXPECT_DOUBLE_EQ(mixer->Time(late), 0.125);
  // Unchanged since before the global pause, because the source's own pause is still in force.
  EXPECT_DOUBLE_EQ(mixer->Time(shot), 0.125);
  EXPECT_FALSE(mixer->IsPlaying(shot));
  EXPECT_TRUE(device->voice(Only(late).voice).active);
  EXPECT_FALSE(device->voice(Only(late).voice).paused);
}

TEST_F(NullMixer, AScheduledSoundStartsExactlyAtItsTimeOnTheClock) {
  AudioSourceId s = mixer->CreateSource("auto1");
  Run(0.5);
  mixer->PlayScheduled(s, quarter, 0.8);
  EXPECT_TRUE(mixer->IsPlaying(s));  // a scheduled source counts as playing
  AudioPlaybackInfo info = Only(s);
  EXPECT_TRUE(info.scheduled);
  ASSERT_TRUE(device->voice(info.voice).startAt.has_value());
  EXPECT_DOUBLE_EQ(*device->voice(info.voice).startAt, 0.8);  // the device gets the exact time
  // The clock is at 0.75, just short of the start time.
  Run(0.25);
  EXPECT_TRUE(Only(s).scheduled);
  EXPECT_EQ(mixer->Time(s), 0.0);
  Run(0.125);
  EXPECT_FALSE(Only(s).scheduled);
  // The frame from 0.75 to 0.875 contains the start, so only the part after 0.8 has been played:
  // 0.075 s. The small tolerance is there because 0.8 has no exact binary form.
  EXPECT_NEAR(mixer->Time(s), 0.875 - 0.8, 1e-12);
  auto starts = Events(AudioEventKind::Start);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_DOUBLE_EQ(starts[0].dspTime, 0.8);
  Run(0.25);
  // Counted from the exact start, 0.8 + 0.25, and not from the frame in which the start was
  // noticed.
  EXPECT_DOUBLE_EQ(Events(AudioEventKind::End).at(0).dspTime, 1.05);
}

TEST_F(NullMixer, ATimeInThePastStartsAtOnceFromTheBeginning) {
  AudioSourceId s = mixer->CreateSource();
  Run(1.0);
  // Half a second too late. The sound starts at 1.0 from its beginning and does not skip the part
  // it missed, which for this clip would be all of it.
  mixer->PlayScheduled(s, quarter, 0.5);
  Run(0.125);
  EXPECT_DOUBLE_EQ(mixer->Time(s), 0.125);
  EXPECT_DOUBLE_EQ(Events(AudioEventKind::Start).at(0).dspTime, 1.0);
}

// Rapid fire: each shot is scheduled a little ahead on the clock, alternating between two sources,
// so that the shots keep an exact rhythm whatever the frame rate and each rings out in full.
TEST_F(NullMixer, TwoAlternatingSourcesKeepAnExactRhythmAtAnUnevenFrameRate) {
  AudioSourceId sources[2] = {mixer->CreateSource("auto1"), mixer->CreateSource("auto2")};
  auto shot = MakeClip("shot", 0.15);
  // A shot is handed over once the clock is less than 0.1 s short of its time. The longest frame
  // is 1/24 s, so each start is still ahead of the clock when it is scheduled.
  const double fireRate = 0.1, lookAhead = 0.1;
  double nextFireTime = 0.2;
  int current = 0, shots = 0;
  const double frames[] = {1 / 60.0, 1 / 24.0, 1 / 90.0, 1 / 33.0};
  for (int f = 0; shots < 10; ++f) {
    mixer->Update(frames[f % 4]);
    // A loop rather than a single test, so a frame longer than the firing interval would still
    // queue all the shots that are due.
    while (nextFireTime - lookAhead < mixer->dspTime() && shots < 10) {
      // Flipped before use, so the first shot goes to the second source. That is why even shots
      // are expected from "auto2".
      current = 1 - current;
      mixer->PlayScheduled(sources[current], shot, nextFireTime);
      nextFireTime += fireRate;
      ++shots;
    }
  }
  // The last shot starts at 1.1 and was queued about 0.1 s before; one more second lets it start
  // and ring out.
  Run(1.0, 1 / 60.0);
  auto starts = Events(AudioEventKind::Start);
  ASSERT_EQ(starts.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    // The tolerance covers the rounding that builds up from adding 0.1 again and again.
    EXPECT_NEAR(starts[i].dspTime, 0.2 + 0.1 * i, 1e-9) << i;
    EXPECT_EQ(starts[i].label, i % 2 ? "auto1" : "auto2");
  }
  // A shot 0.15 s long on a source reused every 0.2 s is never cut off.
  EXPECT_TRUE(Events(AudioEventKind::Stop).empty());
  EXPECT_EQ(Events(AudioEventKind::End).size(), 10u);
}

TEST_F(NullMixer, ScheduledPlayOverASoundLetsItPlayUntilTheNewStart) {
  AudioSourceId s = mixer->CreateSource();
  mixer->Play(s, oneSecond);
  Run(0.25);
  mixer->PlayScheduled(s, quarter, 0.6);
  // The old sound is still running and the new one is waiting, and both count as playbacks.
  EXPECT_EQ(mixer->Playbacks(s).size(), 2u);
  // The clock reaches 0.75, past the switch at 0.6 and before the new clip's end at 0.85.
  Run(0.5);
  ASSERT_EQ(mixer->Playbacks(s).size(), 1u);
  EXPECT_EQ(Only(s).clip, "quarter");
  auto stops = Events(AudioEventKind::Stop);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].clip, "one");
  EXPECT_DOUBLE_EQ(stops[0].dspTime, 0.6);
  // In the history the cut comes before the start of the sound that cut it.
  auto& h = mixer->history();
  // The Stop and the Start carry the same time, so their order in the history is all that tells
  // which came first.
  EXPECT_EQ(h.back().kind, AudioEventKind::Start);
  EXPECT_DOUBLE_EQ(h.back().dspTime, 0.6);
}

TEST_F(NullMixer, AScheduledEndTimeCutsTheMainSoundOnTheClock) {
  AudioSourceId s = mixer->CreateSource();
  AudioSourceSettings looping;
  looping.loop = true;
  mixer->SetSource(s, looping);
  mixer->PlayScheduled(s, quarter, 0.5);
  // The clip loops and would not end by itself. The cut at 1.3 lies between the updates at 1.25
  // and 1.375 and is recorded as a Stop at its exact time.
  mixer->SetScheduledEndTime(s, 1.3);
  Run(1.25);
  EXPECT_TRUE(mixer->IsPlaying(s));
  Run(0.125);
  EXPECT_FALSE(mixer->IsPlaying(s));
  EXPECT_DOUBLE_EQ(Events(AudioEventKind::Stop).at(0).dspTime, 1.3);
}

TEST_F(NullMixer, AStartThatFallsDueDuringAPauseHappensWhenThePauseEnds) {
  AudioSourceId s = mixer->CreateSource();
  mixer->PlayScheduled(s, quarter, 0.5);
  mixer->SetPaused(true);
  // The voice was given its start time when the sound was scheduled, so a voice left active could
  // begin at 0.5 in the middle of the pause.
  EXPECT_FALSE(device->voice(Only(s).voice).active);  // a pending start is withdrawn
  Run(1.0);
  EXPECT_TRUE(Only(s).scheduled);
  // Takes effect at once, before any update. The start time of 0.5 has passed by then, so the
  // sound begins now, at 1.0, from its beginning.
  mixer->SetPaused(false);
  EXPECT_TRUE(device->voice(Only(s).voice).active);
  Run(0.125);
  EXPECT_DOUBLE_EQ(Events(AudioEventKind::Start).at(0).dspTime, 1.0);
  EXPECT_DOUBLE_EQ(mixer->Time(s), 0.125);
}

TEST_F(NullMixer, SetTimeSeeksTheMainSound) {
  AudioSourceId s = mixer->CreateSource();
  mixer->Play(s, oneSecond);
  // The seek reaches the device straight away: the voice's offset is checked before the clock
  // moves.
  mixer->SetTime(s, 0.75);
  EXPECT_DOUBLE_EQ(device->voice(Only(s).voice).offset, 0.75);
  Run(0.125);
  EXPECT_DOUBLE_EQ(mixer->Time(s), 0.875);
  Run(0.125);
  // From 0.75 the two runs of 0.125 reach exactly 1.0, and a sound at its full length counts as
  // over.
  EXPECT_FALSE(mixer->IsPlaying(s));
}

TEST_F(NullMixer, MuteSilencesButKeepsPlaying) {
  AudioSourceId s = mixer->CreateSource();
  AudioSourceSettings muted;
  muted.mute = true;
  mixer->SetSource(s, muted);
  mixer->Play(s, oneSecond);
  Run(0.5);
  EXPECT_TRUE(mixer->IsPlaying(s));
  // Muting acts on the gain alone, so the sound keeps its voice and its time runs on.
  EXPECT_EQ(Only(s).heardGain, 0.0f);
  EXPECT_EQ(device->voice(Only(s).voice).params.gain, 0.0f);
}

TEST_F(NullMixer, MasterVolumeScalesWhatIsHeardThroughTheListenerGain) {
  AudioSourceId s = mixer->CreateSource();
  mixer->Play(s, oneSecond);
  mixer->SetMasterVolume(0.25f);
  // A short update hands the new master volume to the device.
  mixer->Update(0.01);
  EXPECT_FLOAT_EQ(Only(s).heardGain, 0.25f);
  EXPECT_FLOAT_EQ(device->listenerGain(), 0.25f);
  // The voice gain stays at 1 because the master volume is applied once, at the listener. Applying
  // it to the voice as well would give 0.0625.
  EXPECT_FLOAT_EQ(device->voice(Only(s).voice).params.gain, 1.0f);
}

struct RolloffCase {
  AudioRolloffMode mode;
  float distance, minDistance, maxDistance, expected;
};

TEST(Rolloff, GainFollowsTheLinearAndLogarithmicCurves) {
  using M = AudioRolloffMode;
  // The logarithmic gain is the minimum divided by the distance, with the distance held between
  // minimum and maximum: 3 / 12 = 0.25. The linear gain falls from 1 at the minimum to 0 at the
  // maximum: (10 - 5.5) / 9 = 0.5. Equal limits have their own row because that formula would
  // divide by zero, and a minimum of 0 becomes 0.001 / 2 = 0.0005.
  const RolloffCase cases[] = {
      {M::Logarithmic, 0.0f, 1, 500, 1.0f},   {M::Logarithmic, 1.0f, 1, 500, 1.0f},
      {M::Logarithmic, 2.0f, 1, 500, 0.5f},   {M::Logarithmic, 10.0f, 1, 500, 0.1f},
      {M::Logarithmic, 12.0f, 3, 500, 0.25f}, {M::Logarithmic, 1000.0f, 1, 500, 1.0f / 500},  // held at max
      {M::Linear, 0.5f, 1, 10, 1.0f},         {M::Linear, 1.0f, 1, 10, 1.0f},
      {M::Linear, 5.5f, 1, 10, 0.5f},         {M::Linear, 10.0f, 1, 10, 0.0f},
      {M::Linear, 50.0f, 1, 10, 0.0f},        {M::Linear, 4.0f, 2, 2, 0.0f},  // max == min: a wall
      {M::Logarithmic, 2.0f, 0, 500, 0.0005f},  // min 0 is taken as 0.001
  };
  for (const auto& c : cases)
    EXPECT_NEAR(RolloffGain(c.mode, c.distance, c.minDistance, c.maxDistance), c.expected, 1e-6)
        << "mode " << static_cast<int>(c.mode) << " at " << c.distance;
}

TEST_F(NullMixer, HeardGainBlendsTheRolloffBySpatialBlend) {
  mixer->SetListener({10, 0, 0}, Quaternion::Identity());
  // The blend mixes full gain with the rolloff: 1 - blend + blend x rolloff. At 4 m the
  // logarithmic rolloff is 1/4 and the linear one (9 - 4) / 8 = 0.625, so half a blend gives 0.625
  // and 0.8125.
  struct Case {
    float blend;
    AudioRolloffMode mode;
    float expected;
  };
  // The source is 4 m from the listener; min 1, max 9.
  const Case cases[] = {
      {0.0f, AudioRolloffMode::Logarithmic, 1.0f},  {1.0f, AudioRolloffMode::Logarithmic, 0.25f},
      {0.5f, AudioRolloffMode::Logarithmic, 0.625f}, {1.0f, AudioRolloffMode::Linear, 0.625f},
      {0.5f, AudioRolloffMode::Linear, 0.8125f},
  };
  for (const auto& c : cases) {
    AudioSourceId s = mixer->CreateSource();
    AudioSourceSettings settings;
    settings.position = {10, 0, 4};
    settings.spatialBlend = c.blend;
    settings.rolloffMode = c.mode;
    settings.minDistance = 1;
    settings.maxDistance = 9;
    mixer->SetSource(s, settings);
    mixer->Play(s, oneSecond);
    EXPECT_NEAR(Only(s).heardGain, c.expected, 1e-6) << "blend " << c.blend;
    // Leaves the mixer without sounds for the next row.
    mixer->DestroySource(s);
  }
}

TEST_F(NullMixer, TheDeviceSeesTheSourceInListenerSpace) {
  // Listener turned to face +X (yaw 90): a source at +Z in the world is on its left.
  mixer->SetListener({0, 0, 0}, Quaternion::Euler(0, 90, 0));
  AudioSourceId s = mixer->CreateSource();
  AudioSourceSettings settings;
  settings.spatialBlend = 1;
  settings.position = {0, 0, 5};
  mixer->SetSource(s, settings);
  mixer->Play(s, oneSecond);
  // Voice parameters are looked at after an update, which carries the listener and the source to
  // the device.
  mixer->Update(0.01);
  const VoiceParams& p = device->voice(Only(s).voice).params;
  EXPECT_NEAR(p.localPosition.x, -5.0f, 1e-4);
  EXPECT_NEAR(p.localPosition.z, 0.0f, 1e-4);
  EXPECT_EQ(p.worldPosition, (Vector3{0, 0, 5}));
  // Five metres with the default minimum gives 1/5. The attenuation is handed over apart from the
  // voice's gain.
  EXPECT_NEAR(p.attenuation, 0.2f, 1e-6);
  // Moving the source reaches the device at the next update.
  settings.position = {0, 0, -2};
  mixer->SetSource(s, settings);
  mixer->Update(0.01);
  // The source is now at world -Z, which is the listener's right, so x changes sign.
  EXPECT_NEAR(device->voice(Only(s).voice).params.localPosition.x, 2.0f, 1e-4);
}

// Two voices, so a third sound already forces the mixer to choose. A sound that loses its voice
// becomes virtual: its time runs on unheard.
class SmallVoicePool : public NullMixer {
 protected:
  SmallVoicePool() : NullMixer(2) {}
  // A lower number means a more important sound.
  AudioSourceId Source(int priority) {
    AudioSourceId s = mixer->CreateSource();
    AudioSourceSettings settings;
    settings.priority = priority;
    mixer->SetSource(s, settings);
    return s;
  }
};

TEST_F(SmallVoicePool, TheOldestOfEqualPriorityGivesWayAndComesBackWhenAVoiceFrees) {
  AudioSourceId a = Source(128), b = Source(128), c = Source(128);
  mixer->Play(a, oneSecond);
  // Makes a older than the other two, which decides the choice between equal priorities.
  Run(0.125);
  mixer->Play(b, quarter);
  mixer->Play(c, oneSecond);
  EXPECT_TRUE(Only(a).virtualVoice);
  EXPECT_FALSE(Only(b).virtualVoice);
  EXPECT_FALSE(Only(c).virtualVoice);
  EXPECT_TRUE(mixer->IsPlaying(a));  // silent, but its time runs
  Run(0.25);                         // b ends; a gets its voice back where it now is
  EXPECT_FALSE(Only(a).virtualVoice);
  const auto& v = device->voice(Only(a).voice);
  EXPECT_TRUE(v.active);
  // Sound b ended at 0.125 + 0.25 = 0.375. Sound a started at 0 and kept its time while silent, so
  // it resumes at 0.375 and not where it was cut off.
  EXPECT_DOUBLE_EQ(v.offset, 0.375);
  EXPECT_EQ(Events(AudioEventKind::Virtualize).size(), 1u);
  EXPECT_EQ(Events(AudioEventKind::Restore).size(), 1u);
}

TEST_F(SmallVoicePool, AMoreImportantSoundIsNeverDisplaced) {
  AudioSourceId music = Source(0), voice = Source(64), click = Source(128), shot = Source(128);
  mixer->Play(music, oneSecond);
  mixer->Play(voice, oneSecond);
  mixer->Play(click, quarter);  // less important than both: plays virtually
  EXPECT_TRUE(Only(click).virtualVoice);
  EXPECT_FALSE(Only(music).virtualVoice);
  mixer->Play(shot, quarter);
  EXPECT_TRUE(Only(shot).virtualVoice);
  // As long as both clips, which end on time although neither had a voice.
  Run(0.25);  // both virtual sounds run out unheard
  EXPECT_FALSE(mixer->IsPlaying(click));
  EXPECT_FALSE(mixer->IsPlaying(shot));
  AudioSourceId alarm = Source(10);
  // Priority 10 beats 64 but not 0, so the voice line gives way and the music stays.
  mixer->Play(alarm, quarter);  // more important than the voice line: takes its voice
  EXPECT_FALSE(Only(alarm).virtualVoice);
  EXPECT_TRUE(Only(voice).virtualVoice);
  EXPECT_FALSE(Only(music).virtualVoice);
}

// Voices freed together go to the most important of the waiting sounds, the earliest of equals,
// by the priorities the sources have at that moment (one raised while it waited).
TEST_F(SmallVoicePool, FreedVoicesGoToTheMostImportantWaitingSoundsEarliestFirst) {
  AudioSourceId held1 = Source(0), held2 = Source(0);
  mixer->Play(held1, quarter);
  mixer->Play(held2, quarter);
  // In the order of starting. Both voices are held at priority 0, so all five have to wait.
  const int priorities[] = {200, 50, 128, 50, 128};
  std::vector<AudioSourceId> waiting;
  for (int priority : priorities) {
    waiting.push_back(Source(priority));
    mixer->Play(waiting.back(), oneSecond);
    ASSERT_TRUE(Only(waiting.back()).virtualVoice);
  }
  AudioSourceSettings raised;
  raised.priority = 10;
  // Raised from 200, the least important of the five, to 10, the most important. Using the
  // priority from the time of the play call would leave this sound waiting.
  mixer->SetSource(waiting[0], raised);
  Run(0.25);  // both held sounds end in the same update
  std::vector<AudioSourceId> restored;
  for (const AudioEvent& e : Events(AudioEventKind::Restore)) restored.push_back(e.source);
  // Two voices become free. The first goes to the raised sound with 10, the second to the earlier
  // of the two with 50.
  EXPECT_EQ(restored, (std::vector<AudioSourceId>{waiting[0], waiting[1]}));
  for (size_t i = 2; i < waiting.size(); ++i) EXPECT_TRUE(Only(waiting[i]).virtualVoice) << i;
  mixer->Stop(waiting[1]);  // one voice frees: the next 50 before the earlier 128s
  Run(0.125);
  EXPECT_FALSE(Only(waiting[3]).virtualVoice);
  EXPECT_TRUE(Only(waiting[2]).virtualVoice);
  EXPECT_TRUE(Only(waiting[4]).virtualVoice);
}

TEST_F(NullMixer, ASourceHasASoundUntilEveryOneOfItsSoundsIsOver) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas capture nothing.
    void (*start)(AudioMixer&, AudioSourceId, std::shared_ptr<const AudioClip>);
    double silentAfter;  // seconds of clock after which it has no sound left; < 0: never by itself
  };
  const Case cases[] = {
      {"played", [](AudioMixer& m, AudioSourceId s, auto c) { m.Play(s, c); }, 1.0},
      {"one-shot", [](AudioMixer& m, AudioSourceId s, auto c) { m.PlayOneShot(s, c, 1); }, 1.0},
      {"scheduled 2 s ahead", [](AudioMixer& m, AudioSourceId s, auto c) { m.PlayScheduled(s, c, m.dspTime() + 2); }, 3.0},
      {"paused", [](AudioMixer& m, AudioSourceId s, auto c) { m.Play(s, c); m.Pause(s); }, -1},
      {"played, then stopped", [](AudioMixer& m, AudioSourceId s, auto c) { m.Play(s, c); m.Stop(s); }, 0},
      {"main and one-shot, restarted", [](AudioMixer& m, AudioSourceId s, auto c) {
         m.Play(s, c); m.PlayOneShot(s, c, 1); m.Play(s, c); }, 1.0},
  };
  for (const Case& c : cases) {
    AudioSourceId s = mixer->CreateSource(c.what);
    EXPECT_FALSE(mixer->HasSound(s)) << c.what;
    c.start(*mixer, s, oneSecond);
    // Rows share one mixer whose clock keeps running, so times are measured from the start of the
    // row.
    double t0 = mixer->dspTime();
    // Forty frames of 0.125 s make 5 s, well past the longest row at 3 s.
    for (int i = 0; i < 40; ++i) {
      double elapsed = mixer->dspTime() - t0;
      // At the very moment given, the source has to be silent already. The small margin keeps
      // rounding in the clock from turning that case around, and a value of 0 expects silence from
      // the first check.
      bool expected = c.silentAfter < 0 || elapsed < c.silentAfter - 1e-9;
      EXPECT_EQ(mixer->HasSound(s), expected) << c.what << " after " << elapsed << " s";
      mixer->Update(0.125);
    }
    mixer->DestroySource(s);
    EXPECT_FALSE(mixer->HasSound(s)) << c.what << ": destroyed";
  }
}

TEST_F(SmallVoicePool, ASoundWaitingForAVoiceStillCounts) {
  AudioSourceId a = mixer->CreateSource("a"), b = mixer->CreateSource("b"), c = mixer->CreateSource("c");
  mixer->Play(a, oneSecond);
  mixer->Play(b, oneSecond);
  mixer->Play(c, oneSecond);
  // Which of the three lost its voice does not matter here, only that one did.
  ASSERT_TRUE(Only(a).virtualVoice || Only(b).virtualVoice || Only(c).virtualVoice);
  EXPECT_TRUE(mixer->HasSound(a));
  EXPECT_TRUE(mixer->HasSound(b));
  EXPECT_TRUE(mixer->HasSound(c));
}

TEST_F(NullMixer, DestroyingASourceEndsItsSounds) {
  AudioSourceId s = mixer->CreateSource();
  mixer->Play(s, oneSecond);
  mixer->PlayOneShot(s, quarter);
  mixer->DestroySource(s);
  EXPECT_EQ(mixer->voicesInUse(), 0);
  EXPECT_EQ(mixer->source(s), nullptr);
  mixer->Play(s, oneSecond);  // an unknown id is ignored
  EXPECT_TRUE(mixer->Playbacks().empty());
  // Ids are not reused: a later source is its own, and ids never handed out are unknown.
  AudioSourceId later = mixer->CreateSource();
  EXPECT_NE(later, s);
  AudioSourceSettings loud;
  loud.volume = 0.5f;
  mixer->SetSource(later, loud);
  // If the old id led to the later source, these default settings would overwrite its volume of
  // 0.5.
  mixer->SetSource(s, {});
  mixer->SetSource(later + 1000, {});
  ASSERT_NE(mixer->source(later), nullptr);
  EXPECT_EQ(mixer->source(later)->volume, 0.5f);
  EXPECT_EQ(mixer->source(s), nullptr);
  // Zero is not the id of any source.
  EXPECT_EQ(mixer->source(0), nullptr);
  EXPECT_EQ(mixer->source(later + 1000), nullptr);
}

TEST(AudioMixerCreate, TheNullBackendNeedsNoDevice) {
  auto mixer = AudioMixer::Create(AudioBackend::Null, {.voices = 4});
  EXPECT_EQ(mixer->backend(), AudioBackend::Null);
  // The pool has as many voices as were asked for.
  EXPECT_EQ(mixer->voiceCount(), 4);
}

TEST_F(NullMixer, TheHistoryKeepsTheNewestEventsOldestFirstAndTheirNamesOutliveTheSource) {
  AudioSourceId s = mixer->CreateSource("/Range/Rifle/Muzzle/ShotSound");
  mixer->Play(s, quarter);
  // Changes the label between two plays, so the first Start keeps the old name and everything
  // recorded after it has the new one.
  mixer->SetSourceLabel(s, "/Range/Rifle/Muzzle/Relabelled");
  mixer->Play(s, quarter);  // cuts the first: a Stop, then a Start
  mixer->DestroySource(s);
  // A Start, then the Stop and Start of the second play, then the Stop from destroying the source.
  ASSERT_EQ(mixer->history().size(), 4u);
  EXPECT_EQ(mixer->history()[0].label, "/Range/Rifle/Muzzle/ShotSound") << "a line keeps the label of its time";
  EXPECT_EQ(mixer->history()[0].clip, "quarter");
  EXPECT_EQ(mixer->history()[1].kind, AudioEventKind::Stop);
  EXPECT_EQ(mixer->history()[1].label, "/Range/Rifle/Muzzle/Relabelled");
  EXPECT_EQ(mixer->history()[2].label, "/Range/Rifle/Muzzle/Relabelled");
  EXPECT_EQ(mixer->history()[3].kind, AudioEventKind::Stop);
  EXPECT_EQ(mixer->history()[3].label, "/Range/Rifle/Muzzle/Relabelled") << "readable after the source is gone";

  // Past the limit the oldest lines go, one for one, and the order stays oldest first.
  AudioSourceId t = mixer->CreateSource("filler");
  const size_t limit = AudioMixer::kHistoryLimit;
  // From the second round on, a play adds a Stop and a Start, so the loop records nearly twice the
  // limit and pushes out the four earlier events.
  for (size_t i = 0; i < limit; ++i) {
    mixer->Play(t, quarter);
    mixer->Update(0.001);
  }
  const AudioHistory& h = mixer->history();
  ASSERT_EQ(h.size(), limit);
  size_t count = 0;
  double previous = -1;
  for (const AudioEvent& e : h) {
    // Equal times are allowed, because a cut and the start that caused it happen at the same
    // moment.
    EXPECT_GE(e.dspTime, previous);
    previous = e.dspTime;
    EXPECT_EQ(e.label, "filler");
    ++count;
  }
  // Walking through the history has to visit as many events as its size reports.
  EXPECT_EQ(count, limit);
  EXPECT_EQ(h.back().kind, AudioEventKind::Start);
  // The last play came before the last update, so its time is one step of 0.001 behind the clock.
  EXPECT_DOUBLE_EQ(h.back().dspTime, mixer->dspTime() - 0.001);
  // Index 0 has to be the oldest event also after older ones were dropped.
  EXPECT_EQ(&h.front(), &h[0]);
  mixer->ClearHistory();
  EXPECT_TRUE(mixer->history().empty());
  // Clearing the history does not touch what is playing: the last clip is still sounding, so
  // stopping it records one new event.
  mixer->Stop(t);
  ASSERT_EQ(mixer->history().size(), 1u);
  EXPECT_EQ(mixer->history().back().kind, AudioEventKind::Stop);
}

}  // namespace
}  // namespace fl::test
