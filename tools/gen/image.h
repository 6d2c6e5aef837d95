// Raster drawing for the texture generator: an RGBA float canvas, anti-aliased shapes drawn
// from signed distance functions, tileable noise, and PNG output through stb_image_write.
//
// Contract:
// - Colours are straight (not premultiplied) alpha, components 0..1, in display (sRGB) space.
// - Pixel (x, y) covers [x, x+1) x [y, y+1); shapes are sampled at pixel centres, y grows
//   downwards. Distances are in pixels: negative inside a shape, positive outside.
// - Draw calls composite "over" what is already there. The *Wrapped variants draw a shape
//   also shifted by the image size in every direction, so patterns tile seamlessly.
// - Noise is a pure function of (seed, position, period): with an integer period the field
//   repeats exactly, which is what makes the tileable textures tile.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace fl::gen {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

Rgba Hex(uint32_t rgb, float alpha = 1.0f);
Rgba Lerp(Rgba a, Rgba b, float t);  // all four components
Rgba Scale(Rgba c, float k);         // rgb times k, alpha kept
Rgba WithAlpha(Rgba c, float a);
// Piecewise-linear colour ramp: stops are (position 0..1, colour), sorted by position.
Rgba Ramp(std::span<const std::pair<float, Rgba>> stops, float t);

// Smooth Hermite step from 0 at e0 to 1 at e1.
float Smooth(float e0, float e1, float x);

struct Vec {
  float x = 0, y = 0;
  Vec operator+(Vec o) const { return {x + o.x, y + o.y}; }
  Vec operator-(Vec o) const { return {x - o.x, y - o.y}; }
  Vec operator*(float s) const { return {x * s, y * s}; }
};
float Dot(Vec a, Vec b);
float Length(Vec v);
Vec Rotate(Vec v, float radians);

class Image {
 public:
  Image(int width, int height, Rgba fill = {0, 0, 0, 0});
  int width() const { return w_; }
  int height() const { return h_; }
  Rgba& At(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
  const Rgba& At(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
  Rgba AtWrapped(int x, int y) const;
  // Composites c over the pixel with the given coverage (0..1).
  void Blend(int x, int y, Rgba c, float coverage);
  // Sets every pixel from a function of the pixel centre.
  void Fill(const std::function<Rgba(float x, float y)>& f);
  // Replaces every pixel by a function of itself and its centre.
  void Map(const std::function<Rgba(Rgba c, float x, float y)>& f);

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// --- Signed distances ------------------------------------------------------------------------

using Sdf = std::function<float(Vec)>;

float SdCircle(Vec p, Vec centre, float radius);
float SdBox(Vec p, Vec centre, Vec half, float radius = 0.0f);  // rounded when radius > 0
float SdSegment(Vec p, Vec a, Vec b);                           // distance to the segment
float SdPolygon(Vec p, std::span<const Vec> points);            // any simple polygon
float SdStar(Vec p, Vec centre, float outer, float inner, int points, float rotation = 0.0f);

struct Box {
  float x0, y0, x1, y1;
};

// Paint receives the pixel centre and the shape's distance there; it returns the colour to
// composite. Coverage comes from the distance (one-pixel anti-aliased edge, `soft` widens it).
using Paint = std::function<Rgba(Vec p, float d)>;
void FillShape(Image& img, const Sdf& sdf, const Paint& paint, Box bounds, float soft = 1.0f);
void FillShape(Image& img, const Sdf& sdf, Rgba colour, Box bounds, float soft = 1.0f);
void FillShapeWrapped(Image& img, const Sdf& sdf, const Paint& paint, Box bounds, float soft = 1.0f);
// A blurred copy of the shape, offset: drop shadows and glows.
void DrawShadow(Image& img, const Sdf& sdf, Vec offset, float blur, Rgba colour, Box bounds);
// Surface normal (pointing outwards) of an SDF at p, by central differences.
Vec SdfNormal(const Sdf& sdf, Vec p);

// --- Noise -----------------------------------------------------------------------------------

struct Cells {
  float f1, f2;  // distance to the nearest and second-nearest feature point (lattice units)
  uint32_t id;   // hash of the nearest cell
  Vec nearest;   // position of the nearest feature point
};

class Noise {
 public:
  explicit Noise(uint32_t seed) : seed_(seed) {}
  // Gradient noise in about -1..1 at lattice position (x, y); repeats every `period` cells
  // when period > 0 (periodY, when given, sets the vertical period separately).
  float Perlin(float x, float y, int period = 0, int periodY = -1) const;
  // Fractal sum of octaves; each octave doubles frequency and period. Result about -1..1.
  float Fbm(float x, float y, int period, int octaves, float gain = 0.5f, int periodY = -1) const;
  // Worley cellular noise with one jittered feature point per cell.
  Cells Worley(float x, float y, int period = 0, float jitter = 0.9f) const;
  // Uniform 0..1 hash of an integer lattice point.
  float Hash(int x, int y, int salt = 0) const;

 private:
  uint32_t seed_;
};

bool WritePng(const std::string& path, const Image& img, bool withAlpha);

}  // namespace fl::gen
