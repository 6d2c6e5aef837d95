// Building and equipment materials, 256 x 256 and tileable: concrete, brick, wooden planks,
// diamond-tread metal plate and woodland camouflage fabric.
#include <algorithm>
#include <cmath>

#include "texture_library.h"

namespace fl::gen {
namespace {

// Five painters each turn a recipe and a random stream into one tile, and AddMaterialTextures puts
// them on the caller's list. A painter seeds its noise fields, works out a colour per pixel and
// adds grain last; all but Camo also fill a height field, which ShadeByHeight lights once the
// colours are down. Noise frequencies are whole numbers and are passed again as periods, so the
// pattern meets itself at the tile's edges. The random stream is shared by seeds, scattered
// details and grain, so adding or moving a draw changes what follows it.
constexpr float kPi = 3.14159265f;

uint32_t Seed32(Rng& rng) { return static_cast<uint32_t>(rng.Next()); }

Image Concrete(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  // Declarators run left to right, so the seeds are drawn in the order written; swapping two names
  // would change the image.
  Noise n(Seed32(rng)), stains(Seed32(rng)), pores(Seed32(rng));
  HeightField h(S, S);
  Image img(S, S);
  for (int y = 0; y < S; ++y) {
    for (int x = 0; x < S; ++x) {
      float u = (x + 0.5f) / S, v = (y + 0.5f) / S;
      float mottle = n.Fbm(u * 8, v * 8, 8, 6);
      // Where the u and v frequencies differ, the v period goes in the last argument: 2 across and
      // 3 down here. It must follow the factor on v, or the stains break at the top edge.
      float stain = Smooth(0.1f, 0.6f, stains.Fbm(u * 2, v * 3, 2, 4, 0.55f, 3));
      Rgba c = Lerp(Hex(0x8E8D88), Hex(0xA9A8A2), 0.5f + 0.5f * mottle);
      c = Lerp(c, Hex(0x6E6A60), stain * 0.45f);
      // Water streaks running down from the top of a pour.
      float streak = Smooth(0.55f, 0.9f, 0.5f + 0.5f * stains.Perlin(u * 24, v * 2, 24, 2));
      c = Lerp(c, Hex(0x767268), streak * 0.25f);
      Cells p = pores.Worley(u * 40, v * 40, 40, 1.0f);
      // The low three bits of the cell's id let about one cell in eight hold a pore; the hole is
      // full up to 0.05 from the cell's point and gone by 0.14.
      float pore = (p.id & 7) == 0 ? 1.0f - Smooth(0.05f, 0.14f, p.f1) : 0.0f;
      c = Lerp(c, Hex(0x4A4843), pore * 0.8f);
      img.At(x, y) = c;
      h.At(x, y) = 1.5f * mottle - 2.0f * pore;
    }
  }
  // The pour joint runs along the tile's top edge, so it repeats as regular panel seams.
  for (int x = 0; x < S; ++x) {
    // The four rows straddle the seam: with S = 256, dy of -2 to 1 gives rows 254, 255, 0 and 1.
    // The outer two are dimmed to 0.85 and the inner two to 0.6, which softens the joint's sides.
    // This must run before ShadeByHeight, which needs the lowered heights.
    for (int dy = -2; dy <= 1; ++dy) {
      Rgba& c = img.At(x, (dy + S) % S);
      c = Scale(c, dy == -2 || dy == 1 ? 0.85f : 0.6f);
      h.At(x, dy) -= 2.0f;
    }
  }
  ShadeByHeight(img, h, 1.0f, 0.6f);
  AddGrain(img, rng, 0.05f);
  return img;
}

Image Brick(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  const int rows = 8, perRow = 4;
  const float bh = static_cast<float>(S) / rows, bw = static_cast<float>(S) / perRow;
  const float mortar = 3.0f;
  Noise n(Seed32(rng)), chip(Seed32(rng));
  const Rgba reds[] = {Hex(0x8E3B2A), Hex(0xA4482F), Hex(0x7A3222),
                       Hex(0xB0593A), Hex(0x94402C), Hex(0x6E2F22)};
  HeightField h(S, S);
  Image img(S, S);
  for (int y = 0; y < S; ++y) {
    for (int x = 0; x < S; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      int row = static_cast<int>(py / bh);
      float shift = (row % 2) * bw * 0.5f;
      // Wrapping the shifted x keeps a brick whole across the side edges: in row 1 the shift is
      // 32, so px 255.5 gives 31.5 and px 0.5 gives 32.5, both in column 0.
      float sx = std::fmod(px + shift, static_cast<float>(S));
      int col = static_cast<int>(sx / bw);
      // Distance to the brick's edge, ragged by noise so edges look chipped.
      float lx = sx - col * bw, ly = py - row * bh;
      float edge = std::min(std::min(lx, bw - lx), std::min(ly, bh - ly));
      float u = px / S, v = py / S;
      float rag = 1.2f * chip.Fbm(u * 24, v * 24, 24, 3);
      // Each brick gives up half the 3-pixel mortar. With no raggedness, edge 1.0 gives -0.5 and
      // is pure mortar, while edge 2.5 gives 1.0 and is pure brick.
      float inside = edge - mortar * 0.5f - rag;
      uint32_t id = static_cast<uint32_t>(row * 31 + col * 7);
      // The hash depends on row and column alone, so the whole brick shares one tone.
      Rgba brick = reds[(id * 2654435761u >> 13) % 6];
      brick = Scale(brick, 0.9f + 0.2f * (0.5f + 0.5f * n.Fbm(u * 16, v * 16, 16, 4)));
      // Darker, sooty speckles and a burnt end on some bricks.
      if (((id * 40503u) >> 5) % 5 == 0)
        brick = Lerp(brick, Hex(0x3B2620), Smooth(0.0f, 0.8f, lx / bw) * 0.45f);
      Rgba mortarColour = Scale(Hex(0xB3A996), 0.85f + 0.2f * n.Perlin(u * 64, v * 64, 64));
      float t = Smooth(-0.5f, 1.0f, inside);
      img.At(x, y) = Lerp(mortarColour, brick, t);
      h.At(x, y) = t * (3.0f + 0.8f * std::min(inside, 3.0f) / 3.0f) + 0.6f * n.Fbm(u * 32, v * 32, 32, 3);
    }
  }
  ShadeByHeight(img, h, 1.3f, 0.5f);
  AddGrain(img, rng, 0.05f);
  return img;
}

Image WoodPlanks(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  const int planks = 4;
  const float pw = static_cast<float>(S) / planks;
  Noise grain(Seed32(rng)), n(Seed32(rng));
  float joints[planks], tones[planks];
  for (int i = 0; i < planks; ++i) {
    joints[i] = rng.Range(0.0f, static_cast<float>(S));
    tones[i] = rng.Range(0.82f, 1.12f);
  }
  const std::pair<float, Rgba> ramp[] = {
      {0.0f, Hex(0x5A3A20)}, {0.45f, Hex(0x7F5632)}, {0.75f, Hex(0x9A6C40)}, {1.0f, Hex(0xB38350)}};
  HeightField h(S, S);
  Image img(S, S);
  for (int y = 0; y < S; ++y) {
    for (int x = 0; x < S; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      int plank = static_cast<int>(px / pw);
      float lx = px - plank * pw;
      float u = px / S, v = py / S;
      // Grain: stretched noise along the plank; rings where the saw cut through the tree.
      float g = grain.Fbm(u * 24 + plank * 3.1f, v * 2, 24, 4, 0.5f, 2);
      float rings = 0.5f + 0.5f * std::sin(2 * kPi * (lx / pw * 3.0f + g * 2.5f + plank * 0.37f));
      float fine = grain.Perlin(u * 96, v * 4, 96, 4);
      float t = 0.25f + 0.45f * rings + 0.2f * fine;
      Rgba c = Scale(Ramp(ramp, std::clamp(t, 0.0f, 1.0f)), tones[plank]);
      // Gaps between planks and the butt joint of each plank.
      float side = std::min(lx, pw - lx);
      // remainder takes the shorter way round the tile: a joint at 250 is 10.5 from py 4.5, not
      // 245.5.
      float jd = std::abs(std::remainder(py - joints[plank], static_cast<float>(S)));
      float gap = std::min(side, jd);
      float dark = 1.0f - Smooth(0.5f, 2.5f, gap);
      c = Lerp(c, Hex(0x24160C), dark * 0.9f);
      float height = 2.0f * rings + 0.5f * fine - 4.0f * dark;
      // Nails near each joint.
      for (float nx : {pw * 0.22f, pw * 0.78f}) {
        for (float off : {-7.0f, 7.0f}) {
          float dxn = lx - nx;
          float dyn = std::remainder(py - joints[plank] - off, static_cast<float>(S));
          float d = std::sqrt(dxn * dxn + dyn * dyn);
          if (d < 2.6f) {
            float k = Smooth(2.6f, 1.2f, d);
            c = Lerp(c, Hex(0x3A3A3C), k);
            height += k * 1.5f;
          }
        }
      }
      c = Scale(c, 0.92f + 0.1f * n.Fbm(u * 4, v * 4, 4, 3));  // wear and grime
      img.At(x, y) = c;
      h.At(x, y) = height;
    }
  }
  ShadeByHeight(img, h, 0.8f, 0.6f);
  AddGrain(img, rng, 0.035f);
  return img;
}

Image MetalPlate(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  const int cells = 8;  // diamond lugs per row
  const float cs = static_cast<float>(S) / cells;
  Noise n(Seed32(rng)), rust(Seed32(rng));
  HeightField h(S, S);
  Image img(S, S);
  for (int y = 0; y < S; ++y) {
    for (int x = 0; x < S; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float u = px / S, v = py / S;
      // Brushed steel: fine horizontal streaks.
      float brush = n.Perlin(u * 4, v * 128, 4, 128) * 0.5f + n.Perlin(u * 8, v * 64, 8, 64) * 0.5f;
      Rgba c = Scale(Hex(0x868C90), 0.92f + 0.12f * brush);
      // Lugs alternate direction on a checkerboard of cells.
      int cx = static_cast<int>(px / cs), cy = static_cast<int>(py / cs);
      Vec local{std::fmod(px, cs) - cs * 0.5f, std::fmod(py, cs) - cs * 0.5f};
      float ang = ((cx + cy) % 2 == 0) ? kPi / 4 : -kPi / 4;
      // Turning the pixel back by the lug's angle lets one axis-aligned box serve both directions.
      // The cell count must stay even, or the checkerboard would clash at the seams.
      Vec q = Rotate(local, -ang);
      float lug = SdBox(q, {0, 0}, {cs * 0.44f, cs * 0.11f}, cs * 0.1f);
      // The edges are given high to low, so this rises inward: 0 from 1 pixel outside the lug, 1
      // from 1.5 pixels inside.
      float raised = Smooth(1.0f, -1.5f, lug);
      float height = raised * (2.0f + 0.8f * std::min(-lug, 2.0f));
      c = Lerp(c, Scale(Hex(0x9AA0A4), 1.05f), raised * 0.6f);
      // Rust and grime settle between the lugs.
      float rr = Smooth(0.15f, 0.6f, rust.Fbm(u * 5, v * 5, 5, 5));
      c = Lerp(c, Hex(0x6E4A2E), rr * (1.0f - raised) * 0.45f);
      c = Lerp(c, Hex(0x4D4F50), (1.0f - raised) * 0.15f);
      img.At(x, y) = c;
      h.At(x, y) = height;
    }
  }
  // Scratches.
  for (int i = 0; i < 40; ++i) {
    // Braces fix the order of the two draws, x then y. Scratches touch colour but not height, so
    // they add no relief.
    Vec a{rng.Range(0, S), rng.Range(0, S)};
    float ang = rng.Range(0, kPi);
    Vec b = a + Vec{std::cos(ang), std::sin(ang)} * rng.Range(8.0f, 30.0f);
    Rgba sc = WithAlpha(Hex(0xC8CDD0), rng.Range(0.15f, 0.35f));
    Box box{std::min(a.x, b.x) - 2, std::min(a.y, b.y) - 2, std::max(a.x, b.x) + 2, std::max(a.y, b.y) + 2};
    FillShapeWrapped(
        img, [=](Vec p) { return SdSegment(p, a, b) - 0.35f; }, [=](Vec, float) { return sc; }, box);
  }
  ShadeByHeight(img, h, 1.4f, 0.5f);
  AddGrain(img, rng, 0.03f);
  return img;
}

Image Camo(const TextureRecipe& r, Rng& rng) {
  const int S = r.width;
  Noise n1(Seed32(rng)), n2(Seed32(rng)), n3(Seed32(rng)), fibre(Seed32(rng));
  Image img(S, S);
  img.Fill([&](float x, float y) {
    float u = x / S, v = y / S;
    // Woodland pattern: blobs of green, brown and black over khaki, edges sharpened.
    Rgba c = Hex(0x8C8660);
    auto layer = [&](const Noise& nz, float threshold, Rgba colour, float scale) {
      float val = nz.Fbm(u * scale, v * scale, static_cast<int>(scale), 4, 0.45f);
      float k = Smooth(threshold - 0.02f, threshold + 0.02f, val);
      c = Lerp(c, colour, k);
    };
    // Order matters: each layer paints over the last, and the rising thresholds leave the later
    // colours less cover.
    layer(n1, -0.05f, Hex(0x4F5D2F), 3.0f);
    layer(n2, 0.12f, Hex(0x5E4A33), 4.0f);
    layer(n3, 0.28f, Hex(0x2B2A20), 4.0f);
    // Weave: a fine over-under pattern of threads, four pixels per repeat.
    int ix = static_cast<int>(x), iy = static_cast<int>(y);
    // Blocks of 2 x 2 pixels alternate, and the repeat of 4 divides 256, so the weave tiles.
    float weave = ((ix / 2 + iy / 2) % 2 == 0) ? 1.04f : 0.94f;
    float thread = 1.0f + 0.05f * fibre.Perlin(u * 128, v * 16, 128, 16);
    return Scale(c, weave * thread);
  });
  AddGrain(img, rng, 0.04f);
  return img;
}

}  // namespace

// Painters take S from the width for both axes, so these entries must stay square.
void AddMaterialTextures(TextureList& out) {
  out.push_back({"mat_concrete", "concrete walls, bunkers and floors", 256, 256, true, false, Concrete});
  out.push_back(
      {"mat_brick", "red brick walls (8 courses per tile, running bond)", 256, 256, true, false, Brick});
  out.push_back({"mat_wood_planks", "wooden planks: floors, crates, huts (4 planks per tile)", 256, 256, true,
                 false, WoodPlanks});
  out.push_back({"mat_metal_plate", "diamond-tread steel plate: floors, vehicles, containers", 256, 256, true,
                 false, MetalPlate});
  out.push_back(
      {"mat_camo", "woodland camouflage fabric: uniforms, tents, netting", 256, 256, true, false, Camo});
}

}  // namespace fl::gen
