// Surfaces of the first-person weapons, 128 x 128 and tileable: blued gun steel with a fine
// brushed grain, stippled black polymer for grips and furniture, and oiled walnut for stocks.
#include <cmath>

#include "texture_library.h"

namespace fl::gen {
namespace {

uint32_t Seed32(Rng& rng) { return static_cast<uint32_t>(rng.Next()); }

Image GunSteel(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  Noise brush(Seed32(rng)), wear(Seed32(rng));
  Image img(S, S);
  img.Map([&](Rgba, float px, float py) {
    float u = px / S, v = py / S;
    // Long streaks along the barrel (the u axis), a little wear lighter at the edges of parts.
    float streak = brush.Perlin(u * 4, v * 64, 4, 64);
    float worn = Smooth(0.35f, 0.8f, 0.5f + 0.5f * wear.Fbm(u * 6, v * 6, 6, 4));
    Rgba c = Lerp(Hex(0x23262B), Hex(0x363A41), 0.5f + 0.35f * streak);
    return Lerp(c, Hex(0x55595F), worn * 0.35f);
  });
  AddGrain(img, rng, 0.03f);
  return img;
}

Image Polymer(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  Noise stipple(Seed32(rng));
  Image img(S, S);
  img.Map([&](Rgba, float px, float py) {
    float u = px / S, v = py / S;
    Cells cell = stipple.Worley(u * 24, v * 24, 24, 1.0f);
    float bump = Smooth(0.05f, 0.35f, cell.f1);
    return Lerp(Hex(0x17181A), Hex(0x26282B), bump);
  });
  AddGrain(img, rng, 0.05f);
  return img;
}

Image Walnut(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  Noise grain(Seed32(rng)), figure(Seed32(rng));
  Image img(S, S);
  img.Map([&](Rgba, float px, float py) {
    float u = px / S, v = py / S;
    // Growth rings stretched along the stock, bent by a slow figure.
    float bend = 1.5f * figure.Fbm(u * 2, v * 2, 2, 3);
    float ring = 0.5f + 0.5f * std::sin((v * 14.0f + bend) * 6.2831853f);
    float fine = grain.Perlin(u * 8, v * 96, 8, 96);
    Rgba c = Lerp(Hex(0x4A2A17), Hex(0x7A4A2A), ring * 0.7f + 0.15f * fine);
    return c;
  });
  AddGrain(img, rng, 0.04f);
  return img;
}

}  // namespace

void AddWeaponTextures(TextureList& out) {
  out.push_back({"wpn_gun_steel", "blued steel of the first-person weapons: barrels, receivers, slides", 128, 128,
                 true, false, GunSteel});
  out.push_back({"wpn_polymer", "stippled black polymer: grips, handguards, magazines", 128, 128, true, false,
                 Polymer});
  out.push_back({"wpn_walnut", "oiled walnut: rifle and shotgun stocks, the bow's riser", 128, 128, true, false,
                 Walnut});
}

}  // namespace fl::gen
