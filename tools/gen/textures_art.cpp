// Title art: the logo plate with the game's name in a stencil face, and the main menu
// background, a stylised battlefield at dusk (sky, sun, clouds, ranges of hills, a ruined
// town, smoke, a tank, a helicopter, soldiers and barbed wire in silhouette).
#include <algorithm>
#include <cmath>

#include "texture_library.h"

namespace fl::gen {
namespace {

constexpr float kPi = 3.14159265f;
using namespace palette;

// Takes the low 32 bits of the next value of `rng`. A call moves the generator on, so the order
// and number of draws are part of a picture: one draw added early shifts the random choices that
// follow it.
uint32_t Seed32(Rng& rng) { return static_cast<uint32_t>(rng.Next()); }

// --- Stencil lettering -----------------------------------------------------------------------

// A stroke of the lettering: a box around a segment, lengthened by `extendA` and `extendB`
// at its ends (units of the glyph grid).
float SdStroke(Vec p, Vec a, Vec b, float half, float extendA, float extendB) {
  Vec d = b - a;
  float len = Length(d);
  // The lower limit avoids a division by zero when both ends coincide; `dir` is then the zero
  // vector.
  Vec dir = d * (1.0f / std::max(len, 1e-6f));
  Vec q = p - a;
  // Measures from the middle of the lengthened stroke. With len 4, extendA 0.7 and extendB 0 the
  // middle is at 1.65 and the half length is 2.35, so the box runs from -0.7 to 4.
  float along = Dot(q, dir) - (len + extendB - extendA) * 0.5f;
  float across = Dot(q, Vec{-dir.y, dir.x});
  return SdBox({along, across}, {0, 0}, {(len + extendA + extendB) * 0.5f, half});
}

// A polyline with square ends. Right-angle corners are squared off by lengthening both
// strokes; other joints are filled with a disc so that no corner of a box pokes out.
float SdPolyline(Vec p, const std::vector<Vec>& pts, float half) {
  // Starts out huge so that the first stroke wins the minimum. A list with a single point has no
  // stroke and returns this value; an empty list is not allowed, as the ends are read below.
  float d = 1e9f;
  auto squareJoint = [&](size_t i) {  // at interior vertex i
    Vec u = pts[i] - pts[i - 1], v = pts[i + 1] - pts[i];
    // Counts as a right angle when the cosine is under 0.05, about 3 degrees either way.
    return std::abs(Dot(u, v)) < 0.05f * Length(u) * Length(v);
  };
  // A polyline whose last point repeats its first, such as the letter O, is a loop and gets no
  // square ends.
  bool closed = Length(pts.front() - pts.back()) < 1e-4f;
  for (size_t i = 1; i < pts.size(); ++i) {
    // squareJoint reads both neighbours of a vertex, so the tests on `i` must come first. In F the
    // corner at (0, 0) joins directions (0, -6) and (4, 0), whose dot product is 0: with a half
    // width of 0.7 both strokes run on by 0.7 and their outer edges meet at (-0.7, -0.7).
    float ea = (i == 1 && !closed) ? half : (i > 1 && squareJoint(i - 1) ? half : 0.0f);
    float eb = (i + 1 == pts.size() && !closed) ? half : (i + 1 < pts.size() && squareJoint(i) ? half : 0.0f);
    d = std::min(d, SdStroke(p, pts[i - 1], pts[i], half, ea, eb));
    if (i + 1 < pts.size() && !squareJoint(i)) d = std::min(d, SdCircle(p, pts[i], half));
  }
  return d;
}

// A letter on a grid with y downwards, the cap line at 0 and the baseline at 6. `width` is
// measured between the centre lines of the strokes, so the painted letter sticks out by half a
// stroke on either side.
struct Glyph {
  char c;
  float width;
  std::vector<std::vector<Vec>> strokes;
  std::vector<Box> gaps;  // stencil bridges cut through the strokes
};

// Built on the first call and shared by reference afterwards. A title with other letters needs new
// entries here, since SdText and TextWidth pass over characters they do not find. The first gap of
// F is a slit 0.3 units wide, about 5 pixels in the logo; it runs from -1 to 0.8 to cut right
// through a bar that spans -0.7 to 0.7.
const std::vector<Glyph>& StencilFont() {
  static const std::vector<Glyph> font = {
      {'F',
       4,
       {{{0, 6}, {0, 0}, {4, 0}}, {{0, 2.8f}, {3.2f, 2.8f}}},
       {{0.8f, -1, 1.1f, 0.8f}, {0.8f, 2, 1.1f, 3.6f}}},
      {'R',
       4,
       {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}, {{1.5f, 3}, {2.3f, 3}, {4, 6}}},
       {{0.75f, -1, 1.1f, 0.8f}, {0.75f, 2.2f, 1.1f, 3.8f}}},
      {'O',
       4,
       {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}},
       {{1.83f, -1, 2.17f, 0.8f}, {1.83f, 5.2f, 2.17f, 7}}},
      {'N', 4, {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}, {}},
      {'T', 4, {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}, {{1, 0.75f, 3, 1.1f}}},
      {'L', 4, {{{0, 0}, {0, 6}, {4, 6}}}, {{0.75f, 5.2f, 1.1f, 7}}},
      {'I', 0.01f, {{{0, 0}, {0, 6}}}, {}},
      {'E',
       4,
       {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3.2f, 3}}},
       {{0.75f, -1, 1.1f, 0.8f}, {0.75f, 2.2f, 1.1f, 3.8f}, {0.75f, 5.2f, 1.1f, 7}}},
  };
  return font;
}

// Distance to a line of text in glyph units; the text starts at x = 0, cap height 6.
float SdText(Vec p, const std::string& text, float half, float spacing, bool gaps) {
  float d = 1e9f;
  float x = 0;
  for (char ch : text) {
    for (const Glyph& g : StencilFont()) {
      if (g.c != ch) continue;
      Vec q = p - Vec{x, 0};
      // The pen must move on before the early exit below, or a skipped letter would pull the later
      // ones to the left.
      x += g.width + spacing;
      // Far from this glyph's box the distance to it cannot beat what we have.
      float boxD = SdBox(q, {g.width / 2, 3}, {g.width / 2 + half, 3 + half});
      // Leaves the search of the font, not the loop over the text, so the letters that follow are
      // still measured.
      if (boxD > d) break;
      float gd = 1e9f;
      for (const auto& stroke : g.strokes) gd = std::min(gd, SdPolyline(q, stroke, half));
      if (gaps) {
        for (const Box& b : g.gaps) {
          float gap =
              SdBox(q, {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2}, {(b.x1 - b.x0) / 2, (b.y1 - b.y0) / 2});
          // The maximum with the negated distance keeps what lies outside the gap box, which cuts
          // the slit out of this letter alone.
          gd = std::max(gd, -gap);
        }
      }
      d = std::min(d, gd);
      break;
    }
  }
  return d;
}

float TextWidth(const std::string& text, float spacing) {
  float x = 0;
  for (char ch : text)
    for (const Glyph& g : StencilFont())
      if (g.c == ch) x += g.width + spacing;
  return x - spacing;
}

// Paints from back to front: shadow, plate, stripes, bolts, title, stars. Margins and letters are
// fixed in pixels, not scaled to the recipe; the title is about 762 pixels wide whatever the image
// size, so a narrower recipe needs a smaller `unit`.
Image LogoPlate(const TextureRecipe& r, Rng& rng) {
  const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
  Noise n(Seed32(rng));
  Image img(r.width, r.height);
  const Box all{0, 0, W, H};
  // The plate: a chamfered steel sign.
  const float m = 14.0f, ch = 34.0f;
  // The corners go round the plate in order, 14 pixels in from the image border, with 34 pixels
  // taken off both ways at a corner.
  const Vec plate[] = {{m + ch, m},         {W - m - ch, m}, {W - m, m + ch}, {W - m, H - m - ch},
                       {W - m - ch, H - m}, {m + ch, H - m}, {m, H - m - ch}, {m, m + ch}};
  auto plateSdf = [&](Vec p) { return SdPolygon(p, plate); };
  DrawShadow(img, plateSdf, {0, 6}, 6.0f, WithAlpha(Hex(0x000000), 0.55f), all);
  FillShape(img, plateSdf, kCharcoal, all);
  // Adding to a signed distance shrinks the shape. The fills at 3, 8 and 10 leave a dark rim of 3
  // pixels, a sand band of 5, a dark line of 2 and the green face inside.
  FillShape(
      img, [&](Vec p) { return plateSdf(p) + 3; },
      [&](Vec p, float) { return Lerp(kSandLight, kSandDark, p.y / H); }, all);
  FillShape(
      img, [&](Vec p) { return plateSdf(p) + 8; }, kCharcoal, all);
  FillShape(
      img, [&](Vec p) { return plateSdf(p) + 10; },
      [&](Vec p, float) {
        // Noise stretched over 90 pixels across but 1.5 down comes out as fine horizontal brush
        // marks.
        float brushed = n.Perlin(p.x / 90.0f, p.y / 1.5f);
        Rgba c = Lerp(Hex(0x4E5E30), Hex(0x2A3419), Smooth(0.0f, H, p.y));
        return Scale(c, 0.94f + 0.08f * brushed);
      },
      all);
  // Hazard stripes along the lower edge.
  FillShape(
      img,
      [&](Vec p) {
        // The box is much wider than the plate; the maximum keeps its overlap with the green face,
        // so the ends of the band follow the cut corners.
        return std::max(plateSdf(p) + 10, SdBox(p, {W / 2, H - m - 24}, {W, 10}));
      },
      [&](Vec p, float) {
        // fmod keeps the sign of its first argument, so 4000 is added to hold x - y above zero; a
        // negative remainder would pass the test below 18 and lose the pattern. Colours change
        // every 18 pixels of a 36 pixel period.
        return std::fmod(p.x - p.y + 4000.0f, 36.0f) < 18.0f ? Hex(0xE8801E) : Hex(0x1E211A);
      },
      all);
  // Bolts come after the stripes because the lower pair, at y = 208 on a plate 256 high, overlaps
  // the top of the band.
  for (Vec c :
       {Vec{m + 34, m + 34}, Vec{W - m - 34, m + 34}, Vec{m + 34, H - m - 34}, Vec{W - m - 34, H - m - 34}}) {
    FillShape(
        img, [&](Vec p) { return SdCircle(p, c, 8); }, kCharcoal, all);
    FillShape(
        img, [&](Vec p) { return SdCircle(p, c, 6); },
        [&](Vec p, float) { return Lerp(kSandLight, kSandDark, Smooth(-6, 6, (p.x - c.x) + (p.y - c.y))); },
        all);
  }
  // The title.
  const std::string title = "FRONTLINE";
  // Spacing runs between centre lines: 1.6 less two half strokes of 0.7 leaves 0.2 units, or 3.4
  // pixels, between upright edges.
  const float spacing = 1.6f, half = 0.7f;
  const float unit = 17.0f;  // pixels per glyph unit
  float tw = TextWidth(title, spacing) * unit;
  Vec origin{(W - tw) / 2, (H - 6 * unit) / 2 - 12};
  // The stencil bridges are cut from the letter faces only, so they show as dark slits.
  auto text = [&](Vec p) { return SdText((p - origin) * (1.0f / unit), title, half, spacing, true) * unit; };
  auto solid = [&](Vec p) {
    return SdText((p - origin) * (1.0f / unit), title, half, spacing, false) * unit;
  };
  // Must hold whatever is drawn around the letters: 11.9 pixels of half stroke and 5 of outline
  // fit in the margin of 20. The foot has 24 because the shadow is shifted 7 pixels down.
  Box tb{origin.x - 20, origin.y - 20, origin.x + tw + 20, origin.y + 6 * unit + 24};
  DrawShadow(img, solid, {0, 7}, 5.0f, WithAlpha(Hex(0x000000), 0.6f), tb);
  FillShape(
      img, [&](Vec p) { return solid(p) - 5; }, kCharcoal, tb);
  FillShape(
      img, text,
      [&](Vec p, float d) {
        float t = (p.y - origin.y) / (6 * unit);
        Rgba c = Ramp(
            std::vector<std::pair<float, Rgba>>{
                {0.0f, Hex(0xFFE2A0)}, {0.45f, Hex(0xFFB04A)}, {1.0f, Hex(0xD2600E)}},
            t);
        // The highlight needs both factors: within 4 pixels of a letter's edge and in the upper
        // half, fading out at mid height.
        return Lerp(c, Hex(0xFFFFFF), 0.35f * Smooth(-4.0f, 0.0f, d) * Smooth(0.5f, 0.0f, t));
      },
      tb);
  // A star on each side of the title.
  for (float side : {-1.0f, 1.0f}) {
    Vec c{W / 2 + side * (tw / 2 + 60), origin.y + 3 * unit};
    std::vector<Vec> star;
    // Ten corners alternate between radius 22 and 9. The start at -pi/2 points upwards, as y grows
    // downwards.
    for (int i = 0; i < 10; ++i) {
      float a = kPi * i / 5 - kPi / 2;
      float rad = i % 2 == 0 ? 22.0f : 9.0f;
      star.push_back(c + Vec{std::cos(a), std::sin(a)} * rad);
    }
    Box sb{c.x - 30, c.y - 30, c.x + 30, c.y + 30};
    FillShape(
        img, [&](Vec p) { return SdPolygon(p, star) - 4; }, kCharcoal, sb);
    FillShape(
        img, [&](Vec p) { return SdPolygon(p, star); },
        [&](Vec p, float) { return Lerp(Hex(0xFFE38A), Hex(0xE29A1C), (p.y - c.y + 22) / 44); }, sb);
  }
  return img;
}

// --- Menu background -------------------------------------------------------------------------

// A ridge line: height above the bottom as a function of x, from 1-D fractal noise.
float Ridge(const Noise& n, float x, float base, float amplitude, float scale, int octaves) {
  // One noise coordinate is held fixed, so moving along x walks a single line through the 2-D
  // field.
  return base + amplitude * n.Fbm(x * scale, 0.37f, 0, octaves);
}

// Builds the figure joint by joint from `feet`. `stride` scales the sideways reach of the legs and
// not their drop: the front foot comes down 0.22 + 0.26 = 0.48 h from the hip, level with `feet`,
// while the back foot drops 0.44 h and stays lifted.
void DrawSoldier(Image& img, Vec feet, float h, float stride, bool rifleUp, Rgba colour) {
  // Proportions of a running soldier in silhouette, h = standing height in pixels.
  Vec hip = feet + Vec{0, -0.48f * h};
  Vec neck = hip + Vec{0.1f * h, -0.34f * h};
  Vec head = neck + Vec{0.04f * h, -0.09f * h};
  Vec kneeF = hip + Vec{0.16f * h * stride, 0.22f * h};
  Vec footF = kneeF + Vec{0.02f * h, 0.26f * h};
  Vec kneeB = hip + Vec{-0.1f * h * stride, 0.24f * h};
  Vec footB = kneeB + Vec{-0.18f * h * stride, 0.2f * h};
  Vec elbow = neck + Vec{0.1f * h, 0.16f * h};
  Vec hand = elbow + Vec{0.16f * h, rifleUp ? -0.06f : 0.02f * h};
  Vec gunA = hand + Vec{-0.22f * h, rifleUp ? 0.06f * h : 0.02f * h};
  Vec gunB = hand + Vec{0.32f * h, rifleUp ? -0.12f * h : -0.02f * h};
  float limb = 0.045f * h;
  auto sdf = [=](Vec p) {
    float d = SdSegment(p, hip, neck) - 0.08f * h;
    d = std::min(d, SdSegment(p, hip, kneeF) - limb);
    d = std::min(d, SdSegment(p, kneeF, footF) - limb * 0.9f);
    d = std::min(d, SdSegment(p, hip, kneeB) - limb);
    d = std::min(d, SdSegment(p, kneeB, footB) - limb * 0.9f);
    d = std::min(d, SdSegment(p, neck, elbow) - limb * 0.85f);
    d = std::min(d, SdSegment(p, elbow, hand) - limb * 0.8f);
    d = std::min(d, SdSegment(p, gunA, gunB) - 0.022f * h);
    d = std::min(d, SdCircle(p, head, 0.065f * h));
    // Helmet with a brim, and a pack on the back.
    d = std::min(d, std::max(SdCircle(p, head + Vec{0, -0.01f * h}, 0.085f * h), p.y - head.y));
    d = std::min(d, SdBox(p, neck + Vec{-0.09f * h, 0.1f * h}, {0.05f * h, 0.09f * h}, 0.02f * h));
    return d;
  };
  FillShape(img, sdf, colour, {feet.x - h, feet.y - 1.2f * h, feet.x + h, feet.y + 0.1f * h});
}

void DrawTank(Image& img, Vec base, float s, Rgba colour) {
  // Offsets are in model units from the middle of the ground line and are multiplied by `s`; the
  // fill box at the end must grow with any part that reaches further out.
  const Vec hull[] = {base + Vec{-120, 0} * s,  base + Vec{-140, -26} * s, base + Vec{-100, -46} * s,
                      base + Vec{110, -46} * s, base + Vec{150, -24} * s,  base + Vec{125, 0} * s};
  const Vec turret[] = {base + Vec{-70, -46} * s, base + Vec{-56, -78} * s, base + Vec{40, -80} * s,
                        base + Vec{70, -58} * s, base + Vec{66, -46} * s};
  Vec gunA = base + Vec{60, -66} * s, gunB = base + Vec{230, -74} * s;
  auto sdf = [&](Vec p) {
    float d = SdPolygon(p, hull);
    d = std::min(d, SdPolygon(p, turret));
    d = std::min(d, SdSegment(p, gunA, gunB) - 5 * s);
    d = std::min(d, SdBox(p, gunB, {10 * s, 7 * s}, 2 * s));
    d = std::min(d, SdBox(p, base + Vec{-20, -88} * s, {14 * s, 9 * s}, 3 * s));  // commander's hatch
    d = std::min(d, SdSegment(p, base + Vec{-40, -90} * s, base + Vec{-48, -150} * s) - 1.2f * s);  // antenna
    return d;
  };
  FillShape(img, sdf, colour, {base.x - 160 * s, base.y - 160 * s, base.x + 250 * s, base.y + 10 * s});
  for (int i = 0; i < 6; ++i) {  // road wheels glint faintly in the firelight
    // Six wheels 38 units apart run from -95 to 95. Their centres are 14 units up, equal to the
    // radius, so they touch the ground line.
    Vec c = base + Vec{-95.0f + 38.0f * i, -14} * s;
    FillShape(img, [&](Vec p) { return std::abs(SdCircle(p, c, 14 * s)) - 1.5f * s; },
              WithAlpha(Hex(0x3A2630), 0.8f), {c.x - 20 * s, c.y - 20 * s, c.x + 20 * s, c.y + 20 * s});
  }
}

void DrawHelicopter(Image& img, Vec c, float s, Rgba colour) {
  auto sdf = [&](Vec p) {
    Vec q = p - c;
    // A scaled length has the right sign for an ellipse but is a true distance straight up and
    // down only. At 66 s along the nose it gives 2.2 s where the real gap is 6 s.
    float body = Length({q.x / (60 * s), q.y / (22 * s)}) * 22 * s - 22 * s;
    float tail = SdSegment(p, c + Vec{-40, -4} * s, c + Vec{-140, -14} * s) - 6 * s;
    float fin = SdBox(p, c + Vec{-140, -22} * s, {5 * s, 16 * s}, 2 * s);
    float rotor = SdBox(p, c + Vec{0, -34} * s, {120 * s, 2.2f * s});
    float mast = SdBox(p, c + Vec{0, -26} * s, {4 * s, 8 * s});
    float skid = std::min(SdBox(p, c + Vec{0, 30} * s, {50 * s, 2.5f * s}, 2 * s),
                          std::min(SdSegment(p, c + Vec{-25, 18} * s, c + Vec{-30, 30} * s) - 2 * s,
                                   SdSegment(p, c + Vec{25, 18} * s, c + Vec{30, 30} * s) - 2 * s));
    return std::min({body, tail, fin, rotor, mast, skid});
  };
  FillShape(img, sdf, colour, {c.x - 170 * s, c.y - 50 * s, c.x + 130 * s, c.y + 40 * s});
}

// Layers are painted from far to near, and later ones hide the parts of earlier ones that they
// cover. Four noise fields are seeded first, before the random choices for the town, smoke and
// wire.
Image MenuBackground(const TextureRecipe& r, Rng& rng) {
  const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
  Noise clouds(Seed32(rng)), hills(Seed32(rng)), smoke(Seed32(rng)), ground(Seed32(rng));
  const Vec sun{W * 0.68f, H * 0.6f};
  const float horizon = H * 0.7f;
  Image img(r.width, r.height);
  // Sky: night blue above, through violet and rose, to a burning orange at the horizon.
  const std::pair<float, Rgba> sky[] = {{0.0f, Hex(0x141A36)},  {0.3f, Hex(0x3A2D5C)},
                                        {0.52f, Hex(0x8A3F5E)}, {0.66f, Hex(0xD9683A)},
                                        {0.72f, Hex(0xF4A04A)}, {1.0f, Hex(0xF8C070)}};
  img.Fill([&](float x, float y) {
    Rgba c = Ramp(sky, y / H);
    // Falls off exponentially from the sun: a fifth of the width to the side it is exp(-1), about
    // 0.37. The factor 1.6 squashes the glow vertically.
    float glow = std::exp(-Length({(x - sun.x) / W, (y - sun.y) / H * 1.6f}) * 5.0f);
    c = Lerp(c, Hex(0xFFD890), glow * 0.6f);
    // Long, thin clouds lit from below by the low sun.
    float band = clouds.Fbm(x / W * 3.0f, y / H * 14.0f, 0, 5);
    // The two height terms fade the clouds in below the top edge and out again before the horizon.
    float cover =
        Smooth(0.05f, 0.5f, band) * Smooth(H * 0.05f, H * 0.25f, y) * Smooth(H * 0.66f, H * 0.4f, y);
    float lit = Smooth(H * 0.2f, H * 0.62f, y);
    Rgba cloud = Lerp(Hex(0x2A2244), Hex(0xF08A5A), lit * (0.5f + 0.5f * glow * 2.0f));
    c = Lerp(c, cloud, cover * 0.8f);
    return c;
  });
  // The sun, half sunk in haze.
  FillShape(
      img, [&](Vec p) { return SdCircle(p, sun, 62); },
      [&](Vec p, float) { return Lerp(Hex(0xFFF2C0), Hex(0xFFB85A), Smooth(sun.y - 62, sun.y + 62, p.y)); },
      {sun.x - 70, sun.y - 70, sun.x + 70, sun.y + 70}, 2.0f);
  // Far ranges: each nearer range darker and less tinted by the sky.
  struct Range {
    float base, amp, scale;
    int oct;
    Rgba colour;
  };
  // Listed from far to near, the order in which they must be painted. Without noise the first
  // crest lies at 0.62 H - 0.024 H, close to the sun's centre at 0.6 H, so it hides about the
  // lower half of the disc.
  const Range ranges[] = {{H * 0.62f, H * 0.08f, 2.0f, 5, Hex(0x9A4E5A)},
                          {H * 0.68f, H * 0.06f, 3.0f, 5, Hex(0x6A3448)},
                          {H * 0.74f, H * 0.04f, 4.0f, 4, Hex(0x3E2034)}};
  for (size_t i = 0; i < 3; ++i) {
    const Range& rg = ranges[i];
    Noise rn(Seed32(rng));
    for (int x = 0; x < r.width; ++x) {
      float top = rg.base - Ridge(rn, x / W, 0.0f, rg.amp, rg.scale, rg.oct) - rg.amp * 0.3f;
      for (int y = std::max(0, static_cast<int>(top) - 1); y < r.height; ++y) {
        // Softens the crest by the share of the pixel below it. With top = 100.4, row 99 gets 0,
        // row 100 gets 0.6 and row 101 gets 1; this is why the loop starts one row early.
        float cover = std::clamp(y + 0.5f - top + 0.5f, 0.0f, 1.0f);
        float haze = Smooth(top + 60, top, y) * 0.25f;
        img.Blend(x, y, Lerp(rg.colour, Hex(0xF0A060), haze), cover);
      }
    }
  }
  // Ruined town on the middle ground: blocks with broken tops and a few lit windows.
  const Rgba town = Hex(0x2A1826);
  float bx = W * 0.02f;
  while (bx < W * 0.98f) {
    float bw = rng.Range(40.0f, 110.0f);
    // Buildings shrink near the sun: to half height right in front of it, and to about 0.82 of
    // their height 200 pixels away.
    float bh = rng.Range(50.0f, 150.0f) * (1.0f - 0.5f * std::exp(-std::pow((bx - sun.x) / 200.0f, 2.0f)));
    float base = horizon + 20;
    // Corners run up the left wall, along the broken top and down the right wall. Dividing by
    // notches + 1 keeps the notches between the walls.
    std::vector<Vec> poly{{bx, base}, {bx, base - bh}};
    int notches = 2 + rng.Int(4);
    for (int k = 1; k <= notches; ++k) {
      float x = bx + bw * k / (notches + 1);
      poly.push_back({x, base - bh + rng.Range(-10.0f, 35.0f)});
    }
    poly.push_back({bx + bw, base - bh * rng.Range(0.5f, 1.0f)});
    poly.push_back({bx + bw, base});
    FillShape(img, [&](Vec p) { return SdPolygon(p, poly); }, town,
              {bx - 2, base - bh - 40, bx + bw + 2, base + 2});
    for (float wy = base - bh + 20; wy < base - 14; wy += 22) {
      for (float wx = bx + 10; wx < bx + bw - 12; wx += 18) {
        if (rng.Unit() < 0.12f) {
          Rgba lit = WithAlpha(Hex(0xFFA040), rng.Range(0.5f, 0.9f));
          FillShape(img,
                    [&](Vec p) {
                      return SdBox(p, {wx + 4, wy + 5}, {3.5f, 5});
                    },
                    lit, {wx - 2, wy - 2, wx + 10, wy + 12});
        }
      }
    }
    // Neighbours may overlap by up to 10 pixels, but a block is at least 40 wide, so `bx` moves on
    // by 30 or more and the loop ends.
    bx += bw + rng.Range(-10.0f, 30.0f);
  }
  // Smoke columns rising from the town, leaning with the wind.
  for (float sx : {W * 0.18f, W * 0.47f, W * 0.86f}) {
    float sw = rng.Range(30.0f, 50.0f);
    float base = horizon;
    for (int y = 0; y < static_cast<int>(base); ++y) {
      float rise = (base - y) / base;  // 0 at the base, 1 at the top of the picture
      // The square bends the column: upright at the foot, shifted by 0.18 W at the top. The column
      // at 0.86 W therefore leaves the picture, which the test on `x` below handles.
      float cx = sx + rise * rise * W * 0.18f;
      float width = sw * (1.0f + 4.0f * rise);
      for (int x = static_cast<int>(cx - width * 1.6f); x < static_cast<int>(cx + width * 1.6f); ++x) {
        if (x < 0 || x >= r.width) continue;
        float u = (x - cx) / width;
        float billow = smoke.Fbm(x / 90.0f, y / 90.0f + rise * 2.0f, 0, 5);
        // Density drops from the middle of the column to its billowing edge, and fades to nothing
        // at the top of the picture.
        float dens = Smooth(1.3f, 0.2f, std::abs(u) + 0.5f * billow) * (1.0f - rise) * 0.75f;
        if (dens <= 0) continue;
        Rgba col = Lerp(Hex(0x2A2230), Hex(0x6A4A50), Smooth(0.0f, 0.8f, rise));
        img.Blend(x, y, col, dens);
      }
    }
    // Fire glow at the foot of the smoke.
    FillShape(
        img,
        [&](Vec p) {
          return SdCircle(p, {sx, base + 12}, 40);
        },
        [&](Vec p, float d) { return WithAlpha(Hex(0xFF8A30), 0.5f * Smooth(0.0f, -40.0f, d)); },
        {sx - 45, base - 30, sx + 45, base + 55}, 30.0f);
  }
  // Comes after the smoke, because the first column drifts across this spot and would cover the
  // helicopter.
  DrawHelicopter(img, {W * 0.26f, H * 0.2f}, 0.55f, Hex(0x1C1426));
  DrawHelicopter(img, {W * 0.38f, H * 0.28f}, 0.35f, Hex(0x2A1C34));
  // Foreground: a dark, rolling battlefield.
  const Rgba fg = Hex(0x120C12);
  for (int x = 0; x < r.width; ++x) {
    float top = H * 0.82f - Ridge(ground, x / W, 0.0f, H * 0.05f, 2.5f, 4);
    for (int y = std::max(0, static_cast<int>(top) - 1); y < r.height; ++y) {
      img.Blend(x, y, fg, std::clamp(y + 1.0f - top, 0.0f, 1.0f));
    }
  }
  // Tank and soldiers share the foreground colour, so where they overlap the ground they merge
  // with it into one silhouette.
  DrawTank(img, {W * 0.78f, H * 0.84f}, 0.9f, fg);
  DrawSoldier(img, {W * 0.42f, H * 0.86f}, 110, 1.0f, true, fg);
  DrawSoldier(img, {W * 0.53f, H * 0.845f}, 100, 0.8f, false, fg);
  DrawSoldier(img, {W * 0.3f, H * 0.855f}, 92, 1.1f, true, fg);
  // Barbed wire: posts with sagging strands along the foreground.
  const float wireY = H * 0.9f;
  std::vector<Vec> posts;
  for (float x = -20; x < W + 60; x += 130)
    posts.push_back({x + rng.Range(-10.0f, 10.0f), wireY + rng.Range(-6.0f, 6.0f)});
  for (size_t i = 0; i < posts.size(); ++i) {
    Vec p0 = posts[i];
    FillShape(img,
              [&](Vec p) {
                return SdSegment(p, p0, p0 + Vec{3, -70}) - 3.5f;
              },
              Hex(0x0A070A), {p0.x - 8, p0.y - 80, p0.x + 10, p0.y + 5});
    // The last post has no neighbour to hang wire on.
    if (i + 1 == posts.size()) break;
    Vec p1 = posts[i + 1];
    for (float strand : {-62.0f, -40.0f, -18.0f}) {
      Vec a = p0 + Vec{2, strand}, b = p1 + Vec{2, strand};
      const int segs = 16;
      for (int k = 0; k < segs; ++k) {
        float t0 = static_cast<float>(k) / segs, t1 = static_cast<float>(k + 1) / segs;
        // The sine is zero at both posts and adds 12 pixels of sag halfway. A piece starts where
        // the previous one ended, so the strand has no breaks.
        Vec q0 = a + (b - a) * t0 + Vec{0, 12 * std::sin(kPi * t0)};
        Vec q1 = a + (b - a) * t1 + Vec{0, 12 * std::sin(kPi * t1)};
        FillShape(img, [&](Vec p) { return SdSegment(p, q0, q1) - 1.0f; }, Hex(0x0A070A),
                  {std::min(q0.x, q1.x) - 4, std::min(q0.y, q1.y) - 4, std::max(q0.x, q1.x) + 4,
                   std::max(q0.y, q1.y) + 4});
        if (k % 3 == 1) {  // barbs
          FillShape(img,
                    [&](Vec p) {
                      return std::min(SdSegment(p, q0 + Vec{-3, -3}, q0 + Vec{3, 3}),
                                      SdSegment(p, q0 + Vec{-3, 3}, q0 + Vec{3, -3})) -
                             0.8f;
                    },
                    Hex(0x0A070A), {q0.x - 5, q0.y - 5, q0.x + 5, q0.y + 5});
        }
      }
    }
  }
  // Vignette and a little film grain.
  img.Map([&](Rgba c, float x, float y) {
    // The distance is 1 at the middle of a side and about 1.41 in a corner, so darkening begins at
    // 0.6 and stays just short of its full 35 percent.
    float d = Length({(x - W / 2) / (W / 2), (y - H / 2) / (H / 2)});
    return Scale(c, 1.0f - 0.35f * Smooth(0.6f, 1.5f, d));
  });
  // Added last, so that the vignette does not weaken the grain towards the corners.
  AddGrain(img, rng, 0.025f);
  return img;
}

}  // namespace

// Appends the recipes without painting anything. The drawing functions read their size from the
// recipe they are given, so the numbers here fix the canvas that their pixel measures have to fit.
void AddArtTextures(TextureList& out) {
  out.push_back({"logo_plate", "title logo plate shown on the main menu", 1024, 256, false, true, LogoPlate});
  out.push_back({"menu_background", "main menu background: battlefield at dusk", 1280, 720, false, false,
                 MenuBackground});
}

}  // namespace fl::gen
