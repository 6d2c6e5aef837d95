/*
 * Checks the math and random helpers against values worked out by hand, small tables and
 * properties such as a round trip. No engine is started and the tests share no state, so each can
 * be read and run alone. Float results are compared within a tolerance, with vectors going through
 * one helper, while integer rounding and random sequences have to match exactly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/core/math.h"
#include "platform/core/random.h"

namespace fl {
namespace {

// Compares axis by axis, so a failure names the component that is off.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, EulerComposesRollThenPitchThenYaw) {
  // Yaw 90 turns forward to right; pitch 90 turns forward down; roll 90 turns up to left.
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right());
  ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), Vector3::Down());
  ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::Up(), Vector3::Left());
  // Combined: roll applies first, yaw last.
  Quaternion q = Quaternion::Euler(30, 60, 45);
  // In a quaternion product the rightmost factor acts on the vector first: roll about forward,
  // then pitch about right, then yaw about up.
  Quaternion manual = Quaternion::AngleAxis(60, Vector3::Up()) * Quaternion::AngleAxis(30, Vector3::Right()) *
                      Quaternion::AngleAxis(45, Vector3::Forward());
  ExpectNear(q * Vector3{1, 2, 3}, manual * Vector3{1, 2, 3});
}

TEST(Math, EulerAnglesRoundTrip) {
  const Vector3 cases[] = {{10, 20, 30}, {-30, 200, 5}, {80, 10, 0}, {0, 359, 0}, {45, 0, 170}};
  for (Vector3 e : cases) {
    Quaternion q = Quaternion::Euler(e);
    // Compares the rotations and not the angles, since one rotation can be written as several
    // Euler triples.
    Quaternion back = Quaternion::Euler(q.EulerAngles());
    EXPECT_LT(Quaternion::Angle(q, back), 0.01f) << e.x << " " << e.y << " " << e.z;
  }
  // A negative angle comes back as its positive equivalent: -30 + 360 = 330.
  ExpectNear(Quaternion::Euler(-30, 0, 0).EulerAngles(), {330, 0, 0}, 1e-3f);
}

TEST(Math, SlerpFollowsTheShortArcAtConstantSpeed) {
  Quaternion a = Quaternion::Euler(0, 0, 0), b = Quaternion::Euler(0, 90, 0);
  // Halfway through a 90 degree yaw is 45 degrees, where sine and cosine are both 0.7071.
  ExpectNear(Quaternion::Slerp(a, b, 0.5f) * Vector3::Forward(), Vector3{0.70710678f, 0, 0.70710678f});
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.25f)), 22.5f, 1e-3f);
  // t is clamped.
  EXPECT_NEAR(Quaternion::Angle(b, Quaternion::Slerp(a, b, 3.0f)), 0.0f, 1e-3f);
  // The negated target is the same rotation: still the short way.
  Quaternion negB{-b.x, -b.y, -b.z, -b.w};
  // Without a sign check on the two quaternions the blend would take the long way round and miss
  // the 45 degrees.
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, negB, 0.5f)), 45.0f, 1e-3f);
}

TEST(Math, DeltaAngleTable) {
  struct Case { float current, target, expected; };
  // The result lies above -180 and goes up to 180 inclusive: 0 to 270 gives 270 - 360 = -90, and 0
  // to -180 gives +180. Several turns are removed as well: -1090 - 1080 = -2170, plus six turns
  // (2160) is -10.
  const Case cases[] = {{0, 90, 90}, {0, 270, -90}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180},
                        {0, -180, 180}, {720, 30, 30}, {-90, 90, 180}, {1080, -1090, -10}};
  for (auto c : cases) EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.expected, 1e-4f) << c.current << "->" << c.target;
}

TEST(Math, RoundingHalvesToEven) {
  struct Case { float v; int expected; };
  // Plain half-up rounding would fail here at 0.5, 2.5, 44.5 and -1.5.
  const Case cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {-1.5f, -2}, {44.5f, 44}, {45.5f, 46},
                        {99.5f, 100}, {2.4f, 2}, {2.6f, 3}};
  for (auto c : cases) EXPECT_EQ(Mathf::RoundToInt(c.v), c.expected) << c.v;
}

TEST(Math, RoundingOutOfTheIntRangeSaturates) {
  // A level time of 2^31 s or more, or a NaN, must not reach an undefined conversion.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case { float v; int expected; };
  // 2147483520 is the largest float below 2^31 and must pass unchanged. Finite floats of this size
  // have no fraction, so one table serves rounding, floor and ceiling.
  const Case cases[] = {{3e9f, INT32_MAX}, {2147483648.0f, INT32_MAX}, {-3e9f, INT32_MIN}, {inf, INT32_MAX},
                        {-inf, INT32_MIN}, {nan, 0}, {2147483520.0f, 2147483520}};
  for (auto c : cases) {
    EXPECT_EQ(Mathf::RoundToInt(c.v), c.expected) << c.v;
    EXPECT_EQ(Mathf::FloorToInt(c.v), c.expected) << c.v;
    EXPECT_EQ(Mathf::CeilToInt(c.v), c.expected) << c.v;
  }
}

TEST(Math, ClampAngleKeepsTheSignOfTheRemainder) {
  // The remainder is taken first and the clamp comes after: -370 leaves -10, not 350, and 100 is
  // left alone by the remainder but cut to 60.
  EXPECT_FLOAT_EQ(Mathf::ClampAngle(370, -360, 360), 10);
  EXPECT_FLOAT_EQ(Mathf::ClampAngle(-370, -360, 360), -10);
  EXPECT_FLOAT_EQ(Mathf::ClampAngle(100, -60, 60), 60);
  EXPECT_FLOAT_EQ(Mathf::ClampAngle(-450, -60, 60), -60);  // -450 % 360 = -90
  EXPECT_FLOAT_EQ(Mathf::ClampAngle(30, -60, 60), 30);
}

TEST(Math, SmoothDampMatchesTheSpringAndNeverOvershoots) {
  // One step by hand: smoothTime 0.3, dt 0.02, from 0 to 10, v = 0.
  float omega = 2.0f / 0.3f, x = omega * 0.02f;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = -10, temp = (0 + omega * change) * 0.02f;
  float expected = 10 + (change + temp) * e;
  float v = 0;
  EXPECT_NEAR(Mathf::SmoothDamp(0, 10, v, 0.3f, 0.02f), expected, 1e-5f);
  // Over many steps it approaches and never passes the target.
  float pos = 0;
  // SmoothDamp keeps the velocity in v from call to call, so a new run has to start it at zero.
  v = 0;
  for (int i = 0; i < 500; ++i) {
    pos = Mathf::SmoothDamp(pos, 10, v, 0.3f, 0.02f);
    ASSERT_LE(pos, 10.0f);
  }
  EXPECT_NEAR(pos, 10.0f, 1e-3f);
  // Max speed caps the step.
  v = 0;
  // At speed 5 a step of 0.1 s covers at most 0.5; the bound of 0.6 leaves a margin.
  float capped = Mathf::SmoothDamp(0, 100, v, 1.0f, 0.1f, 5.0f);
  EXPECT_LT(capped, 0.6f);
}

TEST(Math, LookRotationAndMatrices) {
  Quaternion q = Quaternion::LookRotation({1, 0, 0});
  ExpectNear(q * Vector3::Forward(), Vector3::Right());
  ExpectNear(q * Vector3::Up(), Vector3::Up());
  Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
  // Scale, rotation and translation in turn: (0, 0, 1) grows to (0, 0, 2), turns to (2, 0, 0) and
  // moves to (3, 2, 3).
  ExpectNear(m.MultiplyPoint3x4({0, 0, 1}), Vector3{3, 2, 3});
  ExpectNear(m.Inverse().MultiplyPoint3x4({3, 2, 3}), Vector3{0, 0, 1});
  // A point straight ahead of a camera projects to the centre of the screen.
  Matrix4x4 proj = Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.1f, 100);
  Matrix4x4 view = Matrix4x4::View({0, 1, 0}, Quaternion::Identity());
  // The point is at the camera's height and 10 units ahead, between the near plane at 0.1 and the
  // far one at 100, so its depth falls inside -1 to 1 after the divide by w.
  Vector3 ndc = (proj * view).MultiplyPoint({0, 1, 10});
  EXPECT_NEAR(ndc.x, 0, 1e-5f);
  EXPECT_NEAR(ndc.y, 0, 1e-5f);
  EXPECT_GT(ndc.z, -1);
  EXPECT_LT(ndc.z, 1);
}

TEST(Random, SameSeedSameSequenceAndRangesAsDocumented) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    // Each generator is drawn from once per round to keep the three in step; the other seed has to
    // differ in at least one of 100 draws.
    uint32_t x = a.NextU32();
    EXPECT_EQ(x, b.NextU32());
    differs |= x != c.NextU32();
  }
  EXPECT_TRUE(differs);
  Random r(7);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 20000; ++i) {
    // The integer range leaves out its upper bound, so 0 to 3 yields 0, 1 or 2, while the float
    // range below may return either end.
    int v = r.Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    sawLow |= v == 0;
    sawHigh |= v == 2;
    float f = r.Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // An empty range yields its lower bound.
  EXPECT_EQ(r.Range(5, 5), 5);
}

}  // namespace
}  // namespace fl
