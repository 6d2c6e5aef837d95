// Voice and body sounds: pain and death cries for the player and the soldiers, drowning,
// gasping for air, out-of-breath panting, a breathing loop and a heartbeat loop.
//
// Cries are formant-synthesised: a glottal source (a band-limited sawtooth tilted down like a
// real vocal fold pulse, with jitter for a strained voice, plus aspiration noise) is shaped by
// three band-pass resonances placed at the formants of a vowel. Pitch, loudness and the vowel
// follow curves over time, so "uh!", "agh" and a dying "aaah" come from the same machinery.
#include <algorithm>
#include <cmath>
#include <string>

#include "sound_library.h"

namespace fl::gen {
namespace {

// Formant centre frequencies in Hz, lowest first. Speak multiplies them by the speaker's size
// before use, so these numbers describe a speaker of size 1.
struct Vowel {
  float f1, f2, f3;
};
constexpr Vowel kAh{730.0f, 1090.0f, 2440.0f};
constexpr Vowel kUh{560.0f, 1190.0f, 2390.0f};
constexpr Vowel kEh{530.0f, 1840.0f, 2480.0f};
constexpr Vowel kOh{570.0f, 840.0f, 2410.0f};
constexpr Vowel kOo{330.0f, 870.0f, 2240.0f};

// Everything Speak needs for one cry. pitch and level must be set, because Speak calls them for
// every sample and calling an empty std::function throws. blend may stay empty, which leaves the
// voice on vowel a throughout.
struct VoiceLine {
  double length = 0.5;
  std::function<float(float)> pitch;  // Hz
  std::function<float(float)> level;  // 0..1
  std::function<float(float)> blend;  // 0: vowel a, 1: vowel b
  Vowel a = kAh, b = kUh;
  float size = 1.0f;     // formant scale: below 1 is a bigger speaker
  float breath = 0.15f;  // aspiration noise
  float jitter = 0.02f;  // pitch roughness
  float muffle = 0.0f;   // 0..1: under water, the voice loses its highs
};

// Does not clamp t, so values outside 0..1 extrapolate. Speak clamps the vowel blend before it
// gets here.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Renders sample by sample: sawtooth and breath noise form the source, three parallel resonances
// shape it, then loudness and the muffling filter follow. Two random numbers are drawn per sample,
// jitter first and breath second, so changing that order changes the result for a given rng state.
Buffer Speak(const VoiceLine& v, Rng& rng) {
  Buffer b = Silence(v.length);
  Osc glottis;
  OnePole tilt, jitterLp, muffleLp;
  tilt.SetCorner(700.0f);
  jitterLp.SetCorner(30.0f);
  // A muffle of 0 puts the corner at 9000 Hz. The 0.75 used for drowning gives 9000 - 0.75 * 8500
  // = 2625 Hz.
  muffleLp.SetCorner(Lerp(9000.0f, 500.0f, v.muffle));
  Biquad f1, f2, f3;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    // The formants move slowly, so the filters are retuned once per 32 samples. Index 0 passes the
    // test too, which tunes them before the first sample goes through.
    if (i % 32 == 0) {
      // The clamp lets callers pass open-ended ramps. A blend of t * 3 reaches vowel b after a
      // third of a second and stays there.
      float m = std::clamp(v.blend ? v.blend(t) : 0.0f, 0.0f, 1.0f);
      f1.BandPass(v.size * Lerp(v.a.f1, v.b.f1, m), 6.0f);
      f2.BandPass(v.size * Lerp(v.a.f2, v.b.f2, m), 9.0f);
      f3.BandPass(v.size * Lerp(v.a.f3, v.b.f3, m), 12.0f);
    }
    // Low-passing white noise at 30 Hz leaves a slow drift but removes most of its amplitude; the
    // factor 8 brings it back to a useful size.
    float rough = jitterLp.Lp(rng.Bipolar()) * 8.0f;
    float hz = v.pitch(t) * (1.0f + v.jitter * rough);
    // Breath noise joins after the tilt filter, so it keeps the highs that the voiced part loses.
    float source = tilt.Lp(glottis.Saw(hz)) * 3.0f + v.breath * rng.Bipolar();
    float voiced = 1.0f * f1.Process(source) + 0.55f * f2.Process(source) + 0.25f * f3.Process(source);
    // Loudness is applied after the resonances, so their ringing fades with the cry instead of
    // outlasting it.
    b[i] = muffleLp.Lp(voiced * v.level(t));
  }
  Saturate(b, 1.3f);
  return b;
}

// Quick rise, hold, fall: the loudness of a short cry.
std::function<float(float)> Envelope(float attack, float hold, float release) {
  // The pieces meet at 1 at both joins, so there is no jump. The exponential release does not
  // reach zero by itself, so a line needs enough length for it to die down: the "uh!" has 0.325 s
  // after its hold with a release of 0.07 s, which leaves about 1 percent.
  return [=](float t) {
    if (t < attack) return Smoothstep(0.0f, attack, t);
    if (t < attack + hold) return 1.0f;
    return std::exp(-(t - attack - hold) / release);
  };
}

// Pitch gliding from `from` to `to` with time constant tau.
std::function<float(float)> Glide(float from, float to, float tau) {
  // After tau seconds 37 percent of the gap remains. The player's "uh!" starts at 182 Hz, heads
  // for 128 Hz and is near 148 Hz after 0.12 s.
  return [=](float t) { return to + (from - to) * std::exp(-t / tau); };
}

// Variants 1 and 2 have their own cases; any other number gets the clenched-teeth sound, which is
// how variant 3 is reached. Size varies by up to 3 percent per render, so the formants shift
// slightly as well as the noise.
Buffer Pain(Rng& rng, int variant, float basePitch, float size) {
  VoiceLine v;
  v.size = size * rng.Range(0.97f, 1.03f);
  switch (variant) {
    case 1:  // "uh!"
      v.length = 0.4;
      v.pitch = Glide(basePitch * 1.35f, basePitch * 0.95f, 0.12f);
      v.level = Envelope(0.015f, 0.06f, 0.07f);
      v.a = kUh;
      v.b = kOh;
      v.blend = [](float t) { return t * 3.0f; };
      v.jitter = 0.03f;
      break;
    case 2:  // "agh"
      v.length = 0.55;
      v.pitch = Glide(basePitch * 1.5f, basePitch * 1.0f, 0.2f);
      v.level = Envelope(0.02f, 0.12f, 0.1f);
      v.a = kAh;
      v.b = kUh;
      v.blend = [](float t) { return t * 2.5f; };
      v.jitter = 0.05f;
      v.breath = 0.25f;
      break;
    default:  // "nngh" through clenched teeth
      v.length = 0.5;
      // A 5 Hz wobble between 1.0 and 1.2 times the base pitch, so 135 to 162 Hz for the player.
      v.pitch = [=](float t) { return basePitch * (1.1f + 0.1f * std::sin(kTwoPi * 5.0f * t)); };
      v.level = Envelope(0.03f, 0.15f, 0.08f);
      v.a = kEh;
      v.b = kOo;
      v.blend = [](float t) { return t * 2.0f; };
      v.jitter = 0.04f;
      v.breath = 0.35f;
      break;
  }
  Buffer b = Speak(v, rng);
  // Added after Speak so the vowel resonances do not colour it, but before the reverb so it shares
  // the same space as the voice.
  AddNoiseBurst(b, 0.0, {0.08f, 0.005f, 0.03f, 800.0f, 4000.0f}, rng);  // sharp intake
  ApplyReverb(b, {0.5f, 0.6f, 0.05f, 1.0f, 0.003f});
  FinishOneShot(b, 0.8f, 0.08);
  return b;
}

Buffer BigPain(Rng& rng, float basePitch, float size) {
  VoiceLine v;
  v.length = 0.85;
  v.size = size;
  // Falls in a straight line from 1.6 to 1.1 times the base pitch over 0.6 s, then holds. For the
  // player that is 216 down to 148.5 Hz.
  v.pitch = [=](float t) { return basePitch * (1.6f - 0.5f * std::min(t / 0.6f, 1.0f)); };
  v.level = Envelope(0.03f, 0.3f, 0.12f);
  v.a = kAh;
  v.b = kUh;
  // Stays on the open vowel for the first quarter second, then reaches the second vowel at 0.75 s.
  v.blend = [](float t) { return std::max(0.0f, t - 0.25f) * 2.0f; };
  v.jitter = 0.07f;
  v.breath = 0.3f;
  Buffer b = Speak(v, rng);
  ApplyReverb(b, {0.5f, 0.6f, 0.05f, 1.0f, 0.003f});
  FinishOneShot(b, 0.85f, 0.1);
  return b;
}

// Variant 1 is the long cry with the deeper fall, ending at 0.9 times the base pitch; any other
// value gives the shorter one, which stops at 1.05 times.
Buffer Death(Rng& rng, int variant, float basePitch, float size) {
  VoiceLine v;
  v.length = variant == 1 ? 1.3 : 1.0;
  v.size = size;
  float fall = variant == 1 ? 0.55f : 0.4f;
  v.pitch = [=](float t) { return basePitch * (1.45f - fall * std::min(t / 0.9f, 1.0f)); };
  v.level = variant == 1 ? Envelope(0.04f, 0.35f, 0.25f) : Envelope(0.02f, 0.2f, 0.2f);
  v.a = kAh;
  v.b = variant == 1 ? kOh : kUh;
  v.blend = [](float t) { return t * 1.2f; };
  v.jitter = 0.06f;
  v.breath = 0.3f;
  Buffer b = Speak(v, rng);
  // The last breath leaving the body.
  SweptNoise exhale;
  exhale.duration = 0.5;
  exhale.q = 1.2f;
  // Half a sine wave, so the breath starts and ends at silence. The clamp keeps the sine from
  // going on into its negative half after 0.5 s.
  exhale.gain = [](float t) { return 0.12f * std::sin(3.14159265f * std::clamp(t / 0.5f, 0.0f, 1.0f)); };
  exhale.centreHz = [](float t) { return 900.0f - 300.0f * t; };
  // Starting 0.55 s before the end lets the 0.5 s breath finish inside the buffer. In the 1.3 s
  // cry it runs from 0.75 to 1.25 s, under the fading voice.
  AddSweptNoise(b, v.length - 0.55, exhale, rng);
  ApplyReverb(b, {0.55f, 0.6f, 0.06f, 1.0f, 0.003f});
  FinishOneShot(b, 0.85f, 0.15);
  return b;
}

// Scatters short rising chirps at random times, 40 per second of length: the 2 s drowning death
// gets 64 over its first 1.6 s.
void AddGurgle(Buffer& b, double start, double length, float gain, Rng& rng) {
  int n = static_cast<int>(length * 40.0);
  for (int i = 0; i < n; ++i) {
    double t = start + length * rng.Unit();
    float hz = rng.Range(250.0f, 900.0f);
    int first = Samples(t);
    int len = Samples(0.03);
    double phase = 0.0;
    for (int k = 0; k < len; ++k) {
      int j = first + k;
      // A bubble that starts near the end of the buffer is cut off there instead of writing past
      // it.
      if (j >= static_cast<int>(b.size())) break;
      float u = static_cast<float>(k) / kRate;
      // The pitch climbs to 1.45 times its start within the 30 ms. Phase is summed step by step,
      // in cycles, because multiplying a changing frequency by time would give the wrong pitch.
      phase += hz * (1.0f + 15.0f * u) / kRate;
      b[j] += gain * rng.Range(0.3f, 1.0f) * AttackDecay(u, 0.002f, 0.008f) *
              static_cast<float>(std::sin(kTwoPi * phase));
    }
  }
}

Buffer Drown(Rng& rng, bool death) {
  VoiceLine v;
  v.length = death ? 2.0 : 0.7;
  v.pitch = Glide(death ? 200.0f : 170.0f, death ? 110.0f : 140.0f, death ? 0.8f : 0.2f);
  v.level = death ? Envelope(0.05f, 0.6f, 0.4f) : Envelope(0.03f, 0.2f, 0.12f);
  v.a = kUh;
  v.b = kOo;
  v.blend = [](float t) { return t; };
  v.muffle = 0.75f;
  v.jitter = 0.08f;
  Buffer b = Speak(v, rng);
  AddGurgle(b, 0.02, v.length * 0.8, 0.25f, rng);
  FinishOneShot(b, 0.75f, 0.2);
  return b;
}

// One breath: band noise shaped like air through the mouth; in-breaths sit higher.
void AddBreath(Buffer& b, double t, double length, float gain, bool in, Rng& rng) {
  float len = static_cast<float>(length);
  SweptNoise s;
  s.duration = length;
  s.q = 1.0f;
  s.gain = [=](float u) {
    float x = std::clamp(u / len, 0.0f, 1.0f);
    // In-breaths swell to a narrower peak, while out-breaths open quickly and also lose 40 percent
    // of their strength by the end.
    return gain * std::pow(std::sin(3.14159265f * x), in ? 1.5f : 0.8f) * (in ? 1.0f : 1.0f - 0.4f * x);
  };
  float c = in ? 1700.0f : 1100.0f;
  s.centreHz = [=](float u) { return c * (1.0f + (in ? 0.3f : -0.2f) * u / len); };
  AddSweptNoise(b, t, s, rng);
  // A second, narrower layer at a fixed frequency gives the breath a mouth-like colour. Its gain
  // calls a copy of the first layer's curve at half strength, so both swell together.
  SweptNoise body = s;
  body.q = 3.0f;
  float c2 = in ? 2600.0f : 700.0f;
  body.centreHz = [=](float) { return c2; };
  body.gain = [=](float u) { return 0.5f * s.gain(u); };
  AddSweptNoise(b, t, body, rng);
}

Buffer Gasp(Rng& rng) {
  Buffer b = Silence(0.9);
  AddBreath(b, 0.0, 0.4, 0.9f, true, rng);
  VoiceLine v;  // the voiced catch at the end of the gasp
  v.length = 0.9;
  v.pitch = Glide(260.0f, 200.0f, 0.1f);
  // Times are in the buffer's own clock because the voice is mixed in at 0. The catch rises before
  // the in-breath ends at 0.4 s and is silent by 0.45 s, exactly when the out-breath starts.
  v.level = [](float t) { return 0.3f * Smoothstep(0.25f, 0.32f, t) * (1.0f - Smoothstep(0.38f, 0.45f, t)); };
  v.a = kAh;
  v.b = kAh;
  v.breath = 0.5f;
  Mix(b, Speak(v, rng), 0.0, 1.0f);
  AddBreath(b, 0.45, 0.4, 0.5f, false, rng);
  FinishOneShot(b, 0.7f, 0.1);
  return b;
}

Buffer CatchBreath(Rng& rng) {
  Buffer b = Silence(2.6);
  double t = 0.0;
  for (int i = 0; i < 4; ++i) {
    double in = rng.Range(0.22f, 0.3f);
    double out = rng.Range(0.3f, 0.38f);
    // Each breath is weaker than the one before: 1, 0.85, 0.7 and 0.55.
    float g = 1.0f - 0.15f * i;
    AddBreath(b, t, in, g, true, rng);
    AddBreath(b, t + in, out, g * 0.9f, false, rng);
    t += in + out + 0.04;
  }
  FinishOneShot(b, 0.6f, 0.15);
  return b;
}

// Loops are rendered with wrap-around: an event that runs past the end continues at the start.
Buffer BreathingLoop(Rng& rng) {
  const double length = 3.2;
  Buffer b = Silence(length + 1.0);
  AddBreath(b, 0.0, 1.2, 0.8f, true, rng);
  AddBreath(b, 1.35, 1.6, 0.7f, false, rng);
  FoldTail(b, Samples(length));
  // The filter runs after the fold, on the finished loop, and is captured by reference so it keeps
  // its state from sample to sample.
  Biquad hp;
  hp.HighPass(60.0f);
  ProcessLooped(b, [&hp](float x) { return hp.Process(x); });
  RemoveDc(b);
  Normalize(b, 0.5f);
  return b;
}

Buffer HeartbeatLoop(Rng& rng) {
  // Two beats at 80 beats per minute: "lub" then a softer "dub".
  const double beat = 0.75;
  // A beat lasts 60 / 80 = 0.75 s, so the loop is 1.5 s. The half second added to the buffer gives
  // the last beat room to ring before it is folded back to the start.
  const double length = 2 * beat;
  Buffer b = Silence(length + 0.5);
  for (int i = 0; i < 2; ++i) {
    double t = i * beat;
    AddThump(b, t, {70.0f, 42.0f, 0.03f, 0.008f, 0.05f, 1.0f});
    AddNoiseBurst(b, t, {0.12f, 0.006f, 0.02f, 30.0f, 180.0f}, rng);
    AddThump(b, t + 0.23, {80.0f, 50.0f, 0.02f, 0.006f, 0.035f, 0.7f});
  }
  FoldTail(b, Samples(length));
  RemoveDc(b);
  Normalize(b, 0.8f);
  return b;
}

}  // namespace

// Each entry holds a name, a purpose, whether it loops and a function that renders it. The lambdas
// run later, so they capture the variant number by value.
void AddVoiceSounds(SoundList& out) {
  constexpr float kPlayerPitch = 135.0f, kPlayerSize = 1.0f;
  constexpr float kNpcPitch = 110.0f, kNpcSize = 0.92f;
  for (int v = 1; v <= 3; ++v) {
    out.push_back({"pain_player_" + std::to_string(v), "player hurt, small hit", false,
                   [v](Rng& rng) { return Pain(rng, v, kPlayerPitch, kPlayerSize); }});
    out.push_back({"pain_npc_" + std::to_string(v), "soldier hurt", false,
                   [v](Rng& rng) { return Pain(rng, v, kNpcPitch, kNpcSize); }});
  }
  out.push_back({"pain_player_big", "player badly hurt (big hit or low health)", false,
                 [](Rng& rng) { return BigPain(rng, kPlayerPitch, kPlayerSize); }});
  out.push_back({"death_player", "player death cry", false,
                 [](Rng& rng) { return Death(rng, 1, kPlayerPitch, kPlayerSize); }});
  for (int v = 1; v <= 2; ++v) {
    // The second soldier cry takes the short variant and is pitched 12 percent higher, 123.2 Hz
    // against 110, so the two are easy to tell apart.
    out.push_back({"death_npc_" + std::to_string(v), "soldier death cry", false,
                   [v](Rng& rng) { return Death(rng, v, kNpcPitch * (v == 1 ? 1.0f : 1.12f), kNpcSize); }});
  }
  out.push_back(
      {"pain_drown", "player hurt while drowning", false, [](Rng& rng) { return Drown(rng, false); }});
  out.push_back({"death_drown", "player drowned", false, [](Rng& rng) { return Drown(rng, true); }});
  out.push_back({"gasp", "player surfacing and gasping for air", false, Gasp});
  out.push_back({"catch_breath", "player out of breath after sprinting", false, CatchBreath});
  out.push_back({"breathing_loop", "calm heavy breathing, seamless loop (low health or holding breath)", true,
                 BreathingLoop});
  out.push_back({"heartbeat_loop", "heartbeat at 80 bpm, seamless loop (low health)", true, HeartbeatLoop});
}

}  // namespace fl::gen
