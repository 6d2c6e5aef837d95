// Aiming down the sights: the zoom button rules of each mode, the field of view, the kick-back of
// a shot and the free-aim dead zone.
#include <cmath>

#include "platform/render/camera.h"
#include "tests/weapons/weapon_fixture.h"
#include "weapons/ironsights.h"
#include "weapons/gun_sway.h"
#include "weapons/weapon_pivot.h"

namespace fl::test {
namespace {

class ZoomTest : public WeaponTest {
 protected:
  Ironsights& Aim() const { return *player->IronsightsComponent; }
  float Fov() { return Camera::Main(engine)->fieldOfView; }
  // The two steps after the release give the zoom rules frames in which to see the button up, so a
  // caller can check player->zoomed straight away.
  void PressZoomFor(float seconds) {
    input->Hold("Zoom");
    Seconds(seconds);
    input->Release("Zoom");
    Steps(2);
  }
};

TEST_F(ZoomTest, FieldOfViewReachesTheWeaponsZoomAndComesBack) {
  // The mode is set here rather than taken from the rig, because the second half needs the release
  // alone to end the aim.
  Aim().zoomMode = zoomType::hold;
  ASSERT_NEAR(Fov(), 75, 0.01f);
  input->Hold("Zoom");
  Seconds(0.1f);
  EXPECT_TRUE(player->zoomed);
  EXPECT_LT(Fov(), 70) << "the zoom eases in quickly (0.09 s smoothing)";
  Seconds(0.6f);
  EXPECT_NEAR(Fov(), Current()->zoomFOV, 0.1f);
  input->Release("Zoom");
  Seconds(1.0f);
  EXPECT_FALSE(player->zoomed);
  EXPECT_NEAR(Fov(), 75, 0.1f);
}

TEST_F(ZoomTest, ThirdPersonZoomFieldOfViewAppliesOnlyInThirdPerson) {
  Aim().zoomMode = zoomType::hold;
  Current()->zoomFOVTp = 40;
  input->Hold("Zoom");
  Seconds(0.8f);
  EXPECT_NEAR(Fov(), Current()->zoomFOV, 0.1f) << "first person keeps zoomFOV";
}

TEST_F(ZoomTest, SprintingForwardWidensTheViewAndMovesTheGunAside) {
  walker->sprintActive = true;  // as the sprint rules set it
  input->SetAxis("Vertical", 1);
  Seconds(1.0f);
  // Makes sure the player really walks on the ground; otherwise a wrong field of view below could
  // come from a walker that never started.
  ASSERT_TRUE(walker->moving && walker->grounded);
  EXPECT_NEAR(Fov(), Aim().sprintFov, 0.2f);
  EXPECT_NEAR(Aim().sprintXPositionAmt, Current()->sprintXPosition, 1e-4f);
  walker->sprintActive = false;
  Seconds(1.0f);
  EXPECT_NEAR(Fov(), Aim().defaultFov, 0.2f);
  input->SetAxis("Vertical", 0);
}

struct ZoomModeCase {
  zoomType mode;
  float press;         // seconds the button is held
  bool zoomedAfter;    // aiming once it is released
};

TEST_F(ZoomTest, HoldAndTapInEachMode) {
  // In `both` the length of the press decides: 0.2 s counts as a tap and leaves the aim on, as in
  // toggle, while 1.0 s counts as a hold and ends with the release.
  const ZoomModeCase cases[] = {
      {zoomType::hold, 0.2f, false},   {zoomType::hold, 1.0f, false},
      {zoomType::toggle, 0.2f, true},  {zoomType::toggle, 1.0f, true},
      {zoomType::both, 0.2f, true},    {zoomType::both, 1.0f, false},
  };
  for (const ZoomModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << ", " << c.press << " s");
    // Clears the aim that the case before may have left on, and gives the rules half a second to
    // settle before the mode changes.
    player->zoomed = false;
    Seconds(0.5f);
    Aim().zoomMode = c.mode;
    input->Hold("Zoom");
    Seconds(c.press);
    EXPECT_TRUE(player->zoomed) << "aims while the button is held";
    input->Release("Zoom");
    Steps(2);
    EXPECT_EQ(player->zoomed, c.zoomedAfter);
    if (c.zoomedAfter) {
      PressZoomFor(0.2f);  // a second tap ends a toggled aim
      EXPECT_FALSE(player->zoomed);
    }
  }
}

TEST_F(ZoomTest, NoAimWhileReloadingOrWithAWeaponThatCannotZoom) {
  Aim().zoomMode = zoomType::hold;
  Current()->canZoom = false;
  input->Hold("Zoom");
  Seconds(0.3f);
  EXPECT_FALSE(player->zoomed);
  // The button goes up and canZoom comes back before the second half, so that the next Hold is a
  // fresh press and reloading is the one thing left to refuse it.
  input->Release("Zoom");
  Steps(2);
  Current()->canZoom = true;
  Aim().reloading = true;
  input->Hold("Zoom");
  Seconds(0.3f);
  EXPECT_FALSE(player->zoomed);
}

TEST_F(ZoomTest, AShotKicksTheViewModelBackLessWhenZoomed) {
  Aim().zoomMode = zoomType::hold;
  for (bool zoomed : {false, true}) {
    SCOPED_TRACE(zoomed);
    if (zoomed) input->Hold("Zoom");
    // Long enough for the zoom to finish easing in. Taken earlier, restZ would still be moving and
    // the kick could not be told from the zoom's own travel.
    Seconds(0.6f);
    float restZ = Aim().tempGunPos.z;
    input->Press("Fire");
    for (int i = 0; i < 10 && Aim().zPosRecNext == 0; ++i) Steps(1);  // the shot waits for its slot
    float expected = zoomed ? Current()->kickBackAmtZoom : Current()->kickBackAmtUnzoom;
    EXPECT_FLOAT_EQ(Aim().zPosRecNext, expected);
    Steps(3);
    EXPECT_LT(Aim().tempGunPos.z, restZ) << "the view model moves back";
    Seconds(1.0f);
    // The target of the kick drops to exactly 0, while zPosRec only eases towards it, hence the
    // tolerance on the second check.
    EXPECT_FLOAT_EQ(Aim().zPosRecNext, 0.0f);
    EXPECT_NEAR(Aim().zPosRec, 0.0f, 0.002f) << "and returns";
    input->Release("Zoom");
  }
}

TEST_F(ZoomTest, ZoomingMovesTheViewModelToTheSightsAndSlowsTheLook) {
  Aim().zoomMode = zoomType::hold;
  Seconds(0.5f);
  float hipX = Aim().newPos.x;
  input->Hold("Zoom");
  Seconds(1.0f);
  EXPECT_NEAR(Aim().newPos.x, Current()->zoomXPosition, 0.005f);
  EXPECT_LT(Aim().newPos.x, hipX);
  EXPECT_NEAR(look->sensitivityAmt, look->sensitivity * Current()->zoomSensitivity, 1e-4f);
  EXPECT_TRUE(walker->zoomSpeed);
  input->Release("Zoom");
  Seconds(1.0f);
  EXPECT_NEAR(look->sensitivityAmt, look->sensitivity, 1e-4f);
  EXPECT_FALSE(walker->zoomSpeed);
}

TEST_F(ZoomTest, TheSwayLagsTheGunBehindATurnWithinItsSwing) {
  GunSway* sway = engine.FindObjectOfType<GunSway>();
  ASSERT_NE(sway, nullptr) << "the rig carries its sway object";
  Seconds(0.5f);
  // At rest the lag is zero, so that a value other than 0 further down can only come from the
  // turn.
  EXPECT_NEAR(Aim().side, 0, 1e-4f);
  input->SetAxis("Mouse X", 2);
  Seconds(0.3f);
  EXPECT_NE(Aim().side, 0) << "a turn pulls the gun aside";
  EXPECT_LE(std::fabs(Aim().side), sway->swingAmt + 1e-6f);
  input->SetAxis("Mouse X", 0);
  Seconds(0.5f);
  EXPECT_NEAR(Aim().side, 0, 1e-3f) << "and it settles when the turn stops";
}

// The rig's pivot, with free aim switched on by the test.
class DeadZoneTest : public ZoomTest {
 protected:
  void SetUp() override {
    ZoomTest::SetUp();
    pivot = engine.FindObjectOfType<WeaponPivot>();
    ASSERT_NE(pivot, nullptr) << "the rig carries its pivot object";
  }
  WeaponPivot* pivot = nullptr;
};

TEST_F(DeadZoneTest, LookTurnsTheWeaponUntilTheEdgeThenTheView) {
  pivot->deadzoneLooking = true;
  // The pivot's flag reaches the look only when a frame runs, so dzAiming cannot be checked before
  // this step.
  Steps(1);
  ASSERT_TRUE(look->dzAiming);
  float yaw = look->rotationX;
  input->SetAxis("Mouse X", 1);  // a degree a frame
  // At a degree a frame, 0.3 s takes the weapon past 10 degrees but not to horizontalDZ; the three
  // seconds that follow go far beyond it, and the surplus must turn the view.
  Seconds(0.3f);
  EXPECT_GT(pivot->sumX, 10);
  EXPECT_NEAR(look->rotationX, yaw, 1e-3f) << "inside the zone only the weapon turns";
  Seconds(3.0f);
  // Compared as equal, not as near: the angle is held at the limit itself however long the turn
  // goes on.
  EXPECT_FLOAT_EQ(pivot->sumX, Current()->horizontalDZ);
  EXPECT_GT(look->rotationX, yaw + 1) << "past the edge the view turns";
  input->SetAxis("Mouse X", 0);
}

TEST_F(DeadZoneTest, LeavingFreeAimWhileZoomedHandsTheWeaponsAngleToTheLook) {
  Aim().zoomMode = zoomType::hold;
  pivot->deadzoneLooking = true;
  Steps(1);
  input->SetAxis("Mouse X", 1);
  Seconds(0.4f);
  input->SetAxis("Mouse X", 0);
  Steps(1);
  // Read after the input is back at 0 and a frame has run, so this is the angle the weapon keeps
  // until the zoom begins.
  float turned = pivot->sumX;
  ASSERT_GT(turned, 10);
  float yaw = look->rotationX;
  input->Hold("Zoom");
  Seconds(0.3f);
  EXPECT_FALSE(look->dzAiming);
  // The angle moves from one holder to the other: with the weapon 20 degrees right of the view,
  // rotationX grows by 20 while sumX falls to about 0, and the direction of aim stays the same.
  EXPECT_NEAR(look->rotationX, yaw + turned, 0.5f) << "the view turns to where the weapon pointed";
  EXPECT_NEAR(pivot->sumX, 0, 0.5f);
}

TEST_F(DeadZoneTest, ZoomingSuspendsFreeAimAndReleasingResumesIt) {
  Aim().zoomMode = zoomType::hold;
  pivot->deadzoneLooking = true;
  Steps(1);
  input->Hold("Zoom");
  Seconds(0.3f);
  EXPECT_FALSE(pivot->deadzoneLooking);
  // dzAimState stays true while free aim is suspended, which tells this pause from free aim that
  // was never on.
  EXPECT_TRUE(pivot->dzAimState);
  input->Release("Zoom");
  Seconds(0.3f);
  EXPECT_TRUE(pivot->deadzoneLooking);
}

TEST_F(DeadZoneTest, DeadZoneZoomingWithANarrowScopeDoesNotStartFreeAim) {
  Aim().zoomMode = zoomType::hold;
  pivot->ToggleDeadzoneZooming();
  for (float scope : {10.0f, 55.0f}) {
    SCOPED_TRACE(scope);
    Current()->zoomFOV = scope;
    input->Hold("Zoom");
    Seconds(0.3f);
    // The expectation is worked out from the pivot's own limit: if that lies between 10 and 55,
    // the first scope must leave free aim off and the second must start it.
    EXPECT_EQ(pivot->deadzoneLooking, scope > pivot->maxFreeAimFOV);
    input->Release("Zoom");
    Seconds(0.3f);
  }
}

}  // namespace
}  // namespace fl::test
