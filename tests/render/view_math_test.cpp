// View and projection: where points of the world land on the screen, and back.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/view_math.h"

namespace fl {
namespace {

// Projects known world points onto a 1280 x 720 screen and compares the pixels with plain
// trigonometry. Most projections are checked twice, through the direct functions and through the
// view-projection matrix, so that the two paths cannot drift apart. Pixels count from the bottom
// left with y upwards. The closing tests build a frustum from the same matrix and check which
// boxes it keeps and how bounds grow when turned.
constexpr int kW = 1280, kH = 720;

// Yaw, pitch and an off-centre position are combined, so a swapped axis or a wrong sign cannot
// cancel out as it might with a camera at the origin.
CameraView TurnedCamera() {
  CameraView c;
  c.position = {3, 2, -5};
  c.rotation = Quaternion::Euler(10, 30, 0);
  c.fieldOfView = 60;
  c.nearClip = 0.1f;
  c.farClip = 500;
  return c;
}

// Pixel of a world point through the same matrices the GPU uses.
Vector3 PixelThroughMatrices(const CameraView& c, Vector3 world) {
  Matrix4x4 vp = ViewProjectionMatrix(c, kW, kH);
  // The fourth component is 1 so that the matrix's translation applies to the point.
  Vector4 clip = vp * Vector4{world.x, world.y, world.z, 1};
  Rect r = PixelViewport(c, kW, kH);
  // Dividing by w gives -1..1 across the view, and halving and shifting turns that into 0..1 of
  // the viewport. On the full screen, x = -1 lands on pixel 0, 0 on 640 and 1 on 1280.
  return {r.x + (clip.x / clip.w * 0.5f + 0.5f) * r.width, r.y + (clip.y / clip.w * 0.5f + 0.5f) * r.height,
          clip.z / clip.w};
}

TEST(ViewMath, PointStraightAheadLandsInTheMiddleAtItsDistance) {
  CameraView c = TurnedCamera();
  Vector3 ahead = c.position + c.rotation * Vector3::Forward() * 12.0f;
  Vector3 s = WorldToScreenPoint(c, ahead, kW, kH);
  EXPECT_NEAR(s.x, 640, 1e-3);
  EXPECT_NEAR(s.y, 360, 1e-3);
  // Here z is the distance in front of the camera in world units, not the -1..1 depth that the
  // matrix path returns.
  EXPECT_NEAR(s.z, 12, 1e-4);
  Vector3 m = PixelThroughMatrices(c, ahead);
  EXPECT_NEAR(m.x, 640, 1e-2);
  EXPECT_NEAR(m.y, 360, 1e-2);
}

TEST(ViewMath, PointsAtTheEdgesOfTheFieldOfViewLandOnTheScreenEdges) {
  CameraView c = TurnedCamera();
  Vector3 f = c.rotation * Vector3::Forward(), r = c.rotation * Vector3::Right(), u = c.rotation * Vector3::Up();
  float d = 8;
  float halfH = d * std::tan(30 * kDeg2Rad);     // half of the vertical 60 degrees
  // The field of view is vertical, so the width follows from the aspect ratio: at 8 m the half
  // height is about 4.62 m and the half width about 8.21 m.
  float halfW = halfH * kW / static_cast<float>(kH);
  struct Case {
    const char* what;
    Vector3 offset;
    float px, py;
  };
  // The last case goes half of the way to each edge: 640 + 320 = 960 and 360 + 180 = 540.
  const Case cases[] = {
      {"top edge", u * halfH, 640, 720},
      {"bottom edge", u * -halfH, 640, 0},
      {"right edge", r * halfW, 1280, 360},
      {"left edge", r * -halfW, 0, 360},
      {"upper right quarter", r * (halfW * 0.5f) + u * (halfH * 0.5f), 960, 540},
  };
  for (const Case& k : cases) {
    Vector3 world = c.position + f * d + k.offset;
    Vector3 s = WorldToScreenPoint(c, world, kW, kH);
    EXPECT_NEAR(s.x, k.px, 0.05) << k.what;
    EXPECT_NEAR(s.y, k.py, 0.05) << k.what;
    Vector3 m = PixelThroughMatrices(c, world);
    EXPECT_NEAR(m.x, k.px, 0.05) << k.what << " (matrices)";
    EXPECT_NEAR(m.y, k.py, 0.05) << k.what << " (matrices)";
  }
}

TEST(ViewMath, YawTurnsTheViewTowardsTheRight) {
  // A camera yawed 90 degrees looks along +X: a point on +X is ahead, a point on +Z lies left.
  CameraView c;
  c.rotation = Quaternion::Euler(0, 90, 0);
  EXPECT_NEAR(WorldToViewportPoint(c, {10, 0, 0}, kW, kH).x, 0.5, 1e-4);
  Vector3 v = WorldToViewportPoint(c, {10, 0, 2}, kW, kH);
  EXPECT_LT(v.x, 0.5);
  // The point is 10 m in front, so it must count as being to the left and not behind.
  EXPECT_GT(v.z, 0);
}

TEST(ViewMath, DepthRunsFromMinusOneAtTheNearPlaneToOneAtTheFarPlane) {
  CameraView c = TurnedCamera();
  Vector3 f = c.rotation * Vector3::Forward();
  EXPECT_NEAR(PixelThroughMatrices(c, c.position + f * c.nearClip).z, -1, 1e-4);
  // Perspective depth is not linear, and the tolerance is wider at the far plane, 500 m out.
  EXPECT_NEAR(PixelThroughMatrices(c, c.position + f * c.farClip).z, 1, 1e-3);
}

TEST(ViewMath, ViewportRectPlacesTheCameraInPartOfTheScreen) {
  CameraView c = TurnedCamera();
  c.viewport = {0.5f, 0, 0.5f, 1};  // right half
  Vector3 ahead = c.position + c.rotation * Vector3::Forward() * 5.0f;
  Vector3 s = WorldToScreenPoint(c, ahead, kW, kH);
  // The right half starts at pixel 640 and is 640 wide, so its middle is 640 + 320 = 960.
  EXPECT_NEAR(s.x, 960, 1e-3);
  EXPECT_NEAR(s.y, 360, 1e-3);
  // The aspect ratio follows the viewport and not the window, otherwise the picture would be
  // squeezed in a split screen.
  EXPECT_NEAR(ViewportAspect(c, kW, kH), 640.0f / 720.0f, 1e-5);
}

TEST(ViewMath, ScreenPointRaysPassThroughWhatIsSeenThere) {
  CameraView c = TurnedCamera();
  const Vector3 points[] = {{4, 3, 10}, {-6, 0, 20}, {3.5f, 2.2f, -1}};
  for (Vector3 p : points) {
    Vector3 s = WorldToScreenPoint(c, p, kW, kH);
    CameraRay ray = ScreenPointToRay(c, {s.x, s.y}, kW, kH);
    Vector3 toP = p - ray.origin;
    // The point of the ray nearest to p, found by projecting onto the direction. This needs a
    // direction of unit length.
    Vector3 closest = ray.origin + ray.direction * Vector3::Dot(toP, ray.direction);
    EXPECT_LT(Vector3::Distance(closest, p), 1e-3) << p.x << "," << p.y << "," << p.z;
    // Passes the depth from the projection back in, so the round trip must return the point itself
    // and not just its ray.
    Vector3 back = ScreenToWorldPoint(c, s, kW, kH);
    EXPECT_LT(Vector3::Distance(back, p), 1e-3);
  }
}

TEST(ViewMath, OrthographicCameraMapsItsHalfSizeToTheTopEdge) {
  CameraView c;
  c.orthographic = true;
  c.orthographicSize = 4;
  c.position = {0, 0, -10};
  Vector3 s = WorldToScreenPoint(c, {0, 4, 0}, kW, kH);
  EXPECT_NEAR(s.y, 720, 1e-3);
  EXPECT_NEAR(PixelThroughMatrices(c, {0, 4, 0}).y, 720, 1e-2);
  // The half width is 4 * 16 / 9, about 7.11. This point lies 30 m deeper than the first one and
  // still meets the edge, because distance does not shrink anything in this projection.
  EXPECT_NEAR(WorldToScreenPoint(c, {4 * 1280.0f / 720.0f, 0, 30}, kW, kH).x, 1280, 1e-2);
}

TEST(ViewMath, PointsBehindTheCameraHaveNegativeDepth) {
  CameraView c = TurnedCamera();
  Vector3 behind = c.position - c.rotation * Vector3::Forward() * 3.0f;
  EXPECT_LT(WorldToScreenPoint(c, behind, kW, kH).z, 0);
}

TEST(Frustum, KeepsWhatTheCameraCanSeeAndDropsTheRest) {
  CameraView c;
  c.fieldOfView = 60;
  c.nearClip = 0.3f;
  c.farClip = 100;
  Frustum f = Frustum::FromMatrix(ViewProjectionMatrix(c, kW, kH));
  struct Case {
    const char* what;
    Bounds box;
    bool visible;
  };
  // At 10 m the view reaches about 10.3 m sideways and 5.8 m up, so the box from -12 to -8 crosses
  // the left edge. The box around the camera has no corner in view, so testing corners alone would
  // wrongly drop it.
  const Case cases[] = {
      {"ahead", {{-1, -1, 9}, {1, 1, 11}}, true},
      {"behind", {{-1, -1, -11}, {1, 1, -9}}, false},
      {"far to the left", {{-40, -1, 9}, {-38, 1, 11}}, false},
      {"straddling the left edge", {{-12, -1, 9}, {-8, 1, 11}}, true},
      {"beyond the far plane", {{-1, -1, 101}, {1, 1, 103}}, false},
      {"around the camera", {{-5, -5, -5}, {5, 5, 5}}, true},
      {"high above", {{-1, 30, 9}, {1, 32, 11}}, false},
  };
  for (const Case& k : cases) EXPECT_EQ(f.Intersects(k.box), k.visible) << k.what;
}

TEST(Frustum, TransformedBoundsEncloseTheTurnedBox) {
  Bounds unit{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  // Scale comes first, then the turn, then the move, so the unit box becomes 2 x 1 x 2 before it
  // is rotated.
  Bounds b = TransformBounds(unit, Matrix4x4::TRS({10, 0, 0}, Quaternion::Euler(0, 45, 0), {2, 1, 2}));
  float half = std::sqrt(2.0f);  // a 2 x 2 square turned 45 degrees reaches sqrt(2) from its centre
  EXPECT_NEAR(b.min.x, 10 - half, 1e-4);
  EXPECT_NEAR(b.max.x, 10 + half, 1e-4);
  EXPECT_NEAR(b.max.z, half, 1e-4);
  // A turn about the vertical axis leaves the height alone, so y keeps its half extent of 0.5.
  EXPECT_NEAR(b.max.y, 0.5f, 1e-5);
}

}  // namespace
}  // namespace fl
