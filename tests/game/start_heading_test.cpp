// The start point's heading on the real player rig: the level starts facing where its start point
// faces, and walking forward goes that way.
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay_fixture.h"
#include "platform/input/input_system.h"
#include "player/smooth_mouse_look.h"

namespace gameplay_test {
namespace {

// Loads the real gameplay scene once for each start yaw, turns the level's start point before the
// first step, and checks both the look's yaw and the direction the player walks. The level
// manager's fields must also be set before that step, in which the level starts.
class StartHeadingTest : public GameplaySceneTest {};

TEST_F(StartHeadingTest, TheLevelStartsFacingItsStartPointAndWalksThatWay) {
  struct Case {
    float yaw;
    fl::Vector3 forward;
  };
  // Yaw turns from +z toward +x, so 90 faces (1, 0, 0) and 180 faces (0, 0, -1).
  const Case cases[] = {{90, {1, 0, 0}}, {-90, {-1, 0, 0}}, {180, {0, 0, -1}}, {0, {0, 0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("start yaw " + std::to_string(c.yaw));
    std::string error;
    ASSERT_TRUE(engine.scenes().LoadNow("GamePlay", &error)) << error;
    manager = engine.FindObjectOfType<LevelManager>();
    manager->isTestMode = true;
    manager->levelno = 1;
    fl::SceneObject* start = Object("/Levels/Level1/PlayerPOS");
    ASSERT_NE(start, nullptr);
    start->transform().SetRotation(fl::Quaternion::Euler(0, c.yaw, 0));
    StepSeconds(0.5f);

    auto* look = engine.FindObjectOfType<SmoothMouseLook>();
    ASSERT_NE(look, nullptr);
    // Compares by the shortest turn, since a yaw of -90 may be read back as 270.
    EXPECT_NEAR(std::fabs(fl::Mathf::DeltaAngle(look->transform().eulerAngles().y, c.yaw)), 0, 0.5f);

    fl::SceneObject* player = manager->playerObj.get();
    ASSERT_NE(player, nullptr);
    fl::Vector3 before = player->transform().position();
    auto& input = engine.Get<fl::InputSystem>();
    input.SetAxis("Vertical", 1);
    StepSeconds(0.5f);
    input.SetAxis("Vertical", 0);
    fl::Vector3 moved = player->transform().position() - before;
    // Height is dropped, so settling onto the ground does not count as walking.
    moved.y = 0;
    ASSERT_GT(moved.Magnitude(), 0.3f) << "the player walked";
    fl::Vector3 heading = moved.Normalized();
    // A dot product of 0.95 allows about 18 degrees off the expected direction.
    EXPECT_GT(fl::Vector3::Dot(heading, c.forward), 0.95f)
        << "walked toward (" << heading.x << ", " << heading.z << ")";
  }
}

}  // namespace
}  // namespace gameplay_test
