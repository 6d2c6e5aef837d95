// The inventory: the starting slot from the menu's gun, cycling and its wrap, number keys and the
// holster, drops down to the backup weapon, and weapon pickups at the carrying limit.
#include "tests/weapons/weapon_fixture.h"
#include "weapons/chosen_gun_source.h"
#include "weapons/weapon_pickup.h"
#include "weapons/weapon_spawn.h"

namespace fl::test {
namespace {

// Checks the inventory through the slot in hand, the haveWeapon flags and the weapon total, after
// button presses, direct SelectWeapon routines or pickup messages. Switching is a routine that
// takes time, so each action is followed by a wait before anything is read. MenuChoice supplies
// the menu's gun number to the starting-slot test, which has to create it before the rig.
class MenuChoice : public Component, public shooter::ChosenGunSource {
 public:
  int gunNo = 0;
  int ChosenGunNo() const override { return gunNo; }
};

class InventoryTest : public WeaponTest {
 protected:
  void Press(const char* input) {
    // The parameter hides the fixture's input member, hence this->. The 1.2 s afterwards cover a
    // complete weapon switch.
    this->input->Press(input);
    Seconds(1.2f);
  }
};

TEST_F(InventoryTest, FirstActivationGivesEveryWeaponFullAndSelectsTheStartingSlot) {
  EXPECT_EQ(inventory->currentWeapon, kRifle);  // the rig's firstWeapon without a menu
  // Starts at 1 because slot 0, the empty hands, follows its own rule and is checked after the
  // loop.
  for (int slot = 1; slot < inventory->SlotCount(); ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_TRUE(Weapon(slot)->haveWeapon);
    EXPECT_EQ(Weapon(slot)->ammo, Weapon(slot)->maxAmmo);
    EXPECT_EQ(Weapon(slot)->weaponNumber, slot);
    EXPECT_EQ(inventory->weaponOrder[slot]->activeSelf(), slot == kRifle);
  }
  EXPECT_FALSE(Weapon(kUnarmed)->haveWeapon) << "choosing a weapon gives up the empty hands";
  EXPECT_FALSE(Weapon(kKnife)->droppable) << "the backup weapon never drops";
  // Slots 1 to 8 are all owned, yet only 6 count. The knife is one of those left out, which is why
  // the total can reach zero with the knife still in hand.
  EXPECT_EQ(inventory->totalWeapons, 6);
  EXPECT_EQ(player->WeaponBehaviorComponent.get(), Weapon(kRifle));
}

TEST_F(InventoryTest, CyclingWrapsPastTheEmptyHandsOnceTheyAreGiven) {
  Select(kMachineGun);
  Press("Select Next Weapon");
  // From slot 7 the next one is 1: the grenade in slot 8 is passed over although it is owned, and
  // then slot 0.
  EXPECT_EQ(inventory->currentWeapon, kKnife) << "slot 0 is not owned";
  Press("Select Previous Weapon");
  EXPECT_EQ(inventory->currentWeapon, kMachineGun);
  Press("Select Previous Weapon");
  EXPECT_EQ(inventory->currentWeapon, kShotgun);
}

TEST_F(InventoryTest, NumberKeysAndTheHolsterSelectSlots) {
  Press("Select Weapon 4");
  EXPECT_EQ(inventory->currentWeapon, kPistol);
  Press("Holster Weapon");
  // The holster reaches slot 0 even though the empty hands are not owned and cycling skips them.
  EXPECT_EQ(inventory->currentWeapon, kUnarmed);
  Press("Select Weapon 9");  // nine slots (0 to 8): there is no slot 9
  EXPECT_EQ(inventory->currentWeapon, kUnarmed);
  Press("Select Weapon 6");
  EXPECT_EQ(inventory->currentWeapon, kShotgun);
}

TEST_F(InventoryTest, SelectionsOutsideTheSlotsAreRefusedWithALogLine) {
  // Valid slots are 0 to 8, so 12 and -1 test both ends. Each must be refused before it is used as
  // an index.
  inventory->StartRoutine(inventory->SelectWeapon(12, false, false));
  inventory->StartRoutine(inventory->SelectWeapon(-1, false, false));
  Seconds(1.0f);
  EXPECT_EQ(inventory->currentWeapon, kRifle);
  EXPECT_TRUE(Logged("weapon slot 12, outside the 9 slots"));
  EXPECT_TRUE(Logged("weapon slot -1, outside the 9 slots"));
}

TEST_F(InventoryTest, DroppingEveryCountableWeaponEndsOnTheBackupWeapon) {
  // Six rounds match the starting total. Every drop must also put another weapon in hand, or the
  // next one would have nothing to drop.
  for (int i = 0; i < 6; ++i) {
    int before = inventory->currentWeapon;
    Press("Drop Weapon");
    EXPECT_FALSE(Weapon(before)->haveWeapon);
  }
  EXPECT_EQ(inventory->totalWeapons, 0);
  EXPECT_EQ(inventory->currentWeapon, kKnife);
  Press("Drop Weapon");  // the backup weapon stays
  EXPECT_TRUE(Weapon(kKnife)->haveWeapon);
}

TEST_F(InventoryTest, DeathDropsTheWeaponInHandAndShowsTheEmptyHands) {
  // Only the hit points are changed and no damage call is made, so the inventory has to notice the
  // death by itself.
  player->hitPoints = 0;
  Seconds(1.0f);
  EXPECT_FALSE(Weapon(kRifle)->haveWeapon);
  EXPECT_TRUE(inventory->deadDropped);
  EXPECT_EQ(inventory->currentWeapon, kUnarmed);
}

TEST_F(InventoryTest, APickupAtTheCarryingLimitSwapsTheWeaponInHand) {
  inventory->maxWeapons = 6;
  Weapon(kSmg)->haveWeapon = false;  // five carried, the SMG lying in the level
  // haveWeapon is a plain flag; the total follows it only when it is recounted.
  inventory->UpdateTotalWeapons();
  Weapon(kPistol)->haveWeapon = true;
  SceneObject* lying = engine.CreateObject("SmgPickup");
  lying->AddComponent<WeaponPickup>()->weaponNumber = kSmg;
  Steps(1);
  inventory->UpdateTotalWeapons();
  ASSERT_EQ(inventory->totalWeapons, 5);
  // Five carried with a limit of five: the SMG comes in, the rifle goes out, and the total stays
  // at 5.
  inventory->maxWeapons = 5;
  lying->SendMessage("PickUpItem");
  Seconds(1.2f);
  EXPECT_TRUE(Weapon(kSmg)->haveWeapon);
  EXPECT_FALSE(Weapon(kRifle)->haveWeapon) << "the weapon in hand made room";
  EXPECT_EQ(inventory->currentWeapon, kSmg);
  EXPECT_EQ(inventory->totalWeapons, 5);
}

TEST_F(InventoryTest, WithNothingDroppableAFullInventoryStillTakesThePickup) {
  // Every carried weapon undroppable: the search for one to give up ends after one round.
  for (int slot = 1; slot < inventory->SlotCount(); ++slot) Weapon(slot)->droppable = false;
  Weapon(kSmg)->haveWeapon = false;
  inventory->UpdateTotalWeapons();
  // Whatever the count is, the inventory is now exactly full.
  inventory->maxWeapons = inventory->totalWeapons;
  SceneObject* lying = engine.CreateObject("SmgPickup");
  lying->AddComponent<WeaponPickup>()->weaponNumber = kSmg;
  Steps(1);
  lying->SendMessage("PickUpItem");
  Seconds(1.2f);
  EXPECT_EQ(inventory->currentWeapon, kSmg);
}

TEST_F(InventoryTest, ASpawnerBringsThePickupBackAfterItsTime) {
  SceneObject* prefab = engine.CreateObject("RiflePickup");
  prefab->AddComponent<WeaponPickup>()->weaponNumber = kRifle;
  // Inactive, so it serves as the template for the spawner and is not itself a pickup in the
  // level.
  prefab->SetActive(false);
  SceneObject* spawner = engine.CreateObject("Spawner");
  auto* spawn = spawner->AddComponent<WeaponSpawn>();
  spawn->gunPrefab = prefab;
  spawn->spawnTime = 2;
  Steps(2);
  ASSERT_TRUE(spawn->gunInstance);
  // Destroying the instance leaves the spawner's reference empty, which starts the wait. With a
  // spawnTime of 2 s nothing may be there after 1.5 s, and a new pickup must be there after 2.5 s.
  engine.Destroy(spawn->gunInstance.get());
  Seconds(1.5f);
  EXPECT_FALSE(spawn->gunInstance);
  Seconds(1.0f);
  EXPECT_TRUE(spawn->gunInstance);
}

// Built on PlayerTest because WeaponTest spawns the rig in SetUp, too early for a menu choice to
// count.
class MenuStartTest : public PlayerTest {};

TEST_F(MenuStartTest, TheMenusGunPicksTheStartingSlot) {
  struct Case {
    int gunNo, slot;
  };
  // The menu's numbers are not slot numbers: gun 4 is slot 3 and gun 1 is slot 4. Gun 9 ends on
  // the rifle, the same slot as without a menu.
  for (const Case& c : {Case{4, kBow}, Case{1, kPistol}, Case{9, kRifle}}) {
    SCOPED_TRACE(c.gunNo);
    engine.DestroyAllObjects();
    Floor();
    engine.CreateObject("Menu")->AddComponent<MenuChoice>()->gunNo = c.gunNo;
    SpawnRig();
    Steps(2);
    auto* inventory = engine.FindObjectOfType<PlayerWeapons>();
    EXPECT_EQ(inventory->currentWeapon, c.slot);
    EXPECT_TRUE(Logged("GUn No == " + std::to_string(c.gunNo)));
  }
}

}  // namespace
}  // namespace fl::test
