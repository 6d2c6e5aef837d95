/*
 * Turns distance functions into anti-aliased pixels on a float canvas, with the colour helpers,
 * noise and PNG output that go with it. FillShape samples a distance function at each pixel centre
 * of a clipped box, turns the distance into coverage and passes the paint's colour to
 * Image::Blend. The wrapped fill and the shadow only shift or grow the distance function, then go
 * through FillShape as well. Noise rests on one integer hash of the seed and the wrapped cell, so
 * calls share no changing state.
 */
#include "image.h"

#include <algorithm>
#include <cmath>

#include <stb_image_write.h>

namespace fl::gen {

Rgba Hex(uint32_t rgb, float alpha) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
          static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

Rgba Lerp(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Scale(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Rgba WithAlpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

// Finds the first stop at or beyond t and blends towards it from the stop before. With stops at
// 0.2 and 0.6, t = 0.3 gives u = 0.25. Positions outside the stops take the nearest end colour,
// and an empty ramp gives the default opaque black. Two stops at one position make a hard step.
Rgba Ramp(std::span<const std::pair<float, Rgba>> stops, float t) {
  if (stops.empty()) return {};
  if (t <= stops.front().first) return stops.front().second;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].first) {
      float span = stops[i].first - stops[i - 1].first;
      float u = span > 0 ? (t - stops[i - 1].first) / span : 1.0f;
      return Lerp(stops[i - 1].second, stops[i].second, u);
    }
  }
  return stops.back().second;
}

// e0 and e1 must differ, because their difference is the divisor. e0 may be the larger, which
// gives a falling step: Smooth(1, 0, 0.25) has t = 0.75 and returns about 0.84.
float Smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
float Length(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }
// As y grows downwards, a positive angle turns clockwise on screen: (1, 0) turned by a quarter
// circle becomes (0, 1), which points down.
Vec Rotate(Vec v, float r) {
  float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// --- Image -----------------------------------------------------------------------------------

Image::Image(int width, int height, Rgba fill)
    : w_(width), h_(height), px_(static_cast<size_t>(width) * height, fill) {}

Rgba Image::AtWrapped(int x, int y) const {
  // The % operator keeps the sign of its left side, so the second half lifts negatives: with w_ =
  // 8, x = -3 stays -3, then becomes 5.
  x = ((x % w_) + w_) % w_;
  y = ((y % h_) + h_) % h_;
  return At(x, y);
}

void Image::Blend(int x, int y, Rgba c, float coverage) {
  // At does no range check, so this test is what lets shapes hang over the edge of the canvas.
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  float ca = std::clamp(c.a * coverage, 0.0f, 1.0f);
  if (ca <= 0.0f) return;
  Rgba& d = At(x, y);
  float outA = ca + d.a * (1.0f - ca);
  if (outA <= 1e-6f) return;
  // Each colour is weighted by its share of the resulting alpha, so the hidden colour of a
  // transparent pixel adds nothing. Half-opaque paint over a half-opaque pixel gives outA = 0.75,
  // wc = 2/3 and wd = 1/3.
  float wd = d.a * (1.0f - ca) / outA;
  float wc = ca / outA;
  d = {c.r * wc + d.r * wd, c.g * wc + d.g * wd, c.b * wc + d.b * wd, outA};
}

void Image::Fill(const std::function<Rgba(float, float)>& f) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) At(x, y) = f(x + 0.5f, y + 0.5f);
}

void Image::Map(const std::function<Rgba(Rgba, float, float)>& f) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) At(x, y) = f(At(x, y), x + 0.5f, y + 0.5f);
}

// --- Signed distances ------------------------------------------------------------------------

float SdCircle(Vec p, Vec c, float r) { return Length(p - c) - r; }

// Measures to a core box shrunk by radius, then subtracts radius again, which rounds the corners.
// With half = (10, 5), radius 2 and p 13 to the right of the centre, qx = 5 and qy = -3, so the
// result is 5 - 2 = 3. The min term supplies the negative distance inside the core.
float SdBox(Vec p, Vec c, Vec half, float radius) {
  float qx = std::abs(p.x - c.x) - half.x + radius;
  float qy = std::abs(p.y - c.y) - half.y + radius;
  float outside = Length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float SdSegment(Vec p, Vec a, Vec b) {
  Vec pa = p - a, ba = b - a;
  // The lower limit on the divisor makes a segment of zero length behave as a point instead of
  // dividing by zero.
  float h = std::clamp(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-9f), 0.0f, 1.0f);
  return Length(pa - ba * h);
}

// Keeps the smallest squared distance to an edge in d and takes one root at the end. The sign
// starts positive and flips at each edge crossed by a horizontal ray from p, so an odd count means
// inside. At least one vertex is required, since v[0] is read at once.
float SdPolygon(Vec p, std::span<const Vec> v) {
  const size_t n = v.size();
  float d = Dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    Vec e = v[j] - v[i];
    Vec w = p - v[i];
    Vec b = w - e * std::clamp(Dot(w, e) / std::max(Dot(e, e), 1e-9f), 0.0f, 1.0f);
    d = std::min(d, Dot(b, b));
    // The half-open test on y counts a vertex shared by two edges once. Accepting all three
    // conditions true or all three false covers edges running up or down, so the winding order
    // does not matter.
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// Builds the outline anew on each call, alternating outer and inner corners: five points give ten
// corners, 36 degrees apart. The quarter-turn offset puts the first tip straight up when rotation
// is 0. points must be at least 1, as SdPolygon needs a vertex.
float SdStar(Vec p, Vec c, float outer, float inner, int points, float rotation) {
  std::vector<Vec> v;
  for (int i = 0; i < points * 2; ++i) {
    float a = rotation + 3.14159265f * i / points - 3.14159265f / 2.0f;
    float r = i % 2 == 0 ? outer : inner;
    v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return SdPolygon(p, v);
}

Vec SdfNormal(const Sdf& sdf, Vec p) {
  const float e = 0.5f;
  Vec g{sdf({p.x + e, p.y}) - sdf({p.x - e, p.y}), sdf({p.x, p.y + e}) - sdf({p.x, p.y - e})};
  float l = Length(g);
  // Where the differences cancel, as at the centre of a circle, there is no direction and the
  // result is the zero vector, so callers can't count on unit length.
  return l > 1e-6f ? g * (1.0f / l) : Vec{0, 0};
}

// The bounds only limit which pixels are tested, so they must enclose the shape. The margin of two
// pixels leaves room for the outer half of the edge, which suffices for soft = 4; a much softer
// edge needs larger bounds.
void FillShape(Image& img, const Sdf& sdf, const Paint& paint, Box b, float soft) {
  int x0 = std::max(0, static_cast<int>(std::floor(b.x0)) - 2);
  int y0 = std::max(0, static_cast<int>(std::floor(b.y0)) - 2);
  int x1 = std::min(img.width() - 1, static_cast<int>(std::ceil(b.x1)) + 2);
  int y1 = std::min(img.height() - 1, static_cast<int>(std::ceil(b.y1)) + 2);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      Vec p{x + 0.5f, y + 0.5f};
      float d = sdf(p);
      // Coverage is half on the outline and changes over soft pixels: with soft = 1 it is full at
      // d = -0.5 and gone at d = 0.5. soft must be above zero.
      float cover = std::clamp(0.5f - d / soft, 0.0f, 1.0f);
      if (cover <= 0.0f) continue;
      img.Blend(x, y, paint(p, d), cover);
    }
  }
}

void FillShape(Image& img, const Sdf& sdf, Rgba colour, Box bounds, float soft) {
  FillShape(
      img, sdf, [colour](Vec, float) { return colour; }, bounds, soft);
}

// Draws up to nine shifted copies and skips those that miss the canvas. On a canvas 64 wide, a box
// from 60 to 70 also lands at -4 to 6. Both callbacks get the point moved back by the offset, so
// paint that depends on position matches across the seam.
void FillShapeWrapped(Image& img, const Sdf& sdf, const Paint& paint, Box b, float soft) {
  const float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  for (int oy = -1; oy <= 1; ++oy) {
    for (int ox = -1; ox <= 1; ++ox) {
      Vec off{ox * w, oy * h};
      Box s{b.x0 + off.x, b.y0 + off.y, b.x1 + off.x, b.y1 + off.y};
      if (s.x1 < -2 || s.y1 < -2 || s.x0 > w + 2 || s.y0 > h + 2) continue;
      FillShape(
          img, [&](Vec p) { return sdf(p - off); }, [&](Vec p, float d) { return paint(p - off, d); }, s,
          soft);
    }
  }
}

void DrawShadow(Image& img, const Sdf& sdf, Vec offset, float blur, Rgba colour, Box b) {
  Box s{b.x0 + offset.x - blur, b.y0 + offset.y - blur, b.x1 + offset.x + blur, b.y1 + offset.y + blur};
  // Keeps the divisor in the fade above zero when no blur is asked for.
  blur = std::max(blur, 0.5f);
  // The shape is grown by blur and fades over twice that width, so the original outline, at d =
  // -blur, gets t = 0.5 and half the colour's alpha.
  FillShape(
      img, [&](Vec p) { return sdf(p - offset) - blur; },
      [&](Vec p, float d) {
        float t = std::clamp((-d) / (2.0f * blur), 0.0f, 1.0f);  // 0 at the blurred edge, 1 deep inside
        return WithAlpha(colour, colour.a * t * t * (3.0f - 2.0f * t));
      },
      s);
}

// --- Noise -----------------------------------------------------------------------------------

namespace {

// Each step can be undone (a shift-xor or a multiplication by an odd number), so different inputs
// never merge into one output.
uint32_t Mix32(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

// Mixing after each input makes their order count, so swapped coordinates do not simply share a
// value. The salt gives one cell several separate values: Perlin uses 0, Worley 1 and 2 for the
// point's offsets and 3 for the id.
uint32_t HashPoint(uint32_t seed, int x, int y, int salt) {
  uint32_t h = seed * 0x9E3779B1U;
  h = Mix32(h ^ static_cast<uint32_t>(x) * 0x85EBCA77U);
  h = Mix32(h ^ static_cast<uint32_t>(y) * 0xC2B2AE3DU);
  h = Mix32(h ^ static_cast<uint32_t>(salt) * 0x27D4EB2FU);
  return h;
}

int Wrap(int i, int period) { return period > 0 ? ((i % period) + period) % period : i; }

// First and second derivatives are zero at 0 and 1, so neighbouring noise cells join without
// visible creases.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

}  // namespace

float Noise::Hash(int x, int y, int salt) const {
  // A float holds 24 bits exactly, so dropping the low 8 keeps the largest result just below 1
  // instead of rounding up to it.
  return static_cast<float>(HashPoint(seed_, x, y, salt) >> 8) * (1.0f / 16777216.0f);
}

float Noise::Perlin(float x, float y, int period, int periodY) const {
  if (periodY < 0) periodY = period;
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  auto grad = [&](int cx, int cy, float dx, float dy) {
    // Only the hashed cell is wrapped; the offsets dx and dy stay as they are. The last cell of a
    // period thus shares its gradients with the first.
    uint32_t h = HashPoint(seed_, Wrap(cx, period), Wrap(cy, periodY), 0);
    float a = static_cast<float>(h >> 8) * (6.28318530718f / 16777216.0f);
    return std::cos(a) * dx + std::sin(a) * dy;
  };
  float n00 = grad(ix, iy, fx, fy);
  float n10 = grad(ix + 1, iy, fx - 1, fy);
  float n01 = grad(ix, iy + 1, fx, fy - 1);
  float n11 = grad(ix + 1, iy + 1, fx - 1, fy - 1);
  float u = Fade(fx), v = Fade(fy);
  float nx0 = n00 + (n10 - n00) * u;
  float nx1 = n01 + (n11 - n01) * u;
  // With unit gradients the blend peaks near 0.707 in the middle of a cell, and this factor brings
  // that to 1.
  return (nx0 + (nx1 - nx0) * v) * 1.41421356f;
}

float Noise::Fbm(float x, float y, int period, int octaves, float gain, int periodY) const {
  if (periodY < 0) periodY = period;
  float sum = 0.0f, amp = 1.0f, norm = 0.0f, f = 1.0f;
  for (int o = 0; o < octaves; ++o) {
    // Each octave uses its own offset so that octaves do not line up at the origin.
    Noise octave(seed_ + 101u * static_cast<uint32_t>(o));
    // Position and period grow by the same factor, so each octave repeats over the same distance:
    // with period 4, the third octave samples at x * 4 with period 16.
    int k = static_cast<int>(f);
    sum += amp * octave.Perlin(x * f, y * f, period * k, periodY * k);
    norm += amp;
    amp *= gain;
    f *= 2.0f;
  }
  // Dividing by the summed weights keeps the range independent of octaves and gain. At least one
  // octave is needed, or norm is zero.
  return sum / norm;
}

Cells Noise::Worley(float x, float y, int period, float jitter) const {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  Cells c{1e9f, 1e9f, 0, {}};
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      int cx = ix + dx, cy = iy + dy;
      // The hash uses the wrapped cell while the point is placed in the unwrapped one, so
      // distances hold across the seam and the id repeats with the period.
      int wx = Wrap(cx, period), wy = Wrap(cy, period);
      Vec fp{cx + 0.5f + jitter * (Hash(wx, wy, 1) - 0.5f), cy + 0.5f + jitter * (Hash(wx, wy, 2) - 0.5f)};
      float d = Length(fp - Vec{x, y});
      if (d < c.f1) {
        c.f2 = c.f1;
        c.f1 = d;
        c.id = HashPoint(seed_, wx, wy, 3);
        c.nearest = fp;
      } else if (d < c.f2) {
        c.f2 = d;
      }
    }
  }
  return c;
}

// --- PNG -------------------------------------------------------------------------------------

namespace {

// Transparent pixels take the colour of their visible neighbours, so that filtering a texture
// with straight alpha does not pull dark fringes in from invisible black.
void BleedColour(Image& img) {
  const int w = img.width(), h = img.height();
  std::vector<uint8_t> known(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) known[static_cast<size_t>(y) * w + x] = img.At(x, y).a > 0.0f;
  for (int pass = 0; pass < 6; ++pass) {
    // Pixels filled in this pass count as known only in the next one. Sharing one array would
    // smear colours in scan order. Each pass widens the border by one pixel, six in all.
    std::vector<uint8_t> next = known;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (known[static_cast<size_t>(y) * w + x]) continue;
        float r = 0, g = 0, b = 0;
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || !known[static_cast<size_t>(ny) * w + nx]) continue;
            const Rgba& c = img.At(nx, ny);
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
          }
        }
        if (n == 0) continue;
        Rgba& c = img.At(x, y);
        c = {r / n, g / n, b / n, 0.0f};
        next[static_cast<size_t>(y) * w + x] = 1;
      }
    }
    known.swap(next);
  }
}

uint8_t To8(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// Without alpha the colour channels are written as they stand, not composited over a background.
// Bleeding changes the copy, so the caller's image stays as it was.
bool WritePng(const std::string& path, const Image& source, bool withAlpha) {
  Image img = source;
  if (withAlpha) BleedColour(img);
  const int channels = withAlpha ? 4 : 3;
  std::vector<uint8_t> bytes(static_cast<size_t>(img.width()) * img.height() * channels);
  size_t k = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const Rgba& c = img.At(x, y);
      bytes[k++] = To8(c.r);
      bytes[k++] = To8(c.g);
      bytes[k++] = To8(c.b);
      if (withAlpha) bytes[k++] = To8(c.a);
    }
  }
  return stbi_write_png(path.c_str(), img.width(), img.height(), channels, bytes.data(),
                        img.width() * channels) != 0;
}

}  // namespace fl::gen
