/*
 * Runs the main menu: which panels are visible, which mission is selected and which gun is chosen
 * or bought. Named taps go through BtnClicked to the Dispatch routine, while the mission and gun
 * messages act at once. In the gun panel arrowCounter is the page on view, productNo the gun on
 * offer and GunNo the chosen gun. PurchaseWeapon makes the offer, and the popup's Yes leads to
 * SuccessPurchasedProducts, which completes it. Cash and ownership are kept in stored progress,
 * from which the label and the lock are redrawn.
 */
#include "game/menu/ui_controller.h"

#include <string>
#include <unordered_map>

#include "ads/ads_manager.h"
#include "game/menu/popup.h"
#include "game/progress/constant.h"
#include "game/sound/sound_controller.h"
#include "game/store/gun_store_controller.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"


namespace {

// One value for each name in SwitchTable; a new button needs an entry in both and a case in
// Dispatch.
enum class MenuAction { Back, Missions, Garage, Settings, Close, Exit, No, Yes, PrivacyPolicy };

// The dispatcher's table: button name to action, built on first use and kept for the run.
const std::unordered_map<std::string, MenuAction>& SwitchTable() {
  // Names must match exactly, in lower case.
  static const std::unordered_map<std::string, MenuAction> table = {
      {"back", MenuAction::Back},         {"missions", MenuAction::Missions}, {"garage", MenuAction::Garage},
      {"settings", MenuAction::Settings}, {"close", MenuAction::Close},       {"exit", MenuAction::Exit},
      {"no", MenuAction::No},             {"yes", MenuAction::Yes},           {"privacypolicy", MenuAction::PrivacyPolicy},
  };
  return table;
}

// Accepts an empty reference, so the handlers also work in a scene that leaves some panels
// unassigned.
void SetActive(const fl::Ref<fl::SceneObject>& o, bool active) {
  if (o) o->SetActive(active);
}

}  // namespace

void UIController::Describe(fl::TypeBuilder<UIController>& t) {
  t.Base<BaseUI>();
  t.Field("exitPanel", &UIController::exitPanel);
  t.Field("settingsPanel", &UIController::settingsPanel);
  t.Field("levelSelectionPanel", &UIController::levelSelectionPanel);
  t.Field("others", &UIController::others);
  t.Field("purchasingPanel", &UIController::purchasingPanel);
  t.Field("title", &UIController::title);
  t.Field("Loading", &UIController::Loading);
  t.Field("TotalCash", &UIController::TotalCash);
  t.Field("shopPanel", &UIController::shopPanel);
  t.Field("flag", &UIController::flag);
  t.Field("GunsPanel", &UIController::GunsPanel);
  t.Field("GunTextList", &UIController::GunTextList);
  t.Field("producPrice", &UIController::producPrice);
  t.Field("Lock", &UIController::Lock);
  t.Field("PurchasingPOPUP", &UIController::PurchasingPOPUP);
  t.Field("arrowCounter", &UIController::arrowCounter);
  t.Field("productNo", &UIController::productNo);
  t.Message("BtnClicked", &UIController::BtnClicked);
  t.Message("MissionBtnClicked", &UIController::MissionBtnClicked);
  t.Message("ShopBtnClicked", &UIController::ShopBtnClicked);
  t.Message("Gun_Selection", &UIController::Gun_Selection);
  t.Message("Back_From_GunSelection", &UIController::Back_From_GunSelection);
  t.Message("ArrowBtn", &UIController::ArrowBtn);
  t.Message("PurchaseWeapon", &UIController::PurchaseWeapon);
  t.Message("SuccessPurchasedProducts", &UIController::SuccessPurchasedProducts);
  t.Message("LoadScene", &UIController::LoadScene);
}
FL_REGISTER_COMPONENT(UIController)

// ---- Menu start ------------------------------------------------------------------------------

void UIController::OnStart() {
  RefreshCashLabel();
  // A one-time request to open straight on the level list. It is cleared here so that a later
  // start shows the normal menu.
  if (levelNext_) {
    SetTitle("Missions");
    SetActive(levelSelectionPanel, true);
    SetActive(others, false);
    levelNext_ = false;
  }
  engine().time().timeScale = 1;  // a pause may be left over from the gameplay scene
  if (SoundController* sound = SoundController::Get()) sound->MenuMusicPlay();
  fl::Prefs& prefs = engine().Get<fl::Prefs>();
  // Starts at 1 because gun 0 is not bought: its purchase key is simply written below.
  for (size_t i = 1; i < GunTextList.size(); ++i)
    if (prefs.GetInt(Constant::ProductPurchasedKey(static_cast<int>(i)), 0) == 1) SetActive(GunTextList[i], false);
  prefs.SetInt(Constant::ProductPurchasedKey(0), 1);  // gun 0 is always owned
  if (AdsManager* ads = AdsManager::Get()) {
    ads->Show_BannerLeft();
    ads->Show_BannerRight();
  }
}

void UIController::RefreshCashLabel() {
  if (TotalCash) TotalCash->text = "TotalCash " + std::to_string(Constant::GetTotalCash()) + " $";
}

void UIController::SetTitle(const std::string& text) {
  if (title) title->text = text;
}

// ---- Dispatcher ------------------------------------------------------------------------------

void UIController::BtnClicked(std::string val) { StartRoutine(Dispatch(std::move(val)), "BtnClicked"); }

// The target is taken by value, so the routine holds its own reference during the wait.
fl::Routine UIController::SetActiveAfter(fl::Ref<fl::SceneObject> target, float seconds, bool active) {
  co_await fl::WaitSeconds{seconds};
  SetActive(target, active);
}

// SelectedMission must be set before this call, because the list reads the unlock count of the
// selected mission.
void UIController::ShowLevelList() {
  SetActive(levelSelectionPanel, true);
  // Activation alone refreshes only a list that was hidden. The message also covers a list already
  // on screen when the mission changes.
  if (levelSelectionPanel)
    levelSelectionPanel->SendMessage("InitLevelsUI", {}, fl::SendOptions::DontRequireReceiver);
}

fl::Routine UIController::Dispatch(std::string val) {
  SoundController::Click();
  // This wait runs in game time, so it ends only while the time scale is above 0, which OnStart
  // sees to.
  co_await fl::WaitSeconds{0.01f};
  auto it = SwitchTable().find(val);
  // An unknown name has played the click by now and does nothing more.
  if (it == SwitchTable().end()) co_return;
  AdsManager* ads = AdsManager::Get();
  switch (it->second) {
    case MenuAction::Back:
      SetTitle("MainMenu");
      SetActive(levelSelectionPanel, false);
      SetActive(others, true);  // hidden when the menu opened straight on the level list
      if (ads) ads->Hide_Banners_Panel();
      break;
    case MenuAction::Missions:
      SetTitle("Missions");
      Constant::SelectedMission = 1;  // this button always opens mission 1
      ShowLevelList();
      fl::Log("MissionBtnClicked" + std::to_string(Constant::SelectedMission));
      fl::Log("mission val" + val);
      if (ads) {
        ads->Show_Interstitial();
        ads->Hide_BannerLeft();
        ads->Hide_BannerRight();
      }
      break;
    case MenuAction::Garage:
      // Marks the gun panel as opened from the garage button. Gun_Selection, the way in from the
      // level list, leaves the flag alone, and Back_From_GunSelection clears it.
      flag = true;
      SetActive(purchasingPanel, true);
      SetTitle("Gun Selection");
      if (ads) {
        ads->Show_Interstitial();
        ads->Hide_BannerLeft();
        ads->Hide_BannerRight();
      }
      break;
    case MenuAction::Settings:
      StartRoutine(SetActiveAfter(settingsPanel, 0, true));
      if (ads) {
        ads->Show_Banners_Panel();
        ads->Show_Video_Skippable();
      }
      break;
    case MenuAction::Close:
      fl::Log("close btn clicked");
      // The panel stays up for half a second of game time after the tap, while the banners are
      // hidden at once.
      StartRoutine(SetActiveAfter(settingsPanel, 0.5f, false));
      if (ads) ads->Hide_Banners_Panel();
      break;
    case MenuAction::Exit:
      StartRoutine(SetActiveAfter(exitPanel, 0, true));
      if (ads) ads->Show_Interstitial();
      break;
    case MenuAction::No:
      fl::Log("no btn clicked");
      StartRoutine(SetActiveAfter(exitPanel, 0.5f, false));
      break;
    case MenuAction::Yes:
      fl::Log("yes btn clicked");
      // Without an application service the tap is only logged and the game keeps running.
      if (fl::Application* app = engine().Find<fl::Application>()) app->Quit();
      break;
    case MenuAction::PrivacyPolicy:
      fl::Log("yes btn clicked");
      OpenLink(BuildSetting("links.privacyPolicy"));
      break;
  }
}

// Unlike the "missions" action, this takes the mission from the button and skips the wait, the
// title and the ads.
void UIController::MissionBtnClicked(int missionNo) {
  SoundController::Click();
  Constant::SelectedMission = missionNo;
  ShowLevelList();
  fl::Log("MissionBtnClicked");
}

void UIController::ShopBtnClicked() {
  SoundController::Click();
  SetActive(shopPanel, true);
}

// ---- Gun panel -------------------------------------------------------------------------------

bool UIController::GunOwned(int gunIndex) const {
  // A missing key reads as 0, so a gun counts as not owned until a purchase stores 1 under it.
  return engine().Get<fl::Prefs>().GetInt(Constant::ProductPurchasedKey(gunIndex), 0) != 0;
}

// Accepts 0 up to the page count less one: with 5 pages, 4 passes and 5 is refused with a warning
// that starts with the caller's name.
bool UIController::ValidGun(int gunIndex, const char* what) const {
  if (gunIndex >= 0 && static_cast<size_t>(gunIndex) < GunsPanel.size()) return true;
  fl::LogWarning(std::string(what) + ": no gun page " + std::to_string(gunIndex) + " (the panel has " +
                 std::to_string(GunsPanel.size()) + ")");
  return false;
}

// Gives no value, rather than 0, for a gun without a price, so that callers refuse the sale
// instead of giving the gun away. The warning is logged once per gun, however often the gun is
// tapped.
std::optional<int> UIController::Price(int gunIndex) {
  if (gunIndex >= 0 && static_cast<size_t>(gunIndex) < producPrice.size()) return producPrice[gunIndex];
  size_t slot = gunIndex < 0 ? 0 : static_cast<size_t>(gunIndex);
  // The list grows on demand: asking first for gun 7 makes 8 entries, the new ones all false.
  // Negative numbers share entry 0.
  if (unpricedReported_.size() <= slot) unpricedReported_.resize(slot + 1, false);
  if (!unpricedReported_[slot]) {
    unpricedReported_[slot] = true;
    fl::LogWarning("Gun " + std::to_string(gunIndex) + " has no price (producPrice lists " +
                   std::to_string(producPrice.size()) + "): it is not for sale");
  }
  return std::nullopt;
}

// Only a shortage is reported. With 8 pages and 6 prices, guns 6 and 7 cannot be bought; surplus
// prices are accepted silently.
void UIController::CheckContent(std::vector<std::string>& problems) const {
  if (producPrice.size() < GunsPanel.size())
    problems.push_back("UIController.producPrice lists " + std::to_string(producPrice.size()) + " prices for " +
                       std::to_string(GunsPanel.size()) + " gun pages: the guns without a price cannot be bought");
}

// Plays no click of its own, since LevelSelection has already played one before it calls this.
void UIController::Gun_Selection() {
  SetActive(purchasingPanel, true);
  SetTitle("Gun Selection");
}

void UIController::Back_From_GunSelection() {
  SoundController::Click();
  if (flag) flag = false;
  SetActive(purchasingPanel, false);
}

// Hiding all pages first leaves at most one visible; a page number outside the list leaves none.
void UIController::ShowOnlyPage(int page) {
  for (auto& p : GunsPanel) SetActive(p, false);
  if (page >= 0 && static_cast<size_t>(page) < GunsPanel.size()) SetActive(GunsPanel[page], true);
}

// Draws the lock for the page in arrowCounter, so callers must update that first. Page 0 is open
// without a look at the store, and a page beyond kLastGunIndex stays locked whatever the store
// says.
void UIController::RefreshLock() {
  int page = arrowCounter;
  if (page == 0) {
    SetActive(Lock, false);
  } else if (page >= 1 && page <= kLastGunIndex) {
    if (engine().Get<fl::Prefs>().GetInt(Constant::ProductPurchasedKey(page), 0) == 1) {
      SetActive(Lock, false);
      if (static_cast<size_t>(page) < GunTextList.size()) SetActive(GunTextList[page], false);
    } else {
      SetActive(Lock, true);
    }
  } else {
    SetActive(Lock, true);
  }
}

// A value of 1 steps forward and any other value steps back, wrapping at both ends: with 5 pages,
// 4 goes on to 0 and 0 goes back to 4. Browsing changes only the page on view, not the chosen gun.
void UIController::ArrowBtn(int value) {
  SoundController::Click();
  int pages = static_cast<int>(GunsPanel.size());
  if (pages == 0) return;
  if (value == 1) {
    arrowCounter = arrowCounter + 1 >= pages ? 0 : arrowCounter + 1;
  } else {
    arrowCounter = arrowCounter - 1 < 0 ? pages - 1 : arrowCounter - 1;
  }
  ShowOnlyPage(arrowCounter);
  RefreshLock();
}

// Shows the gun's page, then either chooses the gun, if it is owned, or offers it for sale. The
// index is checked first because GunsPanel is indexed directly further down.
void UIController::PurchaseWeapon(int gunIndex) {
  if (!ValidGun(gunIndex, "PurchaseWeapon")) return;
  for (auto& p : GunsPanel) SetActive(p, false);
  // Has to precede RefreshLock, which reads the page from here.
  arrowCounter = gunIndex;
  RefreshLock();
  SetActive(GunsPanel[gunIndex], true);
  if (GunOwned(gunIndex)) {
    GunNo = gunIndex;
    return;
  }
  std::optional<int> priced = Price(gunIndex);
  if (!priced) return;  // not for sale
  int price = *priced;
  SetActive(PurchasingPOPUP, true);
  POPup* popup = PurchasingPOPUP ? PurchasingPOPUP->GetComponent<POPup>() : nullptr;
  // Cash equal to the price is enough: with 500 in hand, a gun at 500 gets the confirmation and
  // one at 501 the no-cash notice.
  if (price > Constant::GetTotalCash()) {
    // productNo is left alone in this case, as this layout hides the Yes button that would act on
    // it.
    if (popup) popup->InitPopUp(0);
  } else {
    if (popup) popup->InitPopUp(1);
    // Only the offer is remembered; the gun becomes the chosen one when it is bought.
    productNo = gunIndex;
  }
}

// Completes the offer held in productNo. The price is looked up again here, but the cash is not
// compared again: that check belongs to PurchaseWeapon, which must have run first.
void UIController::SuccessPurchasedProducts() {
  // A negative productNo means there is no offer; testing it here keeps Price from logging a
  // warning about it.
  std::optional<int> price = productNo >= 0 ? Price(productNo) : std::nullopt;
  if (!price) return;  // nothing that is for sale was offered
  Constant::ConsumeCash(*price);
  if (productNo >= 0 && static_cast<size_t>(productNo) < GunTextList.size()) SetActive(GunTextList[productNo], false);
  engine().Get<fl::Prefs>().SetInt(Constant::ProductPurchasedKey(productNo), 1);
  GunNo = productNo;
  // Both refreshes read stored values, so they must follow the cash deduction and the purchase
  // flag.
  RefreshLock();
  RefreshCashLabel();
}

// Prepares the way into the level and shows the Loading object; no scene is loaded in this method
// itself. The gun picked in the menu is not passed along here: it stays in GunNo.
void UIController::LoadScene() {
  SoundController::Click();
  // The catalogue is updated before the loading screen appears, because GameController looks for
  // the equipped weapon when the gameplay scene is created.
  if (GunStoreController* store = GunStoreController::Instacne()) {
    store->PurchaseWeapon("M191");
  } else {
    fl::LogWarning("LoadScene: no weapon catalogue in this run; the equipped weapon stays as it was");
  }
  SetActive(Loading, true);
  if (AdsManager* ads = AdsManager::Get()) {
    ads->Show_Video_Skippable();
    ads->Hide_BannerLeft();
    ads->Hide_BannerRight();
    ads->Show_Banner_Smart();
  }
}
