// Swimming and climbing on the rig with real physics: the water or the ladder holds the body, and
// the swimming speed and slow input smoothing apply.
#include "player/walker/water_movement.h"

#include "tests/player/player_fixture.h"

namespace fl::test {
namespace {

class WaterMovementTest : public PlayerTest {
 protected:
  void SetUp() override {
    Floor();
    SpawnRig({0, 3, 0});  // feet 3 m above the floor
  }
};

TEST_F(WaterMovementTest, SwimmingOrClimbingBodyDoesNotFallAndCountsAsGrounded) {
  for (bool climb : {false, true}) {
    SCOPED_TRACE(climb ? "climbing" : "swimming");
    (climb ? walker->climbing : walker->swimming) = true;
    rigidbody->SetVelocity({0, 0, 0});  // no buoyancy yet: the water keeps what the body brings
    float start = body->transform().position().y;
    Seconds(1.0f);
    EXPECT_TRUE(walker->grounded);
    EXPECT_FALSE(rigidbody->useGravity);
    EXPECT_NEAR(body->transform().position().y, start, 0.05f);
    walker->climbing = walker->swimming = false;
  }
  // Let go, the body falls to the floor.
  Seconds(1.5f);
  EXPECT_TRUE(rigidbody->useGravity);
  EXPECT_NEAR(body->transform().position().y, 1, 0.1f);
}

TEST_F(WaterMovementTest, SwimmerRampsToTheSwimSpeedWithSlowSmoothing) {
  walker->swimming = true;
  walker->swimSpeed = 2;
  Settle();
  input->SetAxis("Vertical", 1);
  Steps(2);
  EXPECT_FLOAT_EQ(walker->InputYLerpSpeed, WaterMovement::kSwimInputLerpSpeed);
  float earlySmoothed = walker->inputYSmoothed;
  EXPECT_LT(earlySmoothed, 0.15f);  // at 3 per second, two steps cover about a tenth
  Seconds(2.0f);
  EXPECT_NEAR(walker->speed, 2, 0.35f);
  EXPECT_GT(walker->inputYSmoothed, 0.9f);
}

}  // namespace
}  // namespace fl::test
