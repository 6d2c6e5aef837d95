// Terrain layers, 256 x 256 and tileable: grass, dirt, rock, sand and gravel. Each is built
// from periodic noise for colour and a height field that lights the surface from the upper
// left, so the layers read as relief and blend well on the terrain.
#include <algorithm>
#include <cmath>

#include "texture_library.h"

namespace fl::gen {
namespace {

// Paints the five ground layers and lists them through AddTerrainTextures. Colour comes from noise
// looked up in a ramp or from a small palette, height from noise or cell distances, and
// ShadeByHeight then lights the colours by the slopes, so it runs after the height field is
// complete. Grass adds its strokes before that step; Sand scatters specks after it in place of
// AddGrain. Noise periods match the frequencies and the warps are periodic too, which keeps the
// tile edges matching. Seeds, strokes and grain draw from one random stream, so their order is
// part of the result.
constexpr float kPi = 3.14159265f;

Image Grass(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  Noise n(rng.Next() & 0xffffffffu);
  Noise patches(rng.Next() & 0xffffffffu);
  const std::pair<float, Rgba> ramp[] = {
      {0.0f, Hex(0x2E4517)}, {0.4f, Hex(0x46651F)}, {0.7f, Hex(0x5E7F2B)}, {1.0f, Hex(0x7B963A)}};
  Image img(S, S);
  img.Fill([&](float x, float y) {
    float u = x / S, v = y / S;
    float t = 0.5f + 0.5f * n.Fbm(u * 8, v * 8, 8, 5);
    Rgba c = Ramp(ramp, t);
    float dry = Smooth(0.25f, 0.6f, patches.Fbm(u * 3, v * 3, 3, 3));
    return Lerp(c, Hex(0x8C8A45), dry * 0.45f);
  });
  // Blades: short strokes in many shades, drawn across the seams.
  for (int i = 0; i < 4200; ++i) {
    // Seven draws describe a blade: x, y, angle, length, shade, opacity and half-width. Changing
    // their number or order moves all later blades.
    Vec a{rng.Range(0, S), rng.Range(0, S)};
    float ang = rng.Range(0, 2 * kPi);
    float len = rng.Range(3.0f, 8.0f);
    Vec b = a + Vec{std::cos(ang), std::sin(ang)} * len;
    float shade = rng.Unit();
    Rgba c = shade < 0.45f ? Hex(0x24380F) : shade < 0.85f ? Hex(0x6C8F2E) : Hex(0xA3B756);
    c.a = rng.Range(0.35f, 0.8f);
    float w = rng.Range(0.45f, 0.9f);
    // The box pads the stroke by 2, more than the widest half-width of 0.9, so its soft edge isn't
    // cut off.
    Box box{std::min(a.x, b.x) - 2, std::min(a.y, b.y) - 2, std::max(a.x, b.x) + 2, std::max(a.y, b.y) + 2};
    FillShapeWrapped(
        img, [=](Vec p) { return SdSegment(p, a, b) - w; }, [=](Vec, float) { return c; }, box);
  }
  HeightField h(S, S);
  // Heights come from the noise and not from the blades, so the strokes stay flat and the ground
  // beneath gives the relief.
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) h.At(x, y) = 6.0f * n.Fbm(x * 16.0f / S, y * 16.0f / S, 16, 3);
  ShadeByHeight(img, h, 1.0f, 0.7f);
  AddGrain(img, rng, 0.04f);
  return img;
}

Image Dirt(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  Noise n(rng.Next() & 0xffffffffu);
  Noise warp(rng.Next() & 0xffffffffu);
  Noise stones(rng.Next() & 0xffffffffu);
  const std::pair<float, Rgba> ramp[] = {
      {0.0f, Hex(0x3A2A1C)}, {0.35f, Hex(0x5A4230)}, {0.65f, Hex(0x775A40)}, {1.0f, Hex(0x98795A)}};
  HeightField h(S, S);
  Image img(S, S);
  for (int y = 0; y < S; ++y) {
    for (int x = 0; x < S; ++x) {
      float u = (x + 0.5f) / S, v = (y + 0.5f) / S;
      float wx = warp.Fbm(u * 4, v * 4, 4, 3) * 0.6f;
      // The shift of 17 reads the noise elsewhere; without it wx and wy would be equal and the
      // warp would push along one diagonal.
      float wy = warp.Fbm(u * 4 + 17.0f, v * 4, 4, 3) * 0.6f;
      float t = 0.5f + 0.55f * n.Fbm(u * 6 + wx, v * 6 + wy, 6, 6);
      Rgba c = Ramp(ramp, std::clamp(t, 0.0f, 1.0f));
      float height = t * 4.0f;
      // Pebbles: small rounded stones in a periodic cell field.
      Cells cell = stones.Worley(u * 20, v * 20, 20);
      // Separate bits of the id decide separate things, so they don't go together: the low byte
      // sets a radius of 0.18 to 0.40 cell, bits 8 and 9 keep about one cell in four, and bits 16
      // to 23 set the tone.
      float size = 0.18f + 0.22f * static_cast<float>(cell.id & 0xff) / 255.0f;
      if ((cell.id >> 8 & 3) == 0 && cell.f1 < size) {
        // A hemisphere's profile: f1 0.15 in size 0.25 gives sqrt(1 - 0.36) = 0.8, so height gains
        // 4. The test f1 < size keeps the root real.
        float dome = std::sqrt(1.0f - (cell.f1 / size) * (cell.f1 / size));
        float tone = 0.75f + 0.5f * static_cast<float>(cell.id >> 16 & 0xff) / 255.0f;
        c = Lerp(c, Scale(Hex(0x8A7A66), tone), std::min(1.0f, dome * 3.0f));
        height += dome * 5.0f;
      }
      img.At(x, y) = c;
      h.At(x, y) = height;
    }
  }
  ShadeByHeight(img, h, 1.4f, 0.5f);
  AddGrain(img, rng, 0.06f);
  return img;
}

Image Rock(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  Noise n(rng.Next() & 0xffffffffu);
  Noise cracks(rng.Next() & 0xffffffffu);
  Noise lichen(rng.Next() & 0xffffffffu);
  const std::pair<float, Rgba> ramp[] = {
      {0.0f, Hex(0x3C3B38)}, {0.4f, Hex(0x5F5D58)}, {0.75f, Hex(0x817E76)}, {1.0f, Hex(0xA29E93)}};
  HeightField h(S, S);
  Image img(S, S);
  for (int y = 0; y < S; ++y) {
    for (int x = 0; x < S; ++x) {
      float u = (x + 0.5f) / S, v = (y + 0.5f) / S;
      // Folding the noise at zero turns its crossings into sharp crests.
      float ridged = 1.0f - std::abs(n.Fbm(u * 4, v * 4, 4, 6));
      float strata = 0.5f + 0.5f * std::sin(2 * kPi * (3 * v + 0.3f * n.Fbm(u * 2, v * 2, 2, 3)));
      float t = 0.6f * ridged + 0.25f * strata + 0.15f * (0.5f + 0.5f * n.Fbm(u * 16, v * 16, 16, 2));
      // Cracks follow warped cell borders, and only where a mask lets them: natural rock
      // splits in places, not in a regular paving.
      float wu = u + 0.08f * n.Fbm(u * 3 + 5.0f, v * 3, 3, 4);
      float wv = v + 0.08f * n.Fbm(u * 3, v * 3 + 9.0f, 3, 4);
      Cells cell = cracks.Worley(wu * 5, wv * 5, 5, 0.9f);
      float edge = cell.f2 - cell.f1;
      float mask = Smooth(-0.15f, 0.25f, cracks.Fbm(u * 4, v * 4, 4, 3));
      // The mask both widens the crack, from 0.035 to 0.065, and fades it, so a zero mask leaves
      // none.
      float crack = (1.0f - Smooth(0.0f, 0.035f + 0.03f * mask, edge)) * mask;
      Rgba c = Ramp(ramp, std::clamp(t, 0.0f, 1.0f));
      c = Scale(c, 0.94f + 0.12f * static_cast<float>(cell.id & 0xff) / 255.0f);  // facets differ
      c = Lerp(c, Hex(0x24231F), crack * 0.8f);
      float l = lichen.Fbm(u * 5, v * 5, 5, 4);
      if (l > 0.3f) c = Lerp(c, Hex(0x8E9254), std::min(1.0f, (l - 0.3f) * 4.0f) * 0.5f);
      img.At(x, y) = c;
      h.At(x, y) = 12.0f * t - 5.0f * crack + 2.0f * mask * std::min(edge, 0.3f);
    }
  }
  ShadeByHeight(img, h, 1.2f, 0.45f);
  AddGrain(img, rng, 0.05f);
  return img;
}

Image Sand(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  Noise n(rng.Next() & 0xffffffffu);
  const std::pair<float, Rgba> ramp[] = {{0.0f, Hex(0xB08F5C)}, {0.5f, Hex(0xCDAE78)}, {1.0f, Hex(0xE4CC98)}};
  HeightField h(S, S);
  Image img(S, S);
  for (int y = 0; y < S; ++y) {
    for (int x = 0; x < S; ++x) {
      float u = (x + 0.5f) / S, v = (y + 0.5f) / S;
      float warp = n.Fbm(u * 3, v * 3, 3, 4);
      // Wind ripples: a wave whose direction has whole cycles across the tile in x and y.
      float ripple = std::sin(2 * kPi * (2 * u + 9 * v + 1.2f * warp));
      // Crosses the first wave at an angle, and feeds the height alone, not the colour.
      float ripple2 = std::sin(2 * kPi * (-3 * u + 14 * v + 0.8f * warp));
      float t = 0.5f + 0.3f * n.Fbm(u * 8, v * 8, 8, 4) + 0.1f * ripple;
      img.At(x, y) = Ramp(ramp, std::clamp(t, 0.0f, 1.0f));
      h.At(x, y) = 2.2f * ripple + 0.8f * ripple2 + 2.0f * n.Fbm(u * 6, v * 6, 6, 3);
    }
  }
  ShadeByHeight(img, h, 0.8f, 0.6f);
  // Grains: a few dark and bright specks.
  img.Map([&](Rgba c, float, float) {
    float g = rng.Unit();
    if (g < 0.03f) return Scale(c, 0.75f);
    if (g > 0.98f) return Scale(c, 1.2f);
    return Scale(c, 1.0f + 0.05f * rng.Bipolar());
  });
  return img;
}

Image Gravel(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  Noise cells(rng.Next() & 0xffffffffu);
  Noise n(rng.Next() & 0xffffffffu);
  HeightField h(S, S);
  Image img(S, S);
  const Rgba tones[] = {Hex(0x8B857A), Hex(0x6F6A62), Hex(0x9D958A),
                        Hex(0x7A6E60), Hex(0x5C5852), Hex(0xA8A091)};
  for (int y = 0; y < S; ++y) {
    for (int x = 0; x < S; ++x) {
      float u = (x + 0.5f) / S, v = (y + 0.5f) / S;
      Cells c = cells.Worley(u * 22, v * 22, 22, 1.0f);
      float edge = c.f2 - c.f1;
      float stone = Smooth(0.02f, 0.18f, edge);
      // The 6 must match the number of tones above.
      Rgba col = tones[c.id % 6];
      col = Scale(col, 0.9f + 0.2f * n.Fbm(u * 40, v * 40, 40, 2));
      img.At(x, y) = Lerp(Hex(0x2A2620), col, stone);
      // The root rounds the stone's shoulder: edge 0.125 gives height 3, and 0.5 or more gives the
      // full 6.
      h.At(x, y) = 6.0f * std::sqrt(std::min(edge, 0.5f) * 2.0f);
    }
  }
  ShadeByHeight(img, h, 1.5f, 0.45f);
  AddGrain(img, rng, 0.05f);
  return img;
}

}  // namespace

void AddTerrainTextures(TextureList& out) {
  out.push_back({"terrain_grass", "terrain layer: grass", 256, 256, true, false, Grass});
  out.push_back({"terrain_dirt", "terrain layer: dirt with pebbles", 256, 256, true, false, Dirt});
  out.push_back({"terrain_rock", "terrain layer: cracked rock with lichen", 256, 256, true, false, Rock});
  out.push_back({"terrain_sand", "terrain layer: wind-rippled sand", 256, 256, true, false, Sand});
  out.push_back({"terrain_gravel", "terrain layer: gravel paths", 256, 256, true, false, Gravel});
}

}  // namespace fl::gen
