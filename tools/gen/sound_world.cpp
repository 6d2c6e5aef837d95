// Interface and world sounds: button click, pickups, hit marker, aiming, explosions, grenade
// bounces, water (splashes and the underwater ambience), slow motion, the mine's beep, wave
// signals and the crush volume.
#include <cmath>
#include <string>

#include "sound_library.h"

namespace fl::gen {
namespace {

// A bell-like tone: a few harmonic-ish partials with a soft attack.
void AddChime(Buffer& b, double t, float hz, float gain, Rng& rng, float tau = 0.35f) {
  // Each partial is a frequency, a gain and a decay time. Higher partials fade sooner, as in a
  // struck bell: with the default of 0.35 s the top one lasts a quarter as long. The ratios 3.01
  // and 4.2 are slightly off the harmonic series, which gives a metallic shimmer.
  const Mode modes[] = {{hz, 1.0f, tau},
                        {hz * 2.0f, 0.35f, tau * 0.6f},
                        {hz * 3.01f, 0.15f, tau * 0.4f},
                        {hz * 4.2f, 0.06f, tau * 0.25f}};
  AddModes(b, t, modes, gain, rng);
}

// Adds a plain beep to the buffer and stops at its end. The square wave goes through a low-pass to
// take off its harsh edge, while the sine needs none.
void AddTone(Buffer& b, double t, double length, float hz, float gain, bool square) {
  int first = Samples(t);
  int n = Samples(length);
  Osc o;
  OnePole lp;
  lp.SetCorner(3500.0f);
  for (int i = 0; i < n; ++i) {
    int k = first + i;
    if (k >= static_cast<int>(b.size())) break;
    float u = static_cast<float>(i) / kRate;
    // Fades in over 4 ms and out over the last 10 ms, because a tone cut off mid-wave would click.
    // Tones should be longer than 14 ms, or the two fades overlap.
    float env = Smoothstep(0.0f, 0.004f, u) *
                (1.0f - Smoothstep(static_cast<float>(length) - 0.01f, static_cast<float>(length), u));
    float s = square ? lp.Lp(o.Square(hz)) : o.Sine(hz);
    b[k] += gain * env * s;
  }
}

Buffer UiClick(Rng& rng) {
  Buffer b = Silence(0.12);
  AddClick(b, 0.001, 2400.0f, 0.6f, rng, 0.008f);
  AddThump(b, 0.001, {900.0f, 500.0f, 0.004f, 0.0005f, 0.012f, 0.6f});
  FinishOneShot(b, 0.7f, 0.03);
  return b;
}

Buffer PickupItem(Rng& rng) {
  Buffer b = Silence(0.8);
  // Note 88 is about 1319 Hz and note 95, seven semitones up, about 1976 Hz: a rising fifth.
  AddChime(b, 0.0, MidiHz(88), 0.6f, rng);
  AddChime(b, 0.08, MidiHz(95), 0.7f, rng, 0.45f);
  ApplyReverb(b, {0.7f, 0.4f, 0.2f, 1.0f, 0.01f});
  FinishOneShot(b, 0.6f, 0.15);
  return b;
}

Buffer PickupHealth(Rng& rng) {
  Buffer b = Silence(0.9);
  // G, C and E, a major chord climbing in 70 ms steps. The last note is louder and rings longer,
  // so the sound settles on it.
  AddChime(b, 0.0, MidiHz(79), 0.6f, rng);
  AddChime(b, 0.07, MidiHz(84), 0.6f, rng);
  AddChime(b, 0.14, MidiHz(88), 0.7f, rng, 0.5f);
  ApplyReverb(b, {0.7f, 0.4f, 0.2f, 1.0f, 0.01f});
  FinishOneShot(b, 0.6f, 0.15);
  return b;
}

Buffer PickupAmmo(Rng& rng) {
  Buffer b = Silence(0.5);
  AddRustle(b, 0.0, 0.2, 0.3f, rng);
  // Six loose rounds about 35 ms apart with a little random shift; the last comes by 0.215 s,
  // ahead of the heavier closing click.
  for (int i = 0; i < 6; ++i)
    AddClick(b, 0.03 + 0.035 * i + 0.01 * rng.Unit(), rng.Range(2200.0f, 3500.0f), 0.5f, rng);
  AddClick(b, 0.27, 1800.0f, 0.9f, rng, 0.03f);
  FinishOneShot(b, 0.6f, 0.08);
  return b;
}

Buffer PickupWeapon(Rng& rng) {
  Buffer b = Silence(0.7);
  AddRustle(b, 0.0, 0.3, 0.3f, rng);
  AddClick(b, 0.1, 1900.0f, 0.8f, rng, 0.03f);
  AddScrape(b, 0.2, 0.12, 3300.0f, 0.3f, rng, 2.0f);
  AddClick(b, 0.33, 1600.0f, 1.0f, rng, 0.03f);
  FinishOneShot(b, 0.65f, 0.1);
  return b;
}

// The random source is unnamed because the tones need none, but the parameter must stay to match
// the renderer signature. Two low buzzes falling from 220 to 185 Hz suggest a refusal.
Buffer PickupFull(Rng&) {
  Buffer b = Silence(0.35);
  AddTone(b, 0.0, 0.12, 220.0f, 0.5f, true);
  AddTone(b, 0.15, 0.16, 185.0f, 0.5f, true);
  FinishOneShot(b, 0.45f, 0.02);
  return b;
}

Buffer HitMarker(Rng& rng) {
  Buffer b = Silence(0.12);
  AddClick(b, 0.0, 3800.0f, 0.8f, rng, 0.02f);
  AddNoiseBurst(b, 0.0, {0.4f, 0.0002f, 0.004f, 4000.0f, 12000.0f}, rng);
  FinishOneShot(b, 0.55f, 0.03);
  return b;
}

Buffer Sights(Rng& rng, bool up) {
  Buffer b = Silence(0.3);
  AddRustle(b, 0.0, 0.2, 0.4f, rng, up ? 2600.0f : 2000.0f);
  // Raising clicks late, as the weapon settles into place; lowering clicks early, as it leaves the
  // shoulder, and at a lower frequency.
  AddClick(b, up ? 0.12 : 0.05, up ? 2600.0f : 2100.0f, 0.25f, rng, 0.02f);
  FinishOneShot(b, 0.4f, 0.05);
  return b;
}

// size stretches the decays and the debris but leaves the frequencies alone, so a small explosion
// is shorter, not higher. length must be chosen to match, since it is not derived from size.
Buffer Explosion(Rng& rng, float size, double length) {
  Buffer b = Silence(length);
  AddNoiseBurst(b, 0.0, {1.0f, 0.0005f, 0.05f * size, 100.0f, 9000.0f}, rng);  // the blast front
  AddNoiseBurst(b, 0.0, {1.2f, 0.004f, 0.35f * size, 30.0f, 500.0f}, rng);     // body
  AddThump(b, 0.0, {90.0f, 26.0f, 0.12f, 0.002f, 0.35f * size, 1.6f});         // pressure
  // The integer argument grows with size: 48 for the small explosion, 80 for the normal one and 96
  // for the distant one. The cast is needed because braces do not allow a float to narrow to int.
  AddGrains(b, 0.05, {1.6 * size, static_cast<int>(80 * size), 700.0f, 6000.0f, 0.3f, 0.003f, 0.4 * size},
            rng);
  AddNoiseBurst(b, 0.05, {0.6f, 0.15f, 1.1f * size, 25.0f, 180.0f}, rng);  // rumble
  // The layers at the start add up to far more than full scale. Saturating them here squeezes the
  // peak and adds grit, and doing it before the reverb keeps the tail undistorted.
  Saturate(b, 2.5f);
  ApplyReverb(b, {0.88f, 0.4f, 0.35f, 1.0f, 0.03f});
  FinishOneShot(b, 0.97f, length * 0.35);
  return b;
}

// A pane shattering: a sharp crack, then a shower of ringing shards falling over half a second.
Buffer GlassShatter(Rng& rng) {
  Buffer b = Silence(1.4);
  AddNoiseBurst(b, 0.0, {1.0f, 0.0002f, 0.01f, 1800.0f, 16000.0f}, rng);
  int shards = 60 + rng.Int(20);
  for (int i = 0; i < shards; ++i) {
    static constexpr float kShard[] = {1.0f, 2.7f, 4.9f};
    // The power gathers shards near the start: a random 0.5 becomes 0.33, so half of them fall
    // within about 0.24 s and the rest thin out up to 0.71 s.
    double t = 0.01 + 0.7 * std::pow(rng.Unit(), 1.6);
    // Later shards are quieter, down to 37 percent at 0.45 s, with a random share on top so that
    // no two need sound alike.
    float g = 0.45f * std::exp(-static_cast<float>(t) / 0.45f) * rng.Range(0.25f, 1.0f);
    AddModes(b, t, MakeModes(rng.Range(2200.0f, 7500.0f), kShard, 0.03f, 0.5f, rng), g, rng);
  }
  AddGrains(b, 0.3, {0.8, 50, 3000.0f, 9000.0f, 0.2f, 0.001f, 0.25}, rng);  // tinkling on the ground
  FinishOneShot(b, 0.8f, 0.2);
  return b;
}

// A wooden crate bursting: a splintering crack, a hollow knock of the planks and falling pieces.
Buffer CrateBreak(Rng& rng) {
  Buffer b = Silence(1.2);
  AddNoiseBurst(b, 0.0, {1.0f, 0.0005f, 0.03f, 400.0f, 7000.0f}, rng);
  AddThump(b, 0.0, {180.0f, 80.0f, 0.03f, 0.001f, 0.08f, 0.9f});
  static constexpr float kPlank[] = {1.0f, 2.4f, 4.1f, 6.3f};
  // Five planks knock 50 ms apart, from 0.01 to 0.21 s, each with its own random base frequency.
  for (int i = 0; i < 5; ++i)
    AddModes(b, 0.01 + 0.05 * i, MakeModes(rng.Range(300.0f, 600.0f), kPlank, 0.05f, 0.6f, rng), 0.35f, rng);
  AddGrains(b, 0.15, {0.7, 30, 500.0f, 3500.0f, 0.35f, 0.003f, 0.3}, rng);  // pieces landing
  FinishOneShot(b, 0.85f, 0.2);
  return b;
}

Buffer DistantExplosion(Rng& rng) {
  // Reuses the full explosion, which is already levelled. The 500 Hz low-pass then takes away much
  // of its energy, so the level has to be set a second time.
  Buffer b = Explosion(rng, 1.2f, 4.5);
  OnePole lp;
  lp.SetCorner(500.0f);
  for (float& s : b) s = lp.Lp(s);
  FinishOneShot(b, 0.7f, 1.0);
  return b;
}

Buffer GrenadeBounce(Rng& rng) {
  Buffer b = Silence(0.5);
  static constexpr float kShell[] = {1.0f, 2.6f, 4.9f};
  AddThump(b, 0.0, {260.0f, 160.0f, 0.01f, 0.0005f, 0.03f, 0.8f});
  AddModes(b, 0.0, MakeModes(rng.Range(1100.0f, 1500.0f), kShell, 0.08f, 0.6f, rng), 0.4f, rng);
  AddClick(b, 0.0, rng.Range(2000.0f, 2800.0f), 0.4f, rng, 0.02f);
  FinishOneShot(b, 0.65f, 0.1);
  return b;
}

Buffer Splash(Rng& rng, float size) {
  // size scales the length, the main noise and the number of drops. At 0.5 the buffer is 0.7 s
  // with 15 drops, at 1 it is 1.4 s with 30.
  Buffer b = Silence(1.4 * size);
  float len = 1.0f * size;
  SweptNoise s;
  s.duration = len;
  s.q = 0.6f;
  s.gain = [=](float u) { return AttackDecay(u, 0.015f, 0.25f * size); };
  // The noise darkens from 2200 to 1000 Hz as the water falls back.
  s.centreHz = [=](float u) { return 2200.0f - 1200.0f * std::clamp(u / len, 0.0f, 1.0f); };
  AddSweptNoise(b, 0.0, s, rng);
  AddThump(b, 0.0, {180.0f, 80.0f, 0.02f, 0.003f, 0.06f, 0.6f * size});
  int drops = static_cast<int>(30 * size);
  for (int i = 0; i < drops; ++i) {
    double t = 0.05 + 0.8 * size * rng.Unit();
    float hz = rng.Range(500.0f, 1600.0f);
    int first = Samples(t);
    double phase = 0.0;
    for (int k = 0; k < Samples(0.05); ++k) {
      int j = first + k;
      if (j >= static_cast<int>(b.size())) break;
      float u = static_cast<float>(k) / kRate;
      // Each drop doubles in frequency over its 50 ms, the rising "plip" of a bubble closing.
      // Phase is summed in cycles so that the glide stays smooth.
      phase += hz * (1.0f + 20.0f * u) / kRate;
      b[j] += 0.12f * AttackDecay(u, 0.001f, 0.012f) * static_cast<float>(std::sin(kTwoPi * phase));
    }
  }
  ApplyReverb(b, {0.7f, 0.5f, 0.12f, 1.0f, 0.01f});
  FinishOneShot(b, 0.8f, 0.3);
  return b;
}

// Under water everything above is muffled: a deep, slowly breathing rumble with bubbles.
Buffer UnderwaterLoop(Rng& rng) {
  const double length = 8.0;
  Buffer b = Silence(length);
  // Steady noise has no beginning or end of its own, so the buffer can be exactly one loop long;
  // only the filtering and the swell have to respect the join.
  for (float& s : b) s = rng.Bipolar();
  Biquad lp1, lp2;
  lp1.LowPass(260.0f, 0.9f);
  lp2.LowPass(260.0f, 0.6f);
  // Two low-passes in series cut the highs twice as steeply as one. They run on the finished loop,
  // so the join is filtered like the rest.
  ProcessLooped(b, [&](float x) { return lp2.Process(lp1.Process(x)); });
  // A swell with whole cycles per loop keeps the join seamless.
  for (size_t i = 0; i < b.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    // Two full swells in 8 s, between 1.25 and 2.5 times the filtered noise. Changing the 2 to a
    // fraction would make the level jump where the loop restarts.
    b[i] *= 2.5f * (0.75f + 0.25f * std::sin(kTwoPi * t / static_cast<float>(length) * 2.0f));
  }
  // Bubbles get a buffer of their own with half a second to spare. A bubble lasts 0.06 s and
  // starts within the 8 s, so the inner loop needs no bounds check; shortening the spare room
  // below that would break this.
  Buffer bubbles = Silence(length + 0.5);
  for (int i = 0; i < 40; ++i) {
    double t = length * rng.Unit();
    float hz = rng.Range(300.0f, 900.0f);
    int first = Samples(t);
    double phase = 0.0;
    for (int k = 0; k < Samples(0.06); ++k) {
      float u = static_cast<float>(k) / kRate;
      phase += hz * (1.0f + 12.0f * u) / kRate;
      bubbles[first + k] +=
          0.06f * AttackDecay(u, 0.002f, 0.015f) * static_cast<float>(std::sin(kTwoPi * phase));
    }
  }
  // Folding before the mix makes both buffers the same length and lets a bubble that crosses the
  // end finish at the start.
  FoldTail(bubbles, Samples(length));
  Mix(b, bubbles, 0.0, 1.0f);
  RemoveDc(b);
  Normalize(b, 0.6f);
  return b;
}

Buffer WindLoop(Rng& rng) {
  const double length = 10.0;
  Buffer b = Silence(length);
  for (float& s : b) s = rng.Bipolar();
  Biquad bp;
  bp.BandPass(500.0f, 0.8f);
  ProcessLooped(b, [&](float x) { return bp.Process(x); });
  for (size_t i = 0; i < b.size(); ++i) {
    float t = static_cast<float>(i) / kRate / static_cast<float>(length);
    // Here t is the fraction of the loop, so the gusts make exactly 3 and 7 cycles and meet at the
    // join. The level stays between 0.2 and 1, and because 3 and 7 share no factor the pattern
    // does not repeat within the 10 s.
    b[i] *= 0.6f + 0.25f * std::sin(kTwoPi * t * 3.0f) + 0.15f * std::sin(kTwoPi * t * 7.0f + 1.0f);
  }
  RemoveDc(b);
  Normalize(b, 0.4f);
  return b;
}

Buffer BulletTime(Rng& rng, bool enter) {
  Buffer b = Silence(1.2);
  SweptNoise s;
  s.duration = 1.1;
  s.q = 1.2f;
  s.gain = [](float u) { return std::sin(3.14159265f * std::clamp(u / 1.1f, 0.0f, 1.0f)); };
  s.centreHz = [enter](float u) {
    float x = std::clamp(u / 1.1f, 0.0f, 1.0f);
    // Falls from 2500 to 200 Hz on entering and climbs from 200 to 2400 Hz on leaving. A power
    // curve covers equal musical steps in equal time: halfway down it is near 707 Hz, not 1350.
    return enter ? 2500.0f * std::pow(0.08f, x) : 200.0f * std::pow(12.0f, x);
  };
  AddSweptNoise(b, 0.0, s, rng);
  // The thump opens the sound on entering and falls in pitch; on leaving it comes at 0.9 s,
  // rising, as the sweep reaches its top.
  AddThump(b, enter ? 0.0 : 0.9, {enter ? 120.0f : 60.0f, enter ? 40.0f : 120.0f, 0.3f, 0.05f, 0.3f, 0.5f});
  ApplyReverb(b, {0.85f, 0.4f, 0.3f, 1.0f, 0.02f});
  FinishOneShot(b, 0.7f, 0.2);
  return b;
}

Buffer MineBeep(Rng&) {
  Buffer b = Silence(0.3);
  AddTone(b, 0.0, 0.08, 2000.0f, 0.5f, false);
  AddTone(b, 0.12, 0.08, 2000.0f, 0.5f, false);
  FinishOneShot(b, 0.5f, 0.02);
  return b;
}

Buffer WaveStart(Rng&) {
  // An air-raid style siren sweep.
  Buffer b = Silence(2.6);
  double phase = 0.0;
  OnePole lp;
  lp.SetCorner(2500.0f);
  for (size_t i = 0; i < b.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    // Climbs from 300 to 750 Hz in 0.9 s, holds until 1.5 s, then sinks to 500 Hz at 2.5 s.
    float hz = 300.0f + 450.0f * Smoothstep(0.0f, 0.9f, t) - 250.0f * Smoothstep(1.5f, 2.5f, t);
    phase += hz / kRate;
    // Only the fraction of the cycle is kept, and both the square and the sine are taken from it,
    // so they stay in step and blend into one voice.
    float p = static_cast<float>(phase - std::floor(phase));
    float s = (p < 0.5f ? 1.0f : -1.0f) * 0.5f + std::sin(kTwoPi * p) * 0.5f;
    // The fade-out ends exactly at the buffer's 2.6 s; a longer siren needs both numbers changed
    // together.
    b[i] = lp.Lp(s) * Smoothstep(0.0f, 0.3f, t) * (1.0f - Smoothstep(2.0f, 2.6f, t));
  }
  ApplyReverb(b, {0.85f, 0.4f, 0.3f, 1.0f, 0.03f});
  FinishOneShot(b, 0.7f, 0.2);
  return b;
}

Buffer WaveEnd(Rng& rng) {
  Buffer b = Silence(1.6);
  // C, E, G and the C above, with the last two struck together so the phrase ends on a chord.
  AddChime(b, 0.0, MidiHz(72), 0.6f, rng, 0.6f);
  AddChime(b, 0.15, MidiHz(76), 0.6f, rng, 0.6f);
  AddChime(b, 0.3, MidiHz(79), 0.7f, rng, 0.8f);
  AddChime(b, 0.3, MidiHz(84), 0.5f, rng, 0.8f);
  ApplyReverb(b, {0.8f, 0.4f, 0.25f, 1.0f, 0.02f});
  FinishOneShot(b, 0.65f, 0.3);
  return b;
}

Buffer Squish(Rng& rng) {
  Buffer b = Silence(0.7);
  AddThump(b, 0.0, {200.0f, 50.0f, 0.04f, 0.002f, 0.08f, 1.0f});
  AddNoiseBurst(b, 0.0, {0.8f, 0.003f, 0.06f, 80.0f, 900.0f}, rng);
  AddNoiseBurst(b, 0.0, {0.3f, 0.001f, 0.01f, 1000.0f, 5000.0f}, rng);  // crunch
  AddGrains(b, 0.0, {0.25, 25, 500.0f, 2500.0f, 0.3f, 0.004f, 0.08}, rng);
  FinishOneShot(b, 0.8f, 0.15);
  return b;
}

}  // namespace

// Functions that take only the random source are listed directly; those with settings are wrapped
// in a lambda that fixes them. The flag is true only for the two ambience loops, which are
// rendered to join end to start.
void AddWorldSounds(SoundList& out) {
  out.push_back({"ui_click", "button click for every menu and screen button", false, UiClick});
  out.push_back({"pickup_item", "generic item pickup", false, PickupItem});
  out.push_back({"pickup_health", "health, food or drink pickup", false, PickupHealth});
  out.push_back({"pickup_ammo", "ammunition pickup", false, PickupAmmo});
  out.push_back({"pickup_weapon", "weapon pickup", false, PickupWeapon});
  out.push_back({"pickup_full", "pickup refused: already full", false, PickupFull});
  out.push_back({"hit_marker", "confirmation tick when a shot hits", false, HitMarker});
  out.push_back({"sights_up", "raising the weapon to aim down the sights", false,
                 [](Rng& rng) { return Sights(rng, true); }});
  out.push_back({"sights_down", "lowering the weapon from the sights", false,
                 [](Rng& rng) { return Sights(rng, false); }});
  out.push_back({"explosion", "grenade, rocket, mine or barrel explosion", false,
                 [](Rng& rng) { return Explosion(rng, 1.0f, 3.5); }});
  out.push_back({"explosion_small", "small explosive or breakable blowing up", false,
                 [](Rng& rng) { return Explosion(rng, 0.6f, 2.2); }});
  out.push_back({"explosion_distant", "far-away explosion for level ambience", false, DistantExplosion});
  out.push_back({"glass_shatter", "a window pane breaking", false, GlassShatter});
  out.push_back({"crate_break", "a wooden crate bursting", false, CrateBreak});
  // The variants share one renderer, whose random ring and click frequencies make each bounce
  // different.
  for (int v = 1; v <= 3; ++v) {
    out.push_back(
        {"grenade_bounce_" + std::to_string(v), "thrown grenade hitting the ground", false, GrenadeBounce});
  }
  out.push_back(
      {"splash", "player jumping or falling into water", false, [](Rng& rng) { return Splash(rng, 1.0f); }});
  out.push_back(
      {"splash_small", "small object falling into water", false, [](Rng& rng) { return Splash(rng, 0.5f); }});
  out.push_back(
      {"underwater_loop", "ambience while the camera is under water, seamless loop", true, UnderwaterLoop});
  out.push_back({"wind_loop", "outdoor wind ambience, seamless loop", true, WindLoop});
  out.push_back(
      {"bullet_time_enter", "slow motion starting", false, [](Rng& rng) { return BulletTime(rng, true); }});
  out.push_back(
      {"bullet_time_exit", "slow motion ending", false, [](Rng& rng) { return BulletTime(rng, false); }});
  out.push_back({"mine_beep", "land mine armed when stepped on; refusal beep", false, MineBeep});
  out.push_back({"wave_start", "a survival wave begins (siren)", false, WaveStart});
  out.push_back({"wave_end", "a survival wave is cleared", false, WaveEnd});
  out.push_back({"crush", "player crushed by a moving platform", false, Squish});
}

}  // namespace fl::gen
