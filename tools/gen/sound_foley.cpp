// Foley: footsteps per surface (several variations each), landings, the jump, bullet impacts
// per surface, melee impacts, and rustling foliage and fences.
//
// A footstep is two contacts a few tens of milliseconds apart (heel, then toe), each shaped by
// the surface: a dull thud and grit for stone, a crunch of grains for dirt and gravel, a hollow
// resonance for wood planks, ringing partials for metal, a splash and bubbles for water.
#include <cmath>
#include <string>

#include "sound_library.h"

namespace fl::gen {
namespace {

// Builds short movement and impact sounds by layering thumps, noise, grains and ringing modes in a
// buffer. AddFoleySounds registers each sound as a name, a description and a callable that takes
// an Rng and returns the finished buffer. AddContact is the shared core: footsteps, landings and
// melee hits on surfaces call it with a gain, while bullet impacts have their own recipes. The
// layers share one Rng, so adding or moving a random draw also changes the layers after it.
// Saturation and reverb, where used, follow the layers and come before FinishOneShot.
enum class Surface { Concrete, Stone, Dirt, Grass, Gravel, Sand, Wood, Metal, Water, Ladder };

// Adds a sine whose pitch climbs in proportion to its starting value. It lasts eight times tau:
// with hz = 900 and tau = 0.02 it runs for 0.16 s and ends near 3490 Hz.
void AddBubble(Buffer& b, double t, float hz, float gain, float tau) {
  int first = Samples(t);
  int n = Samples(tau * 8.0f);
  double phase = 0.0;
  for (int i = 0; i < n; ++i) {
    int k = first + i;
    // A bubble that starts late is cut at the end of the buffer instead of writing past it.
    if (k >= static_cast<int>(b.size())) break;
    float u = static_cast<float>(i) / kRate;
    float f = hz * (1.0f + 18.0f * u);  // a rising bubble
    // Summing the phase step by step keeps the wave continuous while f moves. Taking the sine of f
    // * u directly would make the pitch rise twice as fast.
    phase += f / kRate;
    b[k] += gain * AttackDecay(u, 0.001f, tau) * static_cast<float>(std::sin(kTwoPi * phase));
  }
}

void AddSplash(Buffer& b, double t, double length, float gain, float centre, Rng& rng) {
  float len = static_cast<float>(length);
  SweptNoise s;
  s.duration = length;
  s.q = 0.7f;
  s.gain = [=](float u) { return gain * AttackDecay(u, 0.01f, len * 0.3f); };
  // The noise band sinks by 40 percent over the splash, from 1600 Hz to 960 Hz for a footstep, and
  // the clamp holds it there afterwards.
  s.centreHz = [=](float u) { return centre * (1.0f - 0.4f * std::clamp(u / len, 0.0f, 1.0f)); };
  AddSweptNoise(b, t, s, rng);
  // Int(5) returns 0 to 4, so a splash has 4 to 8 bubbles. They start within the first 70 percent
  // of its length, which is 0.21 s for a splash of 0.3 s.
  int bubbles = 4 + rng.Int(5);
  for (int i = 0; i < bubbles; ++i) {
    AddBubble(b, t + length * 0.7 * rng.Unit(), rng.Range(450.0f, 1300.0f), gain * rng.Range(0.1f, 0.3f),
              rng.Range(0.012f, 0.035f));
  }
  AddGrains(b, t, {length * 0.8, 20, 2000.0f, 7000.0f, gain * 0.15f, 0.002f, length * 0.3}, rng);
}

// One contact of a foot (or a body) with a surface.
void AddContact(Buffer& b, double t, Surface surface, float g, Rng& rng) {
  // g is a factor in every layer, so one number sets the weight of a contact while the balance
  // between its layers stays. The switch has no default: a new surface adds nothing here until it
  // gets a case.
  switch (surface) {
    case Surface::Concrete:
      AddThump(b, t, {120.0f, 75.0f, 0.01f, 0.001f, 0.02f, g * 0.5f});
      AddNoiseBurst(b, t, {g * 0.8f, 0.0008f, 0.012f, 400.0f, 3500.0f}, rng);
      AddNoiseBurst(b, t, {g * 0.3f, 0.0003f, 0.004f, 3000.0f, 10000.0f}, rng);
      AddGrains(b, t, {0.05, 6, 2500.0f, 7000.0f, g * 0.15f, 0.001f, 0.015}, rng);
      break;
    case Surface::Stone:
      AddThump(b, t, {140.0f, 90.0f, 0.008f, 0.0008f, 0.015f, g * 0.35f});
      AddNoiseBurst(b, t, {g * 0.9f, 0.0004f, 0.007f, 700.0f, 6000.0f}, rng);
      AddGrains(b, t, {0.08, 14, 2000.0f, 8000.0f, g * 0.3f, 0.001f, 0.025}, rng);
      break;
    case Surface::Dirt:
      AddThump(b, t, {100.0f, 60.0f, 0.012f, 0.002f, 0.025f, g * 0.6f});
      AddNoiseBurst(b, t, {g * 0.6f, 0.002f, 0.02f, 150.0f, 1400.0f}, rng);
      AddGrains(b, t, {0.1, 26, 700.0f, 3500.0f, g * 0.35f, 0.0018f, 0.03}, rng);
      break;
    case Surface::Grass: {
      AddThump(b, t, {90.0f, 60.0f, 0.01f, 0.003f, 0.02f, g * 0.35f});
      AddRustle(b, t, 0.16, g * 0.5f, rng, 3800.0f);
      AddGrains(b, t, {0.12, 30, 3000.0f, 9000.0f, g * 0.12f, 0.0008f, 0.04}, rng);
      break;
    }
    // Gravel has no noise burst, so the grains carry the sound, with the largest share of g that
    // any surface here gives its grains.
    case Surface::Gravel:
      AddThump(b, t, {110.0f, 70.0f, 0.01f, 0.002f, 0.02f, g * 0.4f});
      AddGrains(b, t, {0.16, 70, 900.0f, 4500.0f, g * 0.45f, 0.0022f, 0.045}, rng);
      break;
    case Surface::Sand: {
      SweptNoise s;
      s.duration = 0.14;
      s.q = 0.5f;
      s.gain = [=](float u) { return g * 0.6f * AttackDecay(u, 0.012f, 0.035f); };
      // Falls from 1400 Hz to 1120 Hz over the 0.14 s of the sweep. A much longer duration would
      // need a gentler slope, as the line reaches zero at 0.7 s.
      s.centreHz = [](float u) { return 1400.0f - 2000.0f * u; };
      AddSweptNoise(b, t, s, rng);
      AddGrains(b, t, {0.08, 15, 2500.0f, 6000.0f, g * 0.08f, 0.001f, 0.03}, rng);
      break;
    }
    case Surface::Wood: {
      static constexpr float kPlank[] = {1.0f, 2.2f, 3.7f, 5.1f};
      AddThump(b, t, {190.0f, 120.0f, 0.01f, 0.001f, 0.035f, g * 0.6f});
      // The base pitch is drawn anew for each contact, so the heel and toe of one step do not ring
      // alike.
      AddModes(b, t, MakeModes(rng.Range(170.0f, 240.0f), kPlank, 0.045f, 0.6f, rng, 0.03f), g * 0.4f, rng);
      AddNoiseBurst(b, t, {g * 0.5f, 0.0005f, 0.008f, 800.0f, 3500.0f}, rng);
      break;
    }
    case Surface::Metal: {
      // The steps are not whole multiples of the first, which makes the ring sound like struck
      // metal and not like a musical note.
      static constexpr float kPlate[] = {1.0f, 2.76f, 5.4f, 8.93f, 13.3f};
      AddThump(b, t, {150.0f, 100.0f, 0.01f, 0.001f, 0.03f, g * 0.4f});
      AddModes(b, t, MakeModes(rng.Range(330.0f, 480.0f), kPlate, 0.22f, 0.7f, rng, 0.02f), g * 0.35f, rng);
      AddClick(b, t, rng.Range(2200.0f, 3000.0f), g * 0.3f, rng, 0.03f);
      AddNoiseBurst(b, t, {g * 0.4f, 0.0005f, 0.006f, 600.0f, 6000.0f}, rng);
      break;
    }
    case Surface::Ladder: {
      static constexpr float kTube[] = {1.0f, 2.32f, 4.25f, 6.63f};
      AddThump(b, t, {170.0f, 110.0f, 0.01f, 0.001f, 0.025f, g * 0.4f});
      // The base lies well above that of the metal plate (600 to 760 against 330 to 480), so a
      // rung sounds smaller and higher than a floor plate.
      AddModes(b, t, MakeModes(rng.Range(600.0f, 760.0f), kTube, 0.16f, 0.65f, rng, 0.01f), g * 0.4f, rng);
      AddNoiseBurst(b, t, {g * 0.3f, 0.0005f, 0.006f, 800.0f, 6000.0f}, rng);
      break;
    }
    case Surface::Water:
      AddSplash(b, t, 0.3, g * 0.7f, 1600.0f, rng);
      break;
  }
}

Buffer Footstep(Surface s, Rng& rng) {
  // Metal and ladder steps get a longer buffer because their modes ring on. For water 0.4 s is
  // enough: the toe lands by 0.073 s at the latest and its splash lasts 0.3 s.
  Buffer b = Silence(s == Surface::Metal || s == Surface::Ladder ? 0.6 : 0.4);
  double heel = 0.004 + 0.004 * rng.Unit();
  // The heel lands 4 to 8 ms into the sound and the toe 35 to 65 ms after it, so the second
  // contact falls between 39 and 73 ms.
  double toe = heel + rng.Range(0.035f, 0.065f);
  AddContact(b, heel, s, 1.0f, rng);
  AddContact(b, toe, s, rng.Range(0.45f, 0.7f), rng);
  // About half the steps get a scuff. The surface tests come first, so water and grass steps draw
  // no number here; reordering the condition would change their random sequence.
  if (s != Surface::Water && s != Surface::Grass && rng.Unit() < 0.5f) {
    AddNoiseBurst(b, toe + 0.03, {0.08f, 0.01f, 0.03f, 1500.0f, 6000.0f}, rng);  // scuff
  }
  // The reverb must come before FinishOneShot, so that the finish works on the tail too.
  ApplyReverb(b, {0.6f, 0.6f, 0.05f, 1.0f, 0.004f});
  FinishOneShot(b, 0.5f, 0.08);
  return b;
}

Buffer Landing(Surface s, Rng& rng) {
  Buffer b = Silence(s == Surface::Water ? 1.0 : 0.7);
  AddThump(b, 0.005, {90.0f, 45.0f, 0.02f, 0.002f, 0.06f, 0.8f});  // body weight
  AddContact(b, 0.005, s, 1.4f, rng);
  AddContact(b, 0.025, s, 1.1f, rng);
  // Comes on top of the splashes the two contacts already made. At 0.7 s it is also why water gets
  // the longer buffer.
  if (s == Surface::Water) AddSplash(b, 0.0, 0.7, 1.2f, 1300.0f, rng);
  AddRustle(b, 0.0, 0.25, 0.25f, rng);            // gear and clothes
  AddClick(b, 0.03, 2200.0f, 0.15f, rng, 0.03f);  // equipment rattle
  ApplyReverb(b, {0.65f, 0.55f, 0.07f, 1.0f, 0.005f});
  FinishOneShot(b, 0.65f, 0.1);
  return b;
}

// Takes no surface, so one recipe serves all ground, and its signature lets the function itself be
// stored in the sound list.
Buffer Jump(Rng& rng) {
  Buffer b = Silence(0.45);
  AddNoiseBurst(b, 0.0, {0.6f, 0.003f, 0.025f, 900.0f, 5000.0f}, rng);  // push-off scuff
  AddThump(b, 0.0, {110.0f, 70.0f, 0.01f, 0.002f, 0.02f, 0.4f});
  AddRustle(b, 0.01, 0.35, 0.45f, rng);
  AddClick(b, 0.08, 2100.0f, 0.12f, rng, 0.03f);
  FinishOneShot(b, 0.5f, 0.08);
  return b;
}

Buffer Prone(Rng& rng) {
  Buffer b = Silence(0.7);
  AddRustle(b, 0.0, 0.6, 0.6f, rng, 1800.0f);
  SweptNoise drag;
  drag.duration = 0.5;
  drag.q = 0.5f;
  // Half a sine wave over the 0.5 s of the drag: silent at both ends, loudest (0.35) at 0.25 s.
  // The clamp keeps it from starting a second, negative half.
  drag.gain = [](float u) { return 0.35f * std::sin(3.14159265f * std::clamp(u / 0.5f, 0.0f, 1.0f)); };
  drag.centreHz = [](float) { return 600.0f; };
  AddSweptNoise(b, 0.05, drag, rng);
  AddGrains(b, 0.05, {0.4, 15, 1000.0f, 4000.0f, 0.1f, 0.0015f, 0.2}, rng);
  FinishOneShot(b, 0.4f, 0.1);
  return b;
}

// --- Bullet impacts --------------------------------------------------------------------------

Buffer Impact(Surface s, bool flesh, bool glass, int variant, Rng& rng) {
  // flesh is tested before glass, and s counts only when both are false. variant matters for metal
  // alone; elsewhere variants differ only by their random draws.
  Buffer b = Silence(0.8);
  if (flesh) {
    AddThump(b, 0.0, {140.0f, 60.0f, 0.01f, 0.001f, 0.04f, 0.9f});
    AddNoiseBurst(b, 0.0, {0.8f, 0.001f, 0.025f, 100.0f, 700.0f}, rng);
    SweptNoise squelch;
    squelch.duration = 0.12;
    squelch.q = 3.0f;
    squelch.gain = [](float u) { return 0.35f * AttackDecay(u, 0.005f, 0.03f); };
    // Drawn once, outside the lambda, so the whole sweep shares one starting pitch. It rises by 30
    // percent over 0.12 s, for example from 900 Hz to 1170 Hz.
    float c = rng.Range(700.0f, 1100.0f);
    squelch.centreHz = [=](float u) { return c * (1.0f + 2.5f * u); };
    AddSweptNoise(b, 0.004, squelch, rng);
    AddNoiseBurst(b, 0.0, {0.15f, 0.0003f, 0.004f, 2000.0f, 6000.0f}, rng);
  } else if (glass) {
    AddNoiseBurst(b, 0.0, {0.8f, 0.0002f, 0.006f, 2000.0f, 16000.0f}, rng);
    // Gives 18 to 27 shards, each with its own pitch, start and level.
    int shards = 18 + rng.Int(10);
    for (int i = 0; i < shards; ++i) {
      static constexpr float kShard[] = {1.0f, 2.9f, 5.1f};
      // Squaring the uniform number crowds the shards towards the start: half of them fall before
      // 0.13 s, though the last can come as late as about 0.5 s.
      double t = 0.005 + 0.5 * std::pow(rng.Unit(), 2.0);
      // Later shards are quieter; one at 0.2 s has about 37 percent of the level of one at the
      // very start, before the random factor.
      float g = 0.5f * std::exp(-static_cast<float>(t) / 0.2f) * rng.Range(0.3f, 1.0f);
      AddModes(b, t, MakeModes(rng.Range(2500.0f, 7000.0f), kShard, 0.03f, 0.6f, rng), g, rng);
    }
  } else {
    switch (s) {
      case Surface::Dirt:
        AddThump(b, 0.0, {160.0f, 60.0f, 0.012f, 0.0005f, 0.035f, 0.8f});
        AddNoiseBurst(b, 0.0, {0.7f, 0.0005f, 0.02f, 150.0f, 2500.0f}, rng);
        AddGrains(b, 0.02, {0.4, 40, 600.0f, 3000.0f, 0.3f, 0.002f, 0.09}, rng);  // falling debris
        break;
      case Surface::Stone:
      case Surface::Concrete:
        AddNoiseBurst(b, 0.0, {1.0f, 0.0002f, 0.006f, 1200.0f, 12000.0f}, rng);
        AddThump(b, 0.0, {300.0f, 150.0f, 0.006f, 0.0003f, 0.015f, 0.5f});
        AddGrains(b, 0.01, {0.35, 35, 1500.0f, 7000.0f, 0.35f, 0.0012f, 0.07}, rng);
        break;
      case Surface::Wood: {
        static constexpr float kWood[] = {1.0f, 2.4f, 4.1f, 6.3f};
        AddNoiseBurst(b, 0.0, {0.9f, 0.0003f, 0.008f, 600.0f, 7000.0f}, rng);
        AddModes(b, 0.0, MakeModes(rng.Range(350.0f, 550.0f), kWood, 0.04f, 0.6f, rng, 0.03f), 0.6f, rng);
        // Four short cracks fall at random between 3 and 23 ms, just behind the main hit, so they
        // roughen its edge without being heard as separate hits.
        for (int i = 0; i < 4; ++i) {  // splinters
          AddNoiseBurst(b, 0.003 + 0.02 * rng.Unit(), {0.3f, 0.0002f, 0.003f, 3000.0f, 9000.0f}, rng);
        }
        AddGrains(b, 0.02, {0.2, 12, 1000.0f, 4000.0f, 0.15f, 0.0015f, 0.05}, rng);
        break;
      }
      case Surface::Metal: {
        static constexpr float kPlate[] = {1.0f, 2.76f, 5.4f, 8.93f};
        AddNoiseBurst(b, 0.0, {0.9f, 0.0002f, 0.004f, 2000.0f, 14000.0f}, rng);
        AddModes(b, 0.0, MakeModes(rng.Range(1400.0f, 2400.0f), kPlate, 0.25f, 0.6f, rng, 0.02f), 0.5f, rng);
        // Tied to the variant number and not to chance, so the third metal impact always has the
        // ricochet and the first two never do.
        if (variant == 3) {
          // Ricochet: a whining fragment flying off with a falling pitch.
          int n = Samples(0.55);
          double phase = 0.0;
          float f0 = rng.Range(2600.0f, 3400.0f);
          for (int i = 0; i < n; ++i) {
            float u = static_cast<float>(i) / kRate;
            // The pitch drops by 45 percent over 0.55 s, for example from 3000 Hz to 1650 Hz, with
            // a wobble of one percent 31 times a second. The phase is summed as in AddBubble
            // because f keeps changing.
            float f = f0 * (1.0f - 0.45f * u / 0.55f) * (1.0f + 0.01f * std::sin(kTwoPi * 31.0f * u));
            phase += f / kRate;
            int k = Samples(0.02) + i;
            if (k < static_cast<int>(b.size())) {
              b[k] += 0.35f * AttackDecay(u, 0.02f, 0.18f) * static_cast<float>(std::sin(kTwoPi * phase));
            }
          }
        }
        break;
      }
      case Surface::Water:
        AddNoiseBurst(b, 0.0, {0.5f, 0.0005f, 0.01f, 1500.0f, 8000.0f}, rng);
        AddBubble(b, 0.002, rng.Range(350.0f, 500.0f), 0.8f, 0.03f);  // the plop
        AddSplash(b, 0.005, 0.35, 0.6f, 2200.0f, rng);
        break;
      // Grass, gravel, sand and ladder have no recipe here and add no layer, so an entry in
      // kImpacts must use one of the surfaces handled above.
      default:
        break;
    }
  }
  ApplyReverb(b, {0.72f, 0.5f, 0.12f, 1.0f, 0.008f});
  FinishOneShot(b, 0.75f, 0.15);
  return b;
}

Buffer MeleeHit(Surface s, bool flesh, Rng& rng) {
  Buffer b = Silence(0.6);
  AddThump(b, 0.0, {180.0f, 70.0f, 0.015f, 0.001f, 0.05f, 0.9f});
  if (flesh) {
    AddNoiseBurst(b, 0.0, {0.9f, 0.001f, 0.03f, 80.0f, 900.0f}, rng);
    AddNoiseBurst(b, 0.0, {0.3f, 0.0005f, 0.01f, 1500.0f, 5000.0f}, rng);  // slap
  } else {
    // The heaviest contact of all callers, stronger than either one of a landing.
    AddContact(b, 0.0, s, 1.5f, rng);
  }
  // Saturating before the reverb distorts the hit itself and leaves the echoes undistorted.
  Saturate(b, 1.5f);
  ApplyReverb(b, {0.65f, 0.5f, 0.08f, 1.0f, 0.005f});
  FinishOneShot(b, 0.75f, 0.1);
  return b;
}

Buffer FoliageRustle(Rng& rng) {
  Buffer b = Silence(0.9);
  AddRustle(b, 0.0, 0.8, 0.7f, rng, 3200.0f);
  AddGrains(b, 0.0, {0.7, 60, 2500.0f, 9000.0f, 0.12f, 0.001f, 0.3}, rng);  // twigs and leaves
  FinishOneShot(b, 0.5f, 0.15);
  return b;
}

Buffer FenceRustle(Rng& rng) {
  Buffer b = Silence(1.0);
  static constexpr float kWire[] = {1.0f, 2.76f, 5.4f};
  for (int i = 0; i < 45; ++i) {
    // The power of 1.5 gathers the wire rattles near the start, though less sharply than the
    // shards of breaking glass: half of the 45 fall before about 0.21 s.
    double t = 0.6 * std::pow(rng.Unit(), 1.5);
    float g = 0.4f * std::exp(-static_cast<float>(t) / 0.3f) * rng.Range(0.3f, 1.0f);
    AddModes(b, t, MakeModes(rng.Range(1800.0f, 4500.0f), kWire, 0.05f, 0.6f, rng), g, rng);
  }
  AddThump(b, 0.0, {120.0f, 80.0f, 0.02f, 0.002f, 0.08f, 0.4f});
  FinishOneShot(b, 0.55f, 0.2);
  return b;
}

}  // namespace

// Variants of one kind run the same recipe and differ only in the numbers drawn from the Rng they
// are given, apart from the ricochet. Names are built from the table's name and the variant
// number, so renaming a row renames its sounds.
void AddFoleySounds(SoundList& out) {
  struct Kind {
    const char* name;
    Surface surface;
    const char* what;
  };
  static const Kind kSteps[] = {
      {"concrete", Surface::Concrete, "concrete, asphalt and the default surface"},
      {"stone", Surface::Stone, "rock and stone"},
      {"dirt", Surface::Dirt, "dirt and earth"},
      {"grass", Surface::Grass, "grass"},
      {"gravel", Surface::Gravel, "gravel"},
      {"sand", Surface::Sand, "sand"},
      {"wood", Surface::Wood, "wooden planks"},
      {"metal", Surface::Metal, "metal plates and grating"},
      {"water", Surface::Water, "shallow water"},
  };
  for (const Kind& k : kSteps) {
    for (int v = 1; v <= 4; ++v) {
      // The local copy lets the lambda hold the surface by value, so the stored callable depends
      // on nothing in this loop when it runs later.
      Surface s = k.surface;
      out.push_back({std::string("footstep_") + k.name + "_" + std::to_string(v),
                     std::string("footstep on ") + k.what, false,
                     [s](Rng& rng) { return Footstep(s, rng); }});
    }
  }
  for (int v = 1; v <= 4; ++v) {
    out.push_back({"footstep_ladder_" + std::to_string(v), "climbing step on a metal ladder rung", false,
                   [](Rng& rng) { return Footstep(Surface::Ladder, rng); }});
  }
  for (int v = 1; v <= 3; ++v) {
    out.push_back({"footstep_prone_" + std::to_string(v), "crawling movement while prone", false, Prone});
  }
  static const Kind kLand[] = {
      {"concrete", Surface::Concrete, "concrete or the default surface"},
      {"dirt", Surface::Dirt, "dirt, grass and soft ground"},
      {"stone", Surface::Stone, "stone"},
      {"wood", Surface::Wood, "wood"},
      {"metal", Surface::Metal, "metal"},
      {"water", Surface::Water, "water (splash)"},
  };
  for (const Kind& k : kLand) {
    Surface s = k.surface;
    out.push_back({std::string("landing_") + k.name, std::string("landing from a jump or fall on ") + k.what,
                   false, [s](Rng& rng) { return Landing(s, rng); }});
  }
  out.push_back({"jump", "player jump push-off", false, Jump});

  static const Kind kImpacts[] = {
      {"dirt", Surface::Dirt, "dirt (also the default impact)"},
      {"stone", Surface::Stone, "stone and concrete"},
      {"wood", Surface::Wood, "wood"},
      {"metal", Surface::Metal, "metal (variant 3 ricochets)"},
      {"water", Surface::Water, "water"},
  };
  for (const Kind& k : kImpacts) {
    for (int v = 1; v <= 3; ++v) {
      Surface s = k.surface;
      out.push_back({std::string("impact_") + k.name + "_" + std::to_string(v),
                     std::string("bullet impact on ") + k.what, false,
                     [s, v](Rng& rng) { return Impact(s, false, false, v, rng); }});
    }
  }
  for (int v = 1; v <= 3; ++v) {
    // The surface is only a filler here and for glass, because Impact checks both flags before it
    // looks at s.
    out.push_back({"impact_flesh_" + std::to_string(v), "bullet hitting a body", false,
                   [v](Rng& rng) { return Impact(Surface::Dirt, true, false, v, rng); }});
    out.push_back({"impact_glass_" + std::to_string(v), "bullet breaking glass", false,
                   [v](Rng& rng) { return Impact(Surface::Dirt, false, true, v, rng); }});
  }
  static const Kind kMelee[] = {
      {"default", Surface::Dirt, "ground and unknown surfaces"},
      {"stone", Surface::Stone, "stone"},
      {"wood", Surface::Wood, "wood"},
      {"metal", Surface::Metal, "metal"},
  };
  for (const Kind& k : kMelee) {
    Surface s = k.surface;
    out.push_back({std::string("melee_hit_") + k.name, std::string("melee strike on ") + k.what, false,
                   [s](Rng& rng) { return MeleeHit(s, false, rng); }});
  }
  // One counter serves three unrelated kinds. Changing the limit adds or removes a variant of
  // each, and the entries are interleaved in the list.
  for (int v = 1; v <= 2; ++v) {
    out.push_back({"melee_hit_flesh_" + std::to_string(v), "melee strike on a body", false,
                   [](Rng& rng) { return MeleeHit(Surface::Dirt, true, rng); }});
    out.push_back({"foliage_rustle_" + std::to_string(v), "walking through a bush", false, FoliageRustle});
    out.push_back({"fence_rustle_" + std::to_string(v), "bumping a chain-link fence", false, FenceRustle});
  }
}

}  // namespace fl::gen
