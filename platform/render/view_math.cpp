/*
 * Converts points between world, viewport and screen space and tests shapes against the view
 * volume. The screen functions are the viewport ones plus a rescale through PixelViewport, and
 * both work from HalfExtents and the camera's axes instead of inverting a matrix. Culling takes
 * another path: planes are extracted from a combined view-projection matrix and tested by signed
 * distance. Nothing is cached, so a conversion and its inverse agree only when given the same
 * camera and target size.
 */
#include "platform/render/view_math.h"

#include <algorithm>
#include <cmath>

namespace fl {
namespace {

// Dividing by the normal's length makes SignedDistance come out in world units, which
// IntersectsSphere needs to compare it with a radius. A near-zero normal yields a plane that
// reports distance 1 everywhere and so rejects no point.
Plane MakePlane(float a, float b, float c, float d) {
  float len = std::sqrt(a * a + b * b + c * c);
  if (len < 1e-12f) return {{0, 0, 0}, 1};
  return {{a / len, b / len, c / len}, d / len};
}

Vector3 Forward(const CameraView& c) { return c.rotation * Vector3::Forward(); }
Vector3 Right(const CameraView& c) { return c.rotation * Vector3::Right(); }
Vector3 Up(const CameraView& c) { return c.rotation * Vector3::Up(); }

// Half extents of the view at distance 1 (perspective) or at any distance (orthographic).
Vector2 HalfExtents(const CameraView& cam, float aspect) {
  float hh = cam.orthographic ? cam.orthographicSize : std::tan(cam.fieldOfView * kDeg2Rad * 0.5f);
  return {hh * aspect, hh};
}

}  // namespace

Frustum Frustum::FromMatrix(const Matrix4x4& vp) {
  // Row i of the matrix is (m[0][i], m[1][i], m[2][i], m[3][i]); clip space is -w..w on all axes.
  auto row = [&](int i) { return Vector4{vp.m[0][i], vp.m[1][i], vp.m[2][i], vp.m[3][i]}; };
  Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Frustum f;
  // Left of the view means x < -w, so inside is (row 3 + row 0) . p >= 0 and the summed rows are
  // the plane's coefficients. The right side, x <= w, gives row 3 - row 0; y and z repeat the
  // pair.
  f.planes[0] = MakePlane(r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w);
  f.planes[1] = MakePlane(r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w);
  f.planes[2] = MakePlane(r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w);
  f.planes[3] = MakePlane(r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w);
  f.planes[4] = MakePlane(r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w);
  f.planes[5] = MakePlane(r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w);
  return f;
}

bool Frustum::Contains(Vector3 p) const {
  for (const Plane& pl : planes)
    if (pl.SignedDistance(p) < 0) return false;
  return true;
}

// The test is conservative: a box beyond a frustum corner can pass each plane separately and still
// count as intersecting.
bool Frustum::Intersects(const Bounds& b) const {
  for (const Plane& pl : planes) {
    // The corner furthest along the plane's normal; if even it is outside, the box is.
    Vector3 p{pl.normal.x >= 0 ? b.max.x : b.min.x, pl.normal.y >= 0 ? b.max.y : b.min.y,
              pl.normal.z >= 0 ? b.max.z : b.min.z};
    if (pl.SignedDistance(p) < 0) return false;
  }
  return true;
}

bool Frustum::IntersectsSphere(Vector3 center, float radius) const {
  for (const Plane& pl : planes)
    if (pl.SignedDistance(center) < -radius) return false;
  return true;
}

Bounds TransformBounds(const Bounds& b, const Matrix4x4& m) {
  Vector3 c = m.MultiplyPoint3x4(b.Center());
  Vector3 e = b.Size() * 0.5f;
  Vector3 ne;
  for (int r = 0; r < 3; ++r) {
    // Absolute values stop rotated axes from cancelling. Half extents of 1 turned 45 degrees about
    // z give 0.707 + 0.707 = 1.414 in x and y.
    ne[r] = std::fabs(m.m[0][r]) * e.x + std::fabs(m.m[1][r]) * e.y + std::fabs(m.m[2][r]) * e.z;
  }
  return {c - ne, c + ne};
}

Rect PixelViewport(const CameraView& cam, int w, int h) {
  float x0 = Mathf::Clamp01(cam.viewport.x), y0 = Mathf::Clamp01(cam.viewport.y);
  // Clamping the far edge rather than the width keeps just the part on the target: x -0.25 with
  // width 0.5 on 800 pixels covers 0 to 200.
  float x1 = Mathf::Clamp01(cam.viewport.x + cam.viewport.width);
  float y1 = Mathf::Clamp01(cam.viewport.y + cam.viewport.height);
  return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

float ViewportAspect(const CameraView& cam, int w, int h) {
  Rect r = PixelViewport(cam, w, h);
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 ViewMatrix(const CameraView& cam) { return Matrix4x4::View(cam.position, cam.rotation); }

Matrix4x4 ProjectionMatrix(const CameraView& cam, float aspect) {
  if (cam.orthographic) {
    float hh = cam.orthographicSize, hw = hh * aspect;
    return Matrix4x4::Orthographic(-hw, hw, -hh, hh, cam.nearClip, cam.farClip);
  }
  return Matrix4x4::Perspective(cam.fieldOfView, aspect, cam.nearClip, cam.farClip);
}

Matrix4x4 ViewProjectionMatrix(const CameraView& cam, int w, int h) {
  // The view matrix stands on the right because it must be applied to a point first.
  return ProjectionMatrix(cam, ViewportAspect(cam, w, h)) * ViewMatrix(cam);
}

Vector3 WorldToViewportPoint(const CameraView& cam, Vector3 world, int w, int h) {
  Vector3 rel = world - cam.position;
  float z = Vector3::Dot(rel, Forward(cam));
  float x = Vector3::Dot(rel, Right(cam));
  float y = Vector3::Dot(rel, Up(cam));
  Vector2 he = HalfExtents(cam, ViewportAspect(cam, w, h));
  // Perspective shrinks offsets with depth. At a 90 degree field of view and aspect 1, a point 5
  // right and 10 ahead lands at 0.5 + 0.5 * 5 / 10 = 0.75.
  float div = cam.orthographic ? 1.0f : z;
  // Keeps a point level with the camera from dividing by zero.
  if (std::fabs(div) < 1e-12f) div = 1e-12f;
  return {0.5f + 0.5f * x / (div * he.x), 0.5f + 0.5f * y / (div * he.y), z};
}

Vector3 WorldToScreenPoint(const CameraView& cam, Vector3 world, int w, int h) {
  Vector3 v = WorldToViewportPoint(cam, world, w, h);
  Rect r = PixelViewport(cam, w, h);
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 ViewportToWorldPoint(const CameraView& cam, Vector3 v, int w, int h) {
  Vector2 he = HalfExtents(cam, ViewportAspect(cam, w, h));
  // Undoes the depth divide: x 0.75 at depth 10, with a half extent of 1, returns to 0.5 * 1 * 10
  // = 5 metres right.
  float scale = cam.orthographic ? 1.0f : v.z;
  return cam.position + Forward(cam) * v.z + Right(cam) * ((v.x * 2 - 1) * he.x * scale) +
         Up(cam) * ((v.y * 2 - 1) * he.y * scale);
}

Vector3 ScreenToWorldPoint(const CameraView& cam, Vector3 s, int w, int h) {
  Rect r = PixelViewport(cam, w, h);
  Vector3 v{r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0, s.z};
  return ViewportToWorldPoint(cam, v, w, h);
}

CameraRay ViewportPointToRay(const CameraView& cam, Vector2 v, int w, int h) {
  Vector3 onNear = ViewportToWorldPoint(cam, {v.x, v.y, cam.nearClip}, w, h);
  if (cam.orthographic) return {onNear, Forward(cam)};
  // Perspective rays fan out from the camera position, so the near point supplies the direction;
  // this requires nearClip above 0.
  return {onNear, (onNear - cam.position).Normalized()};
}

CameraRay ScreenPointToRay(const CameraView& cam, Vector2 s, int w, int h) {
  Rect r = PixelViewport(cam, w, h);
  // A viewport with no width or height maps to coordinate 0 on that axis instead of dividing by
  // zero.
  Vector2 v{r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0};
  return ViewportPointToRay(cam, v, w, h);
}

}  // namespace fl
