// Surfaces of the projectiles, 64 x 64 and tileable: the arrow's pale ash shaft, its barred
// fletching, and the ribbed olive body of the hand grenade.
#include <cmath>

#include "texture_library.h"

namespace fl::gen {
namespace {

uint32_t Seed32(Rng& rng) { return static_cast<uint32_t>(rng.Next()); }

Image ArrowShaft(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  Noise grain(Seed32(rng));
  Image img(S, S);
  img.Map([&](Rgba, float px, float py) {
    float u = px / S, v = py / S;
    // Fine straight grain along the shaft (the v axis).
    float fine = grain.Perlin(u * 32, v * 4, 32, 4);
    return Lerp(Hex(0xB89A6A), Hex(0xD8C096), 0.5f + 0.4f * fine);
  });
  AddGrain(img, rng, 0.03f);
  return img;
}

Image Fletching(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  Noise barbs(Seed32(rng));
  Image img(S, S);
  img.Map([&](Rgba, float px, float py) {
    float u = px / S, v = py / S;
    // Red vanes with two cream bars and fine barbs across them.
    float bar = std::fmod(v * 3.0f, 1.0f) < 0.22f ? 1.0f : 0.0f;
    float barb = 0.5f + 0.5f * std::sin((u * 48 + 4 * barbs.Perlin(u * 4, v * 4, 4, 4)) * 6.2831853f);
    Rgba c = Lerp(Hex(0xA3241C), Hex(0xE8DCC0), bar);
    return Lerp(c, Hex(0x5E1410), 0.18f * barb * (1 - bar));
  });
  AddGrain(img, rng, 0.03f);
  return img;
}

Image GrenadeBody(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  Noise paint(Seed32(rng));
  Image img(S, S);
  img.Map([&](Rgba, float px, float py) {
    float u = px / S, v = py / S;
    // A grid of raised segments: dark grooves between olive blocks, paint worn at the edges.
    float gu = std::fabs(std::fmod(u * 6.0f, 1.0f) - 0.5f) * 2;
    float gv = std::fabs(std::fmod(v * 6.0f, 1.0f) - 0.5f) * 2;
    float groove = Smooth(0.78f, 0.95f, std::max(gu, gv));
    float worn = Smooth(0.6f, 0.9f, 0.5f + 0.5f * paint.Fbm(u * 4, v * 4, 4, 3)) * (1 - groove);
    Rgba c = Lerp(Hex(0x4B5632), Hex(0x20251A), groove);
    return Lerp(c, Hex(0x6E6A5C), 0.5f * worn);
  });
  AddGrain(img, rng, 0.04f);
  return img;
}

}  // namespace

void AddProjectileTextures(TextureList& out) {
  out.push_back({"proj_arrow_shaft", "pale ash grain of the arrow's shaft", 64, 64, true, false, ArrowShaft});
  out.push_back({"proj_fletching", "red fletching with cream bars", 64, 64, true, false, Fletching});
  out.push_back({"proj_grenade_body", "ribbed olive body of the hand grenade", 64, 64, true, false, GrenadeBody});
}

}  // namespace fl::gen
