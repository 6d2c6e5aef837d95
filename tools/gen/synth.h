// Sound synthesis building blocks for the sound generator: a seeded random source, oscillators,
// filters, envelopes, a small reverb and helpers that add common sound events into a buffer.
//
// Contract:
// - Everything is deterministic: the only randomness is Rng, seeded by the caller, and no call
//   reads a clock or global state. The same seed gives the same samples on every run.
// - Buffers are mono floats at kRate; times are seconds from the start of the buffer. The
//   Add* helpers mix into an existing buffer and silently drop what falls past its end.
// - Filters keep their own state; one filter object serves one signal path.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "rng.h"

namespace fl::gen {

inline constexpr int kRate = 44100;
inline constexpr float kTwoPi = 6.28318530717958647692f;

using Buffer = std::vector<float>;

int Samples(double seconds);
Buffer Silence(double seconds);
double Seconds(const Buffer& b);
float MidiHz(float note);  // 69 = A4 = 440 Hz
float DbToGain(float db);

// --- Filters ---------------------------------------------------------------------------------

// One-pole low-pass; Hp() returns the complementary high-pass of the same corner.
struct OnePole {
  float a = 1.0f, z = 0.0f;
  void SetCorner(float hz);
  float Lp(float x) {
    z += a * (x - z);
    return z;
  }
  float Hp(float x) { return x - Lp(x); }
};

// RBJ biquad, transposed direct form II. Band-pass has 0 dB gain at its centre.
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float z1 = 0, z2 = 0;
  void LowPass(float hz, float q = 0.7071f);
  void HighPass(float hz, float q = 0.7071f);
  void BandPass(float hz, float q);
  void Peak(float hz, float q, float gainDb);
  float Process(float x) {
    float y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// --- Oscillators -----------------------------------------------------------------------------

// Phase-accumulating oscillator; saw and square are band-limited with polyBLEP.
struct Osc {
  double phase = 0.0;  // 0..1
  float Sine(float hz);
  float Saw(float hz);
  float Square(float hz, float width = 0.5f);
  float Triangle(float hz);
};

// Pink-ish noise (Paul Kellet's economy filter) and brown noise from a white source.
struct PinkNoise {
  float b0 = 0, b1 = 0, b2 = 0;
  float Next(Rng& rng);
};
struct BrownNoise {
  float z = 0;
  float Next(Rng& rng);
};

// --- Envelopes -------------------------------------------------------------------------------

// Linear rise over `attack`, then exponential decay with time constant `tau`. 0 before t = 0.
float AttackDecay(float t, float attack, float tau);
// Attack, decay to sustain, release after the gate closes at `gate` seconds.
float Adsr(float t, float attack, float decay, float sustain, float release, float gate);
float Smoothstep(float e0, float e1, float x);

// --- Events added into a buffer --------------------------------------------------------------

// Noise through a band (high-pass at lowHz, low-pass at highHz) with an attack/decay envelope.
struct NoiseBurst {
  float gain = 1.0f;
  float attack = 0.001f;
  float tau = 0.05f;
  float lowHz = 20.0f;
  float highHz = 18000.0f;
  float duration = 0.0f;  // 0: until the envelope has fallen by 80 dB
};
void AddNoiseBurst(Buffer& out, double start, const NoiseBurst& p, Rng& rng);

// Noise through a resonant band-pass whose centre, width and level follow functions of time.
struct SweptNoise {
  double duration = 0.5;
  std::function<float(float t)> gain;      // amplitude at time t
  std::function<float(float t)> centreHz;  // band centre at time t
  float q = 1.0f;
};
void AddSweptNoise(Buffer& out, double start, const SweptNoise& p, Rng& rng);

// A sine whose pitch glides exponentially from f0 to f1 (time constant sweepTau), with an
// attack/decay envelope: kicks, thumps and body resonances.
struct Thump {
  float f0 = 120.0f, f1 = 50.0f;
  float sweepTau = 0.03f;
  float attack = 0.001f;
  float tau = 0.08f;
  float gain = 1.0f;
};
void AddThump(Buffer& out, double start, const Thump& p);

// Decaying sine partials: struck metal, wood, glass and bells.
struct Mode {
  float hz;
  float amp;
  float tau;
};
void AddModes(Buffer& out, double start, std::span<const Mode> modes, float gain, Rng& rng);
// Builds `count` modes from inharmonic ratios, spreading amplitudes and decays.
std::vector<Mode> MakeModes(float baseHz, std::span<const float> ratios, float tau, float tauFalloff,
                            Rng& rng, float detune = 0.01f);

// Many tiny band-passed clicks spread over a time span whose density decays: grit, gravel,
// debris, crunch.
struct Grains {
  double duration = 0.1;
  int count = 30;
  float lowHz = 1500.0f, highHz = 5000.0f;
  float gain = 0.3f;
  float grainTau = 0.0015f;
  double densityTau = 0.05;  // grain times drawn from an exponential of this mean
};
void AddGrains(Buffer& out, double start, const Grains& p, Rng& rng);

// --- Whole-buffer processing -----------------------------------------------------------------

struct Reverb {
  float room = 0.8f;  // comb feedback 0..1 (longer tails when larger)
  float damp = 0.3f;  // high-frequency damping in the tail 0..1
  float wet = 0.25f;
  float dry = 1.0f;
  float preDelay = 0.0f;  // seconds
  float lowCutHz = 0.0f;  // when > 0, only content above this feeds the tail (no booming rooms)
};
void ApplyReverb(Buffer& b, const Reverb& r);
// Same reverb for a loop: the tail of the loop's end flows into its start.
void ApplyReverbLooped(Buffer& b, const Reverb& r);

// Runs `fn` over the buffer twice and keeps the second pass: a stateful filter on a periodic
// signal then produces a periodic result, so loops stay seamless.
void ProcessLooped(Buffer& b, const std::function<float(float)>& fn);

void Normalize(Buffer& b, float peak);
float Peak(const Buffer& b);
void Saturate(Buffer& b, float drive);  // tanh soft clip, gain-compensated
void FadeIn(Buffer& b, double seconds);
void FadeOut(Buffer& b, double seconds);
void RemoveDc(Buffer& b);  // subtracts the mean
void Mix(Buffer& out, const Buffer& in, double start, float gain);
void FoldTail(Buffer& loopWithTail, int loopLength);  // adds samples past loopLength onto the start

}  // namespace fl::gen
