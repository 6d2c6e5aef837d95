// The main menu: the start steps, the dispatcher and its table, the gun panel with the purchase
// popup, the shop's delayed close, the cycling image and the shared link handlers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/menu/shop.h"
#include "game/menu/sprite_changer.h"
#include "platform/app/application.h"
#include "platform/app/build_settings.h"
#include "platform/core/scene.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Records the addresses the game asks to open and whether it asked to quit.
class FakeApplication : public fl::Application {
 public:
  // Both ways of quitting add to one counter, so a test can check that the game asked to quit
  // without depending on which call it used.
  void Quit() override { quitCalls++; }
  void QuitWithStatus(int) override { quitCalls++; }
  bool OpenURL(std::string_view url) override {
    // The view is copied into a string because the caller's text may not outlive the call.
    opened.emplace_back(url);
    return true;
  }
  const std::string& identifier() const override { return id; }
  const std::string& platformName() const override { return id; }
  std::vector<std::string> opened;
  int quitCalls = 0;
  std::string id = "com.frontline.fps";
};

class MainMenuTest : public ShellTest {
 protected:
  // The links get known values and the application service is a recorder, so nothing leaves the
  // test. The engine owns the fake; app is a plain pointer kept for inspection and stays valid
  // only while that service is installed.
  MainMenuTest() {
    fl::Value settings = fl::Value::Object{
        {"links", fl::Value::Object{{"storePagePrefix", "https://store.example.invalid/details?id="},
                                    {"moreGames", "https://store.example.invalid/dev?id=Frontline"},
                                    {"privacyPolicy", "https://frontline.example.invalid/privacy"}}}};
    engine.AddService<fl::BuildSettings>(std::make_unique<fl::BuildSettings>(settings));
    auto fake = std::make_unique<FakeApplication>();
    app = fake.get();
    engine.AddService<fl::Application>(std::move(fake));
  }
  // A tapped menu button: the dispatcher acts after its 0.01 s wait.
  void Tap(const std::string& name) {
    rig.ui->BtnClicked(name);
    // Two frames at 1/60 s are about 0.033 s, enough for the wait to end and the action to run.
    Step(2);
  }
  MenuRig rig;
  FakeApplication* app = nullptr;
};

TEST_F(MainMenuTest, MenuStartShowsTheBalanceMarksGunZeroOwnedAndAsksForBothBanners) {
  prefs().SetInt(Constant::kTotalCash, 450);
  // Guns 2 and 4 are already owned when the menu starts, so their price labels must be hidden.
  prefs().SetInt(Constant::ProductPurchasedKey(2), 1);
  prefs().SetInt(Constant::ProductPurchasedKey(4), 1);
  engine.time().timeScale = 0;  // left over from a paused gameplay scene
  // The ads manager has to exist before the menu starts, or the banner requests made at the start
  // would not be recorded.
  MakeAdsManager();
  rig = BuildMenu();
  Step();
  EXPECT_EQ(rig.ui->TotalCash->text, "TotalCash 450 $");
  EXPECT_EQ(engine.time().timeScale, 1);
  EXPECT_EQ(prefs().GetInt(Constant::ProductPurchasedKey(0)), 1);
  // Being marked as owned does not hide the label of gun 0; only guns 2 and 4 lose theirs.
  EXPECT_TRUE(rig.PriceShown(0));
  EXPECT_TRUE(rig.PriceShown(1));
  EXPECT_FALSE(rig.PriceShown(2));
  EXPECT_TRUE(rig.PriceShown(3));
  EXPECT_FALSE(rig.PriceShown(4));
  EXPECT_THAT(AdCalls(), ElementsAre("Show_BannerLeft", "Show_BannerRight"));
  EXPECT_FALSE(rig.Active(rig.ui->levelSelectionPanel));
  EXPECT_TRUE(rig.Active(rig.ui->others));
}

TEST_F(MainMenuTest, AfterTheNextLevelButtonTheMenuOpensOnTheLevelListOnce) {
  // The flag is static, so it outlives the gameplay scene that sets it. The menu's start reads and
  // clears it, which is why the second menu below opens normally.
  UIController::levelNext_ = true;
  Constant::SelectedMission = 2;
  prefs().SetInt(Constant::UnlockKey(1), 1);  // seeded: the counters are not written again
  // The two missions have different counters, so level 4 being open can only come from mission 2.
  prefs().SetInt(Constant::UnlockKey(2), 4);
  rig = BuildMenu();
  Step();
  EXPECT_EQ(rig.ui->title->text, "Missions");
  EXPECT_TRUE(rig.Active(rig.ui->levelSelectionPanel));
  EXPECT_FALSE(rig.Active(rig.ui->others));
  EXPECT_FALSE(UIController::levelNext_);
  EXPECT_TRUE(rig.LevelOpen(4));
  EXPECT_FALSE(rig.LevelOpen(5)) << "the list of the same mission";

  engine.DestroyAllObjects();
  rig = BuildMenu();
  Step();
  EXPECT_FALSE(rig.Active(rig.ui->levelSelectionPanel));
  EXPECT_TRUE(rig.Active(rig.ui->others));
}

TEST_F(MainMenuTest, EveryNameOfTheTableAsksForItsAdsInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> ads;
  };
  // The order inside each list matters, since the matcher compares position by position. An empty
  // list means that the name must cause no ad call at all, which covers real buttons such as "no"
  // as well as unknown names.
  const Case cases[] = {
      {"back", {"Hide_Banners_Panel", "Hide_BannerLeft", "Hide_BannerRight", "Hide_Banner_Medium_Rectangle", "Hide_Banner_Smart"}},
      {"missions", {"Show_Interstitial", "Hide_BannerLeft", "Hide_BannerRight"}},
      {"garage", {"Show_Interstitial", "Hide_BannerLeft", "Hide_BannerRight"}},
      {"settings", {"Show_Banners_Panel", "Show_BannerLeft", "Show_BannerRight", "Show_Banner_Smart", "Show_Video_Skippable"}},
      {"close", {"Hide_Banners_Panel", "Hide_BannerLeft", "Hide_BannerRight", "Hide_Banner_Medium_Rectangle", "Hide_Banner_Smart"}},
      {"exit", {"Show_Interstitial"}},
      {"no", {}},
      {"privacypolicy", {}},
      {"yes", {}},
      {"Missions", {}},  // names are exact
      {"", {}},
  };
  MakeAdsManager();
  rig = BuildMenu();
  Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the calls of the menu's start and of the previous name, leaving only what this tap
    // causes.
    ClearLog();
    Tap(c.name);
    EXPECT_THAT(AdCalls(), ElementsAreArray(c.ads));
  }
}

TEST_F(MainMenuTest, TheTableActsOnPanelsTitleAndApplication) {
  rig = BuildMenu();
  Step();
  Tap("missions");
  EXPECT_EQ(rig.ui->title->text, "Missions");
  EXPECT_TRUE(rig.Active(rig.ui->levelSelectionPanel));
  EXPECT_TRUE(Logged("MissionBtnClicked1"));
  EXPECT_TRUE(Logged("mission valmissions"));
  Tap("back");
  EXPECT_EQ(rig.ui->title->text, "MainMenu");
  EXPECT_FALSE(rig.Active(rig.ui->levelSelectionPanel));

  // flag is set while the gun panel is open from the garage button and cleared again by
  // Back_From_GunSelection.
  Tap("garage");
  EXPECT_TRUE(rig.ui->flag);
  EXPECT_TRUE(rig.Active(rig.ui->purchasingPanel));
  EXPECT_EQ(rig.ui->title->text, "Gun Selection");
  rig.ui->Back_From_GunSelection();
  EXPECT_FALSE(rig.ui->flag);
  EXPECT_FALSE(rig.Active(rig.ui->purchasingPanel));
  EXPECT_EQ(rig.ui->title->text, "Gun Selection") << "closing leaves the title";

  Tap("exit");
  Step();
  EXPECT_TRUE(rig.Active(rig.ui->exitPanel));
  Tap("no");
  EXPECT_TRUE(Logged("no btn clicked"));
  // With the two frames of the tap this is about 0.33 s, still inside the 0.5 s wait; the next
  // step brings it to about 0.63 s.
  StepSeconds(0.3f);
  EXPECT_TRUE(rig.Active(rig.ui->exitPanel)) << "hidden only after 0.5 s";
  StepSeconds(0.3f);
  EXPECT_FALSE(rig.Active(rig.ui->exitPanel));

  Tap("privacypolicy");
  // The matcher covers the whole list, so this also shows that none of the earlier taps opened a
  // link.
  EXPECT_THAT(app->opened, ElementsAre("https://frontline.example.invalid/privacy"));
  EXPECT_EQ(app->quitCalls, 0);
  Tap("yes");
  EXPECT_TRUE(Logged("yes btn clicked"));
  EXPECT_EQ(app->quitCalls, 1);
}

TEST_F(MainMenuTest, TheDispatcherWaitsAfterTheClickAndIgnoresUnknownNames) {
  MakeSoundController();
  rig = BuildMenu();
  Step();
  // Clicks are compared with this starting count, so sounds from the menu's start do not matter.
  int clicks = ClicksHeard();
  rig.ui->BtnClicked("missions");
  EXPECT_EQ(ClicksHeard(), clicks + 1) << "the click comes at once";
  EXPECT_FALSE(rig.Active(rig.ui->levelSelectionPanel)) << "the action after 0.01 s";
  Step(2);
  EXPECT_TRUE(rig.Active(rig.ui->levelSelectionPanel));

  rig.ui->BtnClicked("launch-missiles");
  Step(3);
  // An unknown name still makes the click sound, because the click comes before the name is looked
  // up; panel and title stay as they were.
  EXPECT_EQ(ClicksHeard(), clicks + 2);
  EXPECT_TRUE(rig.Active(rig.ui->levelSelectionPanel));
  EXPECT_EQ(rig.ui->title->text, "Missions");
}

TEST_F(MainMenuTest, MissionsAlwaysOpensMissionOneWhateverWasChosenBefore) {
  prefs().SetInt(Constant::UnlockKey(1), 2);
  prefs().SetInt(Constant::UnlockKey(3), 7);
  rig = BuildMenu();
  Step();
  // Chooses mission 3 directly, without the dispatcher, and the list shows its seven open levels
  // at once.
  rig.ui->MissionBtnClicked(3);
  EXPECT_EQ(Constant::SelectedMission, 3);
  EXPECT_TRUE(rig.LevelOpen(7));
  EXPECT_FALSE(rig.LevelOpen(8));
  EXPECT_TRUE(Logged("MissionBtnClicked"));

  Tap("missions");
  EXPECT_EQ(Constant::SelectedMission, 1);
  // Level 2 open and level 3 closed match mission 1's counter of 2, so the list was rebuilt and
  // not left on mission 3.
  EXPECT_TRUE(rig.LevelOpen(2));
  EXPECT_FALSE(rig.LevelOpen(3));
}

TEST_F(MainMenuTest, CloseThenSettingsWithinHalfASecondShowsNowAndHidesWhenTheCloseWaitEnds) {
  rig = BuildMenu();
  rig.ui->settingsPanel->SetActive(true);
  Step();
  // Starts the 0.5 s wait before hiding. Settings comes 0.1 s later, the panel is still visible at
  // 0.2 s and hidden by 0.6 s: showing it again does not cancel the pending close.
  rig.ui->BtnClicked("close");
  StepSeconds(0.1f);
  rig.ui->BtnClicked("settings");
  StepSeconds(0.1f);
  EXPECT_TRUE(rig.Active(rig.ui->settingsPanel));
  StepSeconds(0.4f);
  EXPECT_FALSE(rig.Active(rig.ui->settingsPanel));
}

// ---- Gun panel ---------------------------------------------------------------------------------

TEST_F(MainMenuTest, ArrowsWrapAroundTheSixPagesAndShowOneAtATime) {
  rig = BuildMenu();
  Step();
  // One step back from page 0 gives -1, which wraps to 5, the last of the six pages.
  rig.ui->ArrowBtn(-1);
  EXPECT_EQ(rig.ui->arrowCounter, 5);
  EXPECT_EQ(rig.ShownPage(), 5);
  EXPECT_TRUE(rig.LockShown());
  rig.ui->ArrowBtn(1);
  EXPECT_EQ(rig.ShownPage(), 0);
  EXPECT_FALSE(rig.LockShown()) << "gun 0 is always owned";
  rig.ui->ArrowBtn(1);
  // Starts from page 1, so going back lands on page 0; had 7 counted as forward, page 2 would
  // show.
  rig.ui->ArrowBtn(7);  // any other value goes back
  EXPECT_EQ(rig.ShownPage(), 0);
}

TEST_F(MainMenuTest, OfferingAGunOpensTheConfirmationOnlyWhenTheBalanceCoversThePrice) {
  struct Case {
    int cash, price;
    bool confirmation;
  };
  // The first two cases sit on the boundary: 300 buys something for 300, but not for 301.
  const Case cases[] = {{300, 300, true}, {300, 301, false}, {0, 1, false}, {5000, 2400, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("cash " + std::to_string(c.cash) + ", price " + std::to_string(c.price));
    prefs().SetInt(Constant::kTotalCash, c.cash);
    // Only the price of gun 2 changes between the cases, and gun 2 is the one offered.
    rig = BuildMenu({0, 100, c.price, 100, 100, 100});
    Step();
    rig.ui->PurchaseWeapon(2);
    EXPECT_EQ(rig.ShownPage(), 2);
    EXPECT_TRUE(rig.LockShown());
    EXPECT_TRUE(rig.Active(rig.ui->PurchasingPOPUP));
    if (c.confirmation) {
      EXPECT_EQ(rig.popupText->text, "Do you want to purchase this ?");
      // Button 0 belongs to the "Not Enough Cash" notice, buttons 1 and 2 to the question, so the
      // two sets are never shown together.
      EXPECT_FALSE(rig.popupButtons[0]->activeSelf());
      EXPECT_TRUE(rig.popupButtons[1]->activeSelf());
      EXPECT_TRUE(rig.popupButtons[2]->activeSelf());
      // The popup's yes handler has no gun index of its own; productNo carries the offered gun
      // over to the purchase.
      EXPECT_EQ(rig.ui->productNo, 2);
    } else {
      EXPECT_EQ(rig.popupText->text, "Not Enough Cash! \n Play mission to earn cash");
      EXPECT_TRUE(rig.popupButtons[0]->activeSelf());
      EXPECT_FALSE(rig.popupButtons[1]->activeSelf());
      EXPECT_FALSE(rig.popupButtons[2]->activeSelf());
    }
    EXPECT_EQ(UIController::GunNo, 0) << "an offer does not choose the gun";
    // The next case builds its own menu with another balance, so no popup or lock state may carry
    // over.
    engine.DestroyAllObjects();
    Step();
  }
}

TEST_F(MainMenuTest, DecliningOrLackingCashKeepsTheLastOwnedChoice) {
  prefs().SetInt(Constant::kTotalCash, 1000);
  prefs().SetInt(Constant::ProductPurchasedKey(1), 1);
  rig = BuildMenu();
  Step();
  // GunNo moves only when the gun is owned or has just been bought, so this sets the choice that
  // the two refused offers below must leave alone.
  rig.ui->PurchaseWeapon(1);  // owned: chosen at once, no popup
  EXPECT_EQ(UIController::GunNo, 1);
  EXPECT_FALSE(rig.Active(rig.ui->PurchasingPOPUP));

  rig.ui->PurchaseWeapon(2);  // 600 of 1000: the confirmation
  rig.popup->NoBtn();
  EXPECT_FALSE(rig.Active(rig.ui->PurchasingPOPUP));
  EXPECT_EQ(UIController::GunNo, 1);
  EXPECT_EQ(prefs().GetInt(Constant::ProductPurchasedKey(2)), 0);
  EXPECT_TRUE(rig.LockShown());

  rig.ui->PurchaseWeapon(5);  // 2400: not enough cash
  // NoBtn also dismisses the notice about missing cash, and neither the balance nor the choice
  // changes.
  rig.popup->NoBtn();
  EXPECT_EQ(UIController::GunNo, 1);
  EXPECT_EQ(Constant::GetTotalCash(), 1000);
}

TEST_F(MainMenuTest, BuyingGunThreeSpendsItsPriceAndUnlocksIt) {
  prefs().SetInt(Constant::kTotalCash, 400);
  rig = BuildMenu();  // gun 3 costs 250
  Step();
  rig.ui->PurchaseWeapon(3);
  // Yes completes the offer: 400 - 250 leaves 150, the gun is stored as owned, its label and lock
  // go, and it becomes the chosen gun.
  rig.popup->YesBtn();
  EXPECT_EQ(Constant::GetTotalCash(), 150);
  EXPECT_EQ(prefs().GetInt(Constant::ProductPurchasedKey(3)), 1);
  EXPECT_FALSE(rig.PriceShown(3));
  EXPECT_FALSE(rig.LockShown());
  EXPECT_FALSE(rig.Active(rig.ui->PurchasingPOPUP));
  EXPECT_EQ(rig.ui->TotalCash->text, "TotalCash 150 $");
  EXPECT_EQ(UIController::GunNo, 3);

  // Paging away and back keeps it unlocked; selecting it again opens no popup.
  rig.ui->ArrowBtn(1);
  // Page 4 is a gun not owned, so the lock comes back there; it follows the page shown and not the
  // last purchase.
  EXPECT_TRUE(rig.LockShown());
  rig.ui->ArrowBtn(-1);
  EXPECT_FALSE(rig.LockShown());
  rig.ui->PurchaseWeapon(3);
  EXPECT_FALSE(rig.Active(rig.ui->PurchasingPOPUP));
}

TEST_F(MainMenuTest, GunZeroIsNeverLockedAndNeverOffered) {
  prefs().SetInt(Constant::kTotalCash, 0);
  rig = BuildMenu({500, 300, 600, 250, 1600, 2400});  // even with a price set in the scene
  Step();
  // With no cash and a price of 500, an offer would bring up the notice, so a hidden popup shows
  // that the price was never looked at.
  rig.ui->PurchaseWeapon(0);
  EXPECT_FALSE(rig.LockShown());
  EXPECT_FALSE(rig.Active(rig.ui->PurchasingPOPUP));
  EXPECT_EQ(UIController::GunNo, 0);
}

TEST_F(MainMenuTest, AGunWithoutAPriceIsNotForSale) {
  // A balance of 0 is the telling one: if a missing price were read as 0, the gun would count as
  // affordable and be given away.
  prefs().SetInt(Constant::kTotalCash, 0);
  rig = BuildMenu();
  // Shortened before the first frame, so the menu also starts with the incomplete list.
  rig.ui->producPrice.resize(3);  // the scene lists prices for guns 0..2 only
  Step();
  std::vector<std::string> problems;
  // Problems are appended to the caller's list, and the mismatch gives one entry, not one for each
  // gun without a price.
  rig.ui->CheckContent(problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("3 prices for 6 gun pages"), std::string::npos) << problems[0];

  // Offering it twice shows that the log names the gun once only, as counted below.
  for (int attempt = 0; attempt < 2; ++attempt) {
    rig.ui->PurchaseWeapon(4);
    EXPECT_EQ(rig.ShownPage(), 4) << "the page still shows";
    EXPECT_FALSE(rig.Active(rig.ui->PurchasingPOPUP)) << "but offers nothing";
  }
  int reports = 0;
  for (auto& line : logLines) reports += line.find("Gun 4 has no price") != std::string::npos;
  EXPECT_EQ(reports, 1);

  rig.ui->productNo = 4;  // even a stale offer cannot buy it
  // Calls the purchase directly, past the popup, so the purchase itself has to check that a price
  // exists.
  rig.ui->SuccessPurchasedProducts();
  EXPECT_EQ(prefs().GetInt(Constant::ProductPurchasedKey(4), 0), 0);
  EXPECT_EQ(Constant::GetTotalCash(), 0);
  EXPECT_EQ(UIController::GunNo, 0);
}

TEST_F(MainMenuTest, TheContentCheckFindsAShortPriceList) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("fl_prices_" + std::to_string(::getpid()));
  fs::create_directories(root / "scenes");
  fs::create_directories(root / "templates");
  // The pages are given as object paths, so the three guns must exist in the scene for the price
  // count to be the only problem found.
  std::ofstream(root / "scenes" / "Menu.json") << R"({"objects": [
    {"name": "Gun0"}, {"name": "Gun1"}, {"name": "Gun2"},
    {"name": "Canvas", "components": [{"type": "UIController",
      "GunsPanel": ["/Gun0", "/Gun1", "/Gun2"], "producPrice": [0, 300]}]}]})";
  engine.scenes().SetContentRoot(root.string());
  std::vector<std::string> problems = engine.scenes().CheckAll();
  // The folder goes before the assertions, because a failing ASSERT returns at once and would
  // leave it behind.
  fs::remove_all(root);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("Menu.json: /Canvas: UIController.producPrice lists 2 prices for 3 gun pages"),
            std::string::npos)
      << problems[0];
}

TEST_F(MainMenuTest, AGunIndexOutsideThePanelIsRefused) {
  rig = BuildMenu();
  Step();
  // 6 is one past the last page and -1 is below the first; both must leave page 0 on show.
  rig.ui->PurchaseWeapon(6);
  rig.ui->PurchaseWeapon(-1);
  EXPECT_EQ(rig.ShownPage(), 0);
  EXPECT_FALSE(rig.Active(rig.ui->PurchasingPOPUP));
  EXPECT_TRUE(Logged("no gun page 6"));
}

TEST_F(MainMenuTest, PlayEquipsM191ShowsTheLoadingScreenAndAsksForTheMissionAds) {
  fl::SceneObject* storeObject = Make("GunStoreController", nullptr, false);
  auto* store = storeObject->AddComponent<GunStoreController>();
  store->AllWeapons = {{"M191", 0}, {"SMG-K7", 600}};
  storeObject->SetActive(true);
  // Equips the SMG-K7 first, so that finding M191 equipped afterwards can only be the work of
  // LoadScene.
  store->PurchaseWeapon("SMG-K7");
  MakeAdsManager();
  rig = BuildMenu();
  Step();
  // Removes the two banner requests of the menu's start from the record.
  ClearLog();
  rig.ui->LoadScene();
  EXPECT_EQ(store->GetEquipedWeapon(), "M191");
  EXPECT_EQ(store->GetWeaponStatus("M191"), "Purchase");
  EXPECT_TRUE(rig.Active(rig.ui->Loading));
  EXPECT_THAT(AdCalls(), ElementsAre("Show_Video_Skippable", "Hide_BannerLeft", "Hide_BannerRight", "Show_Banner_Smart"));
}

// ---- Shop, cycling image, links ----------------------------------------------------------------

TEST_F(MainMenuTest, TheShopClosesAfterItsDelayWithOrWithoutASoundController) {
  for (bool withSound : {false, true}) {
    SCOPED_TRACE(withSound ? "with a sound controller" : "without one");
    // The sound controller must exist before the shop is added, since the shop already holds its
    // reference by the next check.
    if (withSound) MakeSoundController();
    fl::SceneObject* shopObject = Make("ShopPanel");
    auto* shop = shopObject->AddComponent<Shop>();
    EXPECT_EQ(shop->soundController.get(), SoundController::Get());
    int clicks = withSound ? ClicksHeard() : 0;
    shop->CloseBtnClick();
    EXPECT_TRUE(shop->IsRoutineRunning("Close"));
    // Still open at 0.4 s and closed by 0.5 s, with or without a sound to play.
    StepSeconds(0.4f);
    EXPECT_TRUE(shopObject->activeSelf());
    StepSeconds(0.1f);
    EXPECT_FALSE(shopObject->activeSelf());
    if (withSound) {
      EXPECT_EQ(ClicksHeard(), clicks + 1);
    }
    engine.DestroyAllObjects();
    Step();
  }
}

TEST_F(MainMenuTest, TheSpriteChangerMovesOnAfterMoreThanItsTimeAndDropsTheRest) {
  fl::SceneObject* o = Make("Showcase", nullptr, false);
  auto* image = o->AddComponent<fl::Image>();
  auto* changer = o->AddComponent<SpriteChanger>();
  // All fields are set while the object is inactive; on activation the changer finds the image on
  // its own object.
  changer->spriteList = {Picture("a"), Picture("b"), Picture("c")};
  o->SetActive(true);
  EXPECT_EQ(changer->myImage.get(), image);

  // A quarter second is exact in binary, so eight steps add up to exactly 2 s. Steps of 1/60 s
  // would gather rounding errors and blur the "more than" boundary.
  const float dt = 0.25f;
  Step(8, dt);  // exactly 2 s: not more than timeToChange yet
  EXPECT_EQ(PictureOf(image), "");
  Step(1, dt);  // 2.25 s: shows the first picture, the 0.25 s beyond are dropped
  EXPECT_EQ(PictureOf(image), "a");
  EXPECT_EQ(changer->timer, 0);
  // index already points at the picture to show next, so after "a" it is 1.
  EXPECT_EQ(changer->index, 1);
  Step(8, dt);
  EXPECT_EQ(PictureOf(image), "a");
  Step(1, dt);
  EXPECT_EQ(PictureOf(image), "b");
  // Each change takes nine steps because the timer restarts from 0. Eighteen steps make two
  // changes, from "b" to "c" and then round to "a".
  Step(18, dt);
  EXPECT_EQ(PictureOf(image), "a") << "back to the first after the last";
}

TEST_F(MainMenuTest, CommonButtonsOpenTheirLinksAfterTheirDelay) {
  fl::SceneObject* screen = Make("Screen");
  auto* base = screen->AddComponent<BaseUI>();
  base->CommonBtnClicked("rateus");
  StepSeconds(0.1f);
  EXPECT_THAT(app->opened, IsEmpty());
  StepSeconds(0.15f);
  EXPECT_TRUE(Logged("rate_us btn clicked"));
  // The address is the store page prefix followed by the application's identifier.
  EXPECT_THAT(app->opened, ElementsAre("https://store.example.invalid/details?id=com.frontline.fps"));

  // Four requests in a row each run their own wait, and none replaces an earlier one. Only
  // "moregames" opens an address; "facebook" and "twitter" just write to the log.
  base->CommonBtnClicked("moregames");
  base->CommonBtnClicked("facebook");
  base->CommonBtnClicked("twitter");
  base->CommonBtnClicked("other");
  StepSeconds(0.3f);
  EXPECT_THAT(app->opened, ElementsAre("https://store.example.invalid/details?id=com.frontline.fps",
                                       "https://store.example.invalid/dev?id=Frontline"));
  EXPECT_TRUE(Logged("moregames btn clicked"));
  EXPECT_TRUE(Logged("facebook btn clicked"));
  EXPECT_TRUE(Logged("twitter btn clicked"));
}

TEST_F(MainMenuTest, ResumeReplayAndHomeUnpauseHideTheScreenAndAskForTheirAds) {
  struct Case {
    const char* handler;
    std::vector<std::string> ads;
  };
  // All three start with the same five hide calls; Replay and Home then add an interstitial, while
  // resuming shows none.
  const Case cases[] = {
      {"Resme", {"Hide_Banners_Panel", "Hide_BannerLeft", "Hide_BannerRight", "Hide_Banner_Medium_Rectangle", "Hide_Banner_Smart"}},
      {"Replay", {"Hide_Banners_Panel", "Hide_BannerLeft", "Hide_BannerRight", "Hide_Banner_Medium_Rectangle", "Hide_Banner_Smart",
                  "Show_Interstitial"}},
      {"Home", {"Hide_Banners_Panel", "Hide_BannerLeft", "Hide_BannerRight", "Hide_Banner_Medium_Rectangle", "Hide_Banner_Smart",
                "Show_Interstitial"}},
  };
  MakeAdsManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    fl::SceneObject* screen = Make(std::string("Screen") + c.handler);
    auto* base = screen->AddComponent<BaseUI>();
    // Zero is the paused state that each handler must lift.
    engine.time().timeScale = 0;
    ClearLog();
    // Handlers are looked up by name, so the strings have to match the registered spelling
    // exactly, "Resme" included. No frame is stepped, so everything checked below happens inside
    // the call.
    base->ReceiveMessage(c.handler, {});
    EXPECT_EQ(engine.time().timeScale, 1);
    EXPECT_FALSE(screen->activeSelf());
    EXPECT_THAT(AdCalls(), ElementsAreArray(c.ads));
  }
}

}  // namespace
}  // namespace shell_test
