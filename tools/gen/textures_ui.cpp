// Interface sprites, all with alpha, in the game's military palette (olive, sand, orange):
// panels and buttons, icons for every menu and screen button, touch controls (joystick,
// round buttons, fire button), crosshair, hit marker and the pain vignette.
//
// Icons are glyphs described as signed distance functions in a 128 x 128 design space and
// drawn in three layers: a soft drop shadow, a dark outline, and a light fill with a gentle
// top-to-bottom gradient and a highlight along the upper edges.
#include <algorithm>
#include <cmath>

#include "texture_library.h"

namespace fl::gen {
namespace {

// Paints the interface sprites, nearly all from signed distance functions, which are negative
// inside a shape. Glyph functions describe shapes in the 128-unit space; Icon and RoundButton map
// pixels into it and hand the result to DrawGlyph, while panels, bars and controls call FillShape
// directly. Those painters build their image back to front, so the order of the calls is the
// stacking order, and many borders come from adding a constant to one shared distance.
// AddUiTextures lists the sprites with their sizes, which the painters read back from the recipe.
constexpr float kPi = 3.14159265f;
using namespace palette;

// Shapes combine by their signs: the smaller distance joins two, the larger keeps the overlap, and
// negating the second cuts it away. The results have the right sign but may understate the true
// distance, so an outline grown from a combined shape can differ a little near its corners.
float Union(float a, float b) { return std::min(a, b); }
float Subtract(float a, float b) { return std::max(a, -b); }
float Intersect(float a, float b) { return std::max(a, b); }

float SdRing(Vec p, Vec c, float radius, float half) { return std::abs(Length(p - c) - radius) - half; }

// An arc of a ring between two angles (radians, 0 = +x, growing clockwise on screen).
float SdArc(Vec p, Vec c, float radius, float half, float a0, float a1) {
  float ring = SdRing(p, c, radius, half);
  // a0 must not exceed a1, or the span turns negative and just the end caps remain.
  float mid = 0.5f * (a0 + a1), span = 0.5f * (a1 - a0);
  Vec d = p - c;
  float a = std::atan2(d.y, d.x);
  // The difference is folded into half a turn either way, so arcs may cross the point where atan2
  // jumps. For an arc from -0.35 to 1.25 pi the middle is 0.45 pi; a pixel at -0.9 pi is -1.35 pi
  // away, which folds to 0.65 pi, within the span of 0.8 pi.
  float off = std::abs(std::remainder(a - mid, 2 * kPi));
  if (off <= span) return ring;
  // Outside the angular span: distance to the nearer end cap.
  Vec e0 = c + Vec{std::cos(a0), std::sin(a0)} * radius;
  Vec e1 = c + Vec{std::cos(a1), std::sin(a1)} * radius;
  // Distance to a point less half gives round ends as wide as the band.
  return std::min(Length(p - e0), Length(p - e1)) - half;
}

// Colours and line weights for DrawGlyph. outlineWidth is in image pixels, not design units,
// because the glyph has already been scaled when the width is taken off.
struct GlyphStyle {
  Rgba top = kSandLight;
  Rgba bottom = kSand;
  Rgba outline = kCharcoal;
  float outlineWidth = 4.0f;
  float shadowAlpha = 0.45f;
};

// Expects glyph to return distances in pixels of img. Shadow, outline and fill are laid down in
// that order, the first two from the glyph grown by outlineWidth, so the fill leaves a border of
// that width showing. A glyph needs that much free space around it, plus the shadow's reach, or
// the image edge cuts it.
void DrawGlyph(Image& img, const Sdf& glyph, const GlyphStyle& st = {}) {
  const float W = static_cast<float>(img.width()), H = static_cast<float>(img.height());
  const Box all{0, 0, W, H};
  DrawShadow(
      img, [&](Vec p) { return glyph(p) - st.outlineWidth; }, {0, 3}, 3.0f,
      WithAlpha(Hex(0x000000), st.shadowAlpha), all);
  FillShape(
      img, [&](Vec p) { return glyph(p) - st.outlineWidth; }, st.outline, all);
  FillShape(
      img, glyph,
      [&](Vec p, float d) {
        Rgba c = Lerp(st.top, st.bottom, std::clamp(p.y / H, 0.0f, 1.0f));
        // Bevel: lighter where the surface faces up, within a few pixels of the edge.
        Vec n = SdfNormal(glyph, p);
        float rim = Smooth(-4.0f, 0.0f, d);
        float up = std::max(0.0f, -n.y);
        return Lerp(c, Hex(0xFFFFFF), rim * up * 0.45f);
      },
      all);
}

// Scales by width alone, so recipes should be square. Going in, pixels are divided by s; coming
// out, the distance is multiplied by s. At a width of 256, s is 2 and a design radius of 10
// reports as 20 pixels; without the second step outline and bevel would come out twice as wide.
Image Icon(const TextureRecipe& r, const Sdf& glyph, const GlyphStyle& st = {}) {
  Image img(r.width, r.height);
  float s = r.width / 128.0f;
  DrawGlyph(
      img, [&](Vec p) { return glyph(p * (1.0f / s)) * s; }, st);
  return img;
}

// --- Glyphs (128 x 128 design space) ---------------------------------------------------------

float GlyphLock(Vec p) {
  // Screen y grows downward, so -pi to 0 is the upper half of the ring. The short legs at x 43 and
  // 85 continue its ends, 64 minus and plus 21, down into the body. The keyhole is cut from the
  // body before the shackle joins.
  float body = SdBox(p, {64, 80}, {32, 26}, 7);
  float shackle = Union(SdArc(p, {64, 52}, 21, 6, -kPi, 0),
                        Union(SdBox(p, {43, 58}, {6, 8}), SdBox(p, {85, 58}, {6, 8})));
  float hole = Union(SdCircle(p, {64, 76}, 7), SdBox(p, {64, 88}, {3.5f, 9}, 2));
  return Union(Subtract(body, hole), shackle);
}

float GlyphStar(Vec p) { return SdStar(p, {64, 68}, 50, 21, 5) - 3; }

float GlyphArrowLeft(Vec p) {
  const Vec tri[] = {{34, 64}, {82, 22}, {82, 106}};
  return SdPolygon(p, tri) - 5;
}

// Mirroring the point instead of the triangle keeps distances intact, so both arrows match.
float GlyphArrowRight(Vec p) { return GlyphArrowLeft({128 - p.x, p.y}); }

float GlyphBack(Vec p) {
  // A bold arrow bending back: the shaft is the lower half of a ring.
  const Vec head[] = {{18, 46}, {50, 18}, {50, 74}};
  float arrow = SdPolygon(p, head) - 3;
  // The arc runs from straight up, round the right side, to straight down. Its ends lie at y 46
  // and 98, the centre lines of the shaft and tail boxes, and the pieces share a half thickness of
  // 9, so they join flush.
  float shaft = Union(SdBox(p, {60, 46}, {14, 9}), SdArc(p, {72, 72}, 26, 9, -kPi / 2, kPi / 2));
  float tail = SdBox(p, {56, 98}, {16, 9});
  return Union(arrow, Union(shaft, tail));
}

float GlyphGear(Vec p) {
  Vec d = p - Vec{64, 64};
  float len = Length(d);
  float a = std::atan2(d.y, d.x);
  const float sector = 2 * kPi / 8;
  // Folds the angle into one 45-degree sector about 0, so a single box on the x axis draws eight
  // teeth: a pixel at 100 degrees is tested as if at 10. The box starts at radius 34, inside the
  // disc of 38, to leave no gap at the root.
  float local = std::remainder(a, sector);
  Vec q{len * std::cos(local), len * std::sin(local)};
  float tooth = SdBox(q, {44, 0}, {10, 9}, 3);
  float body = SdCircle(p, {64, 64}, 38);
  return Subtract(Union(body, tooth), SdCircle(p, {64, 64}, 15));
}

float Speaker(Vec p) {
  const Vec cone[] = {{20, 48}, {38, 48}, {62, 24}, {62, 104}, {38, 80}, {20, 80}};
  return SdPolygon(p, cone) - 3;
}

float GlyphSoundOn(Vec p) {
  // Both arcs are centred on the cone's wide edge and spread 46 to 49 degrees to each side of +x.
  float waves = Union(SdArc(p, {62, 64}, 20, 5, -0.8f, 0.8f), SdArc(p, {62, 64}, 38, 5.5f, -0.85f, 0.85f));
  return Union(Speaker(p), waves);
}

float Cross(Vec p, Vec c, float size, float half) {
  // The bars are drawn upright in a frame turned by 45 degrees, which makes the plus an X. half
  // also serves as the corner radius, so the ends are round.
  Vec d = Rotate(p - c, kPi / 4);
  return Union(SdBox(d, {0, 0}, {size, half}, half), SdBox(d, {0, 0}, {half, size}, half));
}

float GlyphSoundOff(Vec p) { return Union(Speaker(p), Cross(p, {92, 64}, 20, 5.5f)); }

float Notes(Vec p) {
  auto head = [&](Vec c) {
    Vec d = Rotate(p - c, 0.45f);
    // An ellipse by scaling: exact at the outline, approximate elsewhere. At (26, 0) it gives 9.5
    // where the true distance is 13; using the smaller radius as the factor keeps it from
    // overstating.
    return Length({d.x / 13.0f, d.y / 9.5f}) * 9.5f - 9.5f;
  };
  float heads = Union(head({38, 94}), head({88, 84}));
  float stems = Union(SdBox(p, {49, 60}, {4.5f, 34}), SdBox(p, {99, 50}, {4.5f, 34}));
  const Vec beam[] = {{45, 26}, {104, 14}, {104, 32}, {45, 44}};
  return Union(Union(heads, stems), SdPolygon(p, beam));
}

float GlyphMusicOn(Vec p) { return Notes(p); }

float GlyphMusicOff(Vec p) {
  // One segment at two widths: the wider cuts the notes, the narrower fills the slash, leaving 7
  // clear units on either side so the outline can show between them.
  float slash = SdSegment(p, {22, 22}, {106, 106}) - 6;
  float gap = SdSegment(p, {22, 22}, {106, 106}) - 13;
  return Union(Subtract(Notes(p), gap), slash);
}

float GlyphPause(Vec p) { return Union(SdBox(p, {46, 64}, {11, 36}, 4), SdBox(p, {82, 64}, {11, 36}, 4)); }

float GlyphPlay(Vec p) {
  const Vec tri[] = {{40, 24}, {100, 64}, {40, 104}};
  return SdPolygon(p, tri) - 5;
}

float GlyphHome(Vec p) {
  const Vec roof[] = {{64, 16}, {112, 58}, {16, 58}};
  float house = Union(SdPolygon(p, roof) - 2, SdBox(p, {64, 82}, {32, 28}, 3));
  float door = SdBox(p, {64, 96}, {10, 16}, 2);
  // The chimney joins before the door is cut. The door reaches y 112, past the wall's foot at 110,
  // so the opening has no sill.
  return Subtract(Union(house, SdBox(p, {88, 30}, {6, 14})), door);
}

float CircularArrow(Vec p) {
  float arc = SdArc(p, {64, 66}, 34, 9, -kPi * 0.35f, kPi * 1.25f);
  // The tip is worked out from the arc's start angle, so head and arc must share the same angle,
  // centre and radius when one is changed.
  Vec tip = Vec{64, 66} + Vec{std::cos(-kPi * 0.35f), std::sin(-kPi * 0.35f)} * 34;
  const Vec head[] = {{tip.x - 22, tip.y - 16}, {tip.x + 22, tip.y - 12}, {tip.x + 4, tip.y + 22}};
  return Union(arc, SdPolygon(p, head) - 2);
}

float GlyphReplay(Vec p) { return CircularArrow(p); }

float GlyphReload(Vec p) {
  // Two arrows chasing each other round a circle.
  auto half = [&](Vec q) {
    float arc = SdArc(q, {64, 64}, 36, 8, kPi * 0.15f, kPi * 0.85f);
    Vec tip = Vec{64, 64} + Vec{std::cos(kPi * 0.15f), std::sin(kPi * 0.15f)} * 36;
    const Vec head[] = {{tip.x - 18, tip.y + 2}, {tip.x + 18, tip.y + 2}, {tip.x, tip.y - 20}};
    return Union(arc, SdPolygon(q, head) - 2);
  };
  // Flipping both axes is a half turn about (64, 64), so the second arrow follows the first round
  // the circle.
  return Union(half(p), half(Vec{128 - p.x, 128 - p.y}));
}

float GlyphJump(Vec p) {
  const Vec head[] = {{64, 14}, {104, 56}, {24, 56}};
  return Union(Union(SdPolygon(p, head) - 3, SdBox(p, {64, 72}, {13, 20})), SdBox(p, {64, 108}, {40, 7}, 3));
}

float GlyphCrouch(Vec p) {
  const Vec head[] = {{64, 86}, {24, 44}, {104, 44}};
  return Union(Union(SdPolygon(p, head) - 3, SdBox(p, {64, 30}, {13, 18})), SdBox(p, {64, 108}, {40, 7}, 3));
}

// gap is the half-length of the four ticks, which are centred on the ring: radius 34 and gap 16
// put them 18 to 50 units from the middle. Keep radius above gap, or the ticks meet at the centre.
float Reticle(Vec p, float radius, float gap) {
  float ring = SdRing(p, {64, 64}, radius, 5);
  float lines =
      Union(Union(SdBox(p, {64, 64 - radius}, {4.5f, gap}, 2), SdBox(p, {64, 64 + radius}, {4.5f, gap}, 2)),
            Union(SdBox(p, {64 - radius, 64}, {gap, 4.5f}, 2), SdBox(p, {64 + radius, 64}, {gap, 4.5f}, 2)));
  return Union(Union(ring, lines), SdCircle(p, {64, 64}, 6));
}

float GlyphAim(Vec p) { return Reticle(p, 34, 16); }

float GlyphSwitchWeapon(Vec p) {
  const Vec top[] = {{112, 42}, {84, 18}, {84, 66}};
  const Vec bottom[] = {{16, 86}, {44, 62}, {44, 110}};
  float a = Union(SdPolygon(p, top) - 2, SdBox(p, {58, 42}, {30, 8}, 2));
  float b = Union(SdPolygon(p, bottom) - 2, SdBox(p, {70, 86}, {30, 8}, 2));
  return Union(a, b);
}

float GlyphGrenade(Vec p) {
  // Scaled by the smaller radius, 30, as in the note heads, so the distance isn't overstated along
  // the tall axis.
  float body = Length({(p.x - 60) / 30.0f, (p.y - 76) / 36.0f}) * 30.0f - 30.0f;
  float cap = SdBox(p, {60, 36}, {14, 8}, 2);
  float lever = SdSegment(p, {70, 32}, {94, 58}) - 5;
  float ring = SdRing(p, {44, 26}, 10, 3.5f);
  float grooves = Union(SdBox(p, {60, 76}, {32, 2.5f}), SdBox(p, {60, 76}, {2.5f, 38}));
  return Union(Union(Subtract(body, grooves), cap), Union(lever, ring));
}

float GlyphHealth(Vec p) { return Union(SdBox(p, {64, 64}, {16, 44}, 5), SdBox(p, {64, 64}, {44, 16}, 5)); }

float GlyphAmmo(Vec p) {
  // A large start value, so the first round's shape wins the minimum.
  float r = 1e9f;
  for (float x : {34.0f, 64.0f, 94.0f}) {
    float casing = SdBox(p, {x, 84}, {10, 24}, 2);
    float rim = SdBox(p, {x, 106}, {11.5f, 4}, 1);
    // The bullet: a pointed ogive, two circle arcs meeting at the tip.
    float ogive = Intersect(SdCircle(p, {x + 14, 58}, 24), SdCircle(p, {x - 14, 58}, 24));
    float bullet = Intersect(ogive, p.y - 60);
    bullet = Union(bullet, SdBox(p, {x, 60}, {10, 4}));
    r = Union(r, Union(Union(casing, rim), bullet));
  }
  return r;
}

// --- Panels, buttons, bars -------------------------------------------------------------------

void AddRivet(Image& img, Vec c, float radius) {
  // The 8-pixel box must hold the rim, so radius may be 7 at most; Panel passes 4.
  FillShape(img, [&](Vec p) { return SdCircle(p, c, radius + 1.0f); }, Hex(0x111309),
            {c.x - 8, c.y - 8, c.x + 8, c.y + 8});
  FillShape(
      img, [&](Vec p) { return SdCircle(p, c, radius); },
      [&](Vec p, float) {
        return Lerp(kSandLight, kSandDark, Smooth(-radius, radius, (p.x - c.x) + (p.y - c.y)));
      },
      {c.x - 8, c.y - 8, c.x + 8, c.y + 8});
}

Image Panel(const TextureRecipe& r, Rng& rng) {
  const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
  Noise n(static_cast<uint32_t>(rng.Next()));
  Image img(r.width, r.height);
  const float rad = 26.0f, inset = 6.0f;
  // Each layer reuses this distance with a larger constant, 0, 3, 7 and 9, so the frame's bands
  // stay parallel round the corners.
  auto outer = [&](Vec p) { return SdBox(p, {W / 2, H / 2}, {W / 2 - inset, H / 2 - inset}, rad); };
  DrawShadow(img, outer, {0, 3}, 4.0f, WithAlpha(Hex(0x000000), 0.5f), {0, 0, W, H});
  FillShape(img, outer, kSandDark, {0, 0, W, H});
  FillShape(
      img, [&](Vec p) { return outer(p) + 3.0f; },
      [&](Vec p, float) { return Lerp(kSand, kSandDark, p.y / H); }, {0, 0, W, H});
  FillShape(img, [&](Vec p) { return outer(p) + 7.0f; }, kCharcoal, {0, 0, W, H});
  FillShape(
      img, [&](Vec p) { return outer(p) + 9.0f; },
      [&](Vec p, float) {
        float fabric = 0.5f + 0.5f * n.Fbm(p.x / 24, p.y / 24, 0, 3);
        Rgba c = Lerp(Hex(0x46542C), Hex(0x303A1F), Smooth(0.0f, H, p.y));
        return WithAlpha(Scale(c, 0.92f + 0.12f * fabric), 0.94f);
      },
      {0, 0, W, H});
  // At 22 pixels in, the rivets end well inside the 40-pixel corners and are not stretched by
  // nine-slicing.
  const float k = 22.0f;
  for (Vec c : {Vec{k, k}, Vec{W - k, k}, Vec{k, H - k}, Vec{W - k, H - k}}) AddRivet(img, c, 4.0f);
  return img;
}

struct ButtonLook {
  Rgba top, bottom, border, accent;
  bool pressed;
};

Image Button(const TextureRecipe& r, const ButtonLook& look) {
  const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
  Image img(r.width, r.height);
  const float rad = 18.0f, inset = 6.0f;
  // Pressing moves the face down 2 pixels and leaves out the raised edge, the shadow and the
  // gloss. The extra 2 taken off the half-height makes room: at H = 96 the face spans 8 to 88, or
  // 10 to 90 when pressed.
  const float drop = look.pressed ? 2.0f : 0.0f;
  auto shape = [&](Vec p) {
    return SdBox(p, {W / 2, H / 2 + drop}, {W / 2 - inset, H / 2 - inset - 2}, rad);
  };
  const Box all{0, 0, W, H};
  if (!look.pressed) {
    // The button's raised edge: a darker band below it.
    FillShape(
        img,
        [&](Vec p) {
          return shape(p - Vec{0, 4});
        },
        Scale(look.bottom, 0.55f), all);
    DrawShadow(img, shape, {0, 6}, 4.0f, WithAlpha(Hex(0x000000), 0.45f), all);
  }
  FillShape(img, shape, kCharcoal, all);
  FillShape(
      img, [&](Vec p) { return shape(p) + 2.0f; }, look.border, all);
  FillShape(
      img, [&](Vec p) { return shape(p) + 5.0f; },
      [&](Vec p, float d) {
        float t = std::clamp((p.y - inset) / (H - 2 * inset), 0.0f, 1.0f);
        Rgba c = Lerp(look.top, look.bottom, t);
        if (look.pressed) c = Lerp(c, Hex(0x000000), 0.25f * Smooth(-10.0f, 0.0f, d) * (1.0f - t));
        // Diagonal hazard stripes at both ends.
        float stripe = std::fmod(p.x + p.y + 1000.0f, 16.0f) < 8.0f ? 1.0f : 0.0f;
        // Stripes are full within 30 pixels of an end and gone by 34, so the 40-pixel ends hold
        // them and the stretched middle stays plain.
        float ends = Smooth(34.0f, 30.0f, std::min(p.x, W - p.x));
        c = Lerp(c, Scale(look.accent, 0.9f), stripe * ends * 0.85f);
        return c;
      },
      all);
  if (!look.pressed) {  // gloss on the upper half
    FillShape(
        img,
        [&](Vec p) {
          return SdBox(p, {W / 2, H * 0.3f}, {W / 2 - inset - 12, H * 0.12f}, H * 0.12f);
        },
        WithAlpha(Hex(0xFFFFFF), 0.12f), all, 3.0f);
  }
  return img;
}

Image LoadingFrame(const TextureRecipe& r, Rng&) {
  const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
  Image img(r.width, r.height);
  const Box all{0, 0, W, H};
  // A corner radius equal to the half-height makes a capsule.
  auto outer = [&](Vec p) { return SdBox(p, {W / 2, H / 2}, {W / 2 - 2, H / 2 - 2}, H / 2 - 2); };
  FillShape(img, outer, kCharcoal, all);
  FillShape(
      img, [&](Vec p) { return outer(p) + 2.0f; },
      [&](Vec p, float) { return Lerp(kSand, kSandDark, p.y / H); }, all);
  FillShape(
      img, [&](Vec p) { return outer(p) + 5.0f; }, WithAlpha(Hex(0x14170F), 0.9f), all);
  return img;
}

// The fill covers exactly the frame's dark interior; the game scales it horizontally.
Image LoadingFill(const TextureRecipe& r, Rng&) {
  const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
  Image img(r.width, r.height);
  // The same capsule as the frame's, drawn in by 7 where the frame's dark part starts at 5, which
  // leaves a 2-pixel margin. The two recipes must keep equal sizes.
  auto inner = [&](Vec p) { return SdBox(p, {W / 2, H / 2}, {W / 2 - 2, H / 2 - 2}, H / 2 - 2) + 7.0f; };
  FillShape(img, inner,
            [&](Vec p, float) {
              float t = p.y / H;
              Rgba c = Lerp(kOrangeLight, Hex(0xC4560E), Smooth(0.2f, 0.9f, t));
              // p.x - p.y can be negative, and fmod keeps the sign, which would always pass the
              // test; adding 1000 prevents it. At (0, 20) the sum is 980, remainder 20, no stripe.
              float stripe = std::fmod(p.x - p.y + 1000.0f, 24.0f) < 12.0f ? 1.0f : 0.0f;
              c = Scale(c, 1.0f - 0.12f * stripe);
              return Lerp(c, Hex(0xFFFFFF), 0.35f * Smooth(0.45f, 0.2f, t));
            },
            {0, 0, W, H});
  return img;
}

// --- Touch controls and HUD ------------------------------------------------------------------

Image JoystickBase(const TextureRecipe& r, Rng&) {
  const float S = static_cast<float>(r.width), c = S / 2;
  Image img(r.width, r.height);
  const Box all{0, 0, S, S};
  FillShape(
      img,
      [&](Vec p) {
        return SdCircle(p, {c, c}, c - 4);
      },
      [&](Vec p, float) {
        return WithAlpha(Hex(0x1A1E14), 0.28f + 0.2f * Length(p - Vec{c, c}) / c);
      },
      all);
  FillShape(
      img,
      [&](Vec p) {
        return SdRing(p, {c, c}, c - 8, 3.0f);
      },
      WithAlpha(kSand, 0.75f), all);
  FillShape(
      img,
      [&](Vec p) {
        return SdRing(p, {c, c}, c * 0.45f, 1.5f);
      },
      WithAlpha(kSand, 0.35f), all);
  for (int i = 0; i < 4; ++i) {  // direction marks
    float a = i * kPi / 2;
    // dir and side are perpendicular, so one triangle recipe serves the four directions a quarter
    // turn apart.
    Vec dir{std::cos(a), std::sin(a)};
    Vec side{-dir.y, dir.x};
    Vec tip = Vec{c, c} + dir * (c - 20);
    Vec b1 = tip - dir * 16 + side * 13, b2 = tip - dir * 16 - side * 13;
    const Vec tri[] = {tip, b1, b2};
    FillShape(
        img, [&](Vec p) { return SdPolygon(p, tri) - 1.5f; }, WithAlpha(kSandLight, 0.7f), all);
  }
  return img;
}

Image JoystickKnob(const TextureRecipe& r, Rng&) {
  const float S = static_cast<float>(r.width), c = S / 2;
  Image img(r.width, r.height);
  const Box all{0, 0, S, S};
  DrawShadow(
      img,
      [&](Vec p) {
        return SdCircle(p, {c, c}, c - 10);
      },
      {0, 4}, 5.0f, WithAlpha(Hex(0x000000), 0.5f), all);
  FillShape(
      img,
      [&](Vec p) {
        return SdCircle(p, {c, c}, c - 8);
      },
      kCharcoal, all);
  FillShape(
      img,
      [&](Vec p) {
        return SdCircle(p, {c, c}, c - 11);
      },
      [&](Vec p, float) {
        // A domed cap lit from the upper left.
        Vec d = (p - Vec{c - S * 0.12f, c - S * 0.14f}) * (1.0f / c);
        float k = Smooth(1.2f, 0.0f, Length(d));
        return Lerp(kOliveDark, kOliveLight, k);
      },
      all);
  FillShape(
      img,
      [&](Vec p) {
        return SdRing(p, {c, c}, c * 0.42f, 2.0f);
      },
      WithAlpha(kSand, 0.5f), all);
  FillShape(
      img,
      [&](Vec p) {
        return SdBox(p, {c - S * 0.12f, c - S * 0.22f}, {S * 0.12f, S * 0.05f}, S * 0.05f);
      },
      WithAlpha(Hex(0xFFFFFF), 0.25f), all, 3.0f);
  return img;
}

Image RoundButton(const TextureRecipe& r, Rgba fillTop, Rgba fillBottom, float fillAlpha, const Sdf* glyph) {
  const float S = static_cast<float>(r.width), c = S / 2;
  Image img(r.width, r.height);
  const Box all{0, 0, S, S};
  FillShape(
      img,
      [&](Vec p) {
        return SdCircle(p, {c, c}, c - 4);
      },
      WithAlpha(kCharcoal, 0.8f), all);
  FillShape(
      img,
      [&](Vec p) {
        return SdCircle(p, {c, c}, c - 6);
      },
      WithAlpha(kSand, 0.9f), all);
  FillShape(
      img,
      [&](Vec p) {
        return SdCircle(p, {c, c}, c - 10);
      },
      [&](Vec p, float) { return WithAlpha(Lerp(fillTop, fillBottom, p.y / S), fillAlpha); }, all);
  if (glyph) {
    // Fits the 128-unit glyph into 62% of the button, centred. At S = 160, s is 0.775 and o is
    // 30.4, so design point 64 lands at 80. As in Icon, the distance is scaled back to pixels.
    float s = S / 128.0f * 0.62f;
    float o = c - 64 * s;
    GlyphStyle st;
    st.outlineWidth = 3.0f;
    DrawGlyph(
        img,
        [&](Vec p) {
          return (*glyph)((p - Vec{o, o}) * (1.0f / s)) * s;
        },
        st);
  }
  return img;
}

Image Crosshair(const TextureRecipe& r, Rng&) {
  const float S = static_cast<float>(r.width), c = S / 2;
  Image img(r.width, r.height);
  const Box all{0, 0, S, S};
  // Sizes follow S: at 64 the bars run from 7.7 to 24.3 pixels off the centre.
  const float gap = S * 0.12f, len = S * 0.26f, half = S * 0.022f;
  auto shape = [&](Vec p) {
    float d = SdCircle(p, {c, c}, half * 1.3f);
    d = Union(d, SdBox(p, {c, c - gap - len / 2}, {half, len / 2}));
    d = Union(d, SdBox(p, {c, c + gap + len / 2}, {half, len / 2}));
    d = Union(d, SdBox(p, {c - gap - len / 2, c}, {len / 2, half}));
    d = Union(d, SdBox(p, {c + gap + len / 2, c}, {len / 2, half}));
    return d;
  };
  FillShape(
      img, [&](Vec p) { return shape(p) - 1.2f; }, WithAlpha(Hex(0x000000), 0.6f), all);
  FillShape(img, shape, Hex(0xFFFFFF), all);
  return img;
}

Image HitMarker(const TextureRecipe& r, Rng&) {
  const float S = static_cast<float>(r.width), c = S / 2;
  Image img(r.width, r.height);
  const Box all{0, 0, S, S};
  auto shape = [&](Vec p) {
    float d = 1e9f;
    for (int i = 0; i < 4; ++i) {
      Vec dir = Rotate({1, 0}, kPi / 4 + i * kPi / 2);
      // Starts each stroke at 0.14 S, which keeps the aiming point clear.
      d = Union(d, SdSegment(p, Vec{c, c} + dir * (S * 0.14f), Vec{c, c} + dir * (S * 0.4f)) - S * 0.035f);
    }
    return d;
  };
  FillShape(
      img, [&](Vec p) { return shape(p) - 1.2f; }, WithAlpha(Hex(0x000000), 0.55f), all);
  FillShape(img, shape, Hex(0xFFFFFF), all);
  return img;
}

Image PainVignette(const TextureRecipe& r, Rng& rng) {
  const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
  Noise n(static_cast<uint32_t>(rng.Next()));
  Image img(r.width, r.height);
  img.Fill([&](float x, float y) {
    Vec d{(x - W / 2) / (W / 2), (y - H / 2) / (H / 2)};
    // An exponent of 2.5 lies between an ellipse and the screen's rectangle: dist is 1 at the
    // middle of an edge and about 1.32 in a corner, so corners fill first and the centre stays
    // clear.
    float dist = std::pow(std::pow(std::abs(d.x), 2.5f) + std::pow(std::abs(d.y), 2.5f), 1.0f / 2.5f);
    float veins = n.Fbm(x / W * 6, y / H * 6, 0, 5);
    float a = Smooth(0.45f, 1.05f, dist + 0.15f * veins);
    Rgba c = Lerp(Hex(0xA00C0C), Hex(0x4A0000), Smooth(0.7f, 1.1f, dist));
    return WithAlpha(c, a * 0.85f);
  });
  return img;
}

Image CoinIcon(const TextureRecipe& r, Rng&) {
  const float S = static_cast<float>(r.width), k = S / 128.0f;
  Image img(r.width, r.height);
  const Box all{0, 0, S, S};
  Vec c{64 * k, 64 * k};
  DrawShadow(
      img, [&](Vec p) { return SdCircle(p, c, 54 * k); }, {0, 3}, 3.0f, WithAlpha(Hex(0x000000), 0.45f), all);
  FillShape(
      img, [&](Vec p) { return SdCircle(p, c, 56 * k); }, Hex(0x5A3A08), all);
  FillShape(
      img, [&](Vec p) { return SdCircle(p, c, 52 * k); },
      [&](Vec p, float) {
        return Lerp(Hex(0xFFE08A), Hex(0xC8861A), Smooth(10 * k, 118 * k, p.y + 0.3f * p.x));
      },
      all);
  FillShape(
      img, [&](Vec p) { return SdRing(p, c, 42 * k, 2.0f * k); }, WithAlpha(Hex(0x8A5A10), 0.8f), all);
  FillShape(
      img, [&](Vec p) { return SdCircle(p, c, 40 * k); },
      [&](Vec p, float) { return Lerp(Hex(0xF6C94E), Hex(0xD9961E), Smooth(20 * k, 108 * k, p.y)); }, all);
  // The dollar sign: two open loops making an S, and a bar through it.
  auto dollar = [&](Vec q) {
    Vec p = q * (1.0f / k);
    // Both terms are negative where x is above 64 and y above 53, so the cut takes the ring's
    // lower right quarter.
    float top = Subtract(SdRing(p, {64, 53}, 11, 4.5f), Intersect(64 - p.x, 53 - p.y));  // open lower right
    float bottom = Subtract(SdRing(p, {64, 75}, 11, 4.5f), Intersect(p.x - 64, p.y - 75));  // open upper left
    float bar = SdBox(p, {64, 64}, {3, 32}, 1.5f);
    return Union(Union(top, bottom), bar) * k;
  };
  FillShape(
      img,
      [&](Vec p) {
        // Draws a pale copy 1.5 units higher; the dark sign then covers it except for a thin upper
        // edge.
        return dollar(p - Vec{0, -1.5f * k});
      },
      WithAlpha(Hex(0xFFF4C8), 0.8f), all);
  FillShape(img, dollar, Hex(0x7A4E0C), all);
  FillShape(
      img,
      [&](Vec p) {
        return SdBox(p, {46 * k, 34 * k}, {10 * k, 4 * k}, 4 * k);
      },
      WithAlpha(Hex(0xFFFFFF), 0.45f), all, 3.0f);
  return img;
}

Image CloseIcon(const TextureRecipe& r, Rng&) {
  const float S = static_cast<float>(r.width), k = S / 128.0f;
  Image img(r.width, r.height);
  const Box all{0, 0, S, S};
  Vec c{64 * k, 64 * k};
  DrawShadow(
      img, [&](Vec p) { return SdCircle(p, c, 54 * k); }, {0, 3}, 3.0f, WithAlpha(Hex(0x000000), 0.45f), all);
  FillShape(
      img, [&](Vec p) { return SdCircle(p, c, 56 * k); }, kCharcoal, all);
  FillShape(
      img, [&](Vec p) { return SdCircle(p, c, 52 * k); }, kSand, all);
  FillShape(
      img, [&](Vec p) { return SdCircle(p, c, 47 * k); },
      [&](Vec p, float) { return Lerp(Hex(0xE0533A), Hex(0x9A2614), p.y / S); }, all);
  FillShape(
      img,
      [&](Vec p) {
        return Cross(p * (1.0f / k), {64, 64}, 27, 7) * k;
      },
      kSandLight, all);
  return img;
}

}  // namespace

void AddUiTextures(TextureList& out) {
  auto icon = [&](std::string name, std::string purpose, float (*glyph)(Vec), GlyphStyle st = {}) {
    // glyph and st are captured by value because the recipes outlive this function, and with it
    // the local gold style.
    out.push_back({std::move(name), std::move(purpose), 128, 128, false, true,
                   [glyph, st](const TextureRecipe& r, Rng&) { return Icon(r, glyph, st); }});
  };
  GlyphStyle gold;
  gold.top = Hex(0xFFE38A);
  gold.bottom = Hex(0xE29A1C);
  gold.outline = Hex(0x4A2E06);
  icon("icon_lock", "lock shown over a gun or level that is not yet unlocked", GlyphLock);
  icon("icon_star", "level rating star", GlyphStar, gold);
  icon("icon_back", "back button", GlyphBack);
  icon("icon_arrow_left", "previous page (gun store, level list)", GlyphArrowLeft);
  icon("icon_arrow_right", "next page (gun store, level list)", GlyphArrowRight);
  icon("icon_settings", "settings button (gear)", GlyphGear);
  icon("icon_sound_on", "sound switch, on", GlyphSoundOn);
  icon("icon_sound_off", "sound switch, off", GlyphSoundOff);
  icon("icon_music_on", "music switch, on", GlyphMusicOn);
  icon("icon_music_off", "music switch, off", GlyphMusicOff);
  icon("icon_pause", "pause button", GlyphPause);
  icon("icon_play", "play or resume button", GlyphPlay);
  icon("icon_home", "home (back to the main menu) button", GlyphHome);
  icon("icon_replay", "replay the level button", GlyphReplay);
  icon("icon_reload", "touch control: reload", GlyphReload);
  icon("icon_jump", "touch control: jump", GlyphJump);
  icon("icon_crouch", "touch control: crouch", GlyphCrouch);
  icon("icon_aim", "touch control: aim down the sights", GlyphAim);
  icon("icon_switch_weapon", "touch control: next weapon", GlyphSwitchWeapon);
  icon("icon_grenade", "touch control and HUD: grenade", GlyphGrenade);
  icon("icon_health", "HUD: health", GlyphHealth);
  icon("icon_ammo", "HUD: ammunition", GlyphAmmo);
  out.push_back({"icon_close", "close button (red round badge with an X)", 128, 128, false, true, CloseIcon});
  out.push_back(
      {"icon_coin", "cash coin shown next to prices and the balance", 128, 128, false, true, CoinIcon});

  out.push_back({"ui_panel", "rounded popup and panel background; nine-slice with 40 px borders", 256, 256,
                 false, true, Panel});
  out.push_back({"ui_button_normal", "olive button, normal; nine-slice with 40 px ends", 320, 96, false, true,
                 [](const TextureRecipe& r, Rng&) {
                   return Button(r, {palette::kOliveLight, palette::kOliveDark, palette::kSand,
                                     palette::kOrange, false});
                 }});
  out.push_back(
      {"ui_button_pressed", "olive button, pressed", 320, 96, false, true, [](const TextureRecipe& r, Rng&) {
         return Button(r, {Scale(palette::kOlive, 0.9f), Scale(palette::kOliveDark, 0.8f), palette::kOrange,
                           palette::kOrange, true});
       }});
  out.push_back({"ui_button_primary_normal", "orange call-to-action button (play, buy), normal", 320, 96,
                 false, true, [](const TextureRecipe& r, Rng&) {
                   return Button(r, {palette::kOrangeLight, Hex(0xB8540C), palette::kSandLight,
                                     palette::kCharcoal, false});
                 }});
  out.push_back(
      {"ui_button_primary_pressed", "orange call-to-action button, pressed", 320, 96, false, true,
       [](const TextureRecipe& r, Rng&) {
         return Button(r, {palette::kOrange, Hex(0x8E3E08), palette::kSandLight, palette::kCharcoal, true});
       }});
  out.push_back({"ui_loading_bar_frame", "loading bar frame", 512, 48, false, true, LoadingFrame});
  out.push_back({"ui_loading_bar_fill", "loading bar fill; lines up with the frame's interior", 512, 48,
                 false, true, LoadingFill});
  out.push_back({"ui_joystick_base", "touch joystick base ring", 256, 256, false, true, JoystickBase});
  out.push_back({"ui_joystick_knob", "touch joystick knob", 128, 128, false, true, JoystickKnob});
  out.push_back({"ui_touch_button", "round translucent touch button (a glyph icon goes on top)", 128, 128,
                 false, true, [](const TextureRecipe& r, Rng&) {
                   return RoundButton(r, Hex(0x3A4626), Hex(0x1C2212), 0.55f, nullptr);
                 }});
  out.push_back({"ui_fire_button", "fire button with a crosshair glyph", 160, 160, false, true,
                 [](const TextureRecipe& r, Rng&) {
                   // RoundButton takes a pointer, so the function object needs a name; static
                   // builds it once, and it holds no state between calls.
                   static const Sdf reticle = [](Vec p) { return Reticle(p, 36, 14); };
                   return RoundButton(r, Hex(0xF0703A), Hex(0xA8260E), 0.9f, &reticle);
                 }});
  out.push_back({"ui_crosshair", "aiming crosshair", 64, 64, false, true, Crosshair});
  out.push_back(
      {"ui_hit_marker", "hit marker shown briefly when a shot hits", 64, 64, false, true, HitMarker});
  out.push_back({"ui_pain_vignette", "red screen-edge overlay when hurt (stretched to the screen)", 512, 512,
                 false, true, PainVignette});
}

}  // namespace fl::gen
