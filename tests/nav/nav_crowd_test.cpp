// Agents on a real DetourCrowd: arrival without jitter, avoidance, off-mesh placement, stop/resume,
// orders given between updates, unreachable destinations, facing, handles and crowd growth. Time is
// stepped explicitly at 60 Hz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "nav_test_scenes.h"

namespace fl {
namespace {

constexpr float kDt = 1.0f / 60.0f;

float FlatDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Steps the crowd until `done` holds or `seconds` pass; returns whether it held.
bool StepUntil(NavCrowd& crowd, float seconds, const std::function<bool()>& done) {
  for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
    crowd.Update(kDt);
    if (done()) return true;
  }
  return false;
}

class NavCrowdTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    floor_ = NavMesh::Bake(navtest::Floor(), {});
    wall_ = NavMesh::Bake(navtest::FloorWithWall(), {});
    island_ = NavMesh::Bake(navtest::FloorWithIsland(), {});
  }
  static void TearDownTestSuite() { floor_ = wall_ = island_ = nullptr; }
  static NavMeshPtr floor_, wall_, island_;
};
NavMeshPtr NavCrowdTest::floor_, NavCrowdTest::wall_, NavCrowdTest::island_;

struct ArrivalCase {
  float stoppingDistance, speed, acceleration;
};

class NavAgentArrival : public NavCrowdTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(NavAgentArrival, StopsWithinStoppingDistanceAndStandsStill) {
  const ArrivalCase c = GetParam();
  NavCrowd crowd(wall_);
  NavAgentParams p;
  p.stoppingDistance = c.stoppingDistance;
  p.speed = c.speed;
  p.acceleration = c.acceleration;
  NavAgent agent = crowd.CreateAgent({-3, 0, -6}, p);
  ASSERT_TRUE(agent.isOnNavMesh());
  const Vector3 goal(2, 0, 6);  // behind the wall
  ASSERT_TRUE(agent.SetDestination(goal));
  EXPECT_TRUE(agent.hasPath());
  // Braking is gradual: the speed never drops faster than the acceleration allows (a frame of slack).
  float lastSpeed = 0, worstDrop = 0;
  ASSERT_TRUE(StepUntil(crowd, 30, [&] {
    float speed = agent.velocity().Magnitude();
    worstDrop = std::max(worstDrop, lastSpeed - speed);
    lastSpeed = speed;
    return !agent.hasPath();
  })) << "never arrived";
  EXPECT_LE(worstDrop, c.acceleration * kDt * 1.5f + 0.02f) << "stopped abruptly";

  float d = FlatDistance(agent.position(), goal);
  EXPECT_LE(d, c.stoppingDistance + 0.06f);
  EXPECT_GE(d, c.stoppingDistance - 0.3f) << "braked late and ran past the stopping distance";
  EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::Complete);

  // Standing still for 2 s: no creeping, no orbiting.
  const Vector3 rest = agent.position();
  for (int i = 0; i < 120; ++i) {
    crowd.Update(kDt);
    EXPECT_LT(agent.velocity().Magnitude(), 0.01f);
    EXPECT_LT(Vector3::Distance(agent.position(), rest), 0.01f);
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NavAgentArrival,
                         ::testing::Values(ArrivalCase{0.0f, 3.5f, 8.0f},   // defaults
                                           ArrivalCase{1.0f, 3.5f, 8.0f},
                                           ArrivalCase{2.5f, 6.0f, 60.0f},  // a running soldier
                                           ArrivalCase{0.5f, 6.0f, 2.0f}));  // sluggish: prone to orbit

TEST_F(NavCrowdTest, AgentPlacedOffTheMeshReportsItAndIgnoresOrders) {
  NavCrowd crowd(floor_);
  NavAgent agent = crowd.CreateAgent({40, 0, 40});
  EXPECT_TRUE(agent.valid());
  EXPECT_TRUE(agent.enabled());
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_FALSE(agent.SetDestination({0, 0, 0}));
  EXPECT_FALSE(agent.hasPath());
  crowd.Update(kDt);
  EXPECT_EQ(agent.position(), Vector3(40, 0, 40));

  // Too high above the floor counts as off the mesh too.
  EXPECT_FALSE(crowd.CreateAgent({0, 6, 0}).isOnNavMesh());

  EXPECT_TRUE(agent.Warp({1, 0.5f, 1}));
  EXPECT_TRUE(agent.isOnNavMesh());
  EXPECT_NEAR(agent.position().y, 0.0f, 0.25f);
  Vector3 placed = agent.position();
  EXPECT_FALSE(agent.Warp({60, 0, 0}));  // nowhere to go: stays put
  EXPECT_TRUE(agent.isOnNavMesh());
  EXPECT_EQ(agent.position(), placed);
}

TEST_F(NavCrowdTest, AgentWithoutAMeshWaitsForOne) {
  NavCrowd crowd;
  NavAgent agent = crowd.CreateAgent({1, 0, 1});
  EXPECT_FALSE(agent.isOnNavMesh());
  crowd.Update(kDt);
  crowd.SetNavMesh(floor_);
  EXPECT_TRUE(agent.isOnNavMesh());
  EXPECT_TRUE(agent.SetDestination({5, 0, 5}));
  EXPECT_TRUE(StepUntil(crowd, 10, [&] { return !agent.hasPath(); }));
  EXPECT_LT(FlatDistance(agent.position(), {5, 0, 5}), 0.1f);
}

TEST_F(NavCrowdTest, DisableLeavesTheCrowdAndEnablePlacesAgain) {
  NavCrowd crowd(floor_);
  NavAgent agent = crowd.CreateAgent({-5, 0, 0});
  agent.SetDestination({5, 0, 0});
  StepUntil(crowd, 0.5f, [] { return false; });
  agent.SetEnabled(false);
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_FALSE(agent.hasPath());
  Vector3 at = agent.position();
  StepUntil(crowd, 0.5f, [] { return false; });
  EXPECT_EQ(agent.position(), at);
  agent.SetEnabled(true);
  EXPECT_TRUE(agent.isOnNavMesh());
  EXPECT_FALSE(agent.hasPath());
}

struct CrossingCase {
  const char* name;
  Vector3 aFrom, aTo, bFrom, bTo;
};

class NavAgentCrossing : public NavCrowdTest, public ::testing::WithParamInterface<CrossingCase> {};

TEST_P(NavAgentCrossing, AgentsAvoidEachOther) {
  const CrossingCase c = GetParam();
  NavCrowd crowd(floor_);
  NavAgent a = crowd.CreateAgent(c.aFrom), b = crowd.CreateAgent(c.bFrom);
  ASSERT_TRUE(a.SetDestination(c.aTo));
  ASSERT_TRUE(b.SetDestination(c.bTo));
  float minSeparation = 1e9f;
  bool arrived = StepUntil(crowd, 30, [&] {
    minSeparation = std::min(minSeparation, FlatDistance(a.position(), b.position()));
    return !a.hasPath() && !b.hasPath();
  });
  EXPECT_TRUE(arrived);
  EXPECT_GT(minSeparation, a.radius() + b.radius() - 0.1f);
  EXPECT_LT(FlatDistance(a.position(), c.aTo), 0.3f);
  EXPECT_LT(FlatDistance(b.position(), c.bTo), 0.3f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavAgentCrossing,
    ::testing::Values(CrossingCase{"HeadOn", {-8, 0, 0}, {8, 0, 0}, {8, 0, 0}, {-8, 0, 0}},
                      CrossingCase{"Perpendicular", {-8, 0, 0}, {8, 0, 0}, {0, 0, -8}, {0, 0, 8}},
                      CrossingCase{"Overtaking", {-8, 0, 0}, {8, 0, 0}, {-6, 0, 0.05f}, {-7, 0, 0}}),
    [](const ::testing::TestParamInfo<CrossingCase>& test) { return std::string(test.param.name); });

// Two agents walking head-on: with any avoidance quality they step aside while still metres apart,
// keep apart and arrive; without avoidance they keep their line until they touch and are pushed apart.
TEST_F(NavCrowdTest, AvoidanceQualitySetsWhetherHeadOnAgentsStepAsideEarly) {
  const struct {
    ObstacleAvoidanceType type;
    bool stepsAside;
  } cases[] = {{ObstacleAvoidanceType::None, false},
               {ObstacleAvoidanceType::LowQuality, true},
               {ObstacleAvoidanceType::MediumQuality, true},
               {ObstacleAvoidanceType::GoodQuality, true},
               {ObstacleAvoidanceType::HighQuality, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    NavCrowd crowd(floor_);
    NavAgentParams params;
    params.obstacleAvoidanceType = c.type;
    NavAgent a = crowd.CreateAgent({-8, 0, 0}, params), b = crowd.CreateAgent({8, 0, 0}, params);
    ASSERT_TRUE(a.SetDestination({8, 0, 0}));
    ASSERT_TRUE(b.SetDestination({-8, 0, 0}));
    float asideWhileApart = 0;
    bool arrived = StepUntil(crowd, 30, [&] {
      if (FlatDistance(a.position(), b.position()) > 3.0f)
        asideWhileApart = std::max({asideWhileApart, std::fabs(a.position().z), std::fabs(b.position().z)});
      return !a.hasPath() && !b.hasPath();
    });
    if (c.stepsAside) {
      EXPECT_GT(asideWhileApart, 0.05f);
      EXPECT_TRUE(arrived);
      EXPECT_LT(FlatDistance(a.position(), {8, 0, 0}), 0.3f);
    } else {
      EXPECT_LT(asideWhileApart, 0.01f);
    }
  }
}

TEST_F(NavCrowdTest, AgentsSentToTheSameSpotSettleAroundItAndStandStill) {
  NavCrowd crowd(floor_);
  std::vector<NavAgent> agents;
  for (Vector3 from : {Vector3(-8, 0, -8), Vector3(8, 0, -8), Vector3(0, 0, 8), Vector3(-8, 0, 6)}) {
    agents.push_back(crowd.CreateAgent(from));
    agents.back().SetDestination({0, 0, 0});
  }
  auto allArrived = [&] {
    for (auto& a : agents) {
      if (a.hasPath()) return false;
    }
    return true;
  };
  ASSERT_TRUE(StepUntil(crowd, 20, allArrived));
  std::vector<Vector3> rest;
  for (auto& a : agents) {
    EXPECT_LT(FlatDistance(a.position(), {0, 0, 0}), 4 * a.radius());
    rest.push_back(a.position());
  }
  StepUntil(crowd, 2, [] { return false; });
  for (size_t i = 0; i < agents.size(); ++i) {
    EXPECT_LT(Vector3::Distance(agents[i].position(), rest[i]), 0.05f) << i;
    EXPECT_LT(agents[i].velocity().Magnitude(), 0.01f) << i;
  }
}

TEST_F(NavCrowdTest, StopBrakesAndResumeContinuesTheSamePath) {
  NavCrowd crowd(floor_);
  NavAgent agent = crowd.CreateAgent({-8, 0, 0});
  agent.SetDestination({8, 0, 0});
  StepUntil(crowd, 1.0f, [] { return false; });
  ASSERT_GT(agent.velocity().Magnitude(), 1.0f);
  agent.SetStopped(true);
  StepUntil(crowd, 1.0f, [] { return false; });
  EXPECT_TRUE(agent.isStopped());
  EXPECT_LT(agent.velocity().Magnitude(), 0.01f);
  EXPECT_TRUE(agent.hasPath());
  Vector3 held = agent.position();
  StepUntil(crowd, 1.0f, [] { return false; });
  EXPECT_LT(Vector3::Distance(agent.position(), held), 0.01f);
  agent.SetStopped(false);
  EXPECT_TRUE(StepUntil(crowd, 10, [&] { return !agent.hasPath(); }));
  EXPECT_LT(FlatDistance(agent.position(), {8, 0, 0}), 0.1f);
}

// An agent held at zero speed, by a stop or by a speed of 0: it stays where it is while a walker
// passes it, the walker steers around it as around any agent, and once it walks again it walks and
// avoids exactly as an agent that never stood still.
struct HoldCase {
  const char* name;
  std::function<void(NavAgent&)> hold, release;
  friend void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }
};

class NavAgentHeld : public NavCrowdTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(NavAgentHeld, StaysPutIsAvoidedAndWalksOnAsBefore) {
  const HoldCase& c = GetParam();
  NavCrowd crowd(floor_);
  NavAgent held = crowd.CreateAgent({0, 0, 0}), walker = crowd.CreateAgent({-8, 0, 0});
  ASSERT_TRUE(held.SetDestination({8, 0, 0}));
  ASSERT_TRUE(walker.SetDestination({8, 0, 0.2f}));
  c.hold(held);
  float minSeparation = 1e9f;
  ASSERT_TRUE(StepUntil(crowd, 15, [&] {
    minSeparation = std::min(minSeparation, FlatDistance(held.position(), walker.position()));
    return !walker.hasPath();
  }));
  EXPECT_GT(minSeparation, held.radius() + walker.radius() - 0.1f);
  EXPECT_LT(FlatDistance(held.position(), {0, 0, 0}), 0.05f);
  EXPECT_TRUE(held.hasPath());

  // Released: the same head-on meeting as two fresh agents placed where these two stand now.
  NavCrowd fresh(floor_);
  NavAgent a = fresh.CreateAgent(held.position()), b = fresh.CreateAgent(walker.position());
  ASSERT_TRUE(a.SetDestination({8, 0, 0}));
  ASSERT_TRUE(walker.SetDestination({0, 0, 0}));
  ASSERT_TRUE(b.SetDestination({0, 0, 0}));
  c.release(held);
  fresh.Update(kDt);  // the held pair's first step after release plans the walker's new path
  crowd.Update(kDt);
  float asideWhileApart = 0;
  for (int i = 0; i < 8 * 60; ++i) {
    crowd.Update(kDt);
    fresh.Update(kDt);
    ASSERT_LT(Vector3::Distance(held.position(), a.position()), 1e-3f) << "step " << i;
    ASSERT_LT(Vector3::Distance(walker.position(), b.position()), 1e-3f) << "step " << i;
    if (FlatDistance(held.position(), walker.position()) > 3.0f)
      asideWhileApart = std::max(asideWhileApart, std::fabs(held.position().z));
  }
  EXPECT_GT(asideWhileApart, 0.05f);  // it stepped aside for the walker coming the other way
  EXPECT_FALSE(held.hasPath());
  EXPECT_LT(FlatDistance(held.position(), {8, 0, 0}), 0.3f);
}

// A walker that does not avoid walks into the held agent: collision handling pushes both apart, the
// held one included, as it pushes any two agents that touch.
TEST_P(NavAgentHeld, IsPushedAsideByAWalkerThatDoesNotAvoid) {
  NavCrowd crowd(floor_);
  NavAgentParams blind;
  blind.obstacleAvoidanceType = ObstacleAvoidanceType::None;
  NavAgent held = crowd.CreateAgent({0, 0, 0}), walker = crowd.CreateAgent({-8, 0, 0.1f}, blind);
  ASSERT_TRUE(held.SetDestination({6, 0, -6}));
  ASSERT_TRUE(walker.SetDestination({8, 0, 0.1f}));
  GetParam().hold(held);
  float minSeparation = 1e9f, pushed = 0;
  StepUntil(crowd, 8, [&] {
    minSeparation = std::min(minSeparation, FlatDistance(held.position(), walker.position()));
    pushed = std::max(pushed, FlatDistance(held.position(), {0, 0, 0}));
    return false;
  });
  EXPECT_GT(pushed, 0.1f);
  EXPECT_GT(minSeparation, 0.5f * (held.radius() + walker.radius()));
  // Pushed off where it stood, it still walks on to its destination.
  GetParam().release(held);
  EXPECT_TRUE(StepUntil(crowd, 15, [&] { return !held.hasPath(); }));
  EXPECT_LT(FlatDistance(held.position(), {6, 0, -6}), 0.1f);
}

// Two held agents placed overlapping by 15 cm, the second wider than the first: wider than the
// crowd was set up for, or grown wide after it was placed. Collision handling moves both apart.
TEST_P(NavAgentHeld, OverlappingHeldAgentsOfDifferentWidthsAreBothPushedApart) {
  const struct {
    const char* name;
    float placedRadius, radius;
  } cases[] = {{"placed wide", 1.4f, 1.4f}, {"grown after placing", 0.5f, 0.9f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NavCrowd crowd(floor_);
    NavAgentParams wide;
    wide.radius = c.placedRadius;
    const float apart = 0.5f + c.radius - 0.15f;
    NavAgent small = crowd.CreateAgent({0, 0, 0}), big = crowd.CreateAgent({apart, 0, 0}, wide);
    big.SetRadius(c.radius);
    GetParam().hold(small);
    GetParam().hold(big);
    StepUntil(crowd, 0.5f, [] { return false; });
    EXPECT_LT(small.position().x, -0.03f);
    EXPECT_GT(big.position().x, apart + 0.03f);
    EXPECT_GT(FlatDistance(small.position(), big.position()), apart + 0.1f);
  }
}

// Held at rest on the way round the wall, the agent still reports its path as it was; orders given
// while it stands, and a crowd that grows and is rebuilt meanwhile, hold once it walks on.
TEST_P(NavAgentHeld, KeepsItsPathThroughOrdersAndCrowdGrowthWhileStanding) {
  const HoldCase& c = GetParam();
  NavCrowd crowd(wall_);
  NavAgent agent = crowd.CreateAgent({-3, 0, -6});
  ASSERT_TRUE(agent.SetDestination({2, 0, 6}));  // behind the wall
  StepUntil(crowd, 0.5f, [] { return false; });
  c.hold(agent);
  ASSERT_TRUE(StepUntil(crowd, 2, [&] { return agent.velocity().SqrMagnitude() == 0; }));
  crowd.Update(kDt);
  const float atRest = agent.remainingDistance();
  EXPECT_NEAR(atRest, wall_->CalculatePath(agent.position(), {2, 0, 6}).Length(), 0.5f);
  EXPECT_GT(atRest, FlatDistance(agent.position(), {2, 0, 6}) + 1.0f);  // around the wall, not through it
  StepUntil(crowd, 1, [] { return false; });
  EXPECT_NEAR(agent.remainingDistance(), atRest, 1e-3f);
  EXPECT_TRUE(agent.hasPath());
  EXPECT_FALSE(agent.pathPending());
  EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::Complete);

  // The same order again changes nothing; more agents than the crowd has room for rebuild it.
  ASSERT_TRUE(agent.SetDestination({2, 0, 6}));
  std::vector<NavAgent> others;
  for (int i = 0; i < 40; ++i) others.push_back(crowd.CreateAgent({-8.0f + 0.4f * (i % 20), 0, 8.0f + (i / 20)}));
  StepUntil(crowd, 0.5f, [] { return false; });
  EXPECT_TRUE(agent.hasPath());
  EXPECT_NEAR(agent.remainingDistance(), atRest, 0.05f);
  c.release(agent);
  EXPECT_TRUE(StepUntil(crowd, 15, [&] { return !agent.hasPath(); }));
  EXPECT_LT(FlatDistance(agent.position(), {2, 0, 6}), 0.1f);

  // A new destination given while it stands is where it goes once released; a path reset while it
  // stands leaves it standing.
  ASSERT_TRUE(agent.SetDestination({-4, 0, -6}));
  StepUntil(crowd, 0.3f, [] { return false; });
  c.hold(agent);
  StepUntil(crowd, 1, [] { return false; });
  ASSERT_TRUE(agent.SetDestination({4, 0, -6}));
  StepUntil(crowd, 0.5f, [] { return false; });
  c.release(agent);
  EXPECT_TRUE(StepUntil(crowd, 15, [&] { return !agent.hasPath(); }));
  EXPECT_LT(FlatDistance(agent.position(), {4, 0, -6}), 0.1f);
  ASSERT_TRUE(agent.SetDestination({-4, 0, -6}));
  StepUntil(crowd, 0.3f, [] { return false; });
  c.hold(agent);
  StepUntil(crowd, 1, [] { return false; });
  agent.ResetPath();
  c.release(agent);
  Vector3 left = agent.position();
  StepUntil(crowd, 1, [] { return false; });
  EXPECT_FALSE(agent.hasPath());
  EXPECT_LT(FlatDistance(agent.position(), left), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavAgentHeld,
    ::testing::Values(HoldCase{"Stopped", [](NavAgent& a) { a.SetStopped(true); },
                               [](NavAgent& a) { a.SetStopped(false); }},
                      HoldCase{"ZeroSpeed", [](NavAgent& a) { a.SetSpeed(0); },
                               [](NavAgent& a) { a.SetSpeed(NavAgentParams{}.speed); }}),
    [](const ::testing::TestParamInfo<HoldCase>& test) { return std::string(test.param.name); });

// A change of speed, stop or stopping distance given between two updates holds from the next step
// on, whichever of the setters carries it.
struct MidWalkChange {
  const char* name;
  std::function<void(NavAgent&)> apply;
  float topSpeedAfter;  // the speed the agent may still have 1 s after the change
};

class NavAgentMidWalkChange : public NavCrowdTest, public ::testing::WithParamInterface<MidWalkChange> {};

TEST_P(NavAgentMidWalkChange, HoldsFromTheNextStep) {
  NavCrowd crowd(floor_);
  NavAgent agent = crowd.CreateAgent({-9, 0, 0});
  agent.SetDestination({9, 0, 0});
  StepUntil(crowd, 1.0f, [] { return false; });
  ASSERT_GT(agent.velocity().Magnitude(), 3.0f);
  GetParam().apply(agent);
  float before = agent.velocity().Magnitude();
  crowd.Update(kDt);
  // Braking starts at once: one step at the agent's acceleration.
  EXPECT_LT(agent.velocity().Magnitude(), before - 0.5f * agent.acceleration() * kDt);
  StepUntil(crowd, 1.0f, [] { return false; });
  EXPECT_LE(agent.velocity().Magnitude(), GetParam().topSpeedAfter + 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavAgentMidWalkChange,
    ::testing::Values(MidWalkChange{"Stop", [](NavAgent& a) { a.SetStopped(true); }, 0.0f},
                      MidWalkChange{"Speed", [](NavAgent& a) { a.SetSpeed(1.0f); }, 1.0f},
                      MidWalkChange{"Params",
                                    [](NavAgent& a) {
                                      NavAgentParams p = a.params();
                                      p.speed = 1.5f;
                                      a.SetParams(p);
                                    },
                                    1.5f},
                      // About 15 m from the goal: a stopping distance of 15 m leaves a few centimetres.
                      MidWalkChange{"StoppingDistance", [](NavAgent& a) { a.SetStoppingDistance(15.0f); }, 0.0f}),
    [](const ::testing::TestParamInfo<MidWalkChange>& test) { return std::string(test.param.name); });

TEST_F(NavCrowdTest, UnreachableDestinationWalksToNearestReachablePoint) {
  NavCrowd crowd(island_);
  NavAgent agent = crowd.CreateAgent({-5, 0, -5});
  ASSERT_TRUE(agent.SetDestination({5, 3, 5}));  // the roof of the block
  EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::Partial);
  EXPECT_NEAR(agent.destination().y, 0.0f, 0.3f);
  ASSERT_TRUE(StepUntil(crowd, 20, [&] { return !agent.hasPath(); }));
  EXPECT_NEAR(agent.position().y, 0.0f, 0.3f);
  EXPECT_LT(FlatDistance(agent.position(), agent.destination()), 0.1f);
  EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::Partial);
}

TEST_F(NavCrowdTest, DestinationOffTheMeshIsPartial) {
  NavCrowd crowd(floor_);
  NavAgent agent = crowd.CreateAgent({0, 0, 0});
  ASSERT_TRUE(agent.SetDestination({30, 0, 0}));
  EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::Partial);
  EXPECT_NEAR(agent.destination().x, 9.4f, 0.31f);
  ASSERT_TRUE(agent.SetDestination({3, 0.8f, 0}));  // above the floor: on the mesh
  EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::Complete);
}

TEST_F(NavCrowdTest, RemainingDistanceFollowsThePath) {
  NavCrowd crowd(wall_);
  NavAgent agent = crowd.CreateAgent({0, 0, -5});
  ASSERT_TRUE(agent.SetDestination({0, 0, 5}));
  EXPECT_TRUE(agent.pathPending());
  EXPECT_TRUE(std::isinf(agent.remainingDistance()));
  StepUntil(crowd, 0.5f, [&] { return !agent.pathPending(); });
  ASSERT_FALSE(agent.pathPending());
  float expected = wall_->CalculatePath(agent.position(), {0, 0, 5}).Length();
  EXPECT_NEAR(agent.remainingDistance(), expected, 0.5f);
  agent.ResetPath();
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.remainingDistance(), 0.0f);
}

TEST_F(NavCrowdTest, FacingTurnsTowardsTheWalkingDirectionAtAngularSpeed) {
  NavCrowd crowd(floor_);
  NavAgentParams p;
  p.angularSpeed = 90;
  NavAgent agent = crowd.CreateAgent({-8, 0, 0}, p, Quaternion::Identity());  // facing +Z
  agent.SetDestination({8, 0, 0});                                             // walking +X
  StepUntil(crowd, 0.5f, [] { return false; });
  float turned = Quaternion::Angle(Quaternion::Identity(), agent.rotation());
  EXPECT_LE(turned, 90 * 0.5f + 1);
  EXPECT_GT(turned, 20);
  StepUntil(crowd, 1.5f, [] { return false; });
  Vector3 forward = agent.rotation() * Vector3::Forward();
  EXPECT_GT(forward.x, 0.99f);
  EXPECT_NEAR(forward.y, 0.0f, 1e-3f);

  // A standing agent keeps a facing set from outside.
  StepUntil(crowd, 10, [&] { return !agent.hasPath(); });
  Quaternion set = Quaternion::Euler(0, 200, 0);
  agent.SetRotation(set);
  StepUntil(crowd, 1, [] { return false; });
  EXPECT_LT(Quaternion::Angle(agent.rotation(), set), 0.01f);
}

TEST_F(NavCrowdTest, DestroyedHandlesStayInvalidWhenSlotsAreReused) {
  NavCrowd crowd(floor_);
  NavAgent first = crowd.CreateAgent({0, 0, 0});
  NavAgent copy = first;
  first.Destroy();
  EXPECT_FALSE(first.valid());
  EXPECT_FALSE(copy.valid());
  EXPECT_FALSE(copy.SetDestination({1, 0, 1}));
  NavAgent second = crowd.CreateAgent({2, 0, 2});
  EXPECT_TRUE(second.valid());
  EXPECT_FALSE(copy.valid());
  EXPECT_EQ(crowd.agentCount(), 1);
}

TEST_F(NavCrowdTest, CrowdGrowsAndChangesMeshWithoutLosingAgents) {
  NavCrowd crowd(floor_);
  std::vector<NavAgent> agents;
  for (int i = 0; i < 40; ++i) {
    Vector3 at(-9 + (i % 10) * 2.0f, 0, -9 + (i / 10) * 1.5f);
    agents.push_back(crowd.CreateAgent(at));
    ASSERT_TRUE(agents.back().isOnNavMesh()) << i;
    ASSERT_TRUE(agents.back().SetDestination({at.x, 0, at.z + 10}));
  }
  StepUntil(crowd, 0.5f, [] { return false; });
  // Another bake of open ground, larger: agents move over with their destinations.
  NavMeshPtr larger = NavMesh::Bake(navtest::Floor(24), {});
  crowd.SetNavMesh(larger);
  for (auto& a : agents) EXPECT_TRUE(a.isOnNavMesh());
  for (auto& a : agents) EXPECT_TRUE(a.hasPath());
  StepUntil(crowd, 20, [&] {
    for (auto& a : agents) {
      if (a.hasPath()) return false;
    }
    return true;
  });
  int arrived = 0;
  for (auto& a : agents) arrived += !a.hasPath();
  EXPECT_EQ(arrived, 40);
  crowd.SetNavMesh(nullptr);
  for (auto& a : agents) EXPECT_FALSE(a.isOnNavMesh());
}

}  // namespace
}  // namespace fl
