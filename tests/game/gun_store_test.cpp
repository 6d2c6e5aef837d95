// The weapon catalogue: one per run, seeding of the store, ownership and the equipped weapon.
#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace shell_test {
namespace {

// Drives GunStoreController through the preferences it shares with the rest of the game: each
// weapon name is a key holding "NON" or "Purchase", and Constant::kEquiped holds the equipped
// name. MakeCatalogue fills AllWeapons while the object is still inactive, because activation is
// what seeds those keys from the list. The first store becomes the shared instance, and a later
// one seeds its own names and then goes.
class GunStoreTest : public ShellTest {
 protected:
  GunStoreController* MakeCatalogue(std::vector<Weapons> weapons, const std::string& name = "GunStoreController") {
    fl::SceneObject* o = Make(name, nullptr, false);
    auto* store = o->AddComponent<GunStoreController>();
    store->AllWeapons = std::move(weapons);
    o->SetActive(true);
    return store;
  }
};

TEST_F(GunStoreTest, AFreshStoreIsSeededOnce) {
  GunStoreController* store = MakeCatalogue({{"M191", 0}, {"SMG-K7", 600}});
  EXPECT_EQ(prefs().GetString("M191"), "NON");
  EXPECT_EQ(prefs().GetString("SMG-K7"), "NON");
  EXPECT_EQ(store->GetEquipedWeapon(), "NON");
  EXPECT_EQ(prefs().GetString(Constant::kSetWeaponsRef), "Set");

  // A second seeding (a later scene's copy) keeps what the player has.
  store->PurchaseWeapon("SMG-K7");
  store->SetInitialReference();
  EXPECT_EQ(store->GetWeaponStatus("SMG-K7"), "Purchase");
  // Nothing but PurchaseWeapon ran since "NON" was read, so buying a weapon also equips it.
  EXPECT_EQ(store->GetEquipedWeapon(), "SMG-K7");
  EXPECT_EQ(store->GetWeaponStatus("M191"), "NON");
  EXPECT_EQ(store->GetWeaponStatus("Unknown"), "");
}

TEST_F(GunStoreTest, TheFirstCatalogueIsKeptAndLaterCopiesStillSeed) {
  GunStoreController* first = MakeCatalogue({{"M191", 0}});
  EXPECT_TRUE(GunStoreController::ObjCreated);
  EXPECT_EQ(GunStoreController::Instacne(), first);
  EXPECT_TRUE(first->object().persistent());

  MakeCatalogue({{"Longbow-50", 1600}}, "GunStoreController (menu)");
  Step();
  EXPECT_EQ(engine.Find("GunStoreController (menu)"), nullptr);
  EXPECT_EQ(GunStoreController::Instacne(), first);
  EXPECT_EQ(prefs().GetString("Longbow-50"), "NON") << "the copy seeded its names before it went";
}

TEST_F(GunStoreTest, TheAccessorAdoptsACatalogueOfTheSceneOrReturnsNothing) {
  EXPECT_EQ(GunStoreController::Instacne(), nullptr);
  GunStoreController* store = MakeCatalogue({{"M191", 0}});
  // Only the cached reference is dropped. The object still lives, so the accessor has to find it
  // again and store it back.
  GunStoreController::_instacne.reset();
  EXPECT_EQ(GunStoreController::Instacne(), store);
  EXPECT_EQ(GunStoreController::_instacne.get(), store);
}

TEST_F(GunStoreTest, PricesComeFromTheLastEntryOfThatName) {
  GunStoreController* store = MakeCatalogue({{"M191", 0}, {"SMG-K7", 600}, {"SMG-K7", 650}});
  EXPECT_EQ(store->GetWeaponPrice("SMG-K7"), 650);
  EXPECT_EQ(store->GetWeaponPrice("M191"), 0);
  // An unknown name costs 0, just like the free M191, so a price alone does not tell whether a
  // weapon exists.
  EXPECT_EQ(store->GetWeaponPrice("Nothing"), 0);
}

TEST_F(GunStoreTest, AnExistingPlayerKeepsTheEquippedWeapon) {
  prefs().SetString(Constant::kSetWeaponsRef, "Set");
  prefs().SetString(Constant::kEquiped, "M191");
  prefs().SetString("M191", "Purchase");
  GunStoreController* store = MakeCatalogue({{"M191", 0}, {"Hammer-60", 2400}});
  EXPECT_EQ(store->GetEquipedWeapon(), "M191");
  EXPECT_EQ(store->GetWeaponStatus("M191"), "Purchase");
  // The "Set" marker does not stop a weapon new to the catalogue from getting its "NON".
  EXPECT_EQ(store->GetWeaponStatus("Hammer-60"), "NON");
}

}  // namespace
}  // namespace shell_test
