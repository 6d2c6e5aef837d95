// Camera math shared by the renderer, the camera component and gameplay: view and projection
// matrices, screen and viewport mapping, rays through the screen, and frustum tests.
//
// Contract:
// - Screen points are pixels of the whole target (window or texture) with the origin at the
//   bottom-left; z is the distance in metres along the camera's forward axis. Viewport points are
//   the same normalised to 0..1 across the camera's own viewport rect.
// - Projection uses the aspect ratio of the camera's viewport in pixels; depth maps to -1..1.
// - A point behind the camera has a negative z in screen and viewport space; x and y are then
//   mirrored and meaningless, as usual.
#pragma once

#include "platform/core/math.h"
#include "platform/render/render_scene.h"

namespace fl {

struct CameraRay {
  Vector3 origin;
  Vector3 direction;  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Plane {
  Vector3 normal;     // unit length, pointing inside
  float distance = 0; // signed distance of a point p is Dot(normal, p) + distance
  float SignedDistance(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
};

struct Frustum {
  Plane planes[6];  // left, right, bottom, top, near, far
  static Frustum FromMatrix(const Matrix4x4& viewProjection);
  bool Contains(Vector3 p) const;
  bool Intersects(const Bounds& worldBounds) const;
  bool IntersectsSphere(Vector3 center, float radius) const;
};

// Axis-aligned bounds of `b` after the transform `m`.
Bounds TransformBounds(const Bounds& b, const Matrix4x4& m);

// The camera's viewport in pixels of a target of the given size.
Rect PixelViewport(const CameraView& camera, int targetWidth, int targetHeight);
float ViewportAspect(const CameraView& camera, int targetWidth, int targetHeight);

Matrix4x4 ViewMatrix(const CameraView& camera);
Matrix4x4 ProjectionMatrix(const CameraView& camera, float aspect);
Matrix4x4 ViewProjectionMatrix(const CameraView& camera, int targetWidth, int targetHeight);

Vector3 WorldToViewportPoint(const CameraView& camera, Vector3 world, int targetWidth, int targetHeight);
Vector3 WorldToScreenPoint(const CameraView& camera, Vector3 world, int targetWidth, int targetHeight);
Vector3 ViewportToWorldPoint(const CameraView& camera, Vector3 viewport, int targetWidth, int targetHeight);
Vector3 ScreenToWorldPoint(const CameraView& camera, Vector3 screen, int targetWidth, int targetHeight);
CameraRay ViewportPointToRay(const CameraView& camera, Vector2 viewport, int targetWidth, int targetHeight);
CameraRay ScreenPointToRay(const CameraView& camera, Vector2 screen, int targetWidth, int targetHeight);

// Whether a camera draws an item on `layer` (0..31).
inline bool LayerVisible(uint32_t cullingMask, int layer) {
  return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1u;
}

}  // namespace fl
