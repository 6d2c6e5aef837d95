/*
 * Builds triangle lists for whole, partly filled and nine-patch images, appending to the caller's
 * vector without clearing it. Straight fills and patches go through AppendQuad with a matching
 * part of the texture range. Radial fills work in a unit square with y up, then FromSquare places
 * the points in the rectangle and At derives their texture coordinates from position.
 */
#include "platform/ui/backend/geometry.h"

#include <algorithm>
#include <cmath>

namespace fl {
namespace {

UIVertex At(const Rect& rect, Vector2 p) {
  float u = rect.width != 0 ? (p.x - rect.x) / rect.width : 0;
  float v = rect.height != 0 ? (p.y - rect.y) / rect.height : 0;
  return {p, {u, v}};
}

void Triangle(std::vector<UIVertex>& out, const Rect& rect, Vector2 a, Vector2 b, Vector2 c) {
  out.push_back(At(rect, a));
  out.push_back(At(rect, b));
  out.push_back(At(rect, c));
}

// A point of the unit square [-1, 1]^2 (y up) placed in `rect` (y down).
Vector2 FromSquare(const Rect& rect, Vector2 n) {
  return {rect.x + (n.x + 1) * 0.5f * rect.width, rect.y + (1 - (n.y + 1) * 0.5f) * rect.height};
}

// Where a ray from the square's centre at `degrees` leaves the square.
Vector2 SquareEdge(float degrees) {
  float r = degrees * kDeg2Rad;
  float c = std::cos(r), s = std::sin(r);
  // Dividing by the larger component puts the point on the square's edge: 45 degrees gives the
  // corner (1, 1), 30 degrees gives (1, 0.577). The larger one is at least about 0.707, so the
  // division is well defined.
  float m = std::max(std::fabs(c), std::fabs(s));
  return {c / m, s / m};
}

}  // namespace

void AppendQuad(std::vector<UIVertex>& out, const Rect& rect, const Rect& uv) {
  Vector2 p0{rect.x, rect.y}, p1{rect.x + rect.width, rect.y};
  Vector2 p2{rect.x + rect.width, rect.y + rect.height}, p3{rect.x, rect.y + rect.height};
  Vector2 t0{uv.x, uv.y}, t1{uv.x + uv.width, uv.y}, t2{uv.x + uv.width, uv.y + uv.height}, t3{uv.x, uv.y + uv.height};
  out.insert(out.end(), {{p0, t0}, {p1, t1}, {p2, t2}, {p0, t0}, {p2, t2}, {p3, t3}});
}

void AppendFilled(std::vector<UIVertex>& out, const Rect& rect, FillMethod method, int origin, float amount,
                  bool clockwise) {
  amount = Mathf::Clamp01(amount);
  if (amount <= 0) return;
  switch (method) {
    case FillMethod::Horizontal: {
      float w = rect.width * amount;
      // Filling a quarter of a 200 pixel width from the right gives w = 50, an offset of 150 and u
      // from 0.75 to 1, so the image is uncovered rather than squeezed.
      Rect part{origin == 1 ? rect.x + rect.width - w : rect.x, rect.y, w, rect.height};
      Rect uv{(part.x - rect.x) / rect.width, 0, amount, 1};
      AppendQuad(out, part, uv);
      return;
    }
    case FillMethod::Vertical: {
      float h = rect.height * amount;
      // With y down, a fill from the bottom must move its top edge: 30% of a height of 100 starts
      // 70 below the top, at v = 0.7.
      Rect part{rect.x, origin == 1 ? rect.y : rect.y + rect.height - h, rect.width, h};
      Rect uv{0, (part.y - rect.y) / rect.height, 1, amount};
      AppendQuad(out, part, uv);
      return;
    }
    case FillMethod::Radial360: {
      static constexpr float kOriginAngle[4] = {-90, 0, 90, 180};
      float start = kOriginAngle[std::clamp(origin, 0, 3)];
      float sweep = amount * 360.0f * (clockwise ? -1.0f : 1.0f);  // clockwise on screen = decreasing angle (y up)
      float end = start + sweep;
      // The fan's rim: the start, every corner the sweep passes, the end.
      std::vector<Vector2> rim{SquareEdge(start)};
      float dir = sweep < 0 ? -1.0f : 1.0f;
      // Corners lie at 45 degrees plus multiples of 90; this finds the first one in the sweep's
      // direction. A clockwise quarter from the bottom runs from -90 to -180, first = -135, and
      // the rim becomes bottom middle, bottom-left corner, left middle.
      float first = dir > 0 ? std::floor((start - 45) / 90) * 90 + 135 : std::ceil((start - 45) / 90) * 90 - 45;
      // Stops short of a corner that coincides with the end, since the end is pushed separately
      // and would add an empty triangle.
      for (float corner = first; dir * (end - corner) > 1e-4f; corner += 90 * dir) {
        if (dir * (corner - start) <= 1e-4f) continue;
        rim.push_back(SquareEdge(corner));
      }
      rim.push_back(SquareEdge(end));
      Vector2 centre = FromSquare(rect, {0, 0});
      for (size_t i = 0; i + 1 < rim.size(); ++i)
        Triangle(out, rect, centre, FromSquare(rect, rim[i]), FromSquare(rect, rim[i + 1]));
      return;
    }
  }
}

void AppendSliced(std::vector<UIVertex>& out, const Rect& rect, Vector4 border, Vector2 spriteSize, float pixelScale) {
  // The texture cuts below divide by the sprite size, so without one the whole image is drawn as a
  // plain quad.
  if (spriteSize.x <= 0 || spriteSize.y <= 0) {
    AppendQuad(out, rect);
    return;
  }
  // Border widths on screen, shrunk when they do not fit.
  float l = border.x * pixelScale, b = border.y * pixelScale, r = border.z * pixelScale, t = border.w * pixelScale;
  // Borders of 30 and 10 in a width of 20 scale by 0.5 to 15 and 5, which leaves no middle column.
  // The second condition prevents dividing by a zero sum.
  if (l + r > rect.width && l + r > 0) {
    float k = rect.width / (l + r);
    l *= k;
    r *= k;
  }
  if (t + b > rect.height && t + b > 0) {
    float k = rect.height / (t + b);
    t *= k;
    b *= k;
  }
  float xs[4] = {rect.x, rect.x + l, rect.x + rect.width - r, rect.x + rect.width};
  float ys[4] = {rect.y, rect.y + t, rect.y + rect.height - b, rect.y + rect.height};
  // Texture cuts use the unscaled border, so a corner shows its full artwork even when shrunk on
  // screen. A border of 8 on a 32 pixel sprite cuts at 0.25 and 0.75.
  float us[4] = {0, border.x / spriteSize.x, 1 - border.z / spriteSize.x, 1};
  float vs[4] = {0, border.w / spriteSize.y, 1 - border.y / spriteSize.y, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      Rect part{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      if (part.width <= 0 || part.height <= 0) continue;
      AppendQuad(out, part, {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]});
    }
}

float TriangleArea(const std::vector<UIVertex>& t) {
  float area = 0;
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    Vector2 a = t[i].position, b = t[i + 1].position, c = t[i + 2].position;
    // The absolute value makes winding irrelevant, so mixed orientations do not cancel;
    // overlapping triangles count twice.
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
  }
  return area;
}

}  // namespace fl
