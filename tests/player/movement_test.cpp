// The player rig on real Bullet physics: walking, the jump's velocity change, falls and their
// damage, stepping onto ledges, obstacles, and pausing.
#include <algorithm>
#include <cmath>

#include "tests/player/player_fixture.h"

namespace fl::test {
namespace {

class MovementTest : public PlayerTest {
 protected:
  void SetUp() override {
    Floor();
    SpawnRig();
    Settle();
  }
};

TEST_F(MovementTest, RigStandsOnTheFloor) {
  EXPECT_TRUE(walker->grounded);
  EXPECT_NEAR(BodyPosition().y, 1.0f, 0.05f);  // capsule of height 2 centred on the body
  EXPECT_NEAR(rigidbody->velocity().y, 0.0f, 0.05f);
  EXPECT_EQ(walker->playerHeightMod, 2.0f - 2.24f);
}

TEST_F(MovementTest, WalkingForwardReachesWalkSpeed) {
  input->SetAxis("Vertical", 1);
  Seconds(1.5f);
  // The speed ramp steps by 0.32 across a dead band of 0.2, so it alternates around the target.
  EXPECT_NEAR(rigidbody->velocity().z, walker->walkSpeed, 0.17f);
  EXPECT_NEAR(walker->speed, walker->walkSpeed, 0.17f);
  EXPECT_NEAR(rigidbody->velocity().x, 0.0f, 0.05f);
  EXPECT_GT(BodyPosition().z, 3.0f);
  EXPECT_TRUE(walker->moving);
}

TEST_F(MovementTest, WalkingBobsTheCameraByCentimetresAndAboutADegree) {
  // A walking head bobs a few centimetres and nods by about a degree; the bob clip once swung the
  // view a metre to each side and turned it ten degrees away from where the player looked.
  const float standingHeight = camera->camPos.y - BodyPosition().y;
  input->SetAxis("Vertical", 1);
  Seconds(0.5f);
  float widestSide = 0, deepestDip = 0, highest = 0, widestTurn = 0;
  for (int i = 0; i < 100; ++i) {
    Steps(1);
    const Vector3 turn = camera->transform().localEulerAngles();
    for (float angle : {turn.x, turn.y, turn.z}) widestTurn = std::max(widestTurn, std::fabs(Mathf::DeltaAngle(0, angle)));
    const Vector3 offset = camera->camPos - BodyPosition();
    widestSide = std::max(widestSide, std::fabs(Vector3::Dot(offset, body->transform().right())));
    deepestDip = std::max(deepestDip, standingHeight - offset.y);
    highest = std::max(highest, offset.y - standingHeight);
  }
  EXPECT_TRUE(walker->moving);
  EXPECT_GT(widestSide, 0.005f);  // it does bob
  EXPECT_LT(widestSide, 0.06f);
  EXPECT_LT(deepestDip, 0.08f);
  EXPECT_LT(highest, 0.03f);
  EXPECT_GT(widestTurn, 0.1f);  // it does nod
  EXPECT_LT(widestTurn, 1.5f);
}

TEST_F(MovementTest, BackwardAndStrafeSpeedsUseTheirFactors) {
  input->SetAxis("Vertical", -1);
  Seconds(1.5f);
  EXPECT_NEAR(walker->speedAmtY, walker->backwardSpeedPercentage, 0.02f);
  EXPECT_NEAR(rigidbody->velocity().z, -walker->walkSpeed * walker->backwardSpeedPercentage, 0.25f);
  input->SetAxis("Vertical", 0);
  input->SetAxis("Horizontal", 1);
  Seconds(1.5f);
  EXPECT_NEAR(walker->speedAmtX, walker->strafeSpeedPercentage, 0.02f);
  EXPECT_NEAR(rigidbody->velocity().x, walker->walkSpeed * walker->strafeSpeedPercentage, 0.25f);
}

TEST_F(MovementTest, DiagonalInputIsScaledBeforeTheSpeedFactors) {
  input->SetAxis("Vertical", 1);
  input->SetAxis("Horizontal", 1);
  Seconds(1.5f);
  EXPECT_NEAR(walker->limitStrafeSpeed, 0.7071f, 1e-4f);
  EXPECT_NEAR(walker->moveDirection.x, 0.7071f * walker->speed, 1e-3f);
  EXPECT_NEAR(walker->moveDirection.z, 0.7071f * walker->speed, 1e-3f);
}

TEST_F(MovementTest, BodyTakesTheLookYaw) {
  look->rotationX = 90;
  input->SetAxis("Vertical", 1);
  Seconds(1.5f);
  EXPECT_NEAR(body->transform().eulerAngles().y, 90.0f, 1.0f);
  EXPECT_NEAR(rigidbody->velocity().x, walker->speed, 0.05f);
  EXPECT_NEAR(rigidbody->velocity().z, 0.0f, 0.05f);
}

struct SprintStickCase {
  float moveX, moveY;
  float inputX, inputY;
};

// While the sprint is on (as the sprint rules set it), the stick is read as full deflections.
TEST_F(MovementTest, SprintReadsTheStickAgainstItsThresholds) {
  walker->sprintActive = true;
  // Stick positions; the record's radial dead zone rescales them before the walker sees them.
  const SprintStickCase cases[] = {
      {0.3f, 0.5f, 0, 1},                     // moveX 0.25: strafe ignored; forward sprint only: full forward
      {0.6f, 0.5f, 1, 1},                     // moveX 0.56: full strafe
      {-0.6f, 0.9f, -1, 1}, {0.5f, 0, 0, 1},  // moveX 0.375
      {0.55f, 0, 1, 1},                       // moveX 0.4375
  };
  for (const SprintStickCase& c : cases) {
    input->SetAxis("Horizontal", c.moveX);
    input->SetAxis("Vertical", c.moveY);
    Steps(2);
    EXPECT_EQ(walker->inputX, c.inputX) << c.moveX << ", " << c.moveY;
    EXPECT_EQ(walker->inputY, c.inputY) << c.moveX << ", " << c.moveY;
  }
}

TEST_F(MovementTest, SprintWithoutForwardOnlyEasesTowardTheStickSign) {
  walker->sprintActive = true;
  walker->forwardSprintOnly = false;
  input->SetAxis("Vertical", -0.5f);
  Steps(2);
  EXPECT_LT(walker->inputY, 0.0f);
  EXPECT_GT(walker->inputY, -1.0f);
  Seconds(1.0f);
  EXPECT_NEAR(walker->inputY, -1.0f, 1e-3f);
  input->SetAxis("Vertical", 0.3f);  // moveY 0.125 after the record's dead zone: inside dz, eases to 0
  Seconds(1.0f);
  EXPECT_NEAR(walker->inputY, 0.0f, 1e-3f);
}

TEST_F(MovementTest, JumpSpeedIsRescaledByTheCapsuleHeightAtStart) {
  EXPECT_NEAR(walker->jumpSpeed, 4.0f / (1.0f + 0.24f / 2.0f), 1e-4f);
  EXPECT_NEAR(walker->JumpVelocityChange(), std::sqrt(2.0f * 3.5714f * 9.81f), 1e-3f);
  EXPECT_NEAR(walker->JumpVelocityChange(), 8.37f, 0.01f);
}

TEST_F(MovementTest, JumpAddsItsVelocityChangeInTheNextPhysicsStep) {
  input->Press("Jump");
  Steps(1);  // the frame step starts the jump
  EXPECT_TRUE(walker->jumping);
  Steps(1);  // the world step applies it, with gravity and the extra gravity force
  float g = physics->gravity().y;
  EXPECT_NEAR(rigidbody->velocity().y, walker->JumpVelocityChange() + 2 * g * kStep, 0.05f);

  // It lands again, and the next jump needs the button released after the landing.
  Seconds(1.5f);
  EXPECT_TRUE(walker->grounded);
  EXPECT_FALSE(walker->jumping);
  EXPECT_TRUE(walker->jumpBtn);
}

TEST_F(MovementTest, HeldJumpDoesNotBunnyHop) {
  input->Hold("Jump");
  Seconds(3.0f);
  EXPECT_FALSE(walker->jumping);
  EXPECT_FALSE(walker->jumpBtn);
  EXPECT_NEAR(BodyPosition().y, 1.0f, 0.05f);
}

TEST_F(MovementTest, JumpFiresTheCameraTriggers) {
  input->Press("Jump");
  Steps(2);
  Animator* anim = camera->GetComponent<Animator>();
  ASSERT_NE(anim, nullptr);
  EXPECT_TRUE(anim->IsInState("CamJump") || anim->GetNextStateName() == "CamJump");
  Seconds(1.0f);
  EXPECT_TRUE(anim->IsInState("CamLand") || anim->GetNextStateName() == "CamLand");
}

TEST_F(MovementTest, WallAheadStopsForwardMotionAndBackingAwayWorks) {
  StaticBox("Wall", {0, 2, 3.5f}, {10, 4, 1});  // front face at z = 3
  input->SetAxis("Vertical", 1);
  Seconds(2.0f);
  EXPECT_LT(BodyPosition().z, 2.6f);
  EXPECT_NEAR(rigidbody->velocity().z, 0.0f, 0.1f);
  EXPECT_EQ(walker->inputY, 0);
  EXPECT_EQ(walker->InputYLerpSpeed, 128);

  input->SetAxis("Vertical", -1);
  Steps(2);
  EXPECT_EQ(walker->inputY, -1);
  EXPECT_LT(rigidbody->velocity().z, -0.5f);
}

TEST_F(MovementTest, PauseFreezesTheBodyAndResumeContinues) {
  input->SetAxis("Vertical", 1);
  Seconds(1.0f);
  Vector3 before = BodyPosition();
  input->Press("Pause");
  Steps(1);
  ASSERT_TRUE(player->paused);
  float speedBefore = walker->speed;
  ASSERT_EQ(engine.time().timeScale, 0);
  Vector3 paused = BodyPosition();
  Seconds(1.0f);
  EXPECT_EQ(BodyPosition(), paused);
  EXPECT_EQ(walker->speed, speedBefore);
  EXPECT_LT(Vector3::Distance(paused, before), 0.2f);

  input->Press("Pause");
  Steps(1);
  EXPECT_FALSE(player->paused);
  EXPECT_EQ(engine.time().timeScale, 1);
  Seconds(0.5f);
  EXPECT_GT(BodyPosition().z, paused.z + 1.0f);
}

// Ledges: a box of the given height in front of the body, deep enough for the down ray.
class StepUpTest : public PlayerTest {
 protected:
  void SetUp() override { Floor(); }
  // Walks toward a ledge whose front face is at z = 1.2 and returns the first step-up seen.
  struct Result {
    bool stepped = false;
    float rise = 0;
  };
  Result WalkInto(float ledgeHeight) {
    StaticBox("Ledge", {0, ledgeHeight / 2, 4.2f}, {6, ledgeHeight, 6});
    SpawnRig();
    Settle();
    Result r;
    input->SetAxis("Vertical", 1);
    for (int i = 0; i < 100 && !r.stepped; ++i) {
      float before = BodyPosition().y;
      float lastStep = walker->lastStepTime;
      Steps(1);
      if (walker->lastStepTime != lastStep) {
        r.stepped = true;
        r.rise = BodyPosition().y - before;
      }
    }
    return r;
  }
};

TEST_F(StepUpTest, LedgeAboveNineTenthsOfTheRadiusIsSteppedOnto) {
  Result r = WalkInto(0.6f);
  ASSERT_TRUE(r.stepped);
  // Half the ledge height at once (plus what the physics step moved meanwhile).
  EXPECT_NEAR(r.rise, 0.3f, 0.06f);
  Seconds(1.5f);
  EXPECT_GT(BodyPosition().z, 2.0f);
  EXPECT_NEAR(BodyPosition().y, 1.6f, 0.1f);  // standing on top
}

TEST_F(StepUpTest, LowLedgeIsNotSteppedOnto) {
  Result r = WalkInto(0.4f);  // 0.4 <= 0.9 x 0.5
  EXPECT_FALSE(r.stepped);
  EXPECT_EQ(walker->lastStepTime, -64);
}

TEST_F(StepUpTest, StepUpKeepsTheCameraSmoothingShortForAMoment) {
  Result r = WalkInto(0.6f);
  ASSERT_TRUE(r.stepped);
  EXPECT_FLOAT_EQ(camera->camSmoothSpeed, 0.12f);
  Seconds(1.0f);
  EXPECT_FLOAT_EQ(camera->camSmoothSpeed, walker->cameraSmoothSpeedAmt);
}

// Falls: the drop is measured from the height at which the ground cast first misses to the
// height at which it first hits again; damage is that drop times 2 once it is above 5.5.
class FallTest : public PlayerTest {
 protected:
  struct Fall {
    float drop = 0;    // fallStartLevel - height at landing, as the walker measures it
    float damage = 0;  // hit points lost
  };
  Fall DropFrom(float feetHeight) {
    Floor();
    SpawnRig({0, feetHeight, 0});
    Fall f;
    float hpBefore = player->hitPoints;
    float previousHeight = BodyPosition().y;
    bool wasFalling = walker->falling;
    for (int i = 0; i < 400; ++i) {
      float start = walker->fallStartLevel;
      Steps(1);
      if (wasFalling && !walker->falling) {
        // The landing step measured from the pose before that step.
        f.drop = start - previousHeight;
        break;
      }
      wasFalling = walker->falling;
      previousHeight = BodyPosition().y;
    }
    f.damage = hpBefore - player->hitPoints;
    return f;
  }
};

// The measured drop comes in steps of one physics step's travel; these starting heights give drops
// on both sides of the threshold.
TEST_F(FallTest, FallOfAboutSixUnitsDealsTwiceItsDrop) {
  Fall f = DropFrom(6.1f);
  ASSERT_NEAR(f.drop, 6.0f, 0.2f);
  EXPECT_NEAR(f.damage, 2.0f * f.drop, 1e-3f);
  EXPECT_NEAR(f.damage, 12.0f, 0.4f);
}

TEST_F(FallTest, DropBelowTheThresholdDealsNothing) {
  Fall f = DropFrom(5.2f);
  ASSERT_GT(f.drop, 5.0f);
  ASSERT_LE(f.drop, 5.5f);
  EXPECT_EQ(f.damage, 0);
}

TEST_F(FallTest, DropJustAboveTheThresholdCountsWhole) {
  Fall f = DropFrom(5.5f);
  ASSERT_GT(f.drop, 5.5f);
  ASSERT_LT(f.drop, 5.6f);
  EXPECT_NEAR(f.damage, 2.0f * f.drop, 1e-3f);  // about 11, not the 0.0x above the threshold
}

TEST_F(FallTest, LongFallDealsTwiceItsDrop) {
  Fall f = DropFrom(9.0f);
  ASSERT_GT(f.drop, 8.5f);
  EXPECT_NEAR(f.damage, 2.0f * f.drop, 1e-3f);
}

TEST_F(FallTest, GroundIsFoundWithinTheCastReachBelowTheFeet) {
  // The ground cast reaches 0.485 below the feet; the landing is handled one step later.
  Fall f = DropFrom(4.5f);
  EXPECT_GT(f.drop, 4.5f - 0.485f);
  EXPECT_LT(f.drop, 4.5f + 0.3f);
}

TEST_F(FallTest, FallingDamageAppliesTheMultiplier) {
  Floor();
  SpawnRig();
  walker->CalculateFallingDamage(6);
  EXPECT_FLOAT_EQ(player->hitPoints, 88);
  walker->fallDamageMultiplier = 0;
  walker->CalculateFallingDamage(6);
  EXPECT_FLOAT_EQ(player->hitPoints, 88);
}

}  // namespace
}  // namespace fl::test
