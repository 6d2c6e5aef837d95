// Music: the menu loop, the in-game loop and the two jingles (level clear, game over).
//
// A small sequencer places notes (in beats) on a timeline and renders each with an instrument:
// a warm detuned-saw pad, a plucked string (Karplus-Strong), a brass voice with a filter that
// opens on the attack, a staccato string ensemble, a bass, and a drum kit (kick, snare, hats,
// toms, crash, timpani). Loops are rendered with every note's tail folded back onto the start
// and the reverb run through the loop twice, so the last sample leads straight into the first.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sound_library.h"

namespace fl::gen {
namespace {

struct Note {
  double beat;
  double length;  // beats
  int midi;
  float velocity = 1.0f;
};

using Instrument = std::function<Buffer(const Note& n, double seconds, Rng& rng)>;

class Song {
 public:
  Song(double bpm, double beats, double tailSeconds)
      : beatSeconds_(60.0 / bpm),
        loopSamples_(Samples(beats * 60.0 / bpm)),
        mix_(static_cast<size_t>(loopSamples_ + Samples(tailSeconds)), 0.0f) {}

  double BeatSeconds() const { return beatSeconds_; }

  // Renders every note with `inst` and mixes it in; `humanise` jitters timing a little.
  void Play(const Instrument& inst, const std::vector<Note>& notes, float gain, Rng& rng,
            float humanise = 0.004f) {
    for (const Note& n : notes) {
      Buffer b = inst(n, n.length * beatSeconds_, rng);
      double start = n.beat * beatSeconds_ + (n.beat > 0.0 ? humanise * rng.Bipolar() : 0.0);
      Mix(mix_, b, std::max(0.0, start), gain * n.velocity * rng.Range(0.92f, 1.0f));
    }
  }

  Buffer FinishLoop(const Reverb& reverb, float peak) {
    Buffer b = mix_;
    FoldTail(b, loopSamples_);
    ApplyReverbLooped(b, reverb);
    Saturate(b, 1.25f);
    RemoveDc(b);
    Normalize(b, peak);
    return b;
  }

  Buffer FinishOneShot(const Reverb& reverb, float peak) {
    Buffer b = mix_;
    ApplyReverb(b, reverb);
    Saturate(b, 1.2f);
    fl::gen::FinishOneShot(b, peak, 0.6);
    return b;
  }

 private:
  double beatSeconds_;
  int loopSamples_;
  Buffer mix_;
};

// --- Instruments -----------------------------------------------------------------------------

Buffer Pad(const Note& n, double seconds, Rng& rng) {
  const float attack = 0.35f, release = 0.9f;
  Buffer b = Silence(seconds + release);
  float hz = MidiHz(static_cast<float>(n.midi));
  Osc o1, o2, o3, sub;
  o1.phase = rng.Unit();
  o2.phase = rng.Unit();
  o3.phase = rng.Unit();
  Biquad lp, lp2;
  float gate = static_cast<float>(seconds);
  for (size_t i = 0; i < b.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    if (i % 64 == 0) {
      float cutoff = 700.0f + 900.0f * Smoothstep(0.0f, 1.2f, t) + 250.0f * std::sin(kTwoPi * 0.3f * t);
      lp.LowPass(cutoff, 0.8f);
      lp2.LowPass(cutoff * 1.5f, 0.6f);
    }
    float s =
        o1.Saw(hz * 0.996f) + o2.Saw(hz * 1.004f) + 0.6f * o3.Saw(hz * 2.002f) + 0.5f * sub.Sine(hz * 0.5f);
    b[i] = lp2.Process(lp.Process(s)) * 0.22f * Adsr(t, attack, 0.5f, 0.8f, release, gate);
  }
  return b;
}

// Plucked string: a burst of noise circulating in a delay line that loses its highs.
Buffer Pluck(const Note& n, double seconds, Rng& rng) {
  const double ring = std::max(seconds, 0.4) + 0.8;
  Buffer b = Silence(ring);
  float hz = MidiHz(static_cast<float>(n.midi));
  int period = std::max(2, static_cast<int>(std::lround(kRate / hz)));
  std::vector<float> line(static_cast<size_t>(period));
  OnePole soft;
  soft.SetCorner(3500.0f);
  for (float& s : line) s = soft.Lp(rng.Bipolar());
  float damping = std::pow(0.001f, 1.0f / (1.2f * hz));  // about 1.2 s to fall by 60 dB
  size_t pos = 0;
  float prev = 0.0f;
  float gate = static_cast<float>(seconds) + 0.05f;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    float cur = line[pos];
    float next = 0.5f * (cur + prev) * damping;
    prev = cur;
    line[pos] = next;
    pos = (pos + 1) % line.size();
    float mute = t < gate ? 1.0f : std::exp(-(t - gate) / 0.06f);  // fingers damp the string
    b[i] = cur * mute * 0.6f;
  }
  return b;
}

Buffer Brass(const Note& n, double seconds, Rng& rng) {
  const float release = 0.25f;
  Buffer b = Silence(seconds + release);
  float hz = MidiHz(static_cast<float>(n.midi));
  Osc o1, o2, vib;
  o1.phase = rng.Unit();
  Biquad lp;
  float gate = static_cast<float>(seconds);
  for (size_t i = 0; i < b.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    float env = Adsr(t, 0.035f, 0.15f, 0.8f, release, gate);
    if (i % 32 == 0) lp.LowPass(hz * (1.5f + 5.0f * env * n.velocity) + 300.0f, 1.1f);
    float vibrato = 1.0f + 0.004f * Smoothstep(0.15f, 0.4f, t) * vib.Sine(5.2f);
    float s = o1.Saw(hz * vibrato) + 0.7f * o2.Saw(hz * 1.003f * vibrato);
    b[i] = lp.Process(s) * env * 0.3f;
  }
  return b;
}

Buffer Strings(const Note& n, double seconds, Rng& rng) {
  const float release = 0.08f;
  Buffer b = Silence(seconds + release);
  float hz = MidiHz(static_cast<float>(n.midi));
  Osc o[3];
  for (Osc& x : o) x.phase = rng.Unit();
  Biquad lp;
  lp.LowPass(hz * 4.0f + 500.0f, 0.7f);
  float gate = static_cast<float>(seconds) * 0.7f;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    float s = o[0].Saw(hz * 0.995f) + o[1].Saw(hz) + o[2].Saw(hz * 1.006f);
    b[i] = lp.Process(s) * Adsr(t, 0.008f, 0.05f, 0.6f, release, gate) * 0.18f;
  }
  return b;
}

Buffer Bass(const Note& n, double seconds, Rng& rng) {
  const float release = 0.06f;
  Buffer b = Silence(seconds + release);
  float hz = MidiHz(static_cast<float>(n.midi));
  Osc saw, sub;
  saw.phase = rng.Unit();
  Biquad lp;
  float gate = static_cast<float>(seconds) * 0.9f;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    if (i % 32 == 0) lp.LowPass(180.0f + 900.0f * std::exp(-t / 0.08f), 1.0f);
    float s = 0.6f * lp.Process(saw.Saw(hz)) + 0.7f * sub.Sine(hz);
    b[i] = s * Adsr(t, 0.004f, 0.1f, 0.75f, release, gate) * 0.5f;
  }
  return b;
}

// Drums ignore the note's pitch except where noted; `midi` picks the piece of the kit.
enum Drum {
  kKick = 36,
  kSnare = 38,
  kRimSnare = 37,
  kClosedHat = 42,
  kOpenHat = 46,
  kCrash = 49,
  kTomLow = 45,
  kTomHigh = 48,
  kTimpani = 41
};

Buffer Drums(const Note& n, double, Rng& rng) {
  Buffer b = Silence(n.midi == kCrash ? 2.5 : n.midi == kTimpani ? 1.6 : 0.6);
  switch (n.midi) {
    case kKick:
      AddThump(b, 0.0, {160.0f, 48.0f, 0.035f, 0.002f, 0.2f, 1.0f});
      AddNoiseBurst(b, 0.0, {0.25f, 0.0003f, 0.003f, 1500.0f, 6000.0f}, rng);
      break;
    case kSnare:
      AddThump(b, 0.0, {210.0f, 180.0f, 0.02f, 0.001f, 0.06f, 0.45f});
      AddNoiseBurst(b, 0.0, {0.75f, 0.0008f, 0.11f, 1200.0f, 9000.0f}, rng);
      break;
    case kRimSnare:  // soft, tight snare for rolls and quiet grooves
      AddThump(b, 0.0, {240.0f, 210.0f, 0.02f, 0.001f, 0.03f, 0.25f});
      AddNoiseBurst(b, 0.0, {0.45f, 0.0005f, 0.05f, 1800.0f, 9000.0f}, rng);
      break;
    case kClosedHat:
      AddNoiseBurst(b, 0.0, {0.3f, 0.0003f, 0.018f, 7000.0f, 15000.0f}, rng);
      break;
    case kOpenHat:
      AddNoiseBurst(b, 0.0, {0.25f, 0.0005f, 0.13f, 6500.0f, 15000.0f}, rng);
      break;
    case kCrash: {
      AddNoiseBurst(b, 0.0, {0.4f, 0.001f, 0.7f, 3500.0f, 14000.0f}, rng);
      static constexpr float kCymbal[] = {1.0f, 1.41f, 1.93f, 2.53f, 3.17f, 3.89f};
      AddModes(b, 0.0, MakeModes(410.0f, kCymbal, 0.9f, 0.85f, rng, 0.05f), 0.04f, rng);
      break;
    }
    case kTomLow:
    case kTomHigh: {
      float f = n.midi == kTomLow ? 95.0f : 140.0f;
      AddThump(b, 0.0, {f * 1.5f, f, 0.02f, 0.001f, 0.16f, 0.8f});
      AddNoiseBurst(b, 0.0, {0.25f, 0.0005f, 0.04f, 200.0f, 2500.0f}, rng);
      break;
    }
    case kTimpani:
      AddThump(b, 0.0, {105.0f, 87.0f, 0.05f, 0.003f, 0.55f, 0.9f});
      AddThump(b, 0.0, {175.0f, 160.0f, 0.05f, 0.003f, 0.3f, 0.25f});
      AddNoiseBurst(b, 0.0, {0.2f, 0.001f, 0.05f, 100.0f, 1200.0f}, rng);
      break;
    default:
      break;
  }
  return b;
}

// --- Composition helpers ---------------------------------------------------------------------

void Chord(std::vector<Note>& out, double beat, double length, std::initializer_list<int> notes,
           float vel = 1.0f) {
  for (int m : notes) out.push_back({beat, length, m, vel});
}

void Hit(std::vector<Note>& out, double beat, int drum, float vel = 1.0f) {
  out.push_back({beat, 0.25, drum, vel});
}

// A snare roll of 16ths (or finer) that grows louder: leads into the next downbeat.
void Roll(std::vector<Note>& out, double from, double to, double step, float v0, float v1) {
  for (double b = from; b < to - 1e-6; b += step) {
    float x = static_cast<float>((b - from) / (to - from));
    Hit(out, b, kRimSnare, v0 + (v1 - v0) * x);
  }
}

// --- Menu theme: A minor, 90 bpm, 8 bars -----------------------------------------------------

Buffer MenuMusic(Rng& rng) {
  constexpr int kBars = 8;
  Song song(90.0, kBars * 4, 4.0);
  // Am F C G | Am F G E (the E major turns back to A minor at the loop point).
  const std::vector<std::vector<int>> chords = {{57, 60, 64}, {57, 60, 65}, {55, 60, 64}, {55, 59, 62},
                                                {57, 60, 64}, {57, 60, 65}, {55, 59, 62}, {56, 59, 64}};
  const int roots[] = {45, 41, 48, 43, 45, 41, 43, 40};

  std::vector<Note> pad, bass, arp, lead, drums;
  for (int bar = 0; bar < kBars; ++bar) {
    double b0 = bar * 4.0;
    for (int m : chords[bar]) pad.push_back({b0, 4.0, m, 1.0f});
    // Dotted bass figure with a lift to the octave.
    int r = roots[bar];
    bass.push_back({b0 + 0.0, 1.4, r, 1.0f});
    bass.push_back({b0 + 1.5, 0.45, r, 0.7f});
    bass.push_back({b0 + 2.0, 1.4, r, 0.9f});
    bass.push_back({b0 + 3.5, 0.45, r + 12, 0.7f});
    // Eighth-note arpeggio over the chord, rising then falling.
    const auto& c = chords[bar];
    const int pattern[] = {c[0], c[1], c[2], c[0] + 12, c[2], c[1] + 12, c[2], c[1]};
    for (int i = 0; i < 8; ++i)
      arp.push_back({b0 + 0.5 * i, 0.45, pattern[i] + 12, i % 2 == 0 ? 1.0f : 0.75f});
    // Drums: a calm march groove.
    Hit(drums, b0 + 0.0, kKick, 1.0f);
    Hit(drums, b0 + 2.0, kKick, 0.85f);
    Hit(drums, b0 + 2.75, kKick, 0.5f);
    Hit(drums, b0 + 1.0, kRimSnare, 0.8f);
    Hit(drums, b0 + 3.0, kRimSnare, 0.8f);
    for (int i = 0; i < 8; ++i) Hit(drums, b0 + 0.5 * i, kClosedHat, i % 2 == 0 ? 0.7f : 0.45f);
  }
  Hit(drums, 0.0, kCrash, 0.7f);
  Hit(drums, 16.0, kCrash, 0.6f);
  Hit(drums, 0.0, kTimpani, 0.8f);
  Hit(drums, 16.0, kTimpani, 0.7f);
  Roll(drums, 30.0, 32.0, 0.25, 0.3f, 0.9f);  // leads back into bar 1

  // The theme, on brass.
  const Note theme[] = {
      {0.0, 1.5, 69},  {1.5, 0.5, 72},  {2.0, 1.0, 76},  {3.0, 1.0, 74},   // Am
      {4.0, 2.0, 72},  {6.0, 1.0, 69},  {7.0, 1.0, 72},                    // F
      {8.0, 1.5, 67},  {9.5, 0.5, 72},  {10.0, 1.5, 76}, {11.5, 0.5, 79},  // C
      {12.0, 3.0, 74}, {15.0, 1.0, 71},                                    // G
      {16.0, 1.5, 69}, {17.5, 0.5, 72}, {18.0, 1.0, 76}, {19.0, 1.0, 81},  // Am
      {20.0, 1.0, 79}, {21.0, 1.0, 77}, {22.0, 1.0, 76}, {23.0, 1.0, 72},  // F
      {24.0, 1.5, 74}, {25.5, 0.5, 76}, {26.0, 1.0, 74}, {27.0, 1.0, 71},  // G
      {28.0, 2.0, 68}, {30.0, 1.0, 71}, {31.0, 0.9, 76},                   // E
  };
  for (const Note& n : theme) lead.push_back({n.beat, n.length * 0.95, n.midi, 0.8f});

  song.Play(Pad, pad, 0.3f, rng, 0.0f);
  song.Play(Bass, bass, 0.45f, rng);
  song.Play(Pluck, arp, 0.3f, rng);
  song.Play(Brass, lead, 0.9f, rng);
  song.Play(Drums, drums, 0.5f, rng, 0.002f);
  return song.FinishLoop({0.84f, 0.35f, 0.22f, 0.9f, 0.02f}, 0.89f);
}

// --- In-game theme: D minor, 126 bpm, 12 bars, driving ---------------------------------------

Buffer GameMusic(Rng& rng) {
  constexpr int kBars = 12;
  Song song(126.0, kBars * 4, 4.0);
  // Dm Bb F C | Dm Bb C A | Gm Dm Bb A
  const std::vector<std::vector<int>> chords = {{62, 65, 69}, {62, 65, 70}, {60, 65, 69}, {60, 64, 67},
                                                {62, 65, 69}, {62, 65, 70}, {60, 64, 67}, {61, 64, 69},
                                                {62, 67, 70}, {62, 65, 69}, {62, 65, 70}, {61, 64, 69}};
  const int roots[] = {38, 34, 41, 36, 38, 34, 36, 33, 43, 38, 34, 33};

  std::vector<Note> pad, bass, strings, stabs, lead, drums;
  for (int bar = 0; bar < kBars; ++bar) {
    double b0 = bar * 4.0;
    const auto& c = chords[bar];
    for (int m : c) pad.push_back({b0, 4.0, m - 12, 0.8f});
    // Pumping eighths on the root, octave on the last offbeat.
    for (int i = 0; i < 8; ++i) {
      int m = roots[bar] + (i == 7 ? 12 : 0);
      bass.push_back({b0 + 0.5 * i, 0.4, m, i % 2 == 0 ? 1.0f : 0.75f});
    }
    // Sixteenth-note string ostinato: root, root, fifth, root, third...
    const int figure[] = {c[0], c[0], c[2], c[0], c[1], c[0], c[2], c[1]};
    for (int i = 0; i < 16; ++i) {
      strings.push_back({b0 + 0.25 * i, 0.22, figure[i % 8], i % 4 == 0 ? 1.0f : 0.65f});
    }
    // Brass stab on the downbeat and the "and" of two.
    Chord(stabs, b0, 0.5, {c[0] - 12, c[1] - 12, c[2] - 12}, 0.9f);
    Chord(stabs, b0 + 2.5, 0.4, {c[0] - 12, c[1] - 12, c[2] - 12}, 0.6f);
    // Drums.
    Hit(drums, b0 + 0.0, kKick, 1.0f);
    Hit(drums, b0 + 1.5, kKick, 0.7f);
    Hit(drums, b0 + 2.0, kKick, 0.9f);
    Hit(drums, b0 + 1.0, kSnare, 0.85f);
    Hit(drums, b0 + 3.0, kSnare, 0.9f);
    for (int i = 0; i < 16; ++i) Hit(drums, b0 + 0.25 * i, kClosedHat, i % 4 == 2 ? 0.75f : 0.4f);
    Hit(drums, b0 + 3.5, kOpenHat, 0.5f);
    if (bar % 4 == 3) {  // tom fill into the next phrase
      Hit(drums, b0 + 3.0, kTomHigh, 0.8f);
      Hit(drums, b0 + 3.25, kTomHigh, 0.7f);
      Hit(drums, b0 + 3.5, kTomLow, 0.85f);
      Hit(drums, b0 + 3.75, kTomLow, 0.9f);
    } else {
      Hit(drums, b0 + 3.5, kKick, 0.6f);
    }
    if (bar % 4 == 0) Hit(drums, b0, kCrash, 0.6f);
  }
  // A horn call over the last phrase.
  const Note call[] = {
      {32.0, 2.0, 67}, {34.0, 1.0, 70}, {35.0, 1.0, 74},                   // Gm
      {36.0, 3.0, 69}, {39.0, 1.0, 65},                                    // Dm
      {40.0, 1.5, 65}, {41.5, 0.5, 67}, {42.0, 1.0, 69}, {43.0, 1.0, 70},  // Bb
      {44.0, 2.0, 69}, {46.0, 1.9, 73},                                    // A
  };
  for (const Note& n : call) lead.push_back({n.beat, n.length * 0.95, n.midi, 0.85f});

  song.Play(Pad, pad, 0.2f, rng, 0.0f);
  song.Play(Bass, bass, 0.5f, rng, 0.002f);
  song.Play(Strings, strings, 0.7f, rng, 0.002f);
  song.Play(Brass, stabs, 0.35f, rng, 0.003f);
  song.Play(Brass, lead, 0.9f, rng);
  song.Play(Drums, drums, 0.55f, rng, 0.002f);
  return song.FinishLoop({0.8f, 0.4f, 0.16f, 0.95f, 0.015f}, 0.89f);
}

// --- Jingles ---------------------------------------------------------------------------------

Buffer LevelClear(Rng& rng) {
  Song song(132.0, 7.0, 3.0);
  std::vector<Note> brass, chords, drums;
  const double t3 = 1.0 / 3.0;
  // Pickup triplet, then a rising call that lands on a held high C.
  brass.push_back({0.0, t3, 67, 0.9f});
  brass.push_back({t3, t3, 72, 0.9f});
  brass.push_back({2 * t3, t3, 76, 0.9f});
  brass.push_back({1.0, 0.9, 79, 1.0f});
  brass.push_back({2.0, 0.45, 76, 0.85f});
  brass.push_back({2.5, 0.45, 79, 0.9f});
  brass.push_back({3.0, 3.5, 84, 1.0f});
  Chord(chords, 1.0, 1.9, {60, 64, 67}, 0.8f);
  Chord(chords, 3.0, 3.5, {48, 60, 64, 67, 72}, 1.0f);
  Hit(drums, 0.0, kRimSnare, 0.6f);
  Hit(drums, t3, kRimSnare, 0.7f);
  Hit(drums, 2 * t3, kRimSnare, 0.8f);
  Hit(drums, 1.0, kKick, 1.0f);
  Hit(drums, 1.0, kCrash, 0.6f);
  Roll(drums, 2.0, 3.0, 0.125, 0.3f, 0.9f);
  Hit(drums, 3.0, kKick, 1.0f);
  Hit(drums, 3.0, kTimpani, 1.0f);
  Hit(drums, 3.0, kCrash, 0.9f);
  song.Play(Brass, brass, 0.55f, rng, 0.0f);
  song.Play(Brass, chords, 0.25f, rng, 0.0f);
  song.Play(Pad, chords, 0.35f, rng, 0.0f);
  song.Play(Drums, drums, 0.6f, rng, 0.0f);
  return song.FinishOneShot({0.85f, 0.35f, 0.25f, 0.9f, 0.02f}, 0.89f);
}

Buffer GameOver(Rng& rng) {
  Song song(100.0, 9.0, 2.5);
  std::vector<Note> brass, pad, drums;
  const Note line[] = {{0.0, 1.0, 76}, {1.0, 1.0, 74}, {2.0, 1.0, 72}, {3.0, 0.5, 71},
                       {3.5, 0.5, 69}, {4.0, 1.0, 68}, {5.0, 3.5, 69}};
  for (const Note& n : line) brass.push_back({n.beat, n.length * 0.95, n.midi - 12, 0.75f});
  Chord(pad, 0.0, 2.0, {57, 60, 64});
  Chord(pad, 2.0, 2.0, {53, 57, 62});
  Chord(pad, 4.0, 1.0, {52, 56, 59, 64});
  Chord(pad, 5.0, 3.5, {45, 57, 60, 64});
  Hit(drums, 0.0, kTimpani, 0.9f);
  Hit(drums, 2.0, kTimpani, 0.6f);
  Hit(drums, 4.0, kTimpani, 0.7f);
  for (double b = 4.5; b < 5.0; b += 0.0625) Hit(drums, b, kTimpani, 0.25f);
  Hit(drums, 5.0, kTimpani, 1.0f);
  Hit(drums, 5.0, kCrash, 0.35f);
  song.Play(Brass, brass, 0.5f, rng, 0.0f);
  song.Play(Pad, pad, 0.5f, rng, 0.0f);
  song.Play(Drums, drums, 0.6f, rng, 0.0f);
  return song.FinishOneShot({0.86f, 0.4f, 0.28f, 0.9f, 0.02f}, 0.89f);
}

}  // namespace

void AddMusic(SoundList& out) {
  out.push_back(
      {"music_menu", "main menu music: A minor march theme, 90 bpm, seamless loop", true, MenuMusic});
  out.push_back({"music_ingame", "gameplay music: driving D minor action loop, 126 bpm, seamless loop", true,
                 GameMusic});
  out.push_back({"jingle_level_clear", "level-complete fanfare", false, LevelClear});
  out.push_back({"jingle_game_over", "game-over (level failed) lament", false, GameOver});
}

}  // namespace fl::gen
