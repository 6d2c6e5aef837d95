// GameController: the look sensitivity (seeded once, applied at creation and when changed) and the
// weapons (the equipped gun starts, the owned ones follow in slot order, NextWeapon selects).
#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "game/gameplay/game_controller.h"
#include "mission_fixture.h"
#include "game/menu/ui_controller.h"
#include "game/store/gun_store_controller.h"
#include "player/smooth_mouse_look.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace mission_test {
namespace {

// Creates a GameController against a look component and checks how the stored sensitivity travels
// between the preferences and that component; the derived fixture adds a weapon inventory and a
// gun catalogue to check the starting gun and the cycling. The controller reads its inputs when
// its object is activated, so preferences and the equipped gun have to be set before
// MakeController. The object is therefore built inactive, linked, and activated last. The look
// component is made in the constructor, so even an unlinked controller finds one in the scene.
class GameControllerTest : public MissionTest {
 protected:
  GameControllerTest() { look = Make("Look")->AddComponent<SmoothMouseLook>(); }
  GameController* MakeController(bool linked = true) {
    fl::SceneObject* o = Make("GameController", nullptr, false);
    auto* c = o->AddComponent<GameController>();
    if (linked) c->smoothMouseLookComponent = look;
    o->SetActive(true);
    return c;
  }
  SmoothMouseLook* look = nullptr;
};

TEST_F(GameControllerTest, TheFirstGameplaySceneSeedsPointNine) {
  EXPECT_FALSE(prefs().HasKey("Sensitivity"));
  MakeController();
  // The fallback of -1 can't be mistaken for the seed, so a missing key fails here.
  EXPECT_FLOAT_EQ(prefs().GetFloat("Sensitivity", -1), 0.9f);
  EXPECT_FLOAT_EQ(look->sensitivity, 0.9f);
  EXPECT_FLOAT_EQ(look->sensitivityAmt, 0.9f);
}

TEST_F(GameControllerTest, AStoredValueIsUsedAsItIsZeroIncluded) {
  // Zero is the telling case: a check for "not zero" instead of "key present" would replace it
  // with 0.9.
  for (float stored : {0.0f, 2.5f, 10.0f}) {
    prefs().SetFloat("Sensitivity", stored);
    MakeController();
    EXPECT_FLOAT_EQ(look->sensitivity, stored);
    EXPECT_FLOAT_EQ(prefs().GetFloat("Sensitivity", -7), stored) << "not re-seeded";
  }
}

TEST_F(GameControllerTest, ADamagedStoredValueIsReadWithinRangeAndLogged) {
  const float inf = std::numeric_limits<float>::infinity();
  // Values that aren't finite fall back to the seed of 0.9, while finite ones are pulled to the
  // nearest end of 0 to 10: 1e30 reads as 10 and -1 as 0.
  const std::pair<float, float> cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0.9f}, {inf, 0.9f}, {-inf, 0.9f},
                                           {1e30f, 10.0f}, {-1.0f, 0.0f}};
  for (auto [stored, read] : cases) {
    prefs().SetFloat("Sensitivity", stored);
    MakeController();
    EXPECT_FLOAT_EQ(look->sensitivity, read) << stored;
    EXPECT_TRUE(Logged("Stored Sensitivity")) << stored;
  }
}

TEST_F(GameControllerTest, ChangingTheSensitivityStoresAndAppliesItAtOnce) {
  GameController* c = MakeController();
  c->object().SendMessage("CHANGESensitivity", 3.25);
  EXPECT_FLOAT_EQ(prefs().GetFloat("Sensitivity"), 3.25f);
  EXPECT_FLOAT_EQ(look->sensitivity, 3.25f);
  EXPECT_FLOAT_EQ(look->sensitivityAmt, 3.25f);
  // 40 reaches the look component unchanged, although reading a stored value stops at 10.
  c->CHANGESensitivity(40);  // no range check
  EXPECT_FLOAT_EQ(look->sensitivity, 40);
}

TEST_F(GameControllerTest, AnUnlinkedControllerFindsTheSceneLookComponent) {
  prefs().SetFloat("Sensitivity", 1.75f);
  GameController* c = MakeController(false);
  EXPECT_EQ(c->smoothMouseLookComponent.get(), look);
  EXPECT_FLOAT_EQ(look->sensitivity, 1.75f);
}

TEST_F(GameControllerTest, WithoutWeaponsThereIsNothingToCycle) {
  GameController* c = MakeController();
  EXPECT_TRUE(c->UnlockedWeapons.empty());
  c->NextWeapon();
  EXPECT_EQ(c->currentWeaponIndex, 0);
  // Only the index list is filled and the weapon list stays empty, so the cycle takes its length
  // from the indices: with three of them, 0 goes to 1, 2, back to 0, then 1.
  c->UnlockedWeaponsIndex = {2, 4, 6};
  const int expected[] = {1, 2, 0, 1};
  for (int e : expected) {
    c->NextWeapon();
    EXPECT_EQ(c->currentWeaponIndex, e);
  }
}

// An inventory with the rig's slots, named after the catalogue, and the catalogue itself.
class GameControllerWeaponsTest : public GameControllerTest {
 protected:
  GameControllerWeaponsTest() {
    fl::SceneObject* root = Make("Weapons", nullptr, false);
    inventory = root->AddComponent<fl::PlayerWeapons>();
    // The order sets the slot numbers that the tests below use: M191 is 2, Longbow-50 is 3, P-45
    // Raptor is 4, SMG-K7 is 5, Breacher-12 is 6 and Hammer-60 is 7.
    for (const char* name : {"Unarmed", "Knife", "M191", "Longbow-50", "P-45 Raptor", "SMG-K7", "Breacher-12",
                             "Hammer-60"}) {
      fl::SceneObject* slot = Make(name, root, false);
      slot->AddComponent<fl::WeaponBehavior>();
      inventory->weaponOrder.push_back(slot);
    }
    catalogue = Make("GunStoreController")->AddComponent<GunStoreController>();
  }
  fl::PlayerWeapons* inventory = nullptr;
  GunStoreController* catalogue = nullptr;
};

TEST_F(GameControllerWeaponsTest, TheEquippedGunStartsAndTheOwnedOnesFollowInSlotOrder) {
  catalogue->EquipWeapon("M191");
  prefs().SetString("P-45 Raptor", "Purchase");
  prefs().SetString("Breacher-12", "Purchase");
  prefs().SetString("M191", "Purchase");  // the equipped gun is not listed twice
  GameController* c = MakeController();
  EXPECT_EQ(c->playerWeaponComponent.get(), inventory);
  EXPECT_EQ(inventory->firstWeapon, 2);
  // The equipped slot 2 leads, then the owned slots 4 and 6; M191 is also marked as owned but
  // appears once.
  EXPECT_EQ(c->UnlockedWeaponsIndex, (std::vector<int>{2, 4, 6}));
  ASSERT_EQ(c->UnlockedWeapons.size(), 3u);
  EXPECT_EQ(c->UnlockedWeapons[1]->name(), "P-45 Raptor");
}

TEST_F(GameControllerWeaponsTest, NextWeaponSelectsTheNextGunOfTheList) {
  catalogue->EquipWeapon("M191");
  prefs().SetString("SMG-K7", "Purchase");
  GameController* c = MakeController();
  // The inventory wakes only now, after the controller has chosen the first weapon, so it comes up
  // holding slot 2.
  inventory->object().SetActive(true);
  Step(2, 0.02f);
  ASSERT_EQ(inventory->currentWeapon, 2);
  c->NextWeapon();
  // 30 frames of 0.02 s give the weapon switch 0.6 s to finish.
  Step(30, 0.02f);
  EXPECT_EQ(inventory->currentWeapon, 5);
  c->NextWeapon();
  Step(30, 0.02f);
  EXPECT_EQ(inventory->currentWeapon, 2);
}

TEST_F(GameControllerWeaponsTest, TheMenusGunDecidesTheStartingSlotWhenItMapsToOne) {
  struct Case {
    int gunNo, slot;
  };
  // Guns 0, 4 and 5 map to slots 2, 3 and 7. For 9 and -1, outside 0 to 5, the slot given here is
  // not used, since the check expects 1.
  for (const Case& c : {Case{0, 2}, Case{4, 3}, Case{5, 7}, Case{9, 2}, Case{-1, 2}}) {
    SCOPED_TRACE(c.gunNo);
    catalogue->EquipWeapon("M191");
    UIController::GunNo = c.gunNo;
    MakeController();
    inventory->currentWeapon = 0;
    // Overwrites the choice made when the controller was created, so a value other than 1
    // afterwards must come from InitWeapon.
    inventory->firstWeapon = 1;
    inventory->InitWeapon();
    EXPECT_TRUE(Logged("GUn No == " + std::to_string(c.gunNo)));
    EXPECT_EQ(inventory->firstWeapon, c.gunNo >= 0 && c.gunNo <= 5 ? c.slot : 1);
  }
}

}  // namespace
}  // namespace mission_test
