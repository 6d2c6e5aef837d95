// The catalogue of sounds the game ships: each entry names a WAV file and knows how to
// synthesise it. The recipes are grouped by family, one source file each.
//
// Contract:
// - A recipe's Make() is a pure function of its name: it seeds its own Rng from SeedFor(name),
//   so recipes can run in any order or in parallel and still give identical files.
// - Names are lower_snake_case without the ".wav" extension and unique across the catalogue.
// - Loop recipes return a buffer whose end joins its start without a step (seamless loops);
//   one-shots start at (near) silence and end in a fade to exact silence.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "synth.h"

namespace fl::gen {

struct SoundRecipe {
  std::string name;
  std::string purpose;  // one line, written to the manifest
  bool loop = false;
  std::function<Buffer(Rng&)> make;
};

using SoundList = std::vector<SoundRecipe>;

void AddWeaponSounds(SoundList& out);  // gunshots, reloads, clicks, switching, melee, shells
void AddFoleySounds(SoundList& out);   // footsteps, landings, jumps, bullet and melee impacts
void AddVoiceSounds(SoundList& out);   // pain, death, breathing, heartbeat
void AddCalloutSounds(SoundList& out); // soldiers' shouted alerts and taunts
void AddMusic(SoundList& out);         // music loops and jingles
void AddWorldSounds(SoundList& out);   // interface, pickups, explosions, water, ambience

SoundList AllSounds();

// Shared recipe pieces used by more than one family.
// A small metal part snapping: a short noise tick and a few fast-decaying partials near hz.
void AddClick(Buffer& out, double t, float hz, float gain, Rng& rng, float tau = 0.012f);
// Friction of metal or plastic sliding: band noise with a rough, bumpy envelope.
void AddScrape(Buffer& out, double t, double length, float centreHz, float gain, Rng& rng, float q = 1.5f);
// Cloth and gear movement.
void AddRustle(Buffer& out, double t, double length, float gain, Rng& rng, float centreHz = 2200.0f);
// Finishes a one-shot: fade the last `fade` seconds to silence, remove any offset, scale to peak.
void FinishOneShot(Buffer& b, float peak, double fade = 0.05);

}  // namespace fl::gen
