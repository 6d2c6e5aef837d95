// Weapon sounds: gunshots per weapon kind, empty click, reload pieces and full reload
// sequences, drawing and switching, melee swings, grenade pin and spent cases.
//
// A gunshot is layered the way a real one is heard: a bright muzzle crack, a broadband blast,
// a low pressure thump, the mechanical action of the gun, and the outdoor tail (reverb and
// discrete echoes from distant surfaces).
#include <cmath>

#include "sound_library.h"

namespace fl::gen {
namespace {

// A recipe that MakeGunShot turns into sound. The defaults already make a usable shot, and each
// weapon overrides only what sets it apart, so changing a default alters the weapons that leave it
// alone.
struct GunShot {
  double length = 1.0;
  float crack = 1.0f;
  NoiseBurst blast{1.0f, 0.0004f, 0.04f, 120.0f, 5000.0f};
  Thump thump{160.0f, 50.0f, 0.02f, 0.0008f, 0.06f, 1.0f};
  NoiseBurst tail{0.25f, 0.015f, 0.25f, 150.0f, 1400.0f};
  // Zero skips the action entirely, as for the shotgun and the sniper rifle, whose pump and bolt
  // are heard in separate sounds.
  float mech = 0.0f;  // level of the action cycling (slide or bolt) after the shot
  double mechTime = 0.05;
  float mechHz = 2800.0f;
  // Delays are in seconds from the shot. An empty list skips the echo filtering too.
  std::vector<std::pair<double, float>> echoes;  // delay, gain
  Reverb reverb{0.82f, 0.45f, 0.22f, 1.0f, 0.012f, 250.0f};
  float drive = 1.6f;
  float peak = 0.95f;
};

// A supersonic crack: a sub-millisecond N-shaped pressure wave.
void AddNWave(Buffer& out, double t, float gain, double width) {
  // The wave drops in a straight line from +gain to -gain; with three samples it would be +1, 0,
  // -1 times the gain.
  int first = Samples(t);
  // At least two samples are needed, since the slope below divides by n - 1.
  int n = std::max(2, Samples(width));
  for (int i = 0; i < n; ++i) {
    int k = first + i;
    // Samples past the end are dropped. Only the upper bound is checked, so t must not be
    // negative.
    if (k < static_cast<int>(out.size())) out[k] += gain * (1.0f - 2.0f * static_cast<float>(i) / (n - 1));
  }
}

// The order of the stages matters: dry layers first, then saturation, echoes, reverb and final
// level. The echoes are thus copies of the already saturated shot and are not distorted a second
// time.
Buffer MakeGunShot(const GunShot& g, Rng& rng) {
  Buffer b = Silence(g.length);
  // crack scales both this wave and the very short high noise burst after it, so one number sets
  // how sharp the shot is.
  AddNWave(b, 0.0, g.crack * 0.8f, 0.0007);
  AddNoiseBurst(b, 0.0, {g.crack * 0.7f, 0.0001f, 0.003f, 2500.0f, 16000.0f}, rng);
  AddNoiseBurst(b, 0.0, g.blast, rng);
  AddThump(b, 0.0, g.thump);
  AddNoiseBurst(b, 0.004, g.tail, rng);
  if (g.mech > 0.0f) {
    // Two clicks 28 ms apart, the second higher and softer. A pistol gets 3200 Hz at 45 ms and
    // 4160 Hz at 73 ms.
    AddClick(b, g.mechTime, g.mechHz, g.mech, rng, 0.02f);
    AddClick(b, g.mechTime + 0.028, g.mechHz * 1.3f, g.mech * 0.7f, rng, 0.015f);
  }
  Saturate(b, g.drive);
  if (!g.echoes.empty()) {
    // Distant reflections come back dull: low-pass a copy and mix it in late.
    Buffer echo = b;
    // The filters carry their state along the copy, so the samples must be processed in order.
    // Together they leave roughly 150 to 1200 Hz.
    OnePole lp, hp;
    lp.SetCorner(1200.0f);
    hp.SetCorner(150.0f);
    for (float& s : echo) s = hp.Hp(lp.Lp(s));
    // All echoes come from the same copy, taken before any was mixed in, so they do not echo one
    // another.
    for (auto [delay, gain] : g.echoes) Mix(b, echo, delay, gain);
  }
  ApplyReverb(b, g.reverb);
  // The last argument follows the shot's length, from 0.15 s for the submachine gun to 0.72 s for
  // the sniper rifle.
  FinishOneShot(b, g.peak, g.length * 0.3);
  return b;
}

// The single echo at 0.21 s matches a sound path of about 72 m, so a surface some 36 m away.
GunShot Pistol() {
  GunShot g;
  g.length = 0.75;
  g.blast = {1.0f, 0.0003f, 0.028f, 200.0f, 6000.0f};
  g.thump = {220.0f, 70.0f, 0.015f, 0.0006f, 0.035f, 0.55f};
  g.tail = {0.22f, 0.01f, 0.16f, 120.0f, 1800.0f};
  g.mech = 0.18f;
  g.mechTime = 0.045;
  g.mechHz = 3200.0f;
  g.echoes = {{0.21, 0.12f}};
  return g;
}

// The second echo comes about twice as late as the first and at half its strength, so the tail
// seems to recede.
GunShot Rifle() {
  GunShot g;
  g.length = 1.2;
  g.crack = 1.2f;
  g.blast = {1.1f, 0.0003f, 0.045f, 120.0f, 5500.0f};
  g.thump = {150.0f, 50.0f, 0.02f, 0.0008f, 0.05f, 0.75f};
  g.tail = {0.3f, 0.015f, 0.3f, 80.0f, 1500.0f};
  g.mech = 0.12f;
  g.mechTime = 0.04;
  g.mechHz = 2500.0f;
  g.echoes = {{0.28, 0.16f}, {0.55, 0.08f}};
  g.drive = 1.9f;
  return g;
}

// With no echoes and only half a second of sound, shots that overlap in rapid fire do not pile up
// into a roar.
GunShot Smg() {
  GunShot g;
  g.length = 0.5;
  g.crack = 0.8f;
  g.blast = {1.0f, 0.0003f, 0.022f, 250.0f, 5000.0f};
  g.thump = {240.0f, 80.0f, 0.012f, 0.0005f, 0.025f, 0.5f};
  g.tail = {0.18f, 0.008f, 0.11f, 150.0f, 1800.0f};
  g.mech = 0.15f;
  g.mechTime = 0.03;
  g.mechHz = 3000.0f;
  g.reverb = {0.75f, 0.5f, 0.16f, 1.0f, 0.01f, 250.0f};
  return g;
}

// Starts from the rifle, so its crack, tail, echoes, reverb and action time carry over; a change
// to Rifle changes this gun as well.
GunShot Lmg() {
  GunShot g = Rifle();
  g.length = 1.0;
  g.blast = {1.2f, 0.0004f, 0.05f, 100.0f, 4500.0f};
  g.thump = {130.0f, 45.0f, 0.025f, 0.0008f, 0.06f, 0.9f};
  g.mech = 0.1f;
  g.mechHz = 2200.0f;
  g.drive = 2.1f;
  return g;
}

// The longest blast decay of the guns here and a low upper limit of 3200 Hz make this a boom more
// than a crack.
GunShot Shotgun() {
  GunShot g;
  g.length = 1.6;
  g.crack = 0.9f;
  g.blast = {1.3f, 0.0006f, 0.085f, 80.0f, 3200.0f};
  g.thump = {120.0f, 40.0f, 0.035f, 0.001f, 0.09f, 1.1f};
  g.tail = {0.45f, 0.02f, 0.45f, 60.0f, 1000.0f};
  g.echoes = {{0.32, 0.18f}, {0.7, 0.09f}};
  g.reverb = {0.85f, 0.5f, 0.25f, 1.0f, 0.015f, 200.0f};
  g.drive = 2.2f;
  return g;
}

// The third echo starts at 1.35 s, which is why the buffer is 2.4 s long: it leaves about a second
// for that echo and the reverb to fade.
GunShot Sniper() {
  GunShot g;
  g.length = 2.4;
  g.crack = 1.6f;
  g.blast = {1.2f, 0.0003f, 0.06f, 90.0f, 6500.0f};
  g.thump = {110.0f, 36.0f, 0.03f, 0.001f, 0.08f, 1.1f};
  g.tail = {0.4f, 0.03f, 0.7f, 50.0f, 1200.0f};
  g.echoes = {{0.38, 0.3f}, {0.82, 0.18f}, {1.35, 0.09f}};
  g.reverb = {0.88f, 0.45f, 0.28f, 1.0f, 0.02f, 200.0f};
  g.drive = 2.0f;
  return g;
}

// Built by hand instead of through MakeGunShot, because that would add the supersonic crack. There
// is no saturation and there are no echoes here either.
Buffer Silenced(Rng& rng) {
  Buffer b = Silence(0.4);
  // The muffled report: a soft low "thup" instead of a crack.
  AddNoiseBurst(b, 0.0, {0.9f, 0.0008f, 0.018f, 300.0f, 1800.0f}, rng);
  AddThump(b, 0.0, {320.0f, 110.0f, 0.01f, 0.0008f, 0.02f, 0.6f});
  AddNoiseBurst(b, 0.001, {0.25f, 0.002f, 0.035f, 2500.0f, 7000.0f}, rng);  // gas hiss
  // The action cycling is now the loudest part.
  AddClick(b, 0.012, 2700.0f, 0.45f, rng, 0.018f);
  AddScrape(b, 0.02, 0.03, 4200.0f, 0.15f, rng);
  // The action closing, 40 ms after the first click and louder than it.
  AddClick(b, 0.052, 3500.0f, 0.55f, rng, 0.014f);
  ApplyReverb(b, {0.6f, 0.6f, 0.08f, 1.0f, 0.005f});
  FinishOneShot(b, 0.7f, 0.1);
  return b;
}

Buffer RocketLaunch(Rng& rng) {
  Buffer b = Silence(1.8);
  AddThump(b, 0.0, {140.0f, 40.0f, 0.05f, 0.002f, 0.12f, 1.0f});
  AddNoiseBurst(b, 0.0, {0.8f, 0.0005f, 0.05f, 150.0f, 5000.0f}, rng);
  SweptNoise whoosh;
  // Starting at 0.02 s, the whoosh ends at 1.72 s, just inside the 1.8 s buffer.
  whoosh.duration = 1.7;
  whoosh.q = 0.7f;
  // Rises within 60 ms, so the thump and the first burst are heard before it, then fades to about
  // 0.33 after 0.6 s.
  whoosh.gain = [](float t) { return 0.9f * Smoothstep(0.0f, 0.06f, t) * std::exp(-t / 0.6f); };
  // Starts at 3100 Hz, is near 1460 Hz after 0.9 s and levels off towards 500 Hz, as if the rocket
  // were moving away.
  whoosh.centreHz = [](float t) { return 2600.0f * std::exp(-t / 0.9f) + 500.0f; };
  AddSweptNoise(b, 0.02, whoosh, rng);
  AddNoiseBurst(b, 0.02, {0.25f, 0.05f, 0.5f, 4000.0f, 12000.0f}, rng);  // motor hiss
  ApplyReverb(b, {0.85f, 0.4f, 0.25f, 1.0f, 0.02f});
  FinishOneShot(b, 0.9f, 0.4);
  return b;
}

// --- Reload and handling pieces --------------------------------------------------------------

void MagOut(Buffer& b, double t, Rng& rng, float pitch = 1.0f) {
  AddClick(b, t, 3100.0f * pitch, 0.6f, rng);                 // release button
  AddScrape(b, t + 0.02, 0.13, 2100.0f * pitch, 0.35f, rng);  // magazine sliding out
  AddClick(b, t + 0.15, 1700.0f * pitch, 0.3f, rng, 0.03f);   // free of the well, rattle
  AddRustle(b, t + 0.12, 0.2, 0.12f, rng);
}

// The slide ends exactly where the seating click and the thump begin, at 0.09 s; the catch follows
// 10 ms later. The thump ignores pitch.
void MagIn(Buffer& b, double t, Rng& rng, float pitch = 1.0f) {
  AddScrape(b, t, 0.09, 1900.0f * pitch, 0.3f, rng);
  AddClick(b, t + 0.09, 1800.0f * pitch, 1.0f, rng, 0.02f);  // seat
  AddClick(b, t + 0.1, 2900.0f * pitch, 0.7f, rng, 0.015f);  // catch
  AddThump(b, t + 0.09, {260.0f, 140.0f, 0.01f, 0.0005f, 0.03f, 0.5f});
}

// Two strokes with a 70 ms pause between them, while the bolt is held back. The return stroke
// takes half the time of the pull, as a spring would drive it, and ends in the loudest click.
void Bolt(Buffer& b, double t, Rng& rng, float pitch = 1.0f) {
  AddClick(b, t, 2400.0f * pitch, 0.5f, rng);
  AddScrape(b, t + 0.01, 0.1, 3300.0f * pitch, 0.4f, rng, 2.0f);  // pulled back
  AddClick(b, t + 0.11, 2000.0f * pitch, 0.6f, rng);
  AddScrape(b, t + 0.18, 0.05, 3600.0f * pitch, 0.35f, rng, 2.0f);  // released
  AddClick(b, t + 0.23, 1600.0f * pitch, 1.0f, rng, 0.025f);        // slams home
  AddThump(b, t + 0.23, {300.0f, 160.0f, 0.01f, 0.0005f, 0.025f, 0.5f});
}

void ShellInsert(Buffer& b, double t, Rng& rng) {
  AddScrape(b, t, 0.08, 1500.0f, 0.35f, rng);
  AddThump(b, t + 0.07, {420.0f, 240.0f, 0.01f, 0.0005f, 0.025f, 0.6f});
  AddClick(b, t + 0.075, 1400.0f, 0.55f, rng, 0.02f);
  AddClick(b, t + 0.09, 2600.0f, 0.3f, rng, 0.012f);
}

// Two strokes of similar length, since a hand moves the pump both ways. Each ends in a
// full-strength click, at 0.11 and 0.29 s.
void Pump(Buffer& b, double t, Rng& rng) {
  AddClick(b, t, 1500.0f, 0.7f, rng, 0.02f);
  AddScrape(b, t + 0.01, 0.1, 1200.0f, 0.5f, rng, 1.2f);
  AddClick(b, t + 0.11, 1300.0f, 1.0f, rng, 0.03f);
  AddScrape(b, t + 0.2, 0.09, 1400.0f, 0.45f, rng, 1.2f);
  AddClick(b, t + 0.29, 1700.0f, 1.0f, rng, 0.03f);
  AddThump(b, t + 0.29, {220.0f, 120.0f, 0.01f, 0.0005f, 0.04f, 0.5f});
}

// Gives handling sounds a common small-room reverb and finish. body runs before this function
// returns, so callers may capture their rng by reference. Events must fit within length, with some
// room for the reverb.
Buffer Piece(double length, const std::function<void(Buffer&)>& body, float peak = 0.8f) {
  Buffer b = Silence(length);
  body(b);
  ApplyReverb(b, {0.55f, 0.6f, 0.06f, 1.0f, 0.003f});
  FinishOneShot(b, peak, 0.05);
  return b;
}

Buffer EmptyClick(Rng& rng) {
  return Piece(
      0.18,
      [&](Buffer& b) {
        AddClick(b, 0.005, 2600.0f, 0.5f, rng, 0.008f);  // trigger
        // The main click follows the trigger by 15 ms and is twice as loud, so the two are heard
        // as one dry snap.
        AddClick(b, 0.02, 3600.0f, 1.0f, rng, 0.01f);    // hammer or striker on an empty chamber
      },
      0.6f);
}

Buffer Swing(Rng& rng, float pitch, double length) {
  Buffer b = Silence(length);
  // The movement uses only the first 80 percent of the buffer; after that the clamped curves hold
  // the gain at practically zero.
  float len = static_cast<float>(length) * 0.8f;
  SweptNoise s;
  s.duration = length;
  s.q = 1.1f;
  // Cubing the half sine narrows it, so the swing is loudest for a moment in the middle: a quarter
  // of the way in it is at 0.35 instead of 0.71.
  s.gain = [=](float t) { return std::pow(std::sin(3.14159265f * std::clamp(t / len, 0.0f, 1.0f)), 3.0f); };
  s.centreHz = [=](float t) {
    float x = std::clamp(t / len, 0.0f, 1.0f);
    // The frequency peaks together with the loudness. With pitch 1 it goes from 500 to 2000 Hz and
    // back, and with 0.8 it peaks at 1600 Hz.
    return pitch * (500.0f + 1500.0f * std::sin(3.14159265f * x));
  };
  AddSweptNoise(b, 0.0, s, rng);
  // A wider, deeper copy with the same gain adds the body of moving air; its frequency rises
  // steadily and does not come back down.
  SweptNoise low = s;
  low.q = 0.6f;
  low.centreHz = [=](float t) { return pitch * (250.0f + 350.0f * std::clamp(t / len, 0.0f, 1.0f)); };
  AddSweptNoise(b, 0.0, low, rng);
  FinishOneShot(b, 0.7f, 0.05);
  return b;
}

Buffer ShellDrop(Rng& rng) {
  // A brass case: a bright ring at each of a few shrinking bounces.
  Buffer b = Silence(0.7);
  // Frequencies of the ringing partials as multiples of the base. The uneven ratios make it sound
  // like metal instead of a musical note.
  static constexpr float kTube[] = {1.0f, 2.32f, 4.25f, 6.63f};
  float base = rng.Range(3300.0f, 4200.0f);
  double t = 0.005;
  float gain = 1.0f;
  double gap = rng.Range(0.09f, 0.13f);
  for (int i = 0; i < 4; ++i) {
    // Weaker bounces ring for a shorter time: the decay starts at 0.11 s and shrinks with the
    // gain, but stays above 0.02 s.
    std::vector<Mode> modes = MakeModes(base, kTube, 0.09f * gain + 0.02f, 0.6f, rng, 0.004f);
    AddModes(b, t, modes, gain * 0.6f, rng);
    AddNoiseBurst(b, t, {gain * 0.4f, 0.0001f, 0.0015f, 3000.0f, 14000.0f}, rng);
    t += gap;
    // Each gap is 55 to 75 percent of the one before. Even with the longest gaps the fourth bounce
    // comes at about 0.31 s, which leaves it time to ring.
    gap *= rng.Range(0.55f, 0.75f);
    gain *= rng.Range(0.45f, 0.6f);
  }
  FinishOneShot(b, 0.55f, 0.1);
  return b;
}

Buffer ShotgunShellDrop(Rng& rng) {
  // A plastic hull with a brass head: a hollow knock that bounces twice.
  Buffer b = Silence(0.5);
  double t = 0.005;
  float gain = 1.0f;
  for (int i = 0; i < 3; ++i) {
    AddThump(b, t, {900.0f, 650.0f, 0.004f, 0.0003f, 0.018f, gain * 0.7f});
    AddClick(b, t, 2200.0f, gain * 0.35f, rng, 0.02f);
    // The gaps are 0.12 and then 0.072 s, so the knocks fall at 0.005, 0.125 and 0.197 s, each at
    // half the strength of the last.
    t += 0.12 * std::pow(0.6, i);
    gain *= 0.5f;
  }
  FinishOneShot(b, 0.5f, 0.08);
  return b;
}

}  // namespace

void AddWeaponSounds(SoundList& out) {
  // The renderer keeps its own copy of the recipe because it is called after this function has
  // returned. out is captured by reference only by the helper, which is not kept.
  auto shot = [&](std::string name, std::string purpose, GunShot g) {
    out.push_back(
        {std::move(name), std::move(purpose), false, [g](Rng& rng) { return MakeGunShot(g, rng); }});
  };
  shot("gunshot_pistol", "pistol shot", Pistol());
  shot("gunshot_rifle", "assault rifle shot (also NPC rifles)", Rifle());
  shot("gunshot_smg", "submachine gun shot, short tail for rapid fire", Smg());
  shot("gunshot_lmg", "light machine gun shot, heavier than the rifle", Lmg());
  shot("gunshot_shotgun", "shotgun blast", Shotgun());
  shot("gunshot_sniper", "sniper rifle shot with long echoing tail", Sniper());
  out.push_back({"gunshot_silenced", "suppressed pistol or rifle shot", false, Silenced});
  out.push_back({"gunshot_rocket", "rocket or grenade launcher firing", false, RocketLaunch});
  out.push_back(
      {"empty_click", "dry fire on an empty weapon; also fire-mode switch click", false, EmptyClick});

  out.push_back({"reload_mag_out", "magazine released and pulled out", false,
                 [](Rng& rng) { return Piece(0.45, [&](Buffer& b) { MagOut(b, 0.01, rng); }); }});
  out.push_back({"reload_mag_in", "magazine inserted and seated", false,
                 [](Rng& rng) { return Piece(0.35, [&](Buffer& b) { MagIn(b, 0.01, rng); }); }});
  out.push_back({"reload_bolt", "rifle charging handle pulled and released", false,
                 [](Rng& rng) { return Piece(0.45, [&](Buffer& b) { Bolt(b, 0.01, rng); }); }});
  // Uses the same motion as the rifle bolt, pitched up by 1.35, so the first click moves from 2400
  // to 3240 Hz.
  out.push_back({"reload_slide", "pistol slide racked", false,
                 [](Rng& rng) { return Piece(0.35, [&](Buffer& b) { Bolt(b, 0.01, rng, 1.35f); }); }});
  out.push_back({"reload_shell_insert", "one shotgun shell pushed into the tube (per-shell reload sound)",
                 false, [](Rng& rng) { return Piece(0.3, [&](Buffer& b) { ShellInsert(b, 0.01, rng); }); }});
  out.push_back({"shotgun_pump", "shotgun pump action back and forward", false,
                 [](Rng& rng) { return Piece(0.5, [&](Buffer& b) { Pump(b, 0.01, rng); }); }});
  out.push_back({"reload_shotgun_last", "last shell inserted followed by the pump (last reload step)", false,
                 [](Rng& rng) {
                   // The shell clicks home by 0.1 s and the pump runs from 0.32 to 0.61 s, leaving
                   // a short pause as the hand moves.
                   return Piece(0.85, [&](Buffer& b) {
                     ShellInsert(b, 0.01, rng);
                     Pump(b, 0.32, rng);
                   });
                 }});
  // The full reloads join the same building blocks on one timeline, so changing a piece changes
  // every sequence that uses it. The pistol's second magazine goes in at 0.65 s, after the first
  // has gone quiet at about 0.37 s.
  out.push_back({"reload_pistol", "full pistol reload: magazine out, in, slide", false, [](Rng& rng) {
                   return Piece(1.5, [&](Buffer& b) {
                     MagOut(b, 0.05, rng, 1.2f);
                     MagIn(b, 0.65, rng, 1.2f);
                     Bolt(b, 1.0, rng, 1.35f);
                   });
                 }});
  out.push_back(
      {"reload_rifle", "full assault rifle reload: magazine out, in, charging handle", false, [](Rng& rng) {
         return Piece(2.1, [&](Buffer& b) {
           MagOut(b, 0.1, rng);
           // Cloth noise covers the wait between the old magazine leaving and the new one
           // arriving.
           AddRustle(b, 0.4, 0.4, 0.15f, rng);
           MagIn(b, 0.95, rng);
           Bolt(b, 1.55, rng);
         });
       }});
  out.push_back({"reload_smg", "full submachine gun reload", false, [](Rng& rng) {
                   return Piece(1.7, [&](Buffer& b) {
                     MagOut(b, 0.08, rng, 1.1f);
                     MagIn(b, 0.75, rng, 1.1f);
                     Bolt(b, 1.2, rng, 1.15f);
                   });
                 }});
  out.push_back(
      {"reload_sniper", "full sniper reload: bolt open, magazine swap, bolt closed", false, [](Rng& rng) {
         // Bolt is not used here, because the magazine swap happens between its two halves: the
         // bolt opens before 0.5 s and closes from 1.85 s on.
         return Piece(2.5, [&](Buffer& b) {
           AddClick(b, 0.05, 1900.0f, 0.7f, rng, 0.02f);
           AddScrape(b, 0.1, 0.15, 2600.0f, 0.4f, rng, 2.0f);
           MagOut(b, 0.5, rng, 0.9f);
           MagIn(b, 1.3, rng, 0.9f);
           AddScrape(b, 1.85, 0.14, 2900.0f, 0.4f, rng, 2.0f);
           AddClick(b, 2.0, 1700.0f, 1.0f, rng, 0.03f);
           AddClick(b, 2.12, 2100.0f, 0.6f, rng, 0.02f);
         });
       }});
  out.push_back(
      {"reload_lmg", "full machine gun reload: cover open, belt, cover shut, charge", false, [](Rng& rng) {
         return Piece(3.4, [&](Buffer& b) {
           AddClick(b, 0.1, 1500.0f, 0.8f, rng, 0.03f);
           AddScrape(b, 0.5, 0.3, 1800.0f, 0.3f, rng);
           // The belt links rattle past 45 ms apart. The random shift of up to 10 ms is smaller
           // than that spacing, so the clicks stay in order but do not sound mechanical.
           for (int i = 0; i < 8; ++i) AddClick(b, 1.0 + 0.045 * i + 0.01 * rng.Unit(), 2600.0f, 0.3f, rng);
           AddClick(b, 2.1, 1300.0f, 1.0f, rng, 0.04f);
           AddThump(b, 2.1, {200.0f, 110.0f, 0.01f, 0.0005f, 0.05f, 0.5f});
           Bolt(b, 2.7, rng, 0.85f);
         });
       }});

  out.push_back({"weapon_switch", "weapon put away and the next one brought up", false, [](Rng& rng) {
                   return Piece(
                       0.6,
                       [&](Buffer& b) {
                         AddRustle(b, 0.0, 0.45, 0.35f, rng);
                         AddClick(b, 0.18, 1900.0f, 0.5f, rng, 0.03f);
                         AddClick(b, 0.36, 2500.0f, 0.6f, rng, 0.02f);
                       },
                       0.6f);
                 }});
  out.push_back({"weapon_draw", "weapon drawn and readied", false, [](Rng& rng) {
                   return Piece(
                       0.55,
                       [&](Buffer& b) {
                         AddRustle(b, 0.0, 0.3, 0.3f, rng);
                         AddScrape(b, 0.12, 0.12, 5500.0f, 0.3f, rng, 3.0f);
                         AddClick(b, 0.3, 2300.0f, 0.8f, rng, 0.025f);
                       },
                       0.65f);
                 }});
  out.push_back({"grenade_pin_pull", "grenade pin pulled (pull sound before a throw)", false, [](Rng& rng) {
                   return Piece(
                       0.6,
                       [&](Buffer& b) {
                         AddScrape(b, 0.0, 0.08, 3000.0f, 0.3f, rng, 2.5f);
                         static constexpr float kRing[] = {1.0f, 2.76f, 5.4f};
                         // The ring partials lie at 2900, 8004 and 15660 Hz. The decay of 0.18 s
                         // makes it ring longer than the brass cases do.
                         AddModes(b, 0.07, MakeModes(2900.0f, kRing, 0.18f, 0.5f, rng), 0.5f, rng);
                         AddClick(b, 0.3, 2000.0f, 0.4f, rng);
                       },
                       0.6f);
                 }});
  out.push_back({"melee_swing_1", "melee weapon or knife swing", false,
                 [](Rng& rng) { return Swing(rng, 1.0f, 0.32); }});
  out.push_back({"melee_swing_2", "melee swing, heavier variant", false,
                 [](Rng& rng) { return Swing(rng, 0.8f, 0.4); }});
  // The three entries share one function, so they differ only through the random numbers each
  // render receives.
  for (int i = 1; i <= 3; ++i) {
    out.push_back(
        {"shell_drop_" + std::to_string(i), "spent brass case bouncing on the ground", false, ShellDrop});
  }
  out.push_back({"shell_drop_shotgun", "spent shotgun shell bouncing", false, ShotgunShellDrop});
}

}  // namespace fl::gen
