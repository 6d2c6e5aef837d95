// Side views of the six store guns (pistol, submachine gun, assault rifle, shotgun, sniper
// rifle, light machine gun), 512 x 192 with alpha. Each gun is a list of parts - polygons,
// rounded boxes, circles and engraved lines - in its own design units; the painter fits the
// whole gun into the picture, then draws a soft shadow, the dark outline of every part, and
// each part's material (gunmetal, black polymer, olive or tan furniture, wood) lit from above.
#include <algorithm>
#include <cmath>

#include "texture_library.h"

namespace fl::gen {
namespace {

// Steel to Wood are solid materials that get an outline and cast a shadow. Hole counts towards the
// shadow but gets no outline, while Groove and Shine are surface marks with neither. A Hole is
// dark paint, so nothing behind the gun shows through it.
enum class Mat { Steel, Polymer, Olive, Tan, Wood, Hole, Groove, Shine };

// One shape in design units. The kind field decides which of the others are read: a Polygon uses
// only poly, a Circle uses a as its centre plus radius, and RoundBox and Line use a, b and radius.
// Put a new field at the end or update the four helpers below, which fill the struct by position.
struct Part {
  Mat mat;
  std::vector<Vec> poly;  // polygon, or
  Vec a{}, b{};           // rounded box corners (a = top left, b = bottom right), or a line
  float radius = 0.0f;    // box corner radius, circle radius, or half line width
  enum Kind { Polygon, RoundBox, Circle, Line } kind = Polygon;
};

using Gun = std::vector<Part>;

Part Poly(Mat m, std::vector<Vec> pts) { return {m, std::move(pts), {}, {}, 0.0f, Part::Polygon}; }
// The first corner must be the top left. Swapped corners would make the half size in PartSdf
// negative.
Part Rect(Mat m, float x0, float y0, float x1, float y1, float r = 1.5f) {
  return {m, {}, {x0, y0}, {x1, y1}, r, Part::RoundBox};
}
Part Circle(Mat m, Vec c, float r) { return {m, {}, c, {}, r, Part::Circle}; }
Part Line(Mat m, Vec a, Vec b, float halfWidth) { return {m, {}, a, b, halfWidth, Part::Line}; }

// Maps design units to picture pixels, scaling first and then shifting. The scale is the same for
// x and y, so circles stay round and a radius only has to be multiplied by it.
struct Fit {
  float scale;
  Vec offset;
  Vec Map(Vec p) const { return p * scale + offset; }
};

// Grows the box to hold a disc of radius pad around p. A pad of 0 adds just the point.
void Extend(Box& b, Vec p, float pad) {
  b.x0 = std::min(b.x0, p.x - pad);
  b.y0 = std::min(b.y0, p.y - pad);
  b.x1 = std::max(b.x1, p.x + pad);
  b.y1 = std::max(b.y1, p.y + pad);
}

Box PartBounds(const Part& p) {
  // The box starts inside out so that the first Extend replaces all four sides. A polygon without
  // points would leave it that way and spoil the bounds of the whole gun.
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  switch (p.kind) {
    case Part::Polygon:
      for (Vec v : p.poly) Extend(b, v, 0);
      break;
    case Part::RoundBox:
      // The two corners are enough here, because the corner radius rounds inwards and never
      // reaches past them.
      Extend(b, p.a, 0);
      Extend(b, p.b, 0);
      break;
    case Part::Circle:
      Extend(b, p.a, p.radius);
      break;
    case Part::Line:
      Extend(b, p.a, p.radius);
      Extend(b, p.b, p.radius);
      break;
  }
  return b;
}

// The part's distance field in picture pixels.
Sdf PartSdf(const Part& part, const Fit& fit) {
  switch (part.kind) {
    case Part::Polygon: {
      std::vector<Vec> pts;
      // The points are mapped once here, not for every pixel. The returned function keeps its own
      // copy, so it depends on neither the part nor the fit afterwards.
      for (Vec v : part.poly) pts.push_back(fit.Map(v));
      return [pts](Vec p) { return SdPolygon(p, pts); };
    }
    case Part::RoundBox: {
      Vec a = fit.Map(part.a), b = fit.Map(part.b);
      Vec c = (a + b) * 0.5f, half = (b - a) * 0.5f;
      // The corner radius may not exceed half the shorter side. A slot 3 units wide can take at
      // most 1.5 units, however large a radius the part asks for.
      float r = std::min({part.radius * fit.scale, half.x, half.y});
      return [c, half, r](Vec p) { return SdBox(p, c, half, r); };
    }
    case Part::Circle: {
      Vec c = fit.Map(part.a);
      float r = part.radius * fit.scale;
      return [c, r](Vec p) { return SdCircle(p, c, r); };
    }
    case Part::Line: {
      Vec a = fit.Map(part.a), b = fit.Map(part.b);
      // Half a line's width is kept at 0.6 pixels or more so that fine engraving doesn't fade
      // away. The sniper's turret grooves need this: 0.6 units at a scale of about 0.972 would be
      // only 0.58 pixels.
      float w = std::max(part.radius * fit.scale, 0.6f);
      return [a, b, w](Vec p) { return SdSegment(p, a, b) - w; };
    }
  }
  return [](Vec) { return 1e9f; };
}

struct Look {
  Rgba top, bottom;
  float shine;  // strength of the edge highlight
};

Look MaterialLook(Mat m) {
  switch (m) {
    case Mat::Steel:
      return {Hex(0x6A7178), Hex(0x2A2E33), 0.55f};
    case Mat::Polymer:
      return {Hex(0x45474A), Hex(0x18191B), 0.35f};
    case Mat::Olive:
      return {Hex(0x6E7A48), Hex(0x343C22), 0.35f};
    case Mat::Tan:
      return {Hex(0xC2A878), Hex(0x7E6844), 0.4f};
    case Mat::Wood:
      return {Hex(0xA86E3C), Hex(0x5A3418), 0.35f};
    // The last three materials have a shine of 0, which makes PaintGun skip the edge lighting, so
    // they look flat instead of raised.
    case Mat::Hole:
      return {Hex(0x0E0F10), Hex(0x0A0A0B), 0.0f};
    case Mat::Groove:
      return {Hex(0x0E0F10), Hex(0x0E0F10), 0.0f};
    case Mat::Shine:
      return {Hex(0xC9D0D6), Hex(0x9AA2AA), 0.0f};
  }
  return {};
}

// Paints in three layers: shadow, then all outlines, then all fills. Fills follow the order of the
// list, so a later part covers an earlier one and each gun has to be listed from back to front.
// The gun needs a width and height above zero, since the scale divides by both.
Image PaintGun(const TextureRecipe& r, const Gun& gun, Rng& rng) {
  const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
  Box bounds{1e9f, 1e9f, -1e9f, -1e9f};
  // Every part counts here, even grooves and highlights, so a mark that sticks out of the body
  // also shrinks the gun.
  for (const Part& p : gun) {
    Box b = PartBounds(p);
    Extend(bounds, {b.x0, b.y0}, 0);
    Extend(bounds, {b.x1, b.y1}, 0);
  }
  const float margin = 14.0f;
  // The tighter direction sets the scale. The pistol spans 190 by 129 units: the width would allow
  // 484 / 190 = 2.55, but the height allows only 158 / 129 = 1.22, so 1.22 is used. The extra 6
  // pixels off the height leave more room below the gun for its shadow.
  float scale =
      std::min((W - 2 * margin) / (bounds.x1 - bounds.x0), (H - 2 * margin - 6) / (bounds.y1 - bounds.y0));
  Vec size{(bounds.x1 - bounds.x0) * scale, (bounds.y1 - bounds.y0) * scale};
  // Centres the gun, then subtracts the scaled top left corner of its bounds, so design
  // coordinates may start anywhere, even below zero. The pistol's top edge at y = 13 lands on
  // pixel row 14.
  Fit fit{scale, Vec{(W - size.x) / 2, (H - 6 - size.y) / 2} - Vec{bounds.x0, bounds.y0} * scale};

  std::vector<Sdf> sdfs;
  std::vector<Box> boxes;
  for (const Part& p : gun) {
    sdfs.push_back(PartSdf(p, fit));
    Box b = PartBounds(p);
    Vec a = fit.Map({b.x0, b.y0}), c = fit.Map({b.x1, b.y1});
    // The 3 pixels of padding make room for the outline, which reaches 2 pixels past the shape.
    // The fill pass takes the same 3 pixels off again for its gradient, so change both together.
    boxes.push_back({a.x - 3, a.y - 3, c.x + 3, c.y + 3});
  }
  Image img(r.width, r.height);
  const Box all{0, 0, W, H};
  // Joins the parts into one shape by taking the smallest distance, so the gun casts a single
  // shadow and overlapping parts don't darken it twice.
  auto silhouette = [&](Vec p) {
    float d = 1e9f;
    for (size_t i = 0; i < sdfs.size(); ++i) {
      if (gun[i].mat == Mat::Groove || gun[i].mat == Mat::Shine) continue;
      const Box& b = boxes[i];
      // Saves time by skipping parts that are far from the pixel. With the box padding, a skipped
      // part is more than 15 pixels away, so smaller distances come out right. Further out the
      // result may be as large as 1e9, so a much wider shadow blur would need a larger limit here.
      if (p.x < b.x0 - 12 || p.x > b.x1 + 12 || p.y < b.y0 - 12 || p.y > b.y1 + 12) continue;
      d = std::min(d, sdfs[i](p));
    }
    return d;
  };
  DrawShadow(img, silhouette, {3, 7}, 5.0f, WithAlpha(Hex(0x000000), 0.45f), all);
  // Outline pass first for every solid part, so the outlines never cover a neighbour's fill.
  for (size_t i = 0; i < gun.size(); ++i) {
    // Marks and holes lie on top of a body part. An outline of their own would be buried under
    // that part's fill, or stick out where they come close to its edge.
    if (gun[i].mat == Mat::Groove || gun[i].mat == Mat::Shine || gun[i].mat == Mat::Hole) continue;
    const Sdf& s = sdfs[i];
    // Subtracting 2 from the distance grows the shape by 2 pixels on all sides. The fills then
    // cover the inside, and only the rim around the gun stays dark.
    FillShape(
        img, [&](Vec p) { return s(p) - 2.0f; }, Hex(0x0B0C0D), boxes[i]);
  }
  // One noise field serves the whole gun and is sampled by picture position, so the grain runs on
  // across neighbouring parts. Its seed takes one number from rng.
  Noise grain(static_cast<uint32_t>(rng.Next()));
  for (size_t i = 0; i < gun.size(); ++i) {
    const Part& part = gun[i];
    const Sdf& s = sdfs[i];
    Look look = MaterialLook(part.mat);
    const Box& b = boxes[i];
    // The gradient spans this part's own height, not the gun's, so every part is lit from its own
    // top edge. The minimum of 1 keeps the division below from blowing up on a very flat part.
    float top = b.y0 + 3, height = std::max(1.0f, b.y1 - b.y0 - 6);
    FillShape(
        img, s,
        [&](Vec p, float d) {
          // The clamp is needed because pixels on the soft edge can lie slightly above or below
          // the part.
          float t = std::clamp((p.y - top) / height, 0.0f, 1.0f);
          // The power of 0.8 darkens the part sooner than a straight blend would: halfway down,
          // the colour is already 57 percent of the way to the bottom one.
          Rgba c = Lerp(look.top, look.bottom, std::pow(t, 0.8f));
          if (part.mat == Mat::Wood) {
            // The noise is stretched twelve times further along x than along y, which turns
            // blotches into long streaks that follow the stock. The sine below folds them into
            // repeated bands with a brightness between 0.85 and 1.10.
            float g = grain.Fbm(p.x / 60.0f, p.y / 5.0f, 0, 4);
            c = Scale(c, 0.85f + 0.25f * (0.5f + 0.5f * std::sin(g * 9.0f)));
          } else if (part.mat == Mat::Polymer || part.mat == Mat::Olive || part.mat == Mat::Tan) {
            c = Scale(c, 0.96f + 0.06f * grain.Perlin(p.x / 2.0f, p.y / 2.0f));  // stippled texture
          }
          if (look.shine > 0) {
            // y points down, so a negative n.y means the edge faces up towards the light. Upper
            // edges are blended towards near white and lower ones towards black, while upright
            // edges get neither. The rim fades out 3.5 pixels inside the shape.
            Vec n = SdfNormal(s, p);
            float rim = Smooth(-3.5f, 0.0f, d);
            c = Lerp(c, Hex(0xE8ECF0), rim * std::max(0.0f, -n.y) * look.shine);
            // The dark lower rim has a fixed strength of 0.35 and doesn't depend on the material's
            // shine.
            c = Lerp(c, Hex(0x000000), rim * std::max(0.0f, n.y) * 0.35f);
          }
          return c;
        },
        b);
  }
  return img;
}

// --- The guns (design units; x towards the muzzle, y down) -----------------------------------

Gun Pistol() {
  // The grip comes first so that the frame covers its top, and the slide then overlaps the frame
  // by about 2 units. Overlaps like these keep the background from showing at the joints.
  Gun g;
  g.push_back(Poly(Mat::Polymer,
                   {{30, 50}, {84, 50}, {90, 60}, {80, 128}, {74, 138}, {36, 138}, {28, 130}, {38, 64}}));
  g.push_back(Rect(Mat::Steel, 34, 134, 80, 142, 2));  // magazine base plate
  g.push_back(Poly(Mat::Polymer,
                   {{44, 48}, {190, 48}, {190, 64}, {132, 64}, {126, 68}, {96, 68}, {88, 62}, {48, 62}}));
  g.push_back(Poly(Mat::Polymer, {{84, 62}, {134, 62}, {132, 72}, {122, 92}, {100, 96}, {90, 96}, {86, 88}}));
  // The opening is painted over the solid guard, so the trigger has to be added after it or it
  // would vanish.
  g.push_back(Poly(Mat::Hole, {{94, 68}, {124, 68}, {118, 86}, {100, 89}, {94, 84}}));
  g.push_back(
      Poly(Mat::Steel, {{104, 67}, {110, 67}, {109, 78}, {106, 84}, {102, 83}, {105, 76}}));  // trigger
  // Only the back of the hammer stays visible, because the slide added next covers the rest.
  g.push_back(Rect(Mat::Steel, 10, 28, 22, 44, 3));                                           // hammer
  g.push_back(
      Poly(Mat::Steel, {{18, 20}, {192, 20}, {197, 25}, {197, 48}, {18, 50}, {14, 46}, {14, 24}}));  // slide
  g.push_back(Rect(Mat::Hole, 110, 24, 140, 36, 2));                                          // ejection port
  g.push_back(Rect(Mat::Steel, 192, 30, 200, 42, 1.5f));                                      // barrel muzzle
  g.push_back(Rect(Mat::Steel, 24, 13, 38, 21, 1.5f));                                        // rear sight
  g.push_back(Rect(Mat::Steel, 180, 14, 188, 21, 1.5f));                                      // front sight
  // Draws seven lines, at x = 28 to 64. The steps are whole numbers, which a float holds exactly,
  // so the count can't drift.
  for (float x = 28; x < 66; x += 6) g.push_back(Line(Mat::Groove, {x, 24}, {x, 45}, 1.2f));  // serrations
  g.push_back(Line(Mat::Groove, {140, 64}, {186, 64}, 0.8f));
  for (float x = 146; x < 186; x += 9) g.push_back(Line(Mat::Groove, {x, 58}, {x, 64}, 1.0f));  // rail slots
  for (float y = 76; y < 126; y += 8)
    g.push_back(Line(Mat::Groove, {42, y}, {74, y - 2}, 0.7f));  // grip texture
  g.push_back(Line(Mat::Shine, {22, 22}, {190, 22}, 0.7f));
  return g;
}

Gun Smg() {
  Gun g;
  // The rods are added first so that the butt plate and the receiver hide their ends.
  g.push_back(Line(Mat::Steel, {6, 34}, {62, 34}, 2.5f));  // retracted stock rods
  g.push_back(Line(Mat::Steel, {6, 52}, {62, 52}, 2.5f));
  g.push_back(Poly(Mat::Polymer, {{0, 24}, {12, 24}, {14, 30}, {14, 58}, {12, 64}, {0, 64}}));  // butt plate
  g.push_back(Poly(Mat::Polymer, {{98, 58}, {124, 58}, {118, 106}, {98, 108}, {92, 100}}));     // grip
  g.push_back(
      Poly(Mat::Steel, {{130, 58}, {150, 58}, {166, 100}, {158, 118}, {140, 114}, {134, 82}}));  // magazine
  g.push_back(Poly(Mat::Polymer, {{118, 58}, {132, 58}, {132, 70}, {124, 80}, {118, 80}}));
  g.push_back(Poly(Mat::Steel,
                   {{58, 30}, {236, 30}, {240, 34}, {240, 58}, {58, 60}, {54, 56}, {54, 34}}));  // receiver
  g.push_back(
      Poly(Mat::Polymer, {{160, 58}, {234, 58}, {232, 74}, {226, 78}, {168, 78}, {162, 72}}));  // handguard
  for (float x = 172; x < 226; x += 9) g.push_back(Line(Mat::Groove, {x, 62}, {x, 74}, 1.3f));
  // The tube and the receiver meet at y = 30. As outlines are painted before any fill, each part
  // covers the other's outline there and no heavy line splits them.
  g.push_back(Rect(Mat::Steel, 150, 22, 232, 30, 2));                           // cocking tube
  g.push_back(Rect(Mat::Steel, 196, 12, 204, 24, 2));                           // cocking handle
  g.push_back(Rect(Mat::Steel, 66, 16, 86, 30, 3));                             // rear sight drum
  g.push_back(Poly(Mat::Steel, {{220, 12}, {236, 12}, {238, 30}, {218, 30}}));  // front sight hood
  g.push_back(Rect(Mat::Hole, 224, 16, 232, 24, 2));
  g.push_back(Rect(Mat::Steel, 240, 38, 284, 48, 1));  // barrel
  g.push_back(Rect(Mat::Steel, 282, 34, 298, 52, 2));  // muzzle
  g.push_back(Rect(Mat::Hole, 100, 36, 128, 46, 2));   // ejection port
  g.push_back(Line(Mat::Groove, {60, 52}, {236, 52}, 0.8f));
  g.push_back(Line(Mat::Shine, {60, 32}, {234, 32}, 0.7f));
  return g;
}

Gun AssaultRifle() {
  Gun g;
  g.push_back(Poly(Mat::Olive, {{20, 62}, {34, 60}, {118, 74}, {118, 98}, {34, 122}, {20, 124}}));  // stock
  g.push_back(Rect(Mat::Polymer, 12, 58, 24, 128, 3));  // butt pad
  g.push_back(Line(Mat::Groove, {40, 70}, {110, 82}, 1.0f));
  g.push_back(Rect(Mat::Steel, 112, 72, 152, 90, 3));  // buffer tube
  g.push_back(Poly(Mat::Polymer, {{174, 102}, {200, 102}, {192, 150}, {172, 152}, {166, 146}}));  // grip
  g.push_back(Poly(Mat::Polymer,
                   {{242, 106}, {270, 106}, {276, 150}, {266, 178}, {238, 170}, {246, 140}}));  // magazine
  for (float y = 118; y < 166; y += 10) g.push_back(Line(Mat::Groove, {246, y}, {272, y + 2}, 0.8f));
  g.push_back(
      Poly(Mat::Steel,
           {{148, 78}, {272, 78}, {272, 108}, {240, 110}, {232, 104}, {200, 104}, {170, 104}, {150, 100}}));
  g.push_back(Poly(Mat::Steel, {{198, 102}, {236, 102}, {236, 108}, {230, 122}, {206, 122}, {200, 114}}));
  g.push_back(Poly(Mat::Hole, {{206, 106}, {230, 106}, {226, 118}, {210, 118}, {206, 112}}));
  // The trigger starts at y = 105, one unit above the opening, so that it joins the metal instead
  // of floating in the dark area.
  g.push_back(Poly(Mat::Steel, {{214, 105}, {219, 105}, {218, 114}, {215, 118}, {212, 117}}));  // trigger
  g.push_back(Poly(Mat::Steel, {{146, 62}, {300, 62}, {300, 80}, {146, 80}}));  // upper receiver
  g.push_back(Rect(Mat::Steel, 146, 55, 300, 63, 1));                           // top rail
  for (float x = 150; x < 298; x += 8) g.push_back(Line(Mat::Groove, {x, 55}, {x, 60}, 1.1f));
  g.push_back(Rect(Mat::Hole, 214, 66, 248, 75, 2));   // ejection port
  g.push_back(Rect(Mat::Steel, 150, 44, 170, 56, 2));  // rear sight
  g.push_back(
      Poly(Mat::Olive, {{298, 60}, {412, 60}, {416, 64}, {416, 92}, {412, 96}, {298, 96}}));  // handguard
  // Makes six slots, the last from x = 392 to 401, which leaves solid material before the
  // handguard ends. A longer loop would have to keep that gap.
  for (float x = 312; x < 404; x += 16) g.push_back(Rect(Mat::Hole, x, 70, x + 9, 86, 3));
  g.push_back(Poly(Mat::Steel, {{398, 40}, {406, 40}, {412, 60}, {394, 60}}));  // front sight post
  g.push_back(Rect(Mat::Steel, 414, 72, 466, 82, 1));                           // barrel
  g.push_back(Rect(Mat::Steel, 462, 68, 494, 86, 2));                           // muzzle device
  for (float x = 468; x < 490; x += 7) g.push_back(Line(Mat::Groove, {x, 71}, {x, 83}, 1.2f));
  g.push_back(Line(Mat::Shine, {150, 64}, {298, 64}, 0.7f));
  return g;
}

Gun Shotgun() {
  Gun g;
  g.push_back(
      Poly(Mat::Wood, {{4, 38}, {24, 32}, {132, 44}, {132, 68}, {104, 72}, {30, 92}, {6, 94}}));  // stock
  g.push_back(Rect(Mat::Polymer, 0, 34, 9, 96, 2));  // recoil pad
  g.push_back(Poly(Mat::Steel, {{148, 66}, {192, 66}, {192, 72}, {184, 88}, {160, 88}, {150, 78}}));
  g.push_back(Poly(Mat::Hole, {{156, 70}, {186, 70}, {180, 84}, {162, 84}}));
  g.push_back(Poly(Mat::Steel, {{168, 69}, {173, 69}, {172, 78}, {169, 82}, {166, 81}}));  // trigger
  // Added after the trigger guard, so its lower edge hides the top of the guard and the end of the
  // stock.
  g.push_back(Poly(Mat::Steel, {{128, 38}, {212, 38}, {216, 44}, {216, 66}, {128, 70}}));  // receiver
  g.push_back(Rect(Mat::Hole, 168, 44, 200, 54, 2));                                       // loading port
  g.push_back(Rect(Mat::Steel, 212, 54, 446, 64, 3));                                      // magazine tube
  g.push_back(Rect(Mat::Steel, 212, 40, 472, 52, 2));                                      // barrel
  g.push_back(Rect(Mat::Steel, 212, 36, 472, 40, 1));                                      // rib
  // As a Shine part the bead has neither outline nor shadow, yet it still counts for the bounds
  // and sets the top of this gun at y = 31.5.
  g.push_back(Circle(Mat::Shine, {468, 34}, 2.5f));                                        // bead sight
  g.push_back(Rect(Mat::Steel, 440, 52, 452, 66, 2));                                      // barrel clamp
  // Comes after the barrel and magazine tube so that it seems to wrap around them. The grooves
  // must follow it.
  g.push_back(Poly(Mat::Wood,
                   {{262, 50}, {362, 50}, {368, 56}, {368, 70}, {362, 76}, {262, 76}, {256, 70}, {256, 56}}));
  for (float x = 272; x < 356; x += 8)
    g.push_back(Line(Mat::Groove, {x, 54}, {x, 72}, 1.2f));  // pump grooves
  g.push_back(Line(Mat::Shine, {214, 42}, {470, 42}, 0.7f));
  return g;
}

Gun Sniper() {
  Gun g;
  // Thumbhole stock with a cheek rest.
  g.push_back(Poly(Mat::Tan, {{4, 40},
                              {22, 34},
                              {112, 46},
                              {140, 44},
                              {176, 52},
                              {250, 52},
                              {252, 66},
                              {176, 72},
                              {150, 76},
                              {124, 102},
                              {32, 104},
                              {6, 106}}));
  g.push_back(Poly(Mat::Hole, {{112, 66}, {132, 62}, {140, 70}, {130, 86}, {114, 86}}));  // thumbhole
  g.push_back(Rect(Mat::Polymer, 0, 36, 8, 108, 2));
  g.push_back(Poly(Mat::Tan, {{40, 34}, {100, 38}, {104, 46}, {40, 44}}));  // cheek rest
  g.push_back(Poly(Mat::Steel, {{176, 70}, {204, 70}, {204, 76}, {196, 88}, {180, 88}, {174, 80}}));
  g.push_back(Poly(Mat::Hole, {{180, 73}, {200, 73}, {194, 84}, {182, 84}}));
  g.push_back(Rect(Mat::Polymer, 210, 62, 238, 82, 2));       // magazine
  g.push_back(Rect(Mat::Steel, 168, 40, 262, 56, 4));         // receiver
  g.push_back(Line(Mat::Steel, {200, 54}, {212, 74}, 2.5f));  // bolt handle
  g.push_back(Circle(Mat::Steel, {214, 78}, 6));
  g.push_back(Rect(Mat::Steel, 262, 42, 470, 50, 1));  // barrel
  g.push_back(Rect(Mat::Steel, 466, 36, 498, 56, 2));  // muzzle brake
  for (float x = 472; x < 494; x += 7) g.push_back(Rect(Mat::Hole, x, 39, x + 3, 53, 1));
  g.push_back(Rect(Mat::Steel, 262, 58, 380, 64, 2));  // folded bipod
  g.push_back(Circle(Mat::Steel, {268, 58}, 5));
  // Scope: rings, tube, bells and turrets.
  g.push_back(Rect(Mat::Steel, 182, 24, 194, 42, 2));
  g.push_back(Rect(Mat::Steel, 246, 24, 258, 42, 2));
  // The tube covers the upper ends of the two rings, so it looks as if it rests in them.
  g.push_back(Rect(Mat::Polymer, 146, 11, 296, 29, 7));
  g.push_back(Poly(Mat::Polymer, {{262, 11}, {292, 1}, {314, 1}, {314, 39}, {292, 39}, {262, 29}}));
  g.push_back(Poly(Mat::Polymer, {{132, 5}, {154, 8}, {166, 11}, {166, 29}, {154, 32}, {132, 35}}));
  // The negative y is fine, because PaintGun shifts the gun by its real bounds. This part sets the
  // gun's top edge, so raising it moves everything else down.
  g.push_back(Rect(Mat::Polymer, 208, -5, 230, 11, 2));
  g.push_back(Rect(Mat::Polymer, 214, 27, 226, 34, 1));
  for (float x = 212; x < 228; x += 4) g.push_back(Line(Mat::Groove, {x, -3}, {x, 9}, 0.6f));
  g.push_back(Line(Mat::Shine, {152, 14}, {290, 14}, 0.9f));
  g.push_back(Poly(Mat::Shine, {{309, 5}, {312, 5}, {312, 35}, {309, 35}}));  // lens glint
  return g;
}

Gun Lmg() {
  Gun g;
  g.push_back(Poly(Mat::Polymer, {{4, 40}, {18, 34}, {122, 48}, {122, 80}, {18, 100}, {4, 100}}));  // stock
  g.push_back(Line(Mat::Groove, {24, 46}, {112, 56}, 1.0f));
  g.push_back(Poly(Mat::Polymer, {{140, 80}, {164, 80}, {158, 128}, {138, 128}, {132, 120}}));  // grip
  g.push_back(Poly(Mat::Steel, {{164, 80}, {184, 80}, {184, 86}, {176, 98}, {166, 98}}));
  // Bipod deployed.
  g.push_back(Line(Mat::Steel, {404, 62}, {380, 164}, 3.0f));
  g.push_back(Line(Mat::Steel, {410, 62}, {436, 164}, 3.0f));
  g.push_back(Rect(Mat::Polymer, 372, 160, 390, 168, 2));
  g.push_back(Rect(Mat::Polymer, 428, 160, 446, 168, 2));
  g.push_back(Poly(Mat::Olive, {{188, 80}, {262, 80}, {268, 142}, {182, 142}}));  // ammunition box
  // Same material as the box behind it, but the gradient and the lit rim start afresh for each
  // part, which makes it stand out as a raised panel.
  g.push_back(Rect(Mat::Olive, 196, 96, 254, 128, 3));
  g.push_back(Line(Mat::Groove, {196, 96}, {254, 96}, 0.8f));
  g.push_back(Poly(Mat::Steel, {{118, 36}, {284, 36}, {288, 44}, {288, 80}, {118, 84}}));  // receiver
  g.push_back(Rect(Mat::Steel, 156, 24, 284, 38, 3));                                      // feed cover
  for (float x = 162; x < 280; x += 10) g.push_back(Line(Mat::Groove, {x, 25}, {x, 30}, 1.1f));
  g.push_back(Rect(Mat::Hole, 210, 48, 250, 60, 2));
  g.push_back(
      Poly(Mat::Polymer, {{286, 38}, {384, 38}, {388, 44}, {388, 70}, {384, 74}, {286, 74}}));  // heat shield
  for (float x = 296; x < 378; x += 14) g.push_back(Rect(Mat::Hole, x, 46, x + 8, 66, 3));
  // One polygon runs along the outside of the arch and back along the inside. The gap below the
  // handle is therefore really open, unlike a Hole part, which would paint it dark.
  g.push_back(Poly(
      Mat::Steel,
      {{300, 36}, {312, 10}, {360, 10}, {372, 36}, {362, 36}, {354, 18}, {318, 18}, {310, 36}}));  // handle
  g.push_back(Rect(Mat::Steel, 386, 48, 468, 58, 1));                                              // barrel
  g.push_back(Rect(Mat::Steel, 464, 44, 496, 62, 2));  // flash hider
  for (float x = 470; x < 492; x += 7) g.push_back(Line(Mat::Groove, {x, 47}, {x, 59}, 1.2f));
  g.push_back(Line(Mat::Shine, {120, 38}, {284, 38}, 0.7f));
  return g;
}

}  // namespace

void AddGunTextures(TextureList& out) {
  auto gun = [&](std::string name, std::string purpose, Gun (*make)()) {
    // The recipe keeps its own copy of the function pointer, since the helper's parameters are
    // gone by the time it runs. The part list is built only when the picture is painted, not while
    // the recipes are being registered.
    out.push_back({std::move(name), std::move(purpose), 512, 192, false, true,
                   [make](const TextureRecipe& r, Rng& rng) { return PaintGun(r, make(), rng); }});
  };
  gun("gun_pistol", "gun store picture: pistol", Pistol);
  gun("gun_smg", "gun store picture: submachine gun", Smg);
  gun("gun_assault_rifle", "gun store picture: assault rifle", AssaultRifle);
  gun("gun_shotgun", "gun store picture: pump shotgun", Shotgun);
  gun("gun_sniper", "gun store picture: sniper rifle", Sniper);
  gun("gun_lmg", "gun store picture: light machine gun", Lmg);
}

}  // namespace fl::gen
