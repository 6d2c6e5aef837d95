// The NavMeshAgent component and the NavigationSystem service in a headless engine: objects walk,
// face their way, stop and resume, follow teleports, stay put off the mesh and while paused; scene
// files set agent fields and bake settings, and a second load of a scene reads the cache.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "nav_test_scenes.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/navigation_system.h"
#include "tests/core/engine_fixture.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

// Runs navigation agents through whole engine frames and checks what happens to the transforms of
// the objects that carry them. The first fixture bakes one floor with a wall in its constructor,
// so a spawned object can be placed at once; its tests then give orders, step frames and read the
// transform back. The second fixture writes scene files into a temporary content root and lets
// each scene load configure, bake or reload the mesh. Distances to goals are mostly taken in the
// ground plane, because the height an agent stands at may differ slightly from the height asked
// for.
float FlatDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

class NavAgentComponentTest : public test::EngineTest {
 protected:
  NavAgentComponentTest() : nav(InstallNavigationSystem(engine)) {
    nav.SetCacheDirectory("");
    nav.AddGeometryProvider([](Engine&, NavMeshBuildInput& in) {
      NavMeshBuildInput level = navtest::FloorWithWall();
      in = std::move(level);
    });
    nav.BuildNavMesh("test");
  }

  // The position is set before the component is added, because the agent is placed on the mesh as
  // it is added: tests read isOnNavMesh() straight after this call, with no frame between. The
  // stopping distance is a plain field and can follow later.
  NavMeshAgent* Spawn(Vector3 at, float stoppingDistance = 0) {
    SceneObject* o = engine.CreateObject("Soldier");
    o->transform().SetPosition(at);
    auto* agent = o->AddComponent<NavMeshAgent>();
    agent->stoppingDistance = stoppingDistance;
    return agent;
  }

  // Steps frames until `done` or `seconds` pass.
  template <class F>
  bool StepUntil(float seconds, F done) {
    // Counts frames at 60 per second, so 15 seconds are at most 900 steps. The predicate runs
    // after each frame and not before the first, which lets callers use it as a per-frame probe as
    // well as an end condition.
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      Step();
      if (done()) return true;
    }
    return false;
  }

  NavigationSystem& nav;
};

TEST_F(NavAgentComponentTest, WalksItsObjectAroundTheWallFacingTheWayAndArrives) {
  NavMeshAgent* agent = Spawn({0, 0, -5}, 0.5f);
  ASSERT_TRUE(agent->isOnNavMesh());
  ASSERT_TRUE(agent->SetDestination({0, 0, 5}));
  Transform& t = agent->transform();
  bool facedTheWay = false;
  bool arrived = StepUntil(15, [&] {
    Vector3 p = t.position();
    // The wall's band is widened by the agent's radius, so it is the body and not just the centre
    // that must stay out: a radius of 0.5 would forbid |z| below 0.7 wherever |x| is below 6.
    EXPECT_FALSE(std::fabs(p.z) < 0.2f + agent->radius && std::fabs(p.x) < 6.0f) << "walked through the wall";
    Vector3 v = agent->velocity();
    // Facing is judged only above 2 units per second, since a starting or braking agent may still
    // be turning. A dot product of 0.95 allows about 18 degrees of error, and one such frame is
    // enough.
    if (v.Magnitude() > 2.0f) facedTheWay |= Vector3::Dot(t.forward(), v.Normalized()) > 0.95f;
    return !agent->hasPath();
  });
  ASSERT_TRUE(arrived);
  EXPECT_TRUE(facedTheWay);
  // The stopping distance of 0.5 plus 0.06 of slack.
  EXPECT_LE(FlatDistance(t.position(), {0, 0, 5}), 0.56f);
  // Comparing the version instead of the position also catches writes that store the same value
  // again.
  uint64_t version = t.version();
  Step(60);
  EXPECT_EQ(t.version(), version) << "a standing agent does not touch its transform";
}

TEST_F(NavAgentComponentTest, OffTheMeshItIsInertUntilMovedOntoIt) {
  NavMeshAgent* agent = Spawn({40, 0, 40});
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->SetDestination({0, 0, -5}));
  Step(30);
  EXPECT_EQ(agent->transform().position(), Vector3(40, 0, 40));
  // Nothing happens at this call. The next frame sees that the object has moved, places the agent
  // and pulls the 0.3 of height down to the floor.
  agent->transform().SetPosition({-4, 0.3f, -6});
  Step();
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_NEAR(agent->transform().position().y, 0.0f, 0.25f);
  EXPECT_TRUE(agent->SetDestination({4, 0, -6}));
}

TEST_F(NavAgentComponentTest, WithoutTheServiceTheAgentIsInert) {
  // The fixture's own engine already has the navigation service, so a second loop without it is
  // needed here. The last line runs a frame to show that updating the agent also copes with its
  // absence.
  EngineLoop bare;
  SceneObject* o = bare.CreateObject("Lonely");
  auto* agent = o->AddComponent<NavMeshAgent>();
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->SetDestination({1, 0, 1}));
  EXPECT_FALSE(agent->hasPath());
  bare.Frame(1.0f / 60);
}

TEST_F(NavAgentComponentTest, FieldsTakeEffectInTheFrameTheyAreSet) {
  NavMeshAgent* agent = Spawn({-8, 0, -5});
  agent->speed = 1.0f;
  agent->SetDestination({8, 0, -5});
  Step(120);
  // 120 frames are 2 seconds, so at speed 1 the agent goes from x = -8 to about -6. The tolerance
  // leaves room for the distance lost while accelerating.
  EXPECT_NEAR(agent->transform().position().x, -8 + 2 * 1.0f, 0.25f);
  EXPECT_NEAR(agent->velocity().Magnitude(), 1.0f, 0.05f);

  agent->isStopped = true;
  // Half a second for braking, so that the braking distance is not counted as drift from the held
  // position.
  Step(30);
  Vector3 held = agent->transform().position();
  Step(60);
  EXPECT_LT(Vector3::Distance(agent->transform().position(), held), 0.01f);
  EXPECT_TRUE(agent->hasPath());

  agent->isStopped = false;
  agent->speed = 6.0f;
  // At 60 units per second squared the agent reaches speed 6 in 0.1 s, well within the 30 frames,
  // and it is still far enough from the goal not to be braking.
  agent->acceleration = 60.0f;
  Step(30);
  EXPECT_NEAR(agent->velocity().Magnitude(), 6.0f, 0.1f);
}

TEST_F(NavAgentComponentTest, TurningTheObjectWhileStoppedKeepsThePath) {
  // The NPC turns its own transform towards a target while its agent is stopped.
  NavMeshAgent* agent = Spawn({-8, 0, -5});
  agent->SetDestination({8, 0, -5});
  Step(30);
  agent->isStopped = true;
  Step(30);
  for (int i = 0; i < 30; ++i) {
    // The angles run from 0 to 29 * 3 = 87 degrees, the value checked below. Only the rotation
    // changes, and that must not be taken for a teleport, which would drop the path.
    agent->transform().SetRotation(Quaternion::Euler(0, i * 3.0f, 0));
    Step();
  }
  EXPECT_TRUE(agent->hasPath());
  EXPECT_NEAR(agent->transform().eulerAngles().y, 87.0f, 0.5f);
  agent->isStopped = false;
  EXPECT_TRUE(StepUntil(10, [&] { return !agent->hasPath(); }));
  EXPECT_LT(FlatDistance(agent->transform().position(), {8, 0, -5}), 0.1f);
}

TEST_F(NavAgentComponentTest, TeleportingTheObjectWarpsTheAgent) {
  NavMeshAgent* agent = Spawn({-8, 0, -5});
  agent->SetDestination({8, 0, -5});
  Step(30);
  // Writing the position from outside counts as a teleport in the next frame: the agent takes the
  // new place and gives up its path instead of walking back to it.
  agent->transform().SetPosition({-4, 0, 6});
  Step();
  EXPECT_LT(FlatDistance(agent->transform().position(), {-4, 0, 6}), 0.1f);
  EXPECT_FALSE(agent->hasPath());

  // Unlike a moved transform, Warp takes effect at once, so no frame is stepped before the checks.
  EXPECT_TRUE(agent->Warp({5, 1.0f, 5}));
  EXPECT_LT(FlatDistance(agent->transform().position(), {5, 0, 5}), 0.01f);
  EXPECT_NEAR(agent->transform().position().y, 0.0f, 0.25f);
  Vector3 before = agent->transform().position();
  // A failed warp must leave the transform exactly as it was, hence the comparison without
  // tolerance.
  EXPECT_FALSE(agent->Warp({60, 0, 60}));
  EXPECT_EQ(agent->transform().position(), before);

  // Moved far off the mesh from outside: the agent goes off the mesh there.
  agent->transform().SetPosition({50, 0, 50});
  Step();
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_EQ(agent->transform().position(), Vector3(50, 0, 50));
}

TEST_F(NavAgentComponentTest, NothingMovesWhilePaused) {
  NavMeshAgent* agent = Spawn({-8, 0, -5});
  agent->SetDestination({8, 0, -5});
  Step(10);
  // Frames still run at a time scale of 0 but no scaled time passes. The path has to survive the
  // pause, as the agent walks on later without a new order.
  engine.time().timeScale = 0;
  Vector3 at = agent->transform().position();
  Step(60);
  EXPECT_EQ(agent->transform().position(), at);
  engine.time().timeScale = 1;
  Step(10);
  EXPECT_GT(agent->transform().position().x, at.x);
}

TEST_F(NavAgentComponentTest, BaseOffsetKeepsTheOriginAboveTheFeet) {
  SceneObject* o = engine.CreateObject("Tall");
  o->transform().SetPosition({-8, 1.0f, -5});
  auto* agent = o->AddComponent<NavMeshAgent>();
  // Adding the component has already placed the agent with the default offset. With the offset at
  // 1, an origin at y = 1 puts the feet at y = 0, on the floor.
  agent->baseOffset = 1.0f;
  agent->SetEnabled(false);
  agent->SetEnabled(true);  // placed again with the offset set
  ASSERT_TRUE(agent->isOnNavMesh());
  agent->SetDestination({0, 0, -5});
  Step(60);
  EXPECT_NEAR(o->transform().position().y, 1.0f, 0.25f);
}

TEST_F(NavAgentComponentTest, DisableForgetsThePathAndEnablePlacesAgain) {
  NavMeshAgent* agent = Spawn({-8, 0, -5});
  agent->SetDestination({8, 0, -5});
  Step(20);
  agent->SetEnabled(false);
  // Checked without a frame between: disabling takes the agent off the mesh immediately, and
  // enabling puts it back just as directly but without its old destination.
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->hasPath());
  agent->SetEnabled(true);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->hasPath());
}

// ---- scenes --------------------------------------------------------------------------------------

class NavSceneTest : public test::EngineTest {
 protected:
  void SetUp() override {
    // Named after the running test so that tests do not share files. Removing leftovers first
    // matters for the cache too: a file from an aborted run could turn the expected first bake
    // into a cache read.
    root = fs::temp_directory_path() /
           ("fl_nav_scene_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    fs::create_directories(root / "scenes");
    engine.scenes().SetContentRoot(root.string());
    nav = &InstallNavigationSystem(engine);
    nav->SetCacheDirectory((root / "cache").string());
    nav->AddGeometryProvider([](Engine&, NavMeshBuildInput& in) { in = navtest::FloorWithWall(); });
  }
  void TearDown() override { fs::remove_all(root); }
  void WriteScene(const std::string& name, const std::string& json) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a load reads it.
    std::ofstream(root / "scenes" / (name + ".json")) << json;
  }

  fs::path root;
  NavigationSystem* nav = nullptr;
};

TEST_F(NavSceneTest, SceneSetsAgentFieldsAndBakeSettingsAndReloadsFromCache) {
  WriteScene("Outpost", R"({
    "settings": { "nav": { "agentRadius": 0.4, "cellSize": 0.25 } },
    "objects": [ { "name": "Soldier", "position": [0, 0, -5],
                   "components": [ { "type": "NavMeshAgent", "speed": 6, "acceleration": 60,
                                     "stoppingDistance": 2.5, "angularSpeed": 240, "radius": 0.4,
                                     "height": 1.8, "baseOffset": 0, "isStopped": false } ] } ] })");
  std::string error;
  ASSERT_TRUE(engine.scenes().LoadNow("Outpost", &error)) << error;
  ASSERT_TRUE(nav->navMesh());
  EXPECT_FLOAT_EQ(nav->navMesh()->settings().agentRadius, 0.4f);
  EXPECT_FLOAT_EQ(nav->navMesh()->settings().cellSize, 0.25f);
  EXPECT_TRUE(Logged("Navigation mesh baked in"));

  SceneObject* soldier = engine.Find("Soldier");
  ASSERT_TRUE(soldier);
  auto* agent = soldier->GetComponent<NavMeshAgent>();
  ASSERT_TRUE(agent);
  EXPECT_FLOAT_EQ(agent->speed, 6.0f);
  EXPECT_FLOAT_EQ(agent->stoppingDistance, 2.5f);
  EXPECT_FLOAT_EQ(agent->height, 1.8f);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_TRUE(agent->SetDestination({0, 0, 5}));
  Step(60);
  // One second at speed 6 covers at most 6 units, and the way bends round the wall, so only 3
  // units of straight displacement are required.
  EXPECT_GT(FlatDistance(soldier->transform().position(), {0, 0, -5}), 3.0f);

  // The first load logged a bake; without clearing, the check below that nothing was baked would
  // fail.
  logLines.clear();
  ASSERT_TRUE(engine.scenes().LoadNow("Outpost", &error)) << error;
  EXPECT_TRUE(Logged("Navigation mesh loaded from cache in"));
  EXPECT_FALSE(Logged("Navigation mesh baked in"));
  // Looked up afresh, because the soldier found earlier belonged to the scene before the reload.
  EXPECT_TRUE(engine.Find("Soldier")->GetComponent<NavMeshAgent>()->isOnNavMesh());
}

TEST_F(NavSceneTest, SceneWithoutNavSettingsUsesDefaultsAndBakeFalseHasNoMesh) {
  WriteScene("Custom", R"({ "settings": { "nav": { "agentRadius": 0.3 } }, "objects": [] })");
  WriteScene("Plain", R"({ "objects": [] })");
  WriteScene("Menu", R"({ "settings": { "nav": { "bake": false } },
    "objects": [ { "name": "Idle", "components": [ { "type": "NavMeshAgent" } ] } ] })");
  std::string error;
  // The order of the three loads matters: Plain must not inherit the radius of Custom, and Menu
  // must end without the mesh that Plain left behind.
  ASSERT_TRUE(engine.scenes().LoadNow("Custom", &error)) << error;
  EXPECT_FLOAT_EQ(nav->navMesh()->settings().agentRadius, 0.3f);
  ASSERT_TRUE(engine.scenes().LoadNow("Plain", &error)) << error;
  ASSERT_TRUE(nav->navMesh());
  EXPECT_FLOAT_EQ(nav->navMesh()->settings().agentRadius, NavMeshSettings{}.agentRadius);
  ASSERT_TRUE(engine.scenes().LoadNow("Menu", &error)) << error;
  EXPECT_FALSE(nav->navMesh());
  EXPECT_FALSE(engine.Find("Idle")->GetComponent<NavMeshAgent>()->isOnNavMesh());
}

TEST_F(NavSceneTest, BadNavSettingsFailTheLoadNamingTheField) {
  struct Case {
    const char* settings;
    const char* message;
  };
  const Case cases[] = {
      {R"({ "cellSize": -1 })", "cellSize"},
      {R"({ "agentRadus": 0.5 })", "unknown field \"agentRadus\""},
      {R"({ "bake": "yes" })", "bake"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    WriteScene("Broken", std::string(R"({ "settings": { "nav": )") + c.settings + R"( }, "objects": [] })");
    std::string error;
    EXPECT_FALSE(engine.scenes().LoadNow("Broken", &error));
    // The message has to name both the settings block and the offending field, so that a scene's
    // author can find it.
    EXPECT_NE(error.find("nav"), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace fl
