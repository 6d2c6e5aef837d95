// The bake's geometry comes from the scene's static colliders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../core/engine_fixture.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/nav/navigation_system.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"

namespace fl::test {
namespace {

// Builds small scenes out of box colliders and checks which of them end up in the baked mesh, with
// the full set of services installed in a headless engine. Most tests create boxes, bake by hand
// and then probe the result with paths and nearby points. One instead runs the content check over
// a scene file, which must report the same unbakeable collider without a bake.
class NavCollidersTest : public EngineTest {
 protected:
  NavCollidersTest() {
    // Set before the services are installed, so that installing them already sees it. The last
    // argument replaces a value inherited from the shell.
    setenv("FRONTLINE_NAV_CACHE", "", 1);
    RunConfig config;
    config.headless = true;
    InstallServices(engine, config);
  }
  SceneObject* Box(const char* name, Vector3 pos, Vector3 size, bool isStatic = true, bool trigger = false) {
    SceneObject* o = engine.CreateObject(name);
    o->SetStatic(isStatic);
    o->transform().SetPosition(pos);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return o;
  }
};

TEST_F(NavCollidersTest, StaticCollidersMakeTheMeshAndAWallIsWalkedAround) {
  // The box is centred on its position, so a height of 1 at y = -0.5 puts the top of the floor at
  // y = 0.
  Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  Box("Wall", {0, 1, 0}, {1, 2, 12});
  Box("Crate", {5, 0.5f, 5}, {1, 1, 1}, /*isStatic=*/false);  // moves: not part of the bake
  Box("Zone", {-5, 1, -5}, {2, 2, 2}, true, /*trigger=*/true);
  NavigationSystem& nav = engine.Get<NavigationSystem>();
  ASSERT_NE(nav.BuildNavMesh("test"), nullptr);
  NavMeshPath path = nav.navMesh()->CalculatePath({-4, 0, 0}, {4, 0, 0});
  ASSERT_EQ(path.status, NavMeshPathStatus::Complete);
  // The straight line is 8 long. The wall spans z from -6 to 6, so a real detour is far longer
  // than the 9 required.
  EXPECT_GT(path.Length(), 8.0f + 1.0f);  // around the wall's end, not through it
  // The dynamic crate and the trigger leave the floor under them walkable.
  EXPECT_TRUE(nav.navMesh()->SamplePosition({5, 0, 5}, 0.3f).has_value());
  // The zone reaches 1 unit from this point, so a search radius of 0.3 cannot find floor beside
  // it.
  EXPECT_TRUE(nav.navMesh()->SamplePosition({-5, 0, -5}, 0.3f).has_value());
}

TEST_F(NavCollidersTest, AColliderBeyondTheBakeableExtentIsLeftOutAndNamed) {
  Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  Box("FarAway", {1e12f, 0, 0}, {1, 1, 1});
  SceneObject* huge = Box("Huge", {0, 0, 30}, {1, 1, 1});
  // Too large rather than too far: the scale stretches a unit box to 1.5e9 on either side of its
  // centre, while FarAway is small but placed at 1e12.
  huge->transform().SetLocalScale({3e9f, 1, 3e9f});
  NavigationSystem& nav = engine.Get<NavigationSystem>();
  ASSERT_NE(nav.BuildNavMesh("test"), nullptr);
  EXPECT_TRUE(nav.navMesh()->SamplePosition({0, 0, 0}, 0.5f).has_value());
  EXPECT_TRUE(Logged("the static collider of \"/FarAway\" reaches further than"));
  EXPECT_TRUE(Logged("the static collider of \"/Huge\" reaches further than"));
}

TEST_F(NavCollidersTest, CheckContentFindsAColliderTheBakeWouldLeaveOut) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("fl_nav_check_" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  fs::create_directories(dir / "templates");
  std::ofstream(dir / "scenes" / "Far.json") << R"({"objects": [
    {"name": "Floor", "static": true, "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Moving", "position": [1e12, 0, 0], "components": [{"type": "BoxCollider"}]},
    {"name": "Group", "children": [
      {"name": "Huge", "static": true, "scale": [3e9, 1, 3e9], "components": [{"type": "BoxCollider"}]}]}]})";
  engine.scenes().SetContentRoot(dir.string());
  std::vector<std::string> problems = engine.scenes().CheckAll();
  // Removed before the assertions, since a failing ASSERT returns at once and would leave the
  // directory behind.
  fs::remove_all(dir);
  ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0]);  // not the moving one
  // The object is named by its full path through its parent, so nested objects with equal names
  // can be told apart.
  EXPECT_NE(problems[0].find("Far.json: the static collider of \"/Group/Huge\" reaches further than"), std::string::npos)
      << problems[0];
}

TEST_F(NavCollidersTest, OnlyTheWalkableLayersCount) {
  SceneObject* floor = Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  floor->SetLayer(9);
  NavigationSystem& nav = engine.Get<NavigationSystem>();
  NavSceneSettings settings;
  settings.walkableLayers = LayerMask::Of({0});
  nav.SetSceneSettings(settings);
  // The only static collider is on layer 9, outside the mask, which leaves no geometry and so no
  // mesh. Adding the layer to the mask is the only change before the second bake.
  EXPECT_EQ(nav.BuildNavMesh("test"), nullptr);
  settings.walkableLayers = LayerMask::Of({0, 9});
  nav.SetSceneSettings(settings);
  EXPECT_NE(nav.BuildNavMesh("test"), nullptr);
}

}  // namespace
}  // namespace fl::test
