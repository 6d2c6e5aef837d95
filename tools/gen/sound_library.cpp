/*
 * Builds the catalogue by letting each family append to one list, and supplies the pieces that
 * recipes share. The Add helpers layer sound into the caller's buffer at time t and draw from the
 * caller's Rng, so reordering calls shifts later random values. FinishOneShot belongs after all
 * layering, because it filters and scales the whole buffer.
 */
#include "sound_library.h"

#include <algorithm>
#include <cmath>

namespace fl::gen {

SoundList AllSounds() {
  SoundList list;
  AddWeaponSounds(list);
  AddFoleySounds(list);
  AddVoiceSounds(list);
  AddCalloutSounds(list);
  AddMusic(list);
  AddWorldSounds(list);
  return list;
}

void AddClick(Buffer& out, double t, float hz, float gain, Rng& rng, float tau) {
  static constexpr float kSteelRatios[] = {1.0f, 1.47f, 2.09f, 2.56f, 3.39f};
  AddNoiseBurst(out, t, {gain * 0.9f, 0.0001f, 0.0012f, hz * 0.8f, 16000.0f}, rng);
  std::vector<Mode> modes = MakeModes(hz, kSteelRatios, tau, 0.7f, rng, 0.03f);
  AddModes(out, t, modes, gain * 0.35f, rng);
}

void AddScrape(Buffer& out, double t, double length, float centreHz, float gain, Rng& rng, float q) {
  // A rough surface: the level wobbles at a few tens of hertz under a smooth bump.
  float wobbleHz = rng.Range(25.0f, 60.0f);
  float wobblePhase = rng.Unit();
  float len = static_cast<float>(length);
  SweptNoise s;
  s.duration = length;
  s.q = q;
  s.gain = [=](float u) {
    float bump = std::sin(3.14159265f * std::clamp(u / len, 0.0f, 1.0f));
    // Swings between 0.3 and 1.0, so the wobble roughens the level without silencing it or
    // exceeding gain.
    float wobble = 0.65f + 0.35f * std::sin(kTwoPi * (wobbleHz * u + wobblePhase));
    return gain * bump * wobble;
  };
  s.centreHz = [=](float u) { return centreHz * (1.0f + 0.25f * u / len); };
  AddSweptNoise(out, t, s, rng);
}

void AddRustle(Buffer& out, double t, double length, float gain, Rng& rng, float centreHz) {
  // Cloth: several overlapping soft swishes.
  int parts = 3 + rng.Int(3);
  for (int i = 0; i < parts; ++i) {
    // Swishes may outlast length: for 1 s, the latest start nears 0.6 s and the longest part 0.5
    // s, ending near 1.1 s.
    double start = t + length * 0.6 * rng.Unit();
    double len = length * rng.Range(0.25f, 0.5f);
    float c = centreHz * rng.Range(0.6f, 1.5f);
    float g = gain * rng.Range(0.4f, 1.0f);
    SweptNoise s;
    s.duration = len;
    s.q = 0.8f;
    float l = static_cast<float>(len);
    s.gain = [=](float u) {
      return g * std::pow(std::sin(3.14159265f * std::clamp(u / l, 0.0f, 1.0f)), 2.0f);
    };
    s.centreHz = [=](float u) { return c * (1.0f + 0.3f * u / l); };
    AddSweptNoise(out, start, s, rng);
  }
}

void FinishOneShot(Buffer& b, float peak, double fade) {
  // A gentle high-pass removes offset and sub-sonic rumble without shifting the silent ends.
  Biquad hp;
  hp.HighPass(25.0f);
  for (float& s : b) s = hp.Process(s);
  FadeIn(b, 0.0005);
  // Capped at half the buffer: a 0.06 s sound asked for 0.05 s fades over 0.03 s.
  FadeOut(b, std::min(fade, Seconds(b) * 0.5));
  // Comes last because the filter and fades can change the peak.
  Normalize(b, peak);
}

}  // namespace fl::gen
