// Ammunition: magazine and shell-by-shell reloads with their timings, the sprint cancel either side
// of half way, the display's text, and the ammunition pickup with its cap.
#include "platform/ui/text.h"
#include "tests/weapons/weapon_fixture.h"
#include "weapons/ammo_pickup.h"
#include "weapons/ammo_text.h"
#include "weapons/ironsights.h"

namespace fl::test {
namespace {

class AmmoTest : public WeaponTest {
 protected:
  std::string AmmoShown() const { return engine.FindByPath("/HUD/Ammo")->GetComponent<Text>()->text; }
};

TEST_F(AmmoTest, AMagazineReloadTakesItsTimeThenTransfersWhatTheReserveHas) {
  struct Case {
    int left, reserve, leftAfter, reserveAfter;
  };
  for (const Case& c : {Case{5, 100, 30, 75}, Case{5, 10, 15, 0}, Case{0, 999, 30, 969}}) {
    SCOPED_TRACE(testing::Message() << c.left << " / " << c.reserve);
    WeaponBehavior& rifle = *Current();
    rifle.bulletsLeft = c.left;
    rifle.ammo = c.reserve;
    input->Press("Reload");
    Seconds(rifle.reloadTime - 0.1f);
    EXPECT_EQ(rifle.bulletsLeft, c.left) << "loaded before reloadTime";
    EXPECT_TRUE(player->IronsightsComponent->reloading);
    Seconds(0.2f);
    EXPECT_EQ(rifle.bulletsLeft, c.leftAfter);
    EXPECT_EQ(rifle.ammo, c.reserveAfter);
    EXPECT_FALSE(player->IronsightsComponent->reloading);
  }
}

TEST_F(AmmoTest, ReloadIsRefusedWithAFullMagazineOrAnEmptyReserve) {
  WeaponBehavior& rifle = *Current();
  rifle.bulletsLeft = rifle.bulletsPerClip;
  EXPECT_FALSE(rifle.CheckForReload());
  rifle.bulletsLeft = 3;
  rifle.ammo = 0;
  EXPECT_FALSE(rifle.CheckForReload());
  rifle.ammo = 10;
  EXPECT_TRUE(rifle.CheckForReload());
}

TEST_F(AmmoTest, SprintingAwayPastHalfAReloadCompletesItBeforeHalfAborts) {
  struct Case {
    float fraction;
    int leftAfter;
  };
  for (const Case& c : {Case{0.3f, 0}, Case{0.6f, 30}}) {
    SCOPED_TRACE(c.fraction);
    WeaponBehavior& rifle = *Current();
    rifle.bulletsLeft = 0;  // an empty magazine reloads by itself
    rifle.ammo = 100;
    Seconds(0.1f);
    ASSERT_TRUE(player->IronsightsComponent->reloading);
    Seconds(c.fraction * rifle.reloadTime - 0.1f);
    walker->sprintActive = true;
    walker->moving = true;
    Steps(1);
    walker->sprintActive = false;
    EXPECT_FALSE(player->IronsightsComponent->reloading);
    EXPECT_EQ(rifle.bulletsLeft, c.leftAfter);
    Seconds(rifle.reloadTime + 0.3f);  // nothing arrives later
    if (c.leftAfter == 0) {
      // The automatic reload starts again once the sprint is over; let it finish before the next case.
      EXPECT_EQ(rifle.bulletsLeft, 30);
    } else {
      EXPECT_EQ(rifle.bulletsLeft, c.leftAfter);
    }
  }
}

TEST_F(AmmoTest, ShellsGoInOneAtOnceThenOneEveryReloadTime) {
  Select(kShotgun);
  WeaponBehavior& shotgun = *Current();
  ASSERT_EQ(shotgun.bulletsToReload, 1);
  shotgun.bulletsLeft = 0;
  shotgun.ammo = 3;
  Steps(2);
  EXPECT_EQ(shotgun.bulletsLeft, 1) << "the first shell goes in at once";
  Seconds(shotgun.reloadTime - 0.05f);
  EXPECT_EQ(shotgun.bulletsLeft, 1);
  Seconds(0.1f);
  EXPECT_EQ(shotgun.bulletsLeft, 2);
  Seconds(shotgun.reloadTime);
  EXPECT_EQ(shotgun.bulletsLeft, 3);
  EXPECT_EQ(shotgun.ammo, 0);
  EXPECT_FALSE(player->IronsightsComponent->reloading) << "the reserve ran out: that was the last step";
}

TEST_F(AmmoTest, FireHeldAfterTwoShellsStopsTheReloadAndTheNextPressFires) {
  Select(kShotgun);
  WeaponBehavior& shotgun = *Current();
  shotgun.bulletsLeft = 0;
  shotgun.ammo = 20;
  Seconds(shotgun.reloadTime * 2 + 0.1f);  // three shells in, the third just now
  ASSERT_EQ(shotgun.bulletsLeft, 3);
  // Fire held from now on stops the reload when the next shell is due (a single-shot weapon spent
  // this press on the refused shot); the next press fires.
  input->Hold("Fire");
  Seconds(shotgun.reloadTime + 0.1f);
  input->Release("Fire");
  EXPECT_EQ(shotgun.bulletsLeft, 3) << "the reload went on under the held trigger";
  EXPECT_FALSE(player->IronsightsComponent->reloading);
  Steps(2);
  input->Press("Fire");
  Steps(3);
  EXPECT_EQ(shotgun.bulletsLeft, 2);
  Seconds(shotgun.reloadTime * 2);
  EXPECT_EQ(shotgun.bulletsLeft, 2) << "the cancelled reload went on";
}

TEST_F(AmmoTest, TheDisplayShowsBothCountsOrTheReserveAlone) {
  WeaponBehavior& rifle = *Current();
  rifle.bulletsLeft = 12;
  rifle.ammo = 90;
  Steps(2);
  EXPECT_EQ(AmmoShown(), "Ammo : 12 / 90");
  EXPECT_EQ(AmmoText::Format(12, 90, false), "Ammo : 90");
  Select(kBow);  // a weapon that does not reload shows its reserve only
  EXPECT_EQ(AmmoShown(), "Ammo : " + std::to_string(Current()->ammo));
}

TEST_F(AmmoTest, APickupFillsTheReserveUpToTheCapAndStaysWhenFull) {
  WeaponBehavior& rifle = *Current();
  SceneObject* box = engine.CreateObject("Ammo");
  auto* pickup = box->AddComponent<AmmoPickup>();
  pickup->weaponNumber = kRifle;
  pickup->ammoToAdd = 30;
  Steps(1);
  rifle.ammo = 990;
  box->SendMessage("PickUpItem");
  EXPECT_EQ(rifle.ammo, 999);
  Steps(1);
  EXPECT_EQ(engine.FindByPath("/Ammo"), nullptr) << "a used pickup goes";

  SceneObject* second = engine.CreateObject("Ammo2");
  second->AddComponent<AmmoPickup>()->weaponNumber = kRifle;
  Steps(1);
  second->SendMessage("PickUpItem");
  Steps(1);
  EXPECT_NE(engine.FindByPath("/Ammo2"), nullptr) << "a full reserve leaves the pickup";
}

TEST_F(AmmoTest, APickupForASlotOutsideTheInventoryIsRefused) {
  SceneObject* box = engine.CreateObject("Ammo");
  box->AddComponent<AmmoPickup>()->weaponNumber = 42;
  Steps(1);
  EXPECT_TRUE(Logged("weapon slot 42, outside the 9 slots"));
  box->SendMessage("PickUpItem");  // nothing to fill, nothing read past the slots
  Steps(1);
  EXPECT_NE(engine.FindByPath("/Ammo"), nullptr);
}

}  // namespace
}  // namespace fl::test
