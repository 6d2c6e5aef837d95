// Soldiers' shouted call-outs: the alert at the start of a fight ("Hey, over there!", "Contact!",
// "There he is!") and the taunts between bursts ("Come on!", "Take that!", "Get down!", "Move,
// move!").
//
// A line is a string of phones, each with a length and a pitch accent. One pass over the line
// keeps a glottal source (band-limited sawtooth, tilted down, jittered) and three formant
// resonances running through all of it; the phones only set targets that the formants, the voicing
// level and the two noise sources glide to, so neighbouring sounds blend like speech instead of
// being spliced. Stops close the voice and release a short noise burst, fricatives add band noise,
// "h" breathes through the following vowel. Shouting raises the pitch and the first formant and
// adds breath and a little saturation.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sound_library.h"

namespace fl::gen {
namespace {

struct Formants {
  float f1, f2, f3;
};

// How a phone sounds: the formants it aims at, how much voice, breath through the formants
// (aspiration) and band noise (frication or a stop's burst) it has, and the band of that noise.
struct PhoneSound {
  const char* name;
  Formants formants;
  float voice;       // 0..1
  float aspiration;  // noise through the formants
  float hiss;        // band noise outside the formants
  float hissHz;
  bool stop;         // closure, then a burst of `hiss` in its last 25 ms
};

// Formant targets of a bigger adult male voice; the shout scales them a little.
constexpr PhoneSound kPhones[] = {
    {"ah", {730, 1090, 2440}, 1.0f, 0.0f, 0.0f, 0, false},
    {"aa", {750, 1220, 2600}, 1.0f, 0.0f, 0.0f, 0, false},
    {"ae", {660, 1720, 2410}, 1.0f, 0.0f, 0.0f, 0, false},
    {"eh", {530, 1840, 2480}, 1.0f, 0.0f, 0.0f, 0, false},
    {"ey", {400, 2100, 2700}, 1.0f, 0.0f, 0.0f, 0, false},
    {"ih", {390, 1990, 2550}, 1.0f, 0.0f, 0.0f, 0, false},
    {"iy", {280, 2250, 2900}, 1.0f, 0.0f, 0.0f, 0, false},
    {"ow", {570, 840, 2410}, 1.0f, 0.0f, 0.0f, 0, false},
    {"aw", {680, 1000, 2400}, 1.0f, 0.0f, 0.0f, 0, false},
    {"uw", {320, 870, 2240}, 1.0f, 0.0f, 0.0f, 0, false},
    {"er", {490, 1350, 1690}, 1.0f, 0.0f, 0.0f, 0, false},
    {"m", {260, 1100, 2300}, 0.35f, 0.0f, 0.0f, 0, false},
    {"n", {260, 1700, 2600}, 0.35f, 0.0f, 0.0f, 0, false},
    {"v", {300, 1200, 2300}, 0.3f, 0.0f, 0.15f, 4500, false},
    {"dh", {300, 1500, 2500}, 0.3f, 0.0f, 0.12f, 5000, false},
    {"z", {300, 1600, 2600}, 0.25f, 0.0f, 0.3f, 6000, false},
    {"s", {320, 1700, 2600}, 0.0f, 0.0f, 0.5f, 6500, false},
    {"h", {600, 1500, 2500}, 0.0f, 0.55f, 0.0f, 0, false},
    {"r", {460, 1250, 1650}, 0.7f, 0.0f, 0.0f, 0, false},
    {"k", {450, 1800, 2500}, 0.0f, 0.0f, 0.7f, 2200, true},
    {"g", {400, 1800, 2500}, 0.12f, 0.0f, 0.45f, 2000, true},
    {"t", {400, 1800, 2700}, 0.0f, 0.0f, 0.7f, 4500, true},
    {"d", {400, 1700, 2600}, 0.12f, 0.0f, 0.45f, 4000, true},
    {"-", {500, 1500, 2500}, 0.0f, 0.0f, 0.0f, 0, false},  // a pause between words
};

const PhoneSound& FindPhone(const std::string& name) {
  for (const PhoneSound& p : kPhones)
    if (name == p.name) return p;
  return kPhones[std::size(kPhones) - 1];
}

struct Phone {
  std::string name;
  double length;
  float accent = 1.0f;  // pitch factor of the phone: the stressed syllable rises
};

struct Speaker {
  float pitch = 175.0f;  // shouting pitch at accent 1
  float size = 0.94f;    // formant scale: below 1 is a bigger speaker
  float breath = 0.18f;
};

// Per-sample targets of a line, stepped at phone borders (the smoothing below makes the glides).
struct Targets {
  Formants formants;
  float voice, aspiration, hiss, hissHz, accent;
};

Targets TargetsAt(const std::vector<Phone>& line, double t) {
  double start = 0.0;
  for (const Phone& p : line) {
    if (t < start + p.length) {
      const PhoneSound& s = FindPhone(p.name);
      Targets out{s.formants, s.voice, s.aspiration, s.hiss, s.hissHz, p.accent};
      if (s.stop) {
        // Closed until the last 25 ms, then the release burst.
        bool released = t > start + p.length - 0.025;
        out.hiss = released ? s.hiss : 0.0f;
        out.voice = released ? 0.0f : s.voice;
      }
      return out;
    }
    start += p.length;
  }
  return {{500, 1500, 2500}, 0, 0, 0, 0, line.empty() ? 1.0f : line.back().accent};
}

double LineLength(const std::vector<Phone>& line) {
  double total = 0.0;
  for (const Phone& p : line) total += p.length;
  return total;
}

Buffer Shout(std::vector<Phone> line, const Speaker& who, Rng& rng) {
  line.insert(line.begin(), Phone{"-", 0.03, line.empty() ? 1.0f : line.front().accent});  // breath in first
  const double speech = LineLength(line);
  Buffer b = Silence(speech + 0.35);  // room for the tail of the echo
  Osc glottis;
  OnePole tilt, jitterLp, formantGlide[3], voiceGlide, aspGlide, hissGlide, accentGlide, hissHzGlide;
  tilt.SetCorner(900.0f);
  jitterLp.SetCorner(25.0f);
  for (OnePole& g : formantGlide) g.SetCorner(30.0f);  // about 5 ms per formant move
  voiceGlide.SetCorner(60.0f);
  aspGlide.SetCorner(80.0f);
  hissGlide.SetCorner(250.0f);  // bursts are sharp
  hissHzGlide.SetCorner(200.0f);
  accentGlide.SetCorner(6.0f);  // the melody moves slowly
  accentGlide.z = line.empty() ? 1.0f : line.front().accent;
  Biquad f1, f2, f3, hissBand;
  // A shout: the mouth opens wider (first formant up) and the speaker is a little bigger.
  const float open = 1.12f;
  for (size_t i = 0; i < b.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    Targets x = TargetsAt(line, t);
    float fa = formantGlide[0].Lp(x.formants.f1 * open * who.size);
    float fb = formantGlide[1].Lp(x.formants.f2 * who.size);
    float fc = formantGlide[2].Lp(x.formants.f3 * who.size);
    float voice = voiceGlide.Lp(x.voice);
    float asp = aspGlide.Lp(x.aspiration);
    float hiss = hissGlide.Lp(x.hiss);
    float hissHz = hissHzGlide.Lp(x.hissHz > 0 ? x.hissHz : 3000.0f);
    float accent = accentGlide.Lp(x.accent);
    if (i % 32 == 0) {
      f1.BandPass(fa, 5.0f);
      f2.BandPass(fb, 8.0f);
      f3.BandPass(fc, 11.0f);
      hissBand.BandPass(hissHz, 2.0f);
    }
    // The voice falls towards the end of the line, as a shout runs out of breath.
    float fall = 1.0f - 0.22f * static_cast<float>(std::min(t / speech, 1.0));
    float rough = jitterLp.Lp(rng.Bipolar()) * 8.0f;
    float hz = who.pitch * accent * fall * (1.0f + 0.03f * rough);
    float noise = rng.Bipolar();
    float source = voice * (tilt.Lp(glottis.Saw(hz)) * 3.0f + who.breath * noise) + asp * noise * 2.0f;
    float voiced = f1.Process(source) + 0.6f * f2.Process(source) + 0.3f * f3.Process(source);
    b[i] = voiced + hiss * hissBand.Process(rng.Bipolar());
  }
  Saturate(b, 1.8f);
  // Outdoors: a short, dull slap back from the surroundings.
  ApplyReverb(b, {0.45f, 0.55f, 0.08f, 1.0f, 0.02f, 200.0f});
  FinishOneShot(b, 0.85f, 0.12);
  return b;
}

struct Callout {
  const char* name;
  const char* purpose;
  Speaker speaker;
  std::vector<Phone> line;
};

std::vector<Callout> Callouts() {
  return {
      {"alert_npc_1", "soldier alert shout: \"Hey, over there!\"", {170.0f, 0.94f, 0.18f},
       {{"h", 0.07, 1.1f}, {"ey", 0.2, 1.25f}, {"-", 0.09, 1.1f}, {"ow", 0.13, 1.15f}, {"v", 0.06, 1.1f},
        {"er", 0.1, 1.0f}, {"dh", 0.05, 1.05f}, {"eh", 0.22, 1.2f}, {"r", 0.12, 1.0f}}},
      {"alert_npc_2", "soldier alert shout: \"Contact!\"", {182.0f, 0.92f, 0.2f},
       {{"k", 0.08, 1.1f}, {"aa", 0.16, 1.3f}, {"n", 0.07, 1.2f}, {"t", 0.06, 1.1f}, {"ae", 0.2, 1.05f},
        {"k", 0.07, 1.0f}, {"t", 0.07, 0.95f}}},
      {"alert_npc_3", "soldier alert shout: \"There he is!\"", {165.0f, 0.96f, 0.18f},
       {{"dh", 0.05, 1.05f}, {"eh", 0.16, 1.2f}, {"r", 0.06, 1.1f}, {"h", 0.05, 1.1f}, {"iy", 0.18, 1.3f},
        {"ih", 0.1, 1.0f}, {"z", 0.13, 0.95f}}},
      {"taunt_npc_1", "soldier taunt: \"Come on!\"", {168.0f, 0.94f, 0.2f},
       {{"k", 0.07, 1.1f}, {"ah", 0.12, 1.15f}, {"m", 0.07, 1.1f}, {"aa", 0.24, 1.3f}, {"n", 0.12, 1.0f}}},
      {"taunt_npc_2", "soldier taunt: \"Take that!\"", {178.0f, 0.93f, 0.18f},
       {{"t", 0.07, 1.1f}, {"ey", 0.18, 1.2f}, {"k", 0.07, 1.1f}, {"dh", 0.05, 1.1f}, {"ae", 0.22, 1.3f},
        {"t", 0.07, 1.0f}}},
      {"taunt_npc_3", "soldier taunt: \"Get down!\"", {172.0f, 0.95f, 0.2f},
       {{"g", 0.06, 1.1f}, {"eh", 0.12, 1.15f}, {"t", 0.06, 1.1f}, {"d", 0.06, 1.2f}, {"aw", 0.26, 1.3f},
        {"n", 0.12, 1.0f}}},
      {"taunt_npc_4", "soldier taunt: \"Move, move!\"", {180.0f, 0.93f, 0.2f},
       {{"m", 0.06, 1.1f}, {"uw", 0.16, 1.25f}, {"v", 0.06, 1.1f}, {"-", 0.1, 1.1f}, {"m", 0.06, 1.15f},
        {"uw", 0.2, 1.3f}, {"v", 0.08, 1.0f}}},
  };
}

}  // namespace

void AddCalloutSounds(SoundList& out) {
  for (Callout& c : Callouts()) {
    out.push_back({c.name, c.purpose, false,
                   [line = c.line, who = c.speaker](Rng& rng) { return Shout(line, who, rng); }});
  }
}

}  // namespace fl::gen
