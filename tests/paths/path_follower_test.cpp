/*
 * Walks a PathFollower along short paths and compares its position, heading and current waypoint
 * with values worked out from speed and time. The fixture builds one path and one walker at 1 m/s,
 * so seconds stepped equal metres travelled; each test changes a few settings, steps the engine
 * and reads the result. Later tests cover pausing, an explicit waypoint list, the animator's run
 * flag and a follower loaded from a scene file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/core/scene.h"
#include "platform/paths/path_follower.h"
#include "tests/core/engine_fixture.h"

namespace fl::test {
namespace {

constexpr float kTol = 1e-3f;

// Wraps the heading around zero, so a yaw of 359.99 reads as -0.01 and can be compared with 0.
float Yaw(const Transform& t) { return Mathf::DeltaAngle(0, t.eulerAngles().y); }

void ExpectNear(Vector3 a, Vector3 b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// An L-shaped path of three points, 2 m a leg: +X, then +Z, then -X.
class PathTest : public EngineTest {
 protected:
  PathTest() {
    AnimationSystem::Install(engine);
    path = engine.CreateObject("Path");
    for (Vector3 p : {Vector3{2, 0, 0}, Vector3{2, 0, 2}, Vector3{0, 0, 2}}) {
      SceneObject* w = engine.CreateObject("P");
      w->transform().SetParent(&path->transform(), false);
      w->transform().SetLocalPosition(p);
    }
    walker = engine.CreateObject("Walker");
    walker->transform().SetPosition({0, 0.5f, 0});
    follower = walker->AddComponent<PathFollower>();
    follower->path = path;
    follower->speed = 1;
    // With 0 the heading is not rate limited: the facing test expects the full 90 degrees while
    // still on the first leg.
    follower->turnSpeed = 0;
  }
  Vector3 Pos() const { return walker->transform().position(); }

  SceneObject* path = nullptr;
  SceneObject* walker = nullptr;
  PathFollower* follower = nullptr;
};

TEST_F(PathTest, ReachesEachWaypointInOrderThenStopsAtTheLast) {
  // Only changes are recorded, so {0, 1, 2} proves that no waypoint is skipped and that the index
  // stays at 2 after the end.
  std::vector<int> order{follower->currentWaypoint};
  for (int i = 0; i < 60 * 7; ++i) {
    Step();
    if (follower->currentWaypoint != order.back()) order.push_back(follower->currentWaypoint);
    if (i == 60 * 3 - 1) ExpectNear(Pos(), {2, 0.5f, 1});  // one metre up the second leg, own height kept
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(follower->finished());
  EXPECT_FALSE(follower->moving());
  ExpectNear(Pos(), {0, 0.5f, 2});
  Step(60);
  ExpectNear(Pos(), {0, 0.5f, 2});
}

TEST_F(PathTest, LoopGoesOnFromTheLastWaypointToTheFirst) {
  follower->loop = true;
  StepSeconds(7);  // 6 m of legs, then 1 m along the closing leg back to the first point
  EXPECT_FALSE(follower->finished());
  EXPECT_EQ(follower->currentWaypoint, 0);
  Vector3 along = Vector3{2, 0, -2}.Normalized();
  ExpectNear(Pos(), Vector3{0, 0.5f, 2} + along * 1.0f, 2e-3f);
  // The closing leg is 2√2 = 2.83 m long and 1 m is done; the remaining 1.83 s plus half a second
  // puts the walker past the first point.
  StepSeconds(2 * 1.41421356f - 1 + 0.5f);
  EXPECT_EQ(follower->currentWaypoint, 1) << "round again";
}

TEST_F(PathTest, FacesTheDirectionOfTravel) {
  Step(30);
  EXPECT_NEAR(Yaw(walker->transform()), 90, 0.01f) << "heading +X";
  ExpectNear(walker->transform().forward(), {1, 0, 0});
  StepSeconds(2);
  EXPECT_NEAR(Yaw(walker->transform()), 0, 0.01f) << "heading +Z";
}

TEST_F(PathTest, TurnSpeedLimitsHowFastItTurnsIntoTheNextLeg) {
  follower->turnSpeed = 90;
  // Already facing +X, it needs no turn on the first leg, so the whole 90 degrees fall after the
  // corner.
  walker->transform().SetEulerAngles({0, 90, 0});
  StepSeconds(2);  // at the corner
  StepSeconds(0.5f);
  // Half a second at 90 degrees per second turns 45 of the 90; the tolerance of 2 allows for one
  // frame's turn of 1.5 degrees.
  EXPECT_NEAR(Yaw(walker->transform()), 45, 2.0f);
  // 1.1 s would allow 99 degrees, so a yaw of 0 also shows that the turn does not overshoot.
  StepSeconds(0.6f);
  EXPECT_NEAR(Yaw(walker->transform()), 0, 0.01f);
}

TEST_F(PathTest, PositionDoesNotDependOnTheFrameRate) {
  std::vector<Vector3> ends;
  for (float dt : {1.0f / 30, 1.0f / 60, 1.0f / 144}) {
    walker->transform().SetPosition({0, 0.5f, 0});
    // Moving the walker back is not enough: without the restart it would go on towards the second
    // waypoint.
    follower->Restart();
    StepSeconds(2.5f, dt);
    ends.push_back(Pos());
  }
  // 2 m to the corner and 0.5 m beyond. The 2 mm tolerance is below one frame of travel even at
  // 144 frames per second (7 mm).
  ExpectNear(ends[0], {2, 0.5f, 0.5f}, 2e-3f);
  ExpectNear(ends[1], ends[0], 2e-3f);
  ExpectNear(ends[2], ends[0], 2e-3f);
}

TEST_F(PathTest, FollowHeightClimbsToEachWaypoint) {
  path->transform().GetChild(0)->SetLocalPosition({2, 2, 0});
  StepSeconds(1);
  EXPECT_NEAR(Pos().y, 0.5f, 1e-6f) << "on the ground plane by default";
  follower->followHeight = true;
  // Stops on the frame that reaches the raised point; the cap of 300 frames keeps a follower that
  // never arrives from hanging the test.
  for (int i = 0; i < 300 && follower->currentWaypoint == 0; ++i) Step();
  ExpectNear(Pos(), {2, 2, 0}, 0.02f);  // within one frame of travel past it
}

TEST_F(PathTest, PausedOrSwitchedOffItStaysPut) {
  Step(30);
  Vector3 here = Pos();
  engine.time().timeScale = 0;
  Step(60);
  ExpectNear(Pos(), here, 1e-6f);
  engine.time().timeScale = 1;
  follower->SetEnabled(false);
  Step(60);
  ExpectNear(Pos(), here, 1e-6f);
  follower->SetEnabled(true);
  Step(30);
  // Exactly half a second of travel: the time spent paused or switched off is not caught up.
  ExpectNear(Pos(), here + Vector3{0.5f, 0, 0});
}

TEST_F(PathTest, ExplicitWaypointsComeFirstAndDestroyedOnesDropOut) {
  SceneObject* a = engine.CreateObject("A");
  SceneObject* b = engine.CreateObject("B");
  a->transform().SetPosition({0, 0, 1});
  b->transform().SetPosition({0, 0, 3});
  follower->waypoints = {a, b};
  // The path with its three children is still set, so a count of 2 shows that the list takes
  // precedence.
  EXPECT_EQ(follower->waypointCount(), 2);
  engine.Destroy(a);
  Step();
  EXPECT_EQ(follower->waypointCount(), 1);
  StepSeconds(4);
  EXPECT_TRUE(follower->finished());
  ExpectNear(Pos(), {0, 0.5f, 3});
}

TEST_F(PathTest, RunFlagOnTheAnimatorFollowsMovement) {
  SceneObject* model = engine.CreateObject("Model");
  model->transform().SetParent(&walker->transform(), false);
  auto* animator = model->AddComponent<Animator>();
  engine.scenes().SetContentRoot(FL_PATHS_TEST_DATA);
  ASSERT_TRUE(animator->SetController("walker"));
  follower->movingBool = "Run";  // no animator named: the one below the follower
  // Switched off before the first step, so the flag is first seen false and its later change comes
  // from the follower.
  follower->SetEnabled(false);
  Step(5);
  EXPECT_FALSE(animator->GetBool("Run"));
  follower->SetEnabled(true);
  Step(20);
  EXPECT_TRUE(animator->GetBool("Run"));
  EXPECT_TRUE(animator->IsInState("Run"));
  // No step follows before the check: switching off must clear the flag itself.
  follower->SetEnabled(false);
  EXPECT_FALSE(animator->GetBool("Run")) << "switched off: not moving";
  follower->SetEnabled(true);
  StepSeconds(7);
  EXPECT_TRUE(follower->finished());
  EXPECT_FALSE(animator->GetBool("Run")) << "at the end of the path";
  EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(PathTest, SceneFileSetsTheFollowerUpAndEnablingStartsIt) {
  // The fixture's path, walker and follower pointers are dead from here on; the test uses only
  // objects from the loaded scene.
  engine.DestroyAllObjects();
  engine.scenes().SetContentRoot(FL_PATHS_TEST_DATA);
  std::string error;
  ASSERT_TRUE(engine.scenes().LoadNow("Civilians", &error)) << error;
  SceneObject* civilian = engine.FindByPath("/Civilian");
  auto* f = civilian->GetComponent<PathFollower>();
  auto* anim = engine.FindByPath("/Civilian/Model")->GetComponent<Animator>();
  ASSERT_TRUE(f && anim);
  Step(30);
  // The follower is loaded switched off, so half a second of stepping leaves it at the start.
  ExpectNear(civilian->transform().position(), {0, 0, 0});
  f->SetEnabled(true);  // what the level watcher does when the level is won
  Step(30);
  ExpectNear(civilian->transform().position(), {0, 0, 2}, 2e-3f);
  EXPECT_TRUE(anim->GetBool("Run"));
  StepSeconds(2);
  EXPECT_TRUE(f->finished());
  ExpectNear(civilian->transform().position(), {4, 0, 4});

  auto* patrol = engine.FindByPath("/Patrol")->GetComponent<PathFollower>();
  EXPECT_TRUE(patrol->loop);
  EXPECT_EQ(patrol->waypointCount(), 2);
  EXPECT_EQ(patrol->WaypointPosition(0), (Vector3{4, 0, 4}));
}

}  // namespace
}  // namespace fl::test
