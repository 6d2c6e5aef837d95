/*
 * Collects the recipes of each category into one list, in a fixed order, and provides two passes
 * that rescale the colours of a painted image: relief lighting and grain.
 */
#include "texture_library.h"

#include <algorithm>
#include <cmath>

namespace fl::gen {

TextureList AllTextures() {
  TextureList list;
  AddTerrainTextures(list);
  AddMaterialTextures(list);
  AddEffectTextures(list);
  AddUiTextures(list);
  AddGunTextures(list);
  AddArtTextures(list);
  AddWeaponTextures(list);
  AddProjectileTextures(list);
  return list;
}

void ShadeByHeight(Image& img, const HeightField& h, float strength, float ambient) {
  const float lx = -0.6f, ly = -0.6f, lz = 0.53f;  // towards the light (upper left, above)
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      // Slope from the two neighbours; HeightField wraps at its edges, so lighting shows no seam
      // on tiles.
      float dx = (h.At(x + 1, y) - h.At(x - 1, y)) * 0.5f * strength;
      float dy = (h.At(x, y + 1) - h.At(x, y - 1)) * 0.5f * strength;
      float nx = -dx, ny = -dy, nz = 1.0f;
      float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      float diffuse = std::max(0.0f, (nx * lx + ny * ly + nz * lz) / len);
      // Slopes facing the light exceed 1 and brighten, up to about 1.4 at ambient 0.55.
      float k = ambient + (1.0f - ambient) * diffuse / lz;  // a flat surface keeps its colour
      Rgba& c = img.At(x, y);
      c = Scale(c, k);
    }
  }
}

void AddGrain(Image& img, Rng& rng, float amount) {
  img.Map([&](Rgba c, float, float) { return Scale(c, 1.0f + amount * rng.Bipolar()); });
}

}  // namespace fl::gen
