// The physics components as scene files name them: every field by name, the "physics" scene
// settings, mesh assets and references between components.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>

#include "platform/core/scene.h"
#include "platform/physics/character_joint.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/spring_joint.h"
#include "platform/physics/terrain_collider.h"
#include "tests/physics/physics_fixture.h"

namespace fl::test {
namespace {

// Gives each test a content folder of its own on disk, so that scenes go through the engine's
// normal loading by name. The base class builds the engine first, which is why the constructor can
// already point the scene system at the folder.
class SceneFieldsTest : public PhysicsTest {
 protected:
  SceneFieldsTest() {
    // The process id keeps test processes running at once apart, and the test's name keeps the
    // tests of this fixture apart, so no run reads or deletes another's files.
    dir = std::filesystem::temp_directory_path() /
          ("fl_physics_scene_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Creates the folder and its scenes subfolder in one call. Write relies on this, because
    // opening an ofstream does not create directories and a failed open would pass silently.
    std::filesystem::create_directories(dir / "scenes");
    engine.scenes().SetContentRoot(dir.string());
  }
  // Runs before the base destructor, so the files go while the loaded objects still exist; those
  // are destroyed afterwards.
  ~SceneFieldsTest() override { std::filesystem::remove_all(dir); }
  void Write(const std::string& name, const std::string& json) {
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load can follow. Opening truncates, so writing a name again replaces the earlier scene.
    std::ofstream(dir / "scenes" / (name + ".json")) << json;
  }
  std::filesystem::path dir;
};

TEST_F(SceneFieldsTest, EveryComponentReadsItsFieldsByName) {
  Write("Yard", R"({
    "settings": { "physics": { "gravity": [0, -5, 0], "ignoreLayerCollisions": [[8, 9]] } },
    "objects": [
      { "name": "Floor", "layer": 9, "position": [0, -0.5, 0], "components": [
        { "type": "BoxCollider", "size": [40, 1, 40], "center": [0, 0, 0],
          "material": { "dynamicFriction": 0.2, "staticFriction": 0.3, "bounciness": 0.1,
                        "frictionCombine": "Maximum", "bounceCombine": "Multiply" } } ] },
      { "name": "Crate", "position": [0, 3, 0], "components": [
        { "type": "Rigidbody", "mass": 2.5, "drag": 0.1, "angularDrag": 0.2, "useGravity": true,
          "isKinematic": false, "freezeRotation": false, "constraints": ["FreezePositionX", "FreezeRotationY"],
          "maxAngularVelocity": 50 },
        { "type": "SphereCollider", "radius": 0.25, "center": [0, 0.1, 0], "isTrigger": false },
        { "type": "CapsuleCollider", "radius": 0.3, "height": 1.5, "center": [0, 1, 0], "enabled": false } ] },
      { "name": "Ghost", "layer": 8, "position": [3, 1, 0], "components": [
        { "type": "Rigidbody" }, { "type": "BoxCollider" } ] },
      { "name": "Hinge", "position": [0, 8, 0], "components": [
        { "type": "Rigidbody", "isKinematic": true },
        { "type": "SpringJoint", "connectedBody": "/Crate", "spring": 75, "damper": 1, "minDistance": 0,
          "maxDistance": 0.5, "anchor": [0, 0, 0], "connectedAnchor": [0, 0, 0],
          "autoConfigureConnectedAnchor": true, "enableCollision": false } ] },
      { "name": "Limb", "position": [5, 8, 0], "components": [
        { "type": "Rigidbody" }, { "type": "BoxCollider" },
        { "type": "CharacterJoint", "axis": [1, 0, 0], "swingAxis": [0, 1, 0], "lowTwistLimit": -10,
          "highTwistLimit": 20, "swing1Limit": 30, "swing2Limit": 40 } ] },
      { "name": "Barrel", "position": [-5, 0.5, 0], "components": [ { "type": "MeshCollider", "mesh": "Cube" } ] },
      { "name": "Ramp", "position": [-9, 0, 0], "components": [
        { "type": "MeshCollider", "vertices": [[0, 0, 0], [0, 0, 2], [2, 1, 2], [2, 1, 0]],
          "triangles": [0, 1, 2, 0, 2, 3] } ] },
      { "name": "Hill", "position": [10, 0, 10], "components": [
        { "type": "TerrainCollider", "samplesX": 2, "samplesZ": 2, "size": [4, 1, 4], "heights": [1, 1, 1, 1] } ] }
    ] })");
  std::string error;
  // Stops the test on failure, since the lookups below dereference what they find without
  // checking.
  ASSERT_TRUE(engine.scenes().LoadNow("Yard", &error)) << error;
  auto* floor = engine.Find("Floor")->GetComponent<BoxCollider>();
  EXPECT_EQ(floor->size, (Vector3{40, 1, 40}));
  EXPECT_EQ(floor->material.frictionCombine, PhysicMaterialCombine::Maximum);
  EXPECT_EQ(floor->material.bounceCombine, PhysicMaterialCombine::Multiply);
  EXPECT_FLOAT_EQ(floor->material.staticFriction, 0.3f);
  auto* crate = engine.Find("Crate")->GetComponent<Rigidbody>();
  EXPECT_FLOAT_EQ(crate->mass, 2.5f);
  // The list of names becomes one set of flags; comparing for equality also catches a flag set by
  // mistake.
  EXPECT_EQ(crate->constraints, RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotationY);
  EXPECT_FLOAT_EQ(crate->maxAngularVelocity, 50);
  EXPECT_FALSE(engine.Find("Crate")->GetComponent<CapsuleCollider>()->enabled());
  EXPECT_FLOAT_EQ(engine.Find("Crate")->GetComponent<SphereCollider>()->radius, 0.25f);
  auto* spring = engine.Find("Hinge")->GetComponent<SpringJoint>();
  // The path "/Crate" must resolve to the very Rigidbody on that object, hence the pointer
  // comparison.
  EXPECT_EQ(spring->connectedBody.get(), crate);
  EXPECT_FLOAT_EQ(spring->maxDistance, 0.5f);
  EXPECT_FLOAT_EQ(engine.Find("Limb")->GetComponent<CharacterJoint>()->swing2Limit, 40);
  EXPECT_EQ(physics.gravity(), (Vector3{0, -5, 0}));
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(8, 9));

  // The geometry is in the world where the files put it.
  auto barrel = physics.Raycast({.origin = {-5, 5, 0}, .direction = {0, -1, 0}});
  ASSERT_TRUE(barrel);
  EXPECT_EQ(&barrel->collider->object(), engine.Find("Barrel"));
  // The barrel's centre is at y = 0.5 and the cube reaches 0.5 above it, so the ray from above
  // lands at 1.
  EXPECT_NEAR(barrel->point.y, 1.0f, 1e-3f);
  auto ramp = physics.Raycast({.origin = {-8, 5, 1}, .direction = {0, -1, 0}});
  ASSERT_TRUE(ramp);
  EXPECT_EQ(&ramp->collider->object(), engine.Find("Ramp"));
  // The ramp starts at x = -9 and climbs 1 over 2 units of x. The ray at x = -8 is 1 unit in, so
  // it meets the slope at 0.5, on the edge both triangles share.
  EXPECT_NEAR(ramp->point.y, 0.5f, 1e-3f);
  auto hill = physics.Raycast({.origin = {11, 5, 11}, .direction = {0, -1, 0}});
  ASSERT_TRUE(hill);
  // All four heights are 1 and the vertical size is 1, so the surface is flat at 1 wherever the
  // ray lands on it.
  EXPECT_NEAR(hill->point.y, 1.0f, 1e-3f);

  StepSeconds(1.0f, kStep);
  // Falling freely from y = 1 under gravity 5 for one second covers about 2.5, ending near -1.5;
  // resting on the floor would leave the centre above 0.
  EXPECT_LT(engine.Find("Ghost")->transform().position().y, -0.5f);  // layer 8 passes the layer-9 floor
  EXPECT_LT(engine.Find("Crate")->transform().position().y, 3.0f);
}

TEST_F(SceneFieldsTest, BadPhysicsValuesFailTheLoadWithTheirPlace) {
  // Pairs a broken scene with a fragment the error must contain: the offending key or value. Layer
  // 40, for instance, does not fit a 32-bit layer mask.
  struct Case {
    const char* json;
    const char* says;
  } cases[] = {
      {R"({"settings": {"physics": {"gravity": "down"}}, "objects": []})", "gravity"},
      {R"({"settings": {"physics": {"ignoreLayerCollisions": [[3, 40]]}}, "objects": []})", "ignoreLayerCollisions"},
      {R"({"settings": {"physics": {"wind": 3}}, "objects": []})", "wind"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Rigidbody", "constraints": "FreezeEverything"}]}]})",
       "FreezeEverything"},
      {R"({"objects": [{"name": "A", "components": [{"type": "BoxCollider",
           "material": {"frictionCombine": "Sum"}}]}]})", "Sum"},
      {R"({"objects": [{"name": "A", "components": [{"type": "MeshCollider", "mesh": "Teapot"}]}]})", "Teapot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Write("Bad", c.json);
    // Every pass reuses the scene name "Bad", so a cached copy must not stand in for the file just
    // written.
    engine.scenes().ClearCache();
    std::string error;
    EXPECT_FALSE(engine.scenes().LoadNow("Bad", &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace fl::test
