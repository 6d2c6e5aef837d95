// Look and camera: the angle limits and recoil, smoothing and time scale, the first-person camera
// on the body, the landing dip and the third-person camera.
#include <cmath>

#include "tests/player/player_fixture.h"

namespace fl::test {
namespace {

struct ClampCase {
  float angle, min, max, expected;
};

// The table runs against both copies of the function, the one in SmoothMouseLook and the one in
// CameraControl, so a change to either alone fails here.
TEST(ClampAngle, KeepsTheRemainderAndClamps) {
  // Whole turns come off first and the sign is kept; only then do the limits apply. So 445 becomes
  // 85 by its remainder, while 100 is cut to 85. The entries 720 and -725 need two turns removed:
  // one turn would leave 360 and -365 instead of 0 and -5.
  const ClampCase cases[] = {
      {370, -360, 360, 10}, {-370, -360, 360, -10}, {720, -360, 360, 0}, {359, -360, 360, 359},
      {100, -85, 85, 85},   {-100, -85, 85, -85},   {445, -85, 85, 85},  {-445, -85, 85, -85},
      {30, -85, 85, 30},    {-725, -360, 360, -5},
  };
  for (const ClampCase& c : cases) {
    EXPECT_FLOAT_EQ(SmoothMouseLook::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
    EXPECT_FLOAT_EQ(CameraControl::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
  }
}

class LookTest : public PlayerTest {
 protected:
  void SetUp() override {
    Floor();
    SpawnRig();
    Settle();
    player->allowBulletTime = false;  // keeps the time scale where a test puts it
  }
  // Euler angles come back as 0 to 360, so looking up reads as a large x: 275 gives 85, while 30
  // (looking down) gives -30.
  float LookPitch() const {
    float x = look->transform().eulerAngles().x;
    return x > 180 ? 360 - x : -x;  // positive up
  }
};

TEST_F(LookTest, PitchStopsAtTheLimit) {
  input->SetAxis("Mouse Y", 10);
  Seconds(1.0f);
  EXPECT_FLOAT_EQ(look->rotationY, 85);
  EXPECT_FLOAT_EQ(look->inputY, 85);
  // The transform trails rotationY through the smoothing, hence half a degree of tolerance here
  // and none on the fields above.
  EXPECT_NEAR(LookPitch(), 85, 0.5f);
  input->SetAxis("Mouse Y", -10);
  Seconds(1.0f);
  EXPECT_FLOAT_EQ(look->rotationY, -85);
}

TEST_F(LookTest, PendingRecoilNarrowsThePitchLimit) {
  look->recoilY = 2;
  input->SetAxis("Mouse Y", 1);
  Seconds(1.0f);
  // The limit of 85 holds for pitch and pending recoil together: 83 + 2 = 85, which is what inputY
  // shows.
  EXPECT_FLOAT_EQ(look->rotationY, 83);
  EXPECT_FLOAT_EQ(look->inputY, 85);
}

TEST_F(LookTest, YawAccumulatesInsideAFullTurn) {
  input->SetAxis("Mouse X", 20);  // 80 degrees a frame
  // Without wrapping, the fifth frame would already reach 400; 60 frames add up to 4800 degrees.
  for (int i = 0; i < 60; ++i) {
    Steps(1);
    ASSERT_GT(look->rotationX, -360);
    ASSERT_LT(look->rotationX, 360);
  }
  input->SetAxis("Mouse X", 0);
  Seconds(1.0f);
  float yaw = look->transform().eulerAngles().y;
  // DeltaAngle is needed because the transform's yaw is 0 to 360 while rotationX can be negative:
  // 350 and -10 are the same heading.
  EXPECT_NEAR(std::fabs(Mathf::DeltaAngle(yaw, look->rotationX)), 0, 0.5f);
}

TEST_F(LookTest, SensitivityScalesTheLookDelta) {
  look->sensitivity = 2;  // the aiming component hands it to sensitivityAmt every frame
  input->SetAxis("Mouse X", 1);
  Steps(1);
  // The first frame may still use the old sensitivityAmt, so the check measures the second frame
  // alone.
  float first = look->rotationX;
  Steps(1);
  EXPECT_NEAR(look->rotationX - first, 2.0f, 1e-4f);
  EXPECT_NEAR(look->horizontalDelta, 2.0f, 1e-4f);
}

TEST_F(LookTest, InvertedPitch) {
  look->invertVerticalLook = true;
  input->SetAxis("Mouse Y", 1);
  Steps(5);
  EXPECT_LT(look->rotationY, 0);
}

TEST_F(LookTest, HalfTimeScaleTurnsAtHalfRate) {
  engine.time().timeScale = 0.5f;
  input->SetAxis("Mouse X", 1);
  Steps(1);
  float first = look->rotationX;
  Steps(1);
  // One unit on the axis turns by sensitivityAmt times the time scale, so an amount of 4 gives 2
  // degrees a frame here.
  EXPECT_NEAR(look->rotationX - first, 0.5f * look->sensitivityAmt, 1e-4f);
}

TEST_F(LookTest, SmoothingSettlesInTheSameRealTimeAtHalfTimeScale) {
  auto settleFrames = [this](float scale) {
    engine.time().timeScale = scale;
    // Lets the rotation catch up with the previous run's turn, so that only the new one is timed.
    Seconds(0.5f);
    // Dividing by the scale cancels the slower turning, so both runs have the same 60 degrees to
    // smooth.
    input->SetAxis("Mouse X", 60 / (look->sensitivityAmt * scale));  // a 60 degree turn in one frame
    Steps(1);
    input->SetAxis("Mouse X", 0);
    int frames = 1;
    // The cap of 500 frames ends the loop if the rotation never arrives.
    while (std::fabs(Mathf::DeltaAngle(look->transform().eulerAngles().y, look->rotationX)) > 1.0f &&
           frames < 500) {
      Steps(1);
      ++frames;
    }
    return frames;
  };
  int full = settleFrames(1.0f);
  int half = settleFrames(0.5f);
  // Without smoothing the count would stay at 1 and the comparison below would prove nothing.
  EXPECT_GT(full, 3);
  EXPECT_NEAR(half, full, 2);
}

TEST_F(LookTest, NoSmoothingRightAfterATeleport) {
  // This is the time the next frame will carry, so that frame counts as the moment of the
  // teleport.
  look->playerMovedTime = engine.time().time + kStep;
  input->SetAxis("Mouse X", 10);
  Steps(1);
  EXPECT_NEAR(Mathf::DeltaAngle(look->transform().eulerAngles().y, look->rotationX), 0, 0.01f);
}

TEST_F(LookTest, PauseFreezesTheLook) {
  input->Press("Pause");
  Steps(1);
  ASSERT_EQ(engine.time().timeScale, 0);
  // Taken after the pausing frame, so the exact comparisons below cover only frames with a time
  // scale of 0.
  Quaternion before = look->transform().rotation();
  float yaw = look->rotationX;
  input->SetAxis("Mouse X", 5);
  input->SetAxis("Mouse Y", 5);
  Seconds(0.5f);
  EXPECT_EQ(look->rotationX, yaw);
  EXPECT_EQ(look->transform().rotation(), before);
}

TEST_F(LookTest, FirstPersonCameraRidesAtStandingHeight) {
  Vector3 cam = camera->transform().position();
  Vector3 bodyPos = BodyPosition();
  EXPECT_NEAR(cam.x, bodyPos.x, 0.01f);
  EXPECT_NEAR(cam.z, bodyPos.z, 0.01f);
  EXPECT_NEAR(cam.y - bodyPos.y, walker->standingCamHeight, 0.02f);
  EXPECT_EQ(look->transform().position(), cam);

  // Walking, it follows the body with a short smoothing lag.
  input->SetAxis("Vertical", 1);
  Seconds(1.0f);
  // The body walks along +z, so a positive difference means the camera is behind it.
  float lag = BodyPosition().z - camera->transform().position().z;
  EXPECT_GT(lag, 0.0f);
  EXPECT_LT(lag, 0.5f);
}

TEST_F(LookTest, StrafingRollsTheCamera) {
  input->SetAxis("Horizontal", 1);
  Seconds(1.0f);
  float roll = camera->transform().localEulerAngles().z;
  // Brings the angle into -180 to 180, so a small roll to the negative side reads as -1 and not
  // 359.
  if (roll > 180) roll -= 360;
  EXPECT_LT(roll, -0.1f);
}

TEST_F(LookTest, ThirdPersonCameraOrbitsBehindAndComesBack) {
  input->Press("Toggle Camera");
  Steps(1);
  EXPECT_TRUE(camera->thirdPersonActive);
  Seconds(1.5f);
  EXPECT_TRUE(look->thirdPerson);
  float distance = Vector3::Distance(camera->transform().position(), look->transform().position());
  EXPECT_GT(distance, 2.0f);
  EXPECT_LT(camera->transform().position().z, BodyPosition().z);  // behind the body

  input->Press("Toggle Camera");  // a quick tap switches back
  Seconds(2.0f);
  EXPECT_FALSE(camera->thirdPersonActive);
  EXPECT_FALSE(look->thirdPerson);
  EXPECT_NEAR(Vector3::Distance(camera->transform().position(), look->transform().position()), 0, 0.01f);
}

TEST_F(LookTest, ThirdPersonDistanceStaysInFrontOfAWall) {
  // Centre -2.5 and depth 1 put the wall's near face at z = -2, the bound checked below.
  StaticBox("Wall", {0, 2, -2.5f}, {10, 4, 1});  // behind the body
  input->Press("Toggle Camera");
  Seconds(1.5f);
  // A camera still in first person would sit near z = 0 and pass the distance check without
  // testing it.
  ASSERT_TRUE(camera->thirdPersonActive);
  EXPECT_GT(camera->transform().position().z, -2.0f);
}

class LandingDipTest : public PlayerTest {};

TEST_F(LandingDipTest, ShortFallDipsTheWeaponOnce) {
  Floor();
  SpawnRig({0, 1.0f, 0});
  float lowest = 0;
  bool dipped = false;
  // Two seconds, far longer than a fall of one unit takes, leave time for the dip to play out and
  // return to exactly 0.
  for (int i = 0; i < 100; ++i) {
    Steps(1);
    lowest = std::min(lowest, camera->gunDown);
    if (camera->gunDown < 0) dipped = true;
  }
  EXPECT_TRUE(dipped);
  EXPECT_LT(lowest, -0.01f);
  EXPECT_EQ(camera->gunDown, 0);
  EXPECT_EQ(camera->landValue, 0);
}

}  // namespace
}  // namespace fl::test
