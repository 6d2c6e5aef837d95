// The crosshair, the hit marker, the target test behind auto-fire and the use ray with pickups.
#include "platform/ui/image.h"
#include "player/health_pickup.h"
#include "tests/weapons/weapon_fixture.h"
#include "weapons/ammo_pickup.h"
#include "weapons/ironsights.h"

namespace fl::test {
namespace {

// Adds to the weapon fixture the two HUD images, objects placed on the camera's ray and timed
// presses of the use button. The images are looked up on each call, so the player's crosshair and
// hit marker objects must exist by then.
class CrosshairUseTest : public WeaponTest {
 protected:
  Image* Crosshair() const { return player->crosshairObj->GetComponent<Image>(); }
  Image* Marker() const { return player->hitmarkerObj->GetComponent<Image>(); }

  // An object whose collider sits on the camera's ray `distance` m ahead.
  SceneObject* Ahead(const std::string& name, float distance) {
    Transform& cam = camera->transform();
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetPosition(cam.position() + cam.forward() * distance);
    o->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    return o;
  }
  // Creates the box from its template, moves it in front of the camera and runs one step, so the
  // caller can use it right away. The expectation prints the template error when nothing was
  // created.
  SceneObject* AmmoBox(float distance) {
    std::string error;
    SceneObject* box = engine.scenes().InstantiateTemplate("AmmoPickup", nullptr, &error);
    EXPECT_NE(box, nullptr) << error;
    Transform& cam = camera->transform();
    box->transform().SetPosition(cam.position() + cam.forward() * distance - Vector3{0, 0.175f, 0});
    Steps(1);
    return box;
  }
  // The length decides what the press means: the tests use 0.1 s as a tap that picks up and 1 s as
  // a hold that does not. The steps after the release let the player act before the test looks.
  void PressUseFor(float seconds) {
    input->Hold("Use");
    Seconds(seconds);
    input->Release("Use");
    Steps(3);
  }
};

TEST_F(CrosshairUseTest, TheHitMarkerShowsForAShortWhileWithOneSoundPerHit) {
  ASSERT_FALSE(Marker()->enabled());
  int before = StartsOf("hit_marker");
  player->UpdateHitTime();
  Steps(1);
  EXPECT_TRUE(Marker()->enabled());
  Seconds(0.2f);
  EXPECT_EQ(StartsOf("hit_marker"), before + 1) << "one sound however many frames it shows";
  // The marker is still up at about 0.2 s and must be gone at about 0.4 s.
  Seconds(0.2f);
  EXPECT_FALSE(Marker()->enabled());
  player->UpdateHitTime();
  Steps(2);
  player->UpdateHitTime();  // a second hit while the marker shows plays again
  Steps(2);
  // One sound from the first hit and one from each of the two later ones make three.
  EXPECT_EQ(StartsOf("hit_marker"), before + 3);
}

TEST_F(CrosshairUseTest, TheCrosshairHidesWhileAimingAndReturnsAfterwards) {
  // In hold mode pressing and releasing the button starts and ends the aiming, so the test
  // controls both moments.
  player->IronsightsComponent->zoomMode = zoomType::hold;
  ASSERT_TRUE(Crosshair()->enabled());
  input->Hold("Zoom");
  Seconds(0.3f);
  EXPECT_FALSE(Crosshair()->enabled());
  input->Release("Zoom");
  Steps(3);
  EXPECT_FALSE(Crosshair()->enabled()) << "it waits 0.2 s after aiming ends";
  // Together with the three steps above, this outlasts the 0.2 s wait.
  Seconds(0.3f);
  EXPECT_TRUE(Crosshair()->enabled());
  Current()->showZoomedCrosshair = true;
  input->Hold("Zoom");
  Seconds(0.3f);
  EXPECT_TRUE(Crosshair()->enabled()) << "a weapon with a zoomed crosshair keeps it";
}

TEST_F(CrosshairUseTest, TheCrosshairAlphaStaysInRange) {
  // Two values lie outside 0 to 1, one on each side. The valid 0.5 comes last because the exact
  // check after the loop reads what it left behind.
  for (float alpha : {3.0f, -1.0f, 0.5f}) {
    SCOPED_TRACE(alpha);
    player->initialReticleColor.a = alpha;
    Steps(1);
    EXPECT_GE(Crosshair()->color.a, 0.0f);
    EXPECT_LE(Crosshair()->color.a, 1.0f);
  }
  EXPECT_FLOAT_EQ(Crosshair()->color.a, 0.5f);
  player->crosshairEnabled = false;
  Steps(1);
  EXPECT_FLOAT_EQ(Crosshair()->color.a, 0.0f);
}

TEST_F(CrosshairUseTest, ATargetUnderTheCrosshairTurnsItRedAndHoldsTheTriggerInAutoFire) {
  controls->autofire();
  // The same object serves all three cases: the tag and then the distance change, so each result
  // comes from that change alone.
  SceneObject* head = Ahead("Head", 30);
  head->SetTag("Head");
  Steps(1);
  EXPECT_TRUE(controls->fireHold);
  EXPECT_EQ(player->reticleColor.r, 1.0f);
  EXPECT_EQ(player->reticleColor.g, 0.0f);
  head->SetTag("Untagged");
  Steps(1);
  EXPECT_FALSE(controls->fireHold) << "a plain wall is no target";
  EXPECT_EQ(player->reticleColor.g, 1.0f);
  // Moves the object from 30 m to 110 m, so even an enemy tag must not fire the weapon.
  head->transform().SetPosition(head->transform().position() + camera->transform().forward() * 80);
  head->SetTag("Enemy");
  Steps(1);
  EXPECT_FALSE(controls->fireHold) << "beyond 100 m nothing is tested";
}

TEST_F(CrosshairUseTest, AUseTapOnAnAmmoBoxRaisesTheReserveAndALongHoldDoesNot) {
  WeaponBehavior& rifle = *Weapon(kRifle);
  rifle.ammo = 10;
  AmmoBox(1.5f);
  Steps(2);
  EXPECT_TRUE(player->crosshairTextureState) << "the pickup reticle shows over the box";
  // The long hold comes first because the tap uses up the box.
  PressUseFor(1.0f);
  EXPECT_EQ(rifle.ammo, 10) << "a long hold picks nothing up";
  PressUseFor(0.1f);
  // The box adds 60 rounds to the 10 set above.
  EXPECT_EQ(rifle.ammo, 70);
  Steps(2);
  EXPECT_EQ(engine.FindObjectOfType<AmmoPickup>(false), nullptr) << "a used box goes";
}

TEST_F(CrosshairUseTest, UseReachIsLimited) {
  WeaponBehavior& rifle = *Weapon(kRifle);
  rifle.ammo = 10;
  // Just one metre past the reach, so the same tap that works at 1.5 m must do nothing and show no
  // pickup reticle.
  AmmoBox(player->reachDistance + 1.0f);
  PressUseFor(0.1f);
  EXPECT_EQ(rifle.ammo, 10);
  EXPECT_FALSE(player->crosshairTextureState);
}

TEST_F(CrosshairUseTest, AHealthKitHealsByUseAndStaysAtFullHealth) {
  // One kit goes through both cases: refused at full health it has to stay, so that the second tap
  // can still use it.
  SceneObject* kit = Ahead("Kit", 1.2f);
  kit->SetTag("Usable");
  auto* pickup = kit->AddComponent<HealthPickup>();
  pickup->healthToAdd = 25;
  Steps(1);
  player->hitPoints = player->maximumHitPoints;
  PressUseFor(0.1f);
  EXPECT_FLOAT_EQ(player->hitPoints, player->maximumHitPoints);
  EXPECT_NE(engine.FindObjectOfType<HealthPickup>(false), nullptr) << "a kit at full health stays";
  player->hitPoints = 100;
  PressUseFor(0.1f);
  // The full 25 points are added to 100.
  EXPECT_FLOAT_EQ(player->hitPoints, 125);
}

}  // namespace
}  // namespace fl::test
