/*
 * Renders sound events sample by sample into mono float buffers, then reshapes whole buffers. The
 * event functions turn a start time into a sample index, run noise or sines through filters and an
 * envelope, and add the result to what the buffer already holds. Oscillators, filters and the
 * reverb carry state between samples, so samples must be fed in order. Random values come from the
 * caller's generator, so the number and order of draws shape the output: an extra draw in one
 * event alters the events that follow.
 */
#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace fl::gen {

// Rounds to nearest, so a product landing just under a whole number does not lose a sample.
// Negative times give negative indices, which the event functions and Mix clip.
int Samples(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }
Buffer Silence(double seconds) { return Buffer(static_cast<size_t>(Samples(seconds)), 0.0f); }
double Seconds(const Buffer& b) { return static_cast<double>(b.size()) / kRate; }
float MidiHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }
float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

// --- Filters ---------------------------------------------------------------------------------

void OnePole::SetCorner(float hz) {
  // Keeps `a` between about 0.00014 and 0.954, so Lp moves towards its input without overshooting.
  hz = std::clamp(hz, 1.0f, kRate * 0.49f);
  a = 1.0f - std::exp(-kTwoPi * hz / kRate);
}

namespace {

struct RbjParts {
  float cosw, alpha;
};

RbjParts Rbj(float hz, float q) {
  // Limits the corner to 10..19845 Hz. The angle then stays inside 0..pi, alpha stays positive and
  // a0 cannot reach zero.
  hz = std::clamp(hz, 10.0f, kRate * 0.45f);
  float w = kTwoPi * hz / kRate;
  return {std::cos(w), std::sin(w) / (2.0f * std::max(q, 0.05f))};
}

// Writes coefficients only and leaves z1 and z2 alone, so a filter can be retuned in mid-signal,
// as AddSweptNoise does.
void SetNormalised(Biquad& f, float b0, float b1, float b2, float a0, float a1, float a2) {
  f.b0 = b0 / a0;
  f.b1 = b1 / a0;
  f.b2 = b2 / a0;
  f.a1 = a1 / a0;
  f.a2 = a2 / a0;
}

}  // namespace

void Biquad::LowPass(float hz, float q) {
  auto [c, al] = Rbj(hz, q);
  SetNormalised(*this, (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al);
}

void Biquad::HighPass(float hz, float q) {
  auto [c, al] = Rbj(hz, q);
  SetNormalised(*this, (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al);
}

void Biquad::BandPass(float hz, float q) {
  auto [c, al] = Rbj(hz, q);
  SetNormalised(*this, al, 0, -al, 1 + al, -2 * c, 1 - al);
}

void Biquad::Peak(float hz, float q, float gainDb) {
  auto [c, al] = Rbj(hz, q);
  // Divides by 40, not 20, because the gain at the centre is A squared: 6 dB gives A = 1.41 and a
  // gain of about 2.
  float A = std::pow(10.0f, gainDb / 40.0f);
  SetNormalised(*this, 1 + al * A, -2 * c, 1 - al * A, 1 + al / A, -2 * c, 1 - al / A);
}

// --- Oscillators -----------------------------------------------------------------------------

namespace {

// Correction for a jump at phase 0, where dt is the phase step per sample. It is non-zero only
// within one step of the wrap: -1 at t = 0, rising to +1 just before t = 1. A saw at t = 0 becomes
// -1 - (-1) = 0, the middle of its jump.
float PolyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

}  // namespace

float Osc::Sine(float hz) {
  float v = std::sin(kTwoPi * static_cast<float>(phase));
  phase += hz / kRate;
  phase -= std::floor(phase);
  return v;
}

float Osc::Saw(float hz) {
  // The lower limit keeps PolyBlep from dividing by zero; the upper one is half a cycle per
  // sample.
  float dt = std::clamp(hz / kRate, 1e-6f, 0.5f);
  float t = static_cast<float>(phase);
  float v = 2.0f * t - 1.0f - PolyBlep(t, dt);
  phase += dt;
  phase -= std::floor(phase);
  return v;
}

float Osc::Square(float hz, float width) {
  float dt = std::clamp(hz / kRate, 1e-6f, 0.5f);
  float t = static_cast<float>(phase);
  float v = t < width ? 1.0f : -1.0f;
  v += PolyBlep(t, dt);
  // Phase measured from the falling edge, wrapped to 0..1: t = 0.2 with width 0.5 gives -0.3, then
  // 0.7.
  float t2 = t - width;
  t2 -= std::floor(t2);
  v -= PolyBlep(t2, dt);
  phase += dt;
  phase -= std::floor(phase);
  return v;
}

float Osc::Triangle(float hz) {
  float t = static_cast<float>(phase);
  // Runs from -1 at phase 0 to +1 at 0.5 and back. The wave has corners but no jumps, so PolyBlep
  // is not applied.
  float v = t < 0.5f ? 4.0f * t - 1.0f : 3.0f - 4.0f * t;
  phase += hz / kRate;
  phase -= std::floor(phase);
  return v;
}

float PinkNoise::Next(Rng& rng) {
  float w = rng.Bipolar();
  b0 = 0.99765f * b0 + w * 0.0990460f;
  b1 = 0.96300f * b1 + w * 0.2965164f;
  b2 = 0.57000f * b2 + w * 1.0526913f;
  return (b0 + b1 + b2 + w * 0.1848f) * 0.25f;
}

float BrownNoise::Next(Rng& rng) {
  // The 0.985 leak pulls the random walk back to zero; with draws in -1..1 it stays within 10.
  z = 0.985f * z + 0.15f * rng.Bipolar();
  return z;
}

// --- Envelopes -------------------------------------------------------------------------------

float AttackDecay(float t, float attack, float tau) {
  if (t < 0.0f) return 0.0f;
  // With a zero attack this branch is skipped for t >= 0, so nothing divides by zero and the
  // envelope starts at 1.
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / std::max(tau, 1e-5f));
}

float Adsr(float t, float attack, float decay, float sustain, float release, float gate) {
  auto held = [&](float u) {
    if (u < 0.0f) return 0.0f;
    if (u < attack) return u / attack;
    u -= attack;
    if (u < decay) return 1.0f + (sustain - 1.0f) * (u / decay);
    return sustain;
  };
  if (t < gate) return held(t);
  float r = t - gate;
  if (r >= release) return 0.0f;
  // Release starts from the level reached when the gate closed, not from sustain: attack 0.1 and
  // gate 0.05 start it at 0.5.
  return held(gate) * (1.0f - r / release);
}

float Smoothstep(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// --- Events ----------------------------------------------------------------------------------

namespace {

// Seconds until an attack/decay envelope has fallen by 80 dB.
double EnvelopeLength(float attack, float tau) { return attack + tau * 9.2; }

}  // namespace

void AddNoiseBurst(Buffer& out, double start, const NoiseBurst& p, Rng& rng) {
  int first = Samples(start);
  double dur = p.duration > 0 ? p.duration : EnvelopeLength(p.attack, p.tau);
  int n = Samples(dur);
  Biquad hp, lp, lp2;
  hp.HighPass(p.lowHz);
  lp.LowPass(p.highHz);
  lp2.LowPass(p.highHz);
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    // Drawn and filtered even when the sample falls outside the buffer, so filter state and later
    // random draws do not depend on where the burst lands.
    float x = lp2.Process(lp.Process(hp.Process(rng.Bipolar())));
    int k = first + i;
    if (k >= 0 && k < static_cast<int>(out.size())) out[k] += p.gain * AttackDecay(t, p.attack, p.tau) * x;
  }
}

void AddSweptNoise(Buffer& out, double start, const SweptNoise& p, Rng& rng) {
  int first = Samples(start);
  int n = Samples(p.duration);
  Biquad bp, bp2;
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    // Retunes every 16 samples (about 0.36 ms) to save trigonometry and callback calls. Sample 0
    // qualifies, so both filters are tuned before use.
    if (i % 16 == 0) {
      float c = p.centreHz(t);
      bp.BandPass(c, p.q);
      bp2.BandPass(c, p.q);
    }
    float x = bp2.Process(bp.Process(rng.Bipolar()));
    int k = first + i;
    if (k >= 0 && k < static_cast<int>(out.size())) out[k] += p.gain(t) * x * 2.0f;
  }
}

void AddThump(Buffer& out, double start, const Thump& p) {
  int first = Samples(start);
  int n = Samples(EnvelopeLength(p.attack, p.tau));
  double phase = 0.0;
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    float f = p.f1 + (p.f0 - p.f1) * std::exp(-t / p.sweepTau);
    float v = static_cast<float>(std::sin(kTwoPi * phase));
    // Accumulates phase because the pitch changes: sin(2 pi f t) with a moving f would give the
    // wrong frequency. sweepTau must be above zero, or the first sample computes 0/0.
    phase += f / kRate;
    int k = first + i;
    if (k >= 0 && k < static_cast<int>(out.size())) out[k] += p.gain * AttackDecay(t, p.attack, p.tau) * v;
  }
}

void AddModes(Buffer& out, double start, std::span<const Mode> modes, float gain, Rng& rng) {
  int first = Samples(start);
  for (const Mode& m : modes) {
    // Partials from 19845 Hz up are dropped to avoid aliasing. A dropped mode draws no phase,
    // which shifts the draws of later ones.
    if (m.hz >= kRate * 0.45f) continue;
    int n = Samples(EnvelopeLength(0.0005f, m.tau));
    float phase = rng.Unit();
    float w = m.hz / kRate;
    for (int i = 0; i < n; ++i) {
      int k = first + i;
      if (k >= static_cast<int>(out.size())) break;
      // Skipping is fine here because phase is computed from i, with no running state to keep up.
      if (k < 0) continue;
      float t = static_cast<float>(i) / kRate;
      out[k] += gain * m.amp * AttackDecay(t, 0.0005f, m.tau) * std::sin(kTwoPi * (phase + w * i));
    }
  }
}

std::vector<Mode> MakeModes(float baseHz, std::span<const float> ratios, float tau, float tauFalloff,
                            Rng& rng, float detune) {
  std::vector<Mode> modes;
  float amp = 1.0f;
  float t = tau;
  for (float r : ratios) {
    float hz = baseHz * r * (1.0f + detune * rng.Bipolar());
    // Braces evaluate left to right, which fixes the draw order: amplitude, then decay. Before
    // jitter, amplitudes run 1, 0.7, 0.49.
    modes.push_back({hz, amp * rng.Range(0.6f, 1.0f), t * rng.Range(0.8f, 1.2f)});
    amp *= 0.7f;
    t *= tauFalloff;
  }
  return modes;
}

void AddGrains(Buffer& out, double start, const Grains& p, Rng& rng) {
  for (int g = 0; g < p.count; ++g) {
    // Maps a uniform draw to an exponential one. The 0.999 keeps log away from zero, capping times
    // near 6.9 * densityTau; grains beyond duration pile up exactly at duration.
    double t = std::min(p.duration, -p.densityTau * std::log(1.0 - 0.999 * rng.Unit()));
    float gain = p.gain * rng.Range(0.2f, 1.0f) * static_cast<float>(std::exp(-t / (2.0 * p.densityTau)));
    // Spreads centres evenly in pitch rather than in hertz: a draw of 0.5 between 1500 and 5000
    // gives about 2739 Hz.
    float centre = p.lowHz * std::pow(p.highHz / p.lowHz, rng.Unit());
    NoiseBurst b{gain, 0.0002f, p.grainTau * rng.Range(0.5f, 1.5f), centre * 0.7f, centre * 1.4f};
    AddNoiseBurst(out, start + t, b, rng);
  }
}

// --- Reverb (Schroeder-Moorer: parallel damped combs into series all-passes) ----------------

namespace {

class ReverbState {
 public:
  explicit ReverbState(const Reverb& r) : r_(r) {
    static constexpr std::array<int, 8> kComb = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::array<int, 4> kAllPass = {556, 441, 341, 225};
    for (int i = 0; i < 8; ++i) combs_[i].line.assign(kComb[i], 0.0f);
    for (int i = 0; i < 4; ++i) allPasses_[i].line.assign(kAllPass[i], 0.0f);
    // Process indexes this line and takes a modulo by its size, so it needs one element; a zero
    // pre-delay therefore still delays the tail by one sample.
    preDelay_.assign(static_cast<size_t>(std::max(1, Samples(r.preDelay))), 0.0f);
    if (r.lowCutHz > 0.0f) lowCut_.HighPass(r.lowCutHz);
  }

  float Process(float x) {
    float send = r_.lowCutHz > 0.0f ? lowCut_.Process(x) : x;
    float delayed = preDelay_[prePos_];
    preDelay_[prePos_] = send;
    prePos_ = (prePos_ + 1) % preDelay_.size();
    float in = delayed * 0.015f;
    float acc = 0.0f;
    for (Comb& c : combs_) {
      float y = c.line[c.pos];
      // Low-pass inside the feedback loop, so highs die faster than lows. Its gain at 0 Hz is 1,
      // which leaves room to set the decay; room must stay below 1 or the tail does not die out.
      c.filter = y * (1.0f - r_.damp) + c.filter * r_.damp;
      c.line[c.pos] = in + c.filter * r_.room;
      c.pos = (c.pos + 1) % c.line.size();
      acc += y;
    }
    for (AllPass& a : allPasses_) {
      float b = a.line[a.pos];
      a.line[a.pos] = acc + b * 0.5f;
      a.pos = (a.pos + 1) % a.line.size();
      acc = b - acc;
    }
    return x * r_.dry + acc * r_.wet * 3.0f;
  }

 private:
  struct Comb {
    std::vector<float> line;
    size_t pos = 0;
    float filter = 0.0f;
  };
  struct AllPass {
    std::vector<float> line;
    size_t pos = 0;
  };
  Reverb r_;
  std::array<Comb, 8> combs_;
  std::array<AllPass, 4> allPasses_;
  std::vector<float> preDelay_;
  size_t prePos_ = 0;
  Biquad lowCut_;
};

}  // namespace

// The buffer keeps its length, so a tail running past the end is cut unless silence was appended
// beforehand.
void ApplyReverb(Buffer& b, const Reverb& r) {
  ReverbState state(r);
  for (float& s : b) s = state.Process(s);
}

void ApplyReverbLooped(Buffer& b, const Reverb& r) {
  ReverbState state(r);
  ProcessLooped(b, [&](float x) { return state.Process(x); });
}

void ProcessLooped(Buffer& b, const std::function<float(float)>& fn) {
  // Output is discarded; this pass only charges the state behind `fn`, which must survive into the
  // second pass.
  for (float s : b) fn(s);
  for (float& s : b) s = fn(s);
}

// --- Whole-buffer helpers --------------------------------------------------------------------

float Peak(const Buffer& b) {
  float p = 0.0f;
  for (float s : b) p = std::max(p, std::abs(s));
  return p;
}

void Normalize(Buffer& b, float peak) {
  float p = Peak(b);
  // A silent or nearly silent buffer is left as it is instead of being divided by almost zero.
  if (p < 1e-9f) return;
  float g = peak / p;
  for (float& s : b) s *= g;
}

void Saturate(Buffer& b, float drive) {
  // Maps an input of 1 back to 1, while quiet samples gain level: drive 2 lifts them about 2.07
  // times. Drive must not be zero.
  float norm = 1.0f / std::tanh(drive);
  for (float& s : b) s = std::tanh(s * drive) * norm;
}

void FadeIn(Buffer& b, double seconds) {
  int n = std::min<int>(Samples(seconds), static_cast<int>(b.size()));
  for (int i = 0; i < n; ++i) b[i] *= static_cast<float>(i) / n;
}

void FadeOut(Buffer& b, double seconds) {
  int n = std::min<int>(Samples(seconds), static_cast<int>(b.size()));
  int size = static_cast<int>(b.size());
  for (int i = 0; i < n; ++i) {
    float x = static_cast<float>(i + 1) / n;  // 1/n .. 1, last sample reaches exactly 0
    b[size - n + i] *= 1.0f - x * x * (3.0f - 2.0f * x);
  }
}

void RemoveDc(Buffer& b) {
  if (b.empty()) return;
  double sum = 0.0;
  for (float s : b) sum += s;
  float mean = static_cast<float>(sum / static_cast<double>(b.size()));
  for (float& s : b) s -= mean;
}

void Mix(Buffer& out, const Buffer& in, double start, float gain) {
  int first = Samples(start);
  for (size_t i = 0; i < in.size(); ++i) {
    int k = first + static_cast<int>(i);
    if (k >= 0 && k < static_cast<int>(out.size())) out[k] += gain * in[i];
  }
}

void FoldTail(Buffer& b, int loopLength) {
  // Tails longer than the loop wrap repeatedly: with loopLength 100, sample 250 lands on 50.
  // loopLength must be positive.
  for (size_t i = static_cast<size_t>(loopLength); i < b.size(); ++i) b[i % loopLength] += b[i];
  b.resize(static_cast<size_t>(loopLength));
}

}  // namespace fl::gen
