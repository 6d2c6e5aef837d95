// The view-model chain of the real player rig: weapon root -> sway -> pivot -> weapons. The gun
// lags behind turns and returns, rolls with the strafe, the sway and the pivot's animation about
// its muzzle, turns on its own in free aim, and the shots still leave from the camera.
#include <algorithm>
#include <cmath>

#include "tests/weapons/weapon_fixture.h"
#include "weapons/gun_sway.h"
#include "weapons/ironsights.h"
#include "weapons/weapon_pivot.h"

namespace fl::test {
FL_REGISTER_COMPONENT(DamageTaker)
namespace {

// Degrees that `to` is turned right of `from` about the vertical.
float YawBetween(Vector3 from, Vector3 to) {
  auto yaw = [](Vector3 v) { return std::atan2(v.x, v.z) * kRad2Deg; };
  return Mathf::DeltaAngle(yaw(from), yaw(to));
}

class RigSwayTest : public WeaponTest {
 protected:
  void SetUp() override {
    WeaponTest::SetUp();
    sway = engine.FindObjectOfType<GunSway>();
    pivot = engine.FindObjectOfType<WeaponPivot>();
    ASSERT_NE(sway, nullptr);
    ASSERT_NE(pivot, nullptr);
  }
  Ironsights& Aim() const { return *player->IronsightsComponent; }
  Transform& Model() const { return Current()->weaponMesh->transform(); }
  Transform& Muzzle() const { return Current()->muzzleFlash->transform(); }
  float ModelRoll() const { return Mathf::DeltaAngle(0, Model().localEulerAngles().z); }

  GunSway* sway = nullptr;
  WeaponPivot* pivot = nullptr;
};

TEST_F(RigSwayTest, WeaponsHangBelowTheSwayAndThePivot) {
  Transform* hands = pivot->childTransform ? &pivot->childTransform->transform() : nullptr;
  ASSERT_NE(hands, nullptr) << "the pivot pitches a child of its own";
  EXPECT_EQ(hands->parent(), &pivot->transform());
  EXPECT_EQ(pivot->transform().parent(), &sway->transform());
  EXPECT_EQ(sway->transform().parent(), &inventory->transform());
  EXPECT_EQ(&inventory->object(), player->weaponObj.get()) << "the inventory stays on the weapon root";
  for (int slot = kUnarmed; slot <= kGrenade; ++slot) {
    SCOPED_TRACE(slot);
    ASSERT_NE(Weapon(slot), nullptr);
    EXPECT_EQ(Weapon(slot)->transform().parent(), hands);
  }
  EXPECT_EQ(inventory->grenadeOrder.size(), 1u);
  EXPECT_EQ(inventory->grenadeOrder[0].get(), inventory->weaponOrder[kGrenade].get());
  // Every component finds the rig's sway and pivot.
  EXPECT_EQ(Aim().WeaponPivotComponent.get(), pivot);
  EXPECT_EQ(camera->GunSwayComponent.get(), sway);
  EXPECT_EQ(walker->WeaponPivotComponent.get(), pivot);
  EXPECT_EQ(Current()->WeaponPivotComponent.get(), pivot);
  EXPECT_EQ(pivot->GunSwayComponent.get(), sway);
  EXPECT_EQ(sway->PlayerWeaponsComponent.get(), inventory);
  EXPECT_FALSE(pivot->noDeadzoneAiming) << "free aim is offered (toggled by its key)";
  EXPECT_FALSE(pivot->deadzoneLooking) << "and starts off";
}

TEST_F(RigSwayTest, ATurnLagsTheGunAndItReturnsWithoutJitter) {
  Seconds(0.5f);
  float restX = Current()->transform().localPosition().x;
  float restRoll = Current()->rollRot;
  input->SetAxis("Mouse X", 2);  // turning right
  float previous = restX, largestStep = 0, lowest = restX;
  for (int i = 0; i < 20; ++i) {
    Steps(1);
    float x = Current()->transform().localPosition().x;
    largestStep = std::max(largestStep, std::fabs(x - previous));
    lowest = std::min(lowest, x);
    previous = x;
  }
  EXPECT_LT(Aim().side, 0) << "the gun lags to the left of a right turn";
  EXPECT_LT(lowest, restX - 0.005f);
  EXPECT_LT(Current()->rollRot, restRoll) << "and rolls with its lag";
  EXPECT_LT(largestStep, 0.004f) << "it moves smoothly, frame by frame";
  input->SetAxis("Mouse X", 0);
  Seconds(1.0f);
  EXPECT_NEAR(Current()->transform().localPosition().x, restX, 0.001f) << "it comes back";
  EXPECT_NEAR(Current()->rollRot, restRoll, 0.05f);
}

struct RollCase {
  const char* name;
  float strafe;       // the movement's horizontal input
  float side;         // the sway's lag, held while the sway is off
  float animRoll;     // the pivot's animation roll
  float expectedRoll;  // degrees from the rest roll: - strafe x strafeRoll + side x rollSwayAmt + animRoll
};

TEST_F(RigSwayTest, RollTermsTurnTheViewModelAboutItsMuzzle) {
  const WeaponBehavior& rifle = *Current();
  ASSERT_FLOAT_EQ(rifle.strafeRoll, 0.5f);
  ASSERT_FLOAT_EQ(rifle.rollSwayAmt, 30);
  const RollCase cases[] = {
      {"at rest", 0, 0, 0, 0},
      {"strafing right", 1, 0, 0, -0.5f},
      {"strafing left", -1, 0, 0, 0.5f},
      {"lagging left", 0, -0.02f, 0, -0.6f},
      {"lagging right", 0, 0.03f, 0, 0.9f},
      {"pivot animation", 0, 0, 6, 6},
      {"all together", 1, 0.02f, -2, -0.5f + 0.6f - 2},
  };
  sway->SetEnabled(false);  // the side lag is held by hand
  for (const RollCase& c : cases) {
    SCOPED_TRACE(c.name);
    input->SetAxis("Horizontal", c.strafe);
    Aim().side = c.side;
    pivot->animOffsetTarg.z = c.animRoll;
    Seconds(1.5f);
    Vector3 muzzleInWeapon = Current()->transform().InverseTransformPoint(Muzzle().position());
    Aim().side = c.side;
    Steps(1);
    EXPECT_NEAR(Current()->rollRot, rifle.initialRollAngle + c.expectedRoll, 0.02f);
    EXPECT_NEAR(ModelRoll(), Current()->rollRot, 0.02f) << "the view model takes the roll";
    Vector3 muzzleNow = Current()->transform().InverseTransformPoint(Muzzle().position());
    EXPECT_LT(Vector3::Distance(muzzleNow, muzzleInWeapon), 1e-4f) << "the muzzle stays where it was";
  }
  input->SetAxis("Horizontal", 0);
  Aim().side = 0;
  pivot->animOffsetTarg.z = 0;
  Seconds(1.5f);
  EXPECT_NEAR(ModelRoll(), rifle.initialRollAngle, 0.02f) << "no roll is left over";
}

TEST_F(RigSwayTest, ACantedViewModelRollsFromItsOwnRest) {
  Select(kBow);
  WeaponBehavior& bow = *Current();
  EXPECT_NEAR(bow.initialRollAngle, -14, 0.01f) << "the bow is held canted";
  Seconds(0.5f);
  EXPECT_NEAR(ModelRoll(), -14, 0.05f);
}

TEST_F(RigSwayTest, PivotAnimationYawTurnsTheWeaponObject) {
  pivot->animOffsetTarg.y = 8;
  Seconds(1.0f);
  EXPECT_NEAR(Mathf::DeltaAngle(0, Current()->transform().localEulerAngles().y), 8, 0.05f);
  pivot->animOffsetTarg.y = 0;
  Current()->gunAnglesTarget = {0, 0, 3};
  Seconds(1.0f);
  Vector3 angles = Current()->transform().localEulerAngles();
  EXPECT_NEAR(Mathf::DeltaAngle(0, angles.y), 0, 0.05f);
  EXPECT_NEAR(Mathf::DeltaAngle(0, angles.z), 3, 0.05f);
}

TEST_F(RigSwayTest, TheHandsPitchWithThePivotOffsetAndTheWalkingBob) {
  Transform& hands = pivot->childTransform->transform();
  auto handsPitch = [&] { return Mathf::DeltaAngle(0, hands.localEulerAngles().x); };
  Seconds(1.0f);
  EXPECT_NEAR(handsPitch(), 0, 0.05f) << "at rest the hands hang level";
  // A landing dips the gun: the pivot's animated offset pitches the hands six times its amount.
  pivot->animOffsetTarg.x = 0.5f;
  Seconds(0.5f);
  EXPECT_GT(handsPitch(), 1.5f);
  EXPECT_LT(handsPitch(), 3.5f) << "the pivot's own drift back takes a little of it";
  pivot->animOffsetTarg.x = 0;
  Seconds(1.0f);
  EXPECT_NEAR(handsPitch(), 0, 0.1f);
  // Walking nods the gun with the bob, by a few degrees either way.
  input->SetAxis("Vertical", 1);
  float lowest = 0, highest = 0;
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    lowest = std::min(lowest, handsPitch());
    highest = std::max(highest, handsPitch());
  }
  EXPECT_LT(lowest, -0.5f);
  EXPECT_GT(highest, 0.5f);
  EXPECT_LT(highest - lowest, 8.0f);
}

TEST_F(RigSwayTest, FreeAimTurnsTheGunFirstThenHandsTheTurnToTheLook) {
  float yaw = look->rotationX;
  input->Press("Toggle Deadzone Aiming");
  Steps(2);
  ASSERT_TRUE(pivot->deadzoneLooking);
  input->SetAxis("Mouse X", 1);
  Seconds(0.3f);
  input->SetAxis("Mouse X", 0);
  Steps(1);
  EXPECT_NEAR(look->rotationX, yaw, 1e-3f) << "inside the zone the view stays";
  float turned = YawBetween(camera->transform().forward(), Current()->transform().forward());
  EXPECT_NEAR(turned, pivot->sumX, 0.5f) << "the gun points where the pivot turned it";
  EXPECT_GT(turned, 10);
  EXPECT_NEAR(YawBetween(camera->transform().forward(), Current()->weaponLookDirection),
              turned, 0.5f)
      << "and so does its aim";
  input->SetAxis("Mouse X", 1);
  Seconds(2.0f);
  input->SetAxis("Mouse X", 0);
  Steps(1);
  EXPECT_FLOAT_EQ(pivot->sumX, Current()->horizontalDZ);
  EXPECT_GT(look->rotationX, yaw + 5) << "past the edge the view turns";
  // Off again, unzoomed: the gun drifts back to the centre.
  input->Press("Toggle Deadzone Aiming");
  Seconds(3.0f);
  EXPECT_FALSE(pivot->deadzoneLooking);
  EXPECT_LT(std::fabs(YawBetween(camera->transform().forward(), Current()->transform().forward())), 1.0f);
}

TEST_F(RigSwayTest, ShotsMidSwayLeaveFromTheCamera) {
  WeaponBehavior& rifle = *Current();
  rifle.shotSpread = 0;
  look->smoothSpeed = 1;  // the view stops with the input (a full step a frame); the gun swings back
  input->SetAxis("Mouse X", 3);
  Seconds(0.25f);
  input->SetAxis("Mouse X", 0);
  Steps(1);
  // 5 cm wide at 6 m, on the crosshair: a ray from the swaying muzzle would pass beside it.
  DamageTaker* target = Target(6, {0.05f, 0.05f, 0.2f}, 0, false);
  int before = rifle.bulletsLeft;
  input->Press("Fire");
  for (int i = 0; i < 5 && rifle.bulletsLeft == before; ++i) Steps(1);
  ASSERT_LT(rifle.bulletsLeft, before);
  EXPECT_GT(std::fabs(rifle.transform().localPosition().x - rifle.unzoomXPosition), 0.005f) << "fired mid-sway";
  Steps(1);
  EXPECT_FALSE(target->hits.empty());
}

}  // namespace
}  // namespace fl::test

namespace fl::test {
namespace {

TEST_F(RigSwayTest, TheWalkingBobTurnsTheGunButNotTheShot) {
  WeaponBehavior& rifle = *Current();
  rifle.shotSpread = 0;
  Aim().walkPositionBob = {0, 0};  // the camera itself stays on its line; the gun still swings
  input->SetAxis("Vertical", 1);
  float turned = 0;
  for (int i = 0; i < 200 && std::fabs(turned) < 1; ++i) {
    Steps(1);
    turned = YawBetween(camera->transform().forward(), rifle.transform().forward());
  }
  ASSERT_GT(std::fabs(turned), 1) << "walking swings the gun on its pivot";
  // On the look's line (the camera's own kick only shakes the picture): 10 cm wide at 4 m, where a
  // swing of more than 0.75 degrees would put the shot beside it.
  input->SetAxis("Vertical", 0);
  input->Press("Fire");
  SceneObject* o = engine.CreateObject("Target");
  o->transform().SetPosition(camera->transform().position() + look->transform().forward() * 4);
  o->transform().SetRotation(look->transform().rotation());
  o->AddComponent<BoxCollider>()->size = {0.1f, 0.1f, 0.1f};
  DamageTaker* target = o->AddComponent<DamageTaker>();
  int before = rifle.bulletsLeft;
  Steps(1);
  ASSERT_LT(rifle.bulletsLeft, before);
  EXPECT_GT(std::fabs(YawBetween(look->transform().forward(), rifle.transform().forward())), 0.75f) << "fired mid-swing";
  Steps(1);
  EXPECT_FALSE(target->hits.empty()) << "the shot still goes along the look";
}

}  // namespace
}  // namespace fl::test
