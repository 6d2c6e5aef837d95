// Decals and particles, all with alpha: bullet holes per surface, blood, scorch marks, smoke,
// sparks, muzzle flash, blood droplets, water splash, dust, fire, tracers, bubbles, ripples,
// and the sky's clouds, stars, moon and sun flare.
#include <algorithm>
#include <cmath>
#include <vector>

#include "texture_library.h"

namespace fl::gen {
namespace {

constexpr float kPi = 3.14159265f;

// Repeats the helper of textures_art.cpp; the unnamed namespaces keep the two apart. A call uses
// up one value of `rng`, so the noise is seeded before the random shapes and the order matters to
// the result.
uint32_t Seed32(Rng& rng) { return static_cast<uint32_t>(rng.Next()); }

// Radius of an irregular blob at an angle: noise sampled around a circle (periodic in angle).
float RaggedRadius(const Noise& n, float radius, float angle, float roughness, int lobes = 6) {
  // Maps a full turn to 0..1. The noise then runs over `lobes` units and is told to repeat after
  // as many, so angle 0 and angle 2 pi give the same radius and the outline closes without a step.
  float a = angle / (2 * kPi);
  return radius * (1.0f + roughness * n.Fbm(a * lobes, 0.5f, lobes, 4));
}

// atan2 gives -pi to pi; the shift makes it 0 to 2 pi, as RaggedRadius and Scorch expect. The jump
// lies on the negative x axis, where the periodic noise hides it.
float Angle(Vec d) { return std::atan2(d.y, d.x) + kPi; }

// A jagged crack from `from`, walking outwards in `dir` with small random turns.
void DrawCrack(Image& img, Vec from, float dir, float length, float width, Rgba colour, Rng& rng,
               float wander = 0.5f) {
  Vec p = from;
  float step = 4.0f;
  // Walks in steps of 4 pixels, turning by up to `wander` radians at a step, so the turns add up
  // along the way. A longer crack uses more random values and so changes what is drawn after it.
  for (float l = 0; l < length; l += step) {
    dir += rng.Range(-wander, wander);
    Vec q = p + Vec{std::cos(dir), std::sin(dir)} * step;
    // Thins out towards the end, while the added 0.3 keeps the last steps visible. The box below
    // must allow for this width on all sides.
    float w = width * (1.0f - l / length) + 0.3f;
    Box box{std::min(p.x, q.x) - w - 1, std::min(p.y, q.y) - w - 1, std::max(p.x, q.x) + w + 1,
            std::max(p.y, q.y) + w + 1};
    FillShape(
        img, [=](Vec s) { return SdSegment(s, p, q) - w; }, colour, box);
    p = q;
  }
}

// Three layers whose order matters: crater, cracks, hole. The cracks start at the centre, and the
// hole painted last covers their crowded beginnings. Size comes from the width alone, so the
// recipe has to be square.
Image BulletHoleStone(const TextureRecipe& r, Rng& rng) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Noise n(Seed32(rng));
  Image img(r.width, r.height);
  Vec centre{c, c};
  // Chipped crater: pale exposed stone dust fading outwards.
  FillShape(
      img, [&](Vec p) { return Length(p - centre) - RaggedRadius(n, S * 0.2f, Angle(p - centre), 0.35f); },
      [&](Vec p, float d) {
        float t = Smooth(0.0f, S * 0.2f, Length(p - centre));
        Rgba col = Lerp(Hex(0x6A6660), Hex(0xB9B3A8), t);
        // Opacity falls to 40 percent of its start at the nominal radius, and a further fade over
        // the last 6 pixels softens the ragged rim.
        return WithAlpha(col, 0.85f * (1.0f - 0.6f * t) * Smooth(0.0f, -6.0f, d));
      },
      {0, 0, S, S});
  for (int i = 0; i < 6; ++i) {
    DrawCrack(img, centre, rng.Range(0, 2 * kPi), rng.Range(S * 0.15f, S * 0.38f), 1.2f,
              WithAlpha(Hex(0x2A2826), 0.8f), rng, 0.3f);
  }
  // The hole.
  FillShape(
      img,
      [&](Vec p) { return Length(p - centre) - RaggedRadius(n, S * 0.075f, Angle(p - centre), 0.25f, 5); },
      [&](Vec p, float) {
        // Squaring keeps most of the hole near black: halfway, at t = 0.5, only a quarter of the
        // lighter colour is mixed in.
        float t = Length(p - centre) / (S * 0.09f);
        return Lerp(Hex(0x050505), Hex(0x35322E), t * t);
      },
      {0, 0, S, S});
  return img;
}

// Splinters go down first, then a rounded patch of bare wood, then the hole, so that the inner
// ends of the splinters are hidden.
Image BulletHoleWood(const TextureRecipe& r, Rng& rng) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Noise n(Seed32(rng));
  Image img(r.width, r.height);
  Vec centre{c, c};
  // Splinters torn along the grain (vertical), pale fresh wood.
  for (int i = 0; i < 26; ++i) {
    float side = rng.Unit() < 0.5f ? -1.0f : 1.0f;
    // Within 0.55 radians, about 32 degrees, of the vertical grain. `side` flips the vertical part
    // alone and sends splinters both up and down.
    float ang = kPi / 2 + rng.Range(-0.55f, 0.55f);
    Vec a = centre + Vec{rng.Range(-6.0f, 6.0f), rng.Range(-4.0f, 4.0f)};
    Vec b = a + Vec{std::cos(ang), std::sin(ang) * side} * rng.Range(S * 0.08f, S * 0.3f);
    float w = rng.Range(0.8f, 2.2f);
    Rgba col = Lerp(Hex(0xC9A474), Hex(0xE8CFA0), rng.Unit());
    FillShape(
        img,
        [=](Vec p) {
          // Tapers to a fifth of the width at the tip. The division holds because a splinter is at
          // least 0.08 S long.
          return SdSegment(p, a, b) - w * (1.0f - 0.8f * Smooth(0, 1, Length(p - a) / Length(b - a)));
        },
        WithAlpha(col, 0.9f),
        {std::min(a.x, b.x) - 4, std::min(a.y, b.y) - 4, std::max(a.x, b.x) + 4, std::max(a.y, b.y) + 4});
  }
  FillShape(
      img,
      [&](Vec p) {
        // Taller than it is wide, so the bare patch follows the vertical grain as the splinters
        // do.
        return SdBox(p, centre, {S * 0.1f, S * 0.16f}, S * 0.09f);
      },
      [&](Vec p, float d) { return WithAlpha(Hex(0xB08858), 0.8f * Smooth(2.0f, -8.0f, d)); }, {0, 0, S, S});
  FillShape(
      img, [&](Vec p) { return Length(p - centre) - RaggedRadius(n, S * 0.07f, Angle(p - centre), 0.3f, 5); },
      [&](Vec p, float) { return Lerp(Hex(0x0A0604), Hex(0x3E2A18), Length(p - centre) / (S * 0.08f)); },
      {0, 0, S, S});
  return img;
}

// Works outwards in reverse: the wide heat tint first, then the torn petals, then the black hole
// over their middle.
Image BulletHoleMetal(const TextureRecipe& r, Rng& rng) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Noise n(Seed32(rng));
  Image img(r.width, r.height);
  Vec centre{c, c};
  // Heat tint and a scuffed ring of bare metal around the hole.
  FillShape(
      img, [&](Vec p) { return Length(p - centre) - S * 0.24f; },
      [&](Vec p, float) {
        float t = Length(p - centre) / (S * 0.24f);
        Rgba tint = Lerp(Hex(0x3C4258), Hex(0x7A6446), Smooth(0.2f, 0.8f, t));
        // Reaches zero at the edge of the disc, so the tint leaves no visible outline on the
        // surface.
        return WithAlpha(tint, 0.55f * (1.0f - t));
      },
      {0, 0, S, S});
  // Petals of torn metal pushed outwards, bright where they catch the light.
  FillShape(
      img,
      [&](Vec p) { return Length(p - centre) - RaggedRadius(n, S * 0.11f, Angle(p - centre), 0.35f, 7); },
      [&](Vec p, float d) {
        Vec dir = p - centre;
        // Compares the direction from the centre with the upper left. Petals on that side get
        // close to 1 and are bright, those at the lower right close to 0. The lower limit on the
        // length avoids dividing by zero at the centre.
        float lit = 0.5f + 0.5f * Dot(dir * (1.0f / std::max(Length(dir), 1e-3f)), Vec{-0.7f, -0.7f});
        return Lerp(Hex(0x55585C), Hex(0xE0E4E8), lit);
      },
      {0, 0, S, S});
  FillShape(
      img,
      [&](Vec p) { return Length(p - centre) - RaggedRadius(n, S * 0.065f, Angle(p - centre), 0.2f, 5); },
      Hex(0x040404), {0, 0, S, S});
  return img;
}

// The clods are scattered first and the crater is painted over them, hiding those that land inside
// it.
Image BulletHoleDirt(const TextureRecipe& r, Rng& rng) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Noise n(Seed32(rng));
  Image img(r.width, r.height);
  Vec centre{c, c};
  for (int i = 0; i < 40; ++i) {  // thrown-up clods
    float ang = rng.Range(0, 2 * kPi);
    float dist = S * rng.Range(0.08f, 0.35f);
    Vec p0 = centre + Vec{std::cos(ang), std::sin(ang)} * dist;
    // Clods shrink with distance: at 0.08 S they keep 92 percent of the random radius, at 0.35 S
    // they keep 65 percent. The largest stay under the 5 pixels that the fill box allows.
    float rad = rng.Range(1.0f, 3.5f) * (1.0f - dist / S);
    FillShape(img, [=](Vec p) { return Length(p - p0) - rad; }, WithAlpha(Hex(0x3A2A1C), 0.85f),
              {p0.x - 5, p0.y - 5, p0.x + 5, p0.y + 5});
  }
  FillShape(
      img, [&](Vec p) { return Length(p - centre) - RaggedRadius(n, S * 0.16f, Angle(p - centre), 0.4f); },
      [&](Vec p, float d) {
        float t = Length(p - centre) / (S * 0.16f);
        return WithAlpha(Lerp(Hex(0x140E08), Hex(0x4A3624), t), Smooth(0.0f, -5.0f, d) * (1.0f - 0.3f * t));
      },
      {0, 0, S, S});
  return img;
}

Image BulletHoleGlass(const TextureRecipe& r, Rng& rng) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Image img(r.width, r.height);
  Vec centre{c, c};
  Rgba crackCol = WithAlpha(Hex(0xF4F8FF), 0.85f);
  int spokes = 9 + rng.Int(4);
  std::vector<float> angles;
  // The jitter is at most 0.3 of a step either way, so neighbours stay at least 0.4 of a step
  // apart and in rising order. The rings below depend on this, as they join consecutive entries.
  for (int i = 0; i < spokes; ++i) angles.push_back(2 * kPi * (i + rng.Range(-0.3f, 0.3f)) / spokes);
  // The small wander keeps the spokes nearly straight, so ring pieces computed from the original
  // angles still end close to them.
  for (float a : angles) DrawCrack(img, centre, a, S * rng.Range(0.3f, 0.48f), 0.9f, crackCol, rng, 0.12f);
  // Concentric rings of the spider web, joining neighbouring spokes.
  for (float ringR : {S * 0.1f, S * 0.19f, S * 0.3f}) {
    for (size_t i = 0; i < angles.size(); ++i) {
      // Leaves out about a quarter of the pieces; together with the random radius this makes the
      // rings look broken rather than drawn with a compass.
      if (rng.Unit() < 0.25f) continue;
      float a0 = angles[i], a1 = angles[(i + 1) % angles.size()] + (i + 1 == angles.size() ? 2 * kPi : 0);
      float rr = ringR * rng.Range(0.85f, 1.15f);
      Vec p = centre + Vec{std::cos(a0), std::sin(a0)} * rr;
      Vec q = centre + Vec{std::cos(a1), std::sin(a1)} * rr;
      FillShape(
          img, [=](Vec s) { return SdSegment(s, p, q) - 0.5f; }, WithAlpha(crackCol, 0.6f),
          {std::min(p.x, q.x) - 2, std::min(p.y, q.y) - 2, std::max(p.x, q.x) + 2, std::max(p.y, q.y) + 2});
    }
  }
  // A pale disc with a smaller dark one on top leaves a bright rim 0.02 S wide, about 2.6 pixels
  // at 128.
  FillShape(
      img, [&](Vec p) { return Length(p - centre) - S * 0.05f; },
      [&](Vec p, float) { return WithAlpha(Hex(0xFFFFFF), 0.6f); }, {0, 0, S, S});
  FillShape(img, [&](Vec p) { return Length(p - centre) - S * 0.03f; }, WithAlpha(Hex(0x202830), 0.9f),
            {0, 0, S, S});
  return img;
}

// Streaks, end drops and spatter are laid down before the main pool, which then covers the point
// where the streaks meet. All share the `blood` shader, so they get the same colours.
Image BloodSplat(const TextureRecipe& r, Rng& rng) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Noise n(Seed32(rng));
  Image img(r.width, r.height);
  Vec centre{c + rng.Range(-8, 8), c + rng.Range(-8, 8)};
  auto blood = [&](Vec p, float d) {
    // Shifts to the darker red over the first 10 pixels inwards, so thin streaks and small drops
    // stay brighter than the pool.
    float wet = Smooth(0.0f, -10.0f, d);
    return WithAlpha(Lerp(Hex(0x7A0B0B), Hex(0x4A0505), wet), 0.92f);
  };
  // Streaks thrown out from the main pool, then droplets along them.
  for (int i = 0; i < 9; ++i) {
    float ang = rng.Range(0, 2 * kPi);
    float len = S * rng.Range(0.12f, 0.4f);
    Vec a = centre;
    Vec b = centre + Vec{std::cos(ang), std::sin(ang)} * len;
    float w = rng.Range(1.5f, 6.0f);
    // Narrows to a quarter of the width at the far end. The length is at least 0.12 S, so the
    // division is sound.
    FillShape(
        img, [=](Vec p) { return SdSegment(p, a, b) - w * (1.0f - 0.75f * Length(p - a) / len); }, blood,
        {std::min(a.x, b.x) - 6, std::min(a.y, b.y) - 6, std::max(a.x, b.x) + 6, std::max(a.y, b.y) + 6});
    Vec drop = b + Vec{std::cos(ang), std::sin(ang)} * rng.Range(4.0f, 14.0f);
    float dr = rng.Range(2.0f, 5.0f);
    FillShape(img, [=](Vec p) { return Length(p - drop) - dr; }, blood,
              {drop.x - 7, drop.y - 7, drop.x + 7, drop.y + 7});
  }
  for (int i = 0; i < 60; ++i) {  // fine spatter
    float ang = rng.Range(0, 2 * kPi);
    // The square root pushes dots outwards: a draw of 0.25 becomes 0.5 and lands at 0.315 S
    // instead of 0.2325 S.
    float dist = S * (0.15f + 0.33f * std::sqrt(rng.Unit()));
    Vec p0 = centre + Vec{std::cos(ang), std::sin(ang)} * dist;
    float rad = rng.Range(0.8f, 2.5f) * (1.2f - dist / S);
    // Drops dots near the border, where they would be cut off in a straight line. The test follows
    // the random draws, so a skipped dot does not alter the sequence for the rest.
    if (p0.x < 4 || p0.y < 4 || p0.x > S - 4 || p0.y > S - 4) continue;
    FillShape(img, [=](Vec p) { return Length(p - p0) - rad; }, blood,
              {p0.x - 4, p0.y - 4, p0.x + 4, p0.y + 4});
  }
  FillShape(
      img, [&](Vec p) { return Length(p - centre) - RaggedRadius(n, S * 0.2f, Angle(p - centre), 0.45f, 5); },
      blood, {0, 0, S, S});
  return img;
}

Image Scorch(const TextureRecipe& r, Rng& rng) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Noise n(Seed32(rng)), rays(Seed32(rng));
  Image img(r.width, r.height);
  img.Fill([&](float x, float y) {
    Vec d{x - c, y - c};
    float dist = Length(d) / c;
    float a = Angle(d);
    // Noise around the circle with 24 units to a turn and a repeat of 24, so the rays join up
    // where the angle wraps.
    float ray = 0.5f + 0.5f * rays.Fbm(a / (2 * kPi) * 24, 0.3f, 24, 3);
    // `edge` is the reach of the soot as a share of the half width. Before the last noise term it
    // goes from 0.45 between rays to 0.9 for a ray of 1; squaring keeps most rays short.
    float edge = 0.45f + 0.45f * ray * ray + 0.2f * n.Fbm(x / S * 6, y / S * 6, 0, 4);
    float soot = 0.6f + 0.4f * n.Fbm(x / S * 14, y / S * 14, 0, 4);
    // Full strength inside half of `edge`, nothing beyond it. The second term darkens the middle
    // even where the soot noise is thin.
    float alpha = Smooth(edge, edge * 0.5f, dist) * soot + 0.25f * Smooth(0.5f, 0.0f, dist);
    Rgba col = Lerp(Hex(0x0C0A08), Hex(0x3A2C20), Smooth(0.2f, 0.9f, dist));
    return WithAlpha(col, std::clamp(alpha, 0.0f, 0.95f));
  });
  return img;
}

// --- Particles -------------------------------------------------------------------------------

Image SmokePuff(const TextureRecipe& r, Rng& rng) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Noise n(Seed32(rng));
  Image img(r.width, r.height);
  img.Fill([&](float x, float y) {
    Vec d{(x - c) / c, (y - c) / c};
    float dist = Length(d);
    float billow = n.Fbm(x / S * 4, y / S * 4, 0, 5);
    // Without noise the puff is solid up to 0.25 of the half width and gone at 0.95, short of the
    // border, so the square of the sprite does not show. The noise shifts this limit in and out.
    float body = Smooth(0.95f, 0.25f, dist + 0.25f * billow);
    float lit = 0.8f + 0.2f * Smooth(0.6f, -0.6f, d.y + 0.3f * billow);  // lighter on top
    return WithAlpha(Scale(Hex(0xD8D6D2), lit), body * 0.85f);
  });
  return img;
}

Image Dust(const TextureRecipe& r, Rng& rng) {
  // Takes the shape from SmokePuff and changes colour and opacity alone, so an edit to the smoke
  // changes the dust too.
  Image img = SmokePuff(r, rng);
  img.Map([](Rgba c, float, float) { return WithAlpha(Lerp(c, Hex(0xA68B66), 0.6f), c.a * 0.8f); });
  return img;
}

Image Glow(const TextureRecipe& r, Rgba core, Rgba halo, float coreSize) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Image img(r.width, r.height);
  img.Fill([&](float x, float y) {
    float d = Length({(x - c) / c, (y - c) / c});
    // A narrow bell for the core: at d = coreSize it has dropped to about 0.37.
    float k = std::exp(-d * d / (coreSize * coreSize));
    // The halo is clamped at zero from d = 1 on, so the corners of the square stay clear.
    float h = std::pow(std::max(0.0f, 1.0f - d), 2.0f);
    Rgba col = Lerp(halo, core, k);
    return WithAlpha(col, std::clamp(std::max(k, h * 0.7f), 0.0f, 1.0f));
  });
  return img;
}

// Draws no random values, so the result depends on the recipe's size alone.
Image Spark(const TextureRecipe& r, Rng&) { return Glow(r, Hex(0xFFFBE8), Hex(0xFF8A1E), 0.18f); }

Image SparkStreak(const TextureRecipe& r, Rng&) {
  const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
  Image img(r.width, r.height);
  img.Fill([&](float x, float y) {
    float u = (x - W * 0.5f) / (W * 0.5f), v = (y - H * 0.5f) / (H * 0.5f);
    // Linear fall to zero at both ends, while the bell below thins the streak to almost nothing at
    // the upper and lower borders.
    float along = std::max(0.0f, 1.0f - std::abs(u));
    float across = std::exp(-v * v * 6.0f);
    float k = along * across;
    Rgba col = Lerp(Hex(0xFF7A1A), Hex(0xFFF6D8), std::pow(k, 1.5f));
    // The gain of 1.4 makes the streak fully opaque wherever k is above about 0.71.
    return WithAlpha(col, std::clamp(k * 1.4f, 0.0f, 1.0f));
  });
  return img;
}

Image MuzzleFlash(const TextureRecipe& r, Rng& rng) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Image img(r.width, r.height);
  // Uneven prongs: each has its own length and width and tapers to a point.
  const int prongs = 7;
  float len[prongs], wid[prongs], ang0 = rng.Range(0, kPi);
  for (int i = 0; i < prongs; ++i) {
    // Lengths are shares of the half width and stay below 1, so no prong is cut off by the border.
    len[i] = rng.Range(0.55f, 0.98f);
    wid[i] = rng.Range(0.06f, 0.12f);
  }
  img.Fill([&](float x, float y) {
    Vec d{(x - c) / c, (y - c) / c};
    float dist = Length(d);
    float a = std::atan2(d.y, d.x) - ang0;
    float spike = 0.0f;
    for (int i = 0; i < prongs; ++i) {
      // Wraps the difference into -pi to pi. Without it a prong lying across the jump of atan2
      // would be cut in two.
      float da = std::remainder(a - 2 * kPi * i / prongs, 2 * kPi);
      float along = std::max(0.0f, 1.0f - dist / len[i]);
      // Shrinks with the distance, which gives the point. The small constant keeps the next line
      // from dividing by zero beyond the tip, where `along` is 0.
      float half = wid[i] * along + 0.004f;
      float across = std::abs(da) * dist / half;
      spike = std::max(spike, along * std::exp(-across * across));
    }
    float core = std::exp(-dist * dist / 0.03f);
    float halo = std::exp(-dist * dist / 0.12f) * 0.45f;
    // The strongest of the three parts wins instead of their sum, and the same value then drives
    // both colour and opacity: orange at the faint edge, nearly white in the middle.
    float k = std::clamp(std::max({spike * 1.1f, core, halo}), 0.0f, 1.0f);
    Rgba hot = Lerp(Hex(0xFF5A0A), Hex(0xFFC24A), Smooth(0.05f, 0.5f, k));
    hot = Lerp(hot, Hex(0xFFFFF0), Smooth(0.6f, 1.0f, k));
    return WithAlpha(hot, k);
  });
  return img;
}

Image BloodDroplet(const TextureRecipe& r, Rng&) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Image img(r.width, r.height);
  // Moved down a little to make room for the point above the circle.
  Vec centre{c, c + S * 0.08f};
  // A falling drop: a circle drawn out into a point at the top.
  auto sdf = [&](Vec p) {
    Vec q = p - centre;
    float rad = S * 0.28f;
    float round = Length(q) - rad;
    // The lower corners lie at about 0.97 of the radius from the centre, just inside the circle,
    // so the sides of the point run into the round part without a ledge.
    float cone = SdPolygon(p, std::initializer_list<Vec>{{c, S * 0.08f},
                                                         {c + rad * 0.92f, centre.y - rad * 0.3f},
                                                         {c - rad * 0.92f, centre.y - rad * 0.3f}});
    return std::min(round, cone);
  };
  FillShape(img, sdf,
            [&](Vec p, float d) {
              // Runs diagonally, from bright red at the upper left to dark at the lower right; the
              // highlight below sits on the same side.
              float shade = Smooth(-S * 0.3f, S * 0.1f, (p.x - c) + (p.y - centre.y));
              return Lerp(Hex(0xB0141A), Hex(0x4A0406), shade);
            },
            {0, 0, S, S});
  FillShape(
      img,
      [&](Vec p) {
        return Length(p - (centre + Vec{-S * 0.1f, -S * 0.1f})) - S * 0.06f;
      },
      WithAlpha(Hex(0xFFB0B0), 0.7f), {0, 0, S, S}, 3.0f);
  return img;
}

Image WaterSplash(const TextureRecipe& r, Rng& rng) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Image img(r.width, r.height);
  // Jets of water thrown up in a fan from the bottom centre, each ending in a droplet, over a
  // faint spray.
  Vec base{c, S * 0.92f};
  FillShape(
      img,
      [&](Vec p) {
        return SdBox(p, {c, S * 0.82f}, {S * 0.3f, S * 0.1f}, S * 0.1f);
      },
      [&](Vec p, float d) { return WithAlpha(Hex(0xE6F4FF), 0.35f * Smooth(0.0f, -14.0f, d)); }, {0, 0, S, S},
      6.0f);
  for (int i = 0; i < 16; ++i) {
    float ang = -kPi / 2 + rng.Range(-0.85f, 0.85f);
    // Jets that lean shorten: at the limit of 0.85 radians the factor is 0.66, which rounds off
    // the fan.
    float len = S * rng.Range(0.3f, 0.72f) * (1.0f - 0.4f * std::abs(ang + kPi / 2));
    Vec tip = base + Vec{std::cos(ang), std::sin(ang)} * len;
    float w = rng.Range(1.5f, 3.5f);
    FillShape(
        img, [=](Vec p) { return SdSegment(p, base, tip) - w * (0.4f + 0.6f * Length(p - base) / len); },
        [=](Vec p, float) {
          float t = Length(p - base) / len;
          return WithAlpha(Lerp(Hex(0xB8DCF2), Hex(0xFFFFFF), t), 0.3f + 0.5f * t);
        },
        {std::min(base.x, tip.x) - 8, std::min(base.y, tip.y) - 8, std::max(base.x, tip.x) + 8,
         std::max(base.y, tip.y) + 8});
    float dr = w * rng.Range(1.1f, 1.6f);
    FillShape(img, [=](Vec p) { return Length(p - tip) - dr; }, WithAlpha(Hex(0xFFFFFF), 0.9f),
              {tip.x - 8, tip.y - 8, tip.x + 8, tip.y + 8});
  }
  for (int i = 0; i < 40; ++i) {
    float ang = -kPi / 2 + rng.Range(-1.2f, 1.2f);
    float dist = S * rng.Range(0.2f, 0.75f);
    Vec p0 = base + Vec{std::cos(ang), std::sin(ang)} * dist;
    float rad = rng.Range(0.8f, 2.2f);
    // The lower border needs no test: angles stay within 1.2 radians of straight up, so a drop
    // lies above `base`.
    if (p0.x < 3 || p0.y < 3 || p0.x > S - 3) continue;
    FillShape(img, [=](Vec p) { return Length(p - p0) - rad; }, WithAlpha(Hex(0xF2FAFF), 0.8f),
              {p0.x - 4, p0.y - 4, p0.x + 4, p0.y + 4});
  }
  return img;
}

Image Fire(const TextureRecipe& r, Rng& rng) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Noise n(Seed32(rng));
  Image img(r.width, r.height);
  img.Fill([&](float x, float y) {
    float u = (x - c) / c, v = (y - c) / c;  // v: -1 top .. 1 bottom
    float flicker = n.Fbm(x / S * 4, y / S * 2.5f, 0, 4);
    // A teardrop: wide and round at the base, licking up to a wavering point.
    float h = (0.75f - v) / 1.6f;  // 0 at the base, 1 at the tip
    // Grows with the square of the height, so the foot stays in place while the tip wavers.
    float sway = 0.25f * h * h * flicker * 2.0f;
    float width =
        std::max(0.002f, 0.5f * std::sqrt(std::max(0.0f, 1.0f - h)) * (1.0f - 0.6f * h) + 0.08f * flicker);
    float shape = Smooth(width, width * 0.2f, std::abs(u - sway)) * Smooth(-0.22f, 0.05f, h) *
                  Smooth(1.0f, 0.75f, h + 0.15f * flicker);
    // Cools with height, so the pale colour stays low in the middle of the flame and the tip turns
    // red.
    float heat = shape * (1.0f - 0.6f * h);
    Rgba col = Lerp(Hex(0xC8300A), Hex(0xFFB030), Smooth(0.15f, 0.6f, heat));
    col = Lerp(col, Hex(0xFFF2C8), Smooth(0.65f, 0.95f, heat));
    return WithAlpha(col, std::clamp(shape * 1.3f, 0.0f, 1.0f));
  });
  return img;
}

Image Tracer(const TextureRecipe& r, Rng& rng) {
  // SparkStreak ignores `rng` and follows the size of the recipe, so the thinner tracer is the
  // same shape squeezed; half of its colour is then replaced by yellow.
  Image img = SparkStreak(r, rng);
  img.Map([](Rgba c, float, float) { return WithAlpha(Lerp(c, Hex(0xFFE08A), 0.5f), c.a); });
  return img;
}

Image Bubble(const TextureRecipe& r, Rng&) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Image img(r.width, r.height);
  FillShape(img,
            [&](Vec p) {
              // The absolute value turns the disc into a ring, here from 0.36 S to 0.44 S. The
              // faint fill below ends at 0.38 S, under the ring, so no gap shows.
              return std::abs(Length(p - Vec{c, c}) - S * 0.4f) - S * 0.04f;
            },
            WithAlpha(Hex(0xE8F6FF), 0.8f), {0, 0, S, S});
  FillShape(img,
            [&](Vec p) {
              return Length(p - Vec{c, c}) - S * 0.38f;
            },
            WithAlpha(Hex(0xBFE4FF), 0.15f), {0, 0, S, S});
  FillShape(img,
            [&](Vec p) {
              return Length(p - Vec{c - S * 0.14f, c - S * 0.14f}) - S * 0.08f;
            },
            WithAlpha(Hex(0xFFFFFF), 0.9f), {0, 0, S, S});
  return img;
}

Image Ripple(const TextureRecipe& r, Rng&) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Image img(r.width, r.height);
  img.Fill([&](float x, float y) {
    float d = Length({x - c, y - c}) / c;
    // A strong ring at 0.8 of the half width and a weaker one at 0.6 inside it. At the border the
    // outer bell is down to about 0.00002, so the ring does not touch the edge.
    float ring =
        std::exp(-std::pow((d - 0.8f) / 0.06f, 2.0f)) + 0.4f * std::exp(-std::pow((d - 0.6f) / 0.05f, 2.0f));
    return WithAlpha(Hex(0xFFFFFF), std::clamp(ring, 0.0f, 1.0f) * 0.7f);
  });
  return img;
}

Image Cloud(const TextureRecipe& r, Rng& rng) {
  const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
  Noise n(Seed32(rng));
  Image img(r.width, r.height);
  // Overlapping puffs make a cumulus: a domed top and a flatter, shaded base.
  struct Puff {
    Vec c;
    float r;
  };
  std::vector<Puff> puffs;
  int count = 6 + rng.Int(4);
  for (int i = 0; i < count; ++i) {
    // One puff to a slot, with jitter inside the slot, so the puffs spread over 0.22 W to 0.78 W
    // without a large hole.
    float x = W * (0.22f + 0.56f * (i + rng.Range(0.0f, 1.0f)) / count);
    float centreness = 1.0f - 1.6f * std::abs(x / W - 0.5f);
    // Bigger towards the middle, which gives the dome. At 256 by 128 a puff at the far left is
    // centred at 56 with a radius of 45 at most, so it stays inside the sprite.
    float rad = H * rng.Range(0.28f, 0.38f) * (0.7f + 0.4f * centreness);
    puffs.push_back({{x, H * 0.64f - rad * rng.Range(0.0f, 0.5f)}, rad});
  }
  img.Fill([&](float x, float y) {
    float field = -1.0f;
    // The field is 1 at the centre of a puff and 0 at its rim; the maximum merges the puffs into
    // one body.
    for (const Puff& p : puffs) field = std::max(field, 1.0f - Length(Vec{x, y} - p.c) / p.r);
    // Noise roughens the edges only; far from every puff the sky stays clear.
    field += 0.22f * n.Fbm(x / W * 8, y / H * 4, 0, 5) * Smooth(-0.3f, 0.1f, field);
    // Pulls the field to zero between 0.68 H and 0.86 H, which cuts the round undersides into a
    // flatter base.
    field *= Smooth(H * 0.86f, H * 0.68f, y);
    float alpha = Smooth(0.0f, 0.3f, field);
    float lit = Smooth(H * 0.8f, H * 0.25f, y) * (0.8f + 0.2f * Smooth(0.0f, 0.6f, field));
    return WithAlpha(Lerp(Hex(0x9AA3B2), Hex(0xFFFFFF), lit), alpha * 0.95f);
  });
  return img;
}

Image Star(const TextureRecipe& r, Rng&) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Image img(r.width, r.height);
  img.Fill([&](float x, float y) {
    float dx = std::abs(x - c) / c, dy = std::abs(y - c) / c;
    float core = std::exp(-(dx * dx + dy * dy) / 0.02f);
    // Two thin bars whose strength falls to zero at the border. In a sprite of 32 pixels a bar
    // drops to 0.37 about 0.7 pixels from its axis.
    float cross = std::exp(-dy * dy / 0.002f) * std::max(0.0f, 1.0f - dx) +
                  std::exp(-dx * dx / 0.002f) * std::max(0.0f, 1.0f - dy);
    return WithAlpha(Hex(0xFFFFFF), std::clamp(core + 0.6f * cross, 0.0f, 1.0f));
  });
  return img;
}

Image Moon(const TextureRecipe& r, Rng& rng) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Noise n(Seed32(rng)), craters(Seed32(rng));
  Image img(r.width, r.height);
  FillShape(
      img,
      [&](Vec p) {
        return Length(p - Vec{c, c}) - S * 0.42f;
      },
      [&](Vec p, float) {
        float u = p.x / S, v = p.y / S;
        float maria = Smooth(0.05f, 0.35f, n.Fbm(u * 3, v * 3, 0, 4));
        Cells cc = craters.Worley(u * 9, v * 9);
        // The two low bits of the cell id pick roughly one cell in four, so craters are scattered
        // and not laid out on the cell grid.
        float crater = (cc.id & 3) == 0 ? Smooth(0.3f, 0.1f, cc.f1) * 0.25f : 0.0f;
        // The weight stays at or below 0.7 + 0.25 = 0.95 when both dark parts meet.
        Rgba col = Lerp(Hex(0xF2F0E6), Hex(0xB8B6AE), maria * 0.7f + crater);
        // Darkens the disc towards its rim, down to about 80 percent, so that it looks round.
        float limb = Smooth(S * 0.44f, S * 0.2f, Length(p - Vec{c, c}));
        return Scale(col, 0.8f + 0.2f * limb);
      },
      {0, 0, S, S});
  return img;
}

Image SunFlare(const TextureRecipe& r, Rng&) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Image img(r.width, r.height);
  img.Fill([&](float x, float y) {
    Vec d{(x - c) / c, (y - c) / c};
    float dist = Length(d);
    float a = std::atan2(d.y, d.x);
    // A whole number of waves in a turn, so the rays match up where atan2 jumps from pi to -pi.
    float rays = 0.5f + 0.5f * std::cos(a * 12.0f);
    float k =
        std::exp(-dist * dist / 0.02f) + 0.35f * std::exp(-dist / 0.35f) * (0.6f + 0.4f * rays) * (1 - dist);
    return WithAlpha(Lerp(Hex(0xFFD08A), Hex(0xFFFFF4), std::min(1.0f, k)), std::clamp(k, 0.0f, 1.0f));
  });
  return img;
}

// Sky colour by cloud cover (columns, clear on the left to overcast on the right) and by
// height (rows, the zenith at the top of the picture down to the horizon at the bottom).
Image SkyGradient(const TextureRecipe& r, Rng&) {
  const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
  Image img(r.width, r.height);
  const std::pair<float, Rgba> clear[] = {
      {0.0f, Hex(0x2E62B8)}, {0.55f, Hex(0x5C92D6)}, {0.85f, Hex(0x9CC4EC)}, {1.0f, Hex(0xD6E6F4)}};
  const std::pair<float, Rgba> overcast[] = {
      {0.0f, Hex(0x7C828C)}, {0.7f, Hex(0x9CA2AA)}, {1.0f, Hex(0xBEC2C8)}};
  img.Fill([&](float x, float y) {
    float cover = x / W, height = y / H;
    // The two ramps have their own stops and are evaluated at the same height before mixing. The
    // left column is purely clear, the right one purely overcast and the middle an even blend.
    return Lerp(Ramp(clear, height), Ramp(overcast, height), Smooth(0.0f, 1.0f, cover));
  });
  return img;
}

}  // namespace


// A melee strike: a short torn gouge with scuffed edges, the long axis along the texture's x.
Image MeleeGouge(const TextureRecipe& r, Rng& rng) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Noise n(Seed32(rng));
  Image img(r.width, r.height);
  for (int i = 0; i < 3; ++i) {  // parallel scrapes beside the main cut
    float off = (static_cast<float>(i) - 1.0f) * S * 0.07f;
    float len = S * rng.Range(0.22f, 0.34f);
    // The factor 1.3 on one end makes the side scrapes spread: at 128 pixels they start about 9
    // pixels from the main cut and end about 11.6 away. The main cut has an offset of 0 and stays
    // level.
    Vec a{c - len, c + off}, b{c + len, c + off * 1.3f};
    FillShape(img, [=](Vec p) { return SdSegment(p, a, b) - (i == 1 ? 3.5f : 1.2f); },
              [&](Vec p, float d) {
                float grit = 0.75f + 0.25f * n.Fbm(p.x * 0.09f, p.y * 0.09f, 0, 3);
                // Full opacity needs a depth of 2.5 pixels. The side scrapes are 1.2 deep at most
                // and so stay partly see-through, while the main cut reaches it.
                return WithAlpha(Scale(Hex(i == 1 ? 0x1A130C : 0x3C3126), grit), Smooth(0.5f, -2.5f, d) * 0.9f);
              },
              {0, 0, S, S});
  }
  return img;
}

// A spent brass case, side on: body, shoulder, neck and the darker rim, lit from above.
Image ShellCaseBrass(const TextureRecipe& r, Rng&) {
  const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
  Image img(r.width, r.height);
  img.Fill([&](float x, float y) {
    float u = x / W, v = y / H;
    // Round shading across the height plus a narrow gloss line at v = 0.3. There the sum is about
    // 1.2, above 1, which lifts the brass beyond its base colour.
    float light = 0.55f + 0.45f * std::pow(std::sin(v * kPi), 0.6f) + 0.25f * std::exp(-std::pow((v - 0.3f) * 9, 2));
    Rgba col = Scale(Hex(0xC8953A), light);
    if (u < 0.08f) col = Scale(Hex(0x8A6224), light);                         // rim and primer side
    else if (u > 0.78f) col = Scale(Hex(0xB07C2C), light * 0.92f);           // neck
    // Applied after the zones are coloured, so a groove darkens whichever colour lies under it. At
    // 64 pixels the first one reaches about 0.8 pixels to either side.
    if (std::abs(u - 0.08f) < 0.012f || std::abs(u - 0.7f) < 0.01f) col = Scale(col, 0.6f);  // grooves
    return col;
  });
  return img;
}

// A splinter of wood or a chip of stone: a small irregular flake with a lit edge.
Image DebrisChip(const TextureRecipe& r, Rng& rng) {
  const float S = static_cast<float>(r.width), c = S * 0.5f;
  Image img(r.width, r.height);
  std::vector<Vec> pts;
  for (int i = 0; i < 7; ++i) {
    // Steps are about 0.9 radians and the jitter 0.3 at most, so the corners keep their order and
    // the outline cannot cross itself.
    float ang = 2 * kPi * static_cast<float>(i) / 7 + rng.Range(-0.3f, 0.3f);
    float rad = S * rng.Range(0.22f, 0.42f);
    pts.push_back({c + std::cos(ang) * rad, c + std::sin(ang) * rad * 0.7f});
  }
  FillShape(img, [&](Vec p) { return SdPolygon(p, pts); },
            [&](Vec p, float d) {
              // Brightness is 0.85 at mid height, rising to 1 a quarter of the size above it and
              // falling to 0.7 a quarter below.
              float lit = 0.7f + 0.3f * std::clamp((c - p.y) / S * 2 + 0.5f, 0.0f, 1.0f);
              return WithAlpha(Scale(Hex(0xD9D2C4), lit), Smooth(0.5f, -1.5f, d));
            },
            {0, 0, S, S});
  return img;
}

// Appends the recipes in this order; nothing is drawn here. Functions that take one size `S` from
// the width and fill a box of S by S need equal width and height, while SparkStreak, Tracer,
// Cloud, ShellCaseBrass and SkyGradient read both and may be oblong.
void AddEffectTextures(TextureList& out) {
  out.push_back({"decal_melee_gouge", "melee strike mark (dirt, wood and metal melee marks)", 128, 128, false,
                 true, MeleeGouge});
  out.push_back({"shell_case_brass", "spent brass case, side on (shell-case models)", 64, 16, false, false,
                 ShellCaseBrass});
  out.push_back({"particle_debris_chip", "wood splinter or stone chip (tinted by the material)", 32, 32, false,
                 true, DebrisChip});
  out.push_back({"decal_bullet_hole_stone", "bullet mark on stone and concrete", 128, 128, false, true,
                 BulletHoleStone});
  out.push_back({"decal_bullet_hole_wood", "bullet mark on wood", 128, 128, false, true, BulletHoleWood});
  out.push_back({"decal_bullet_hole_metal", "bullet mark on metal", 128, 128, false, true, BulletHoleMetal});
  out.push_back({"decal_bullet_hole_dirt", "bullet mark on dirt and the default surface", 128, 128, false,
                 true, BulletHoleDirt});
  out.push_back({"decal_bullet_hole_glass", "bullet mark on glass (cracked web)", 128, 128, false, true,
                 BulletHoleGlass});
  out.push_back(
      {"decal_blood_splat", "blood splatter on walls and ground", 256, 256, false, true, BloodSplat});
  out.push_back({"decal_scorch", "explosion scorch mark", 256, 256, false, true, Scorch});
  out.push_back({"particle_smoke_puff", "smoke puff (impacts, explosions, muzzle smoke)", 128, 128, false,
                 true, SmokePuff});
  out.push_back({"particle_dust", "dust puff for dirt impacts and landings", 128, 128, false, true, Dust});
  out.push_back({"particle_spark", "glowing spark dot", 64, 64, false, true, Spark});
  out.push_back(
      {"particle_spark_streak", "stretched spark for metal impacts", 128, 32, false, true, SparkStreak});
  out.push_back({"particle_muzzle_flash", "muzzle flash star", 128, 128, false, true, MuzzleFlash});
  out.push_back(
      {"particle_blood_droplet", "blood droplet for flesh impacts", 64, 64, false, true, BloodDroplet});
  out.push_back(
      {"particle_water_splash", "water splash crown and droplets", 128, 128, false, true, WaterSplash});
  out.push_back({"particle_fire", "flame tongue for fires and explosions", 128, 128, false, true, Fire});
  out.push_back({"particle_tracer", "bullet tracer streak", 128, 16, false, true, Tracer});
  out.push_back({"particle_bubble", "air bubble under water", 32, 32, false, true, Bubble});
  out.push_back({"particle_ripple", "water surface ripple ring", 128, 128, false, true, Ripple});
  // Cloud reads just the size from its recipe, and the four sizes are equal, so the sprites differ
  // only through the random generator passed in.
  for (int i = 1; i <= 4; ++i) {
    out.push_back(
        {"sky_cloud_" + std::to_string(i), "cloud sprite for the sky", 256, 128, false, true, Cloud});
  }
  out.push_back({"sky_star", "star sprite for the night sky", 32, 32, false, true, Star});
  out.push_back({"sky_moon", "moon disc", 128, 128, false, true, Moon});
  out.push_back({"sky_sun_flare", "sun glow and flare", 128, 128, false, true, SunFlare});
  out.push_back({"sky_gradient_source",
                 "sky colours: one column per cloud-cover step (clear to overcast), zenith "
                 "in the top row, horizon in the bottom row",
                 512, 512, false, false, SkyGradient});
}

}  // namespace fl::gen
