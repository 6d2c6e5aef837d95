// UIController: the main menu. It shows the cash balance and a title line, switches between the
// main panel, the mission level list, the gun panel, the settings popup and the exit confirmation,
// and asks the ad manager for banners and full-screen ads as panels open and close.
//
// Contract:
// - Menu buttons pass a short name to BtnClicked, one dispatcher: click sound, a 0.01 s wait of game
//   time, then the action of that name from a table built once per run; an unknown name does
//   nothing. Mission, gun-panel and play buttons call their own handlers (registered as messages).
// - The gun panel pages through guns by index 0..5. Ownership lives in "ProductPurchased<i>";
//   gun 0 is always owned (every menu start writes it). `GunNo` is the gun chosen for the next
//   mission: it changes only to a gun that is owned or has just been bought — declining the
//   purchase popup, or lacking the cash, keeps the previous choice.
// - Two run-wide values carry state across scene loads: `GunNo` (read by the weapon inventory) and
//   `levelNext_` (set by the level-complete screen: the next menu start opens on the level list).
//   They are static names for fields of the engine's run-wide state (MenuRunState), so a new
//   engine starts with gun 0 and no pending level list.
// - The panel arrays (`GunsPanel`, `GunTextList`, `producPrice`) are scene data, one entry per gun
//   in the same order; an index outside them is logged and ignored rather than trusted. A gun
//   page without a price is not for sale: its buy button is refused (logged once per gun) and the
//   content check reports the short price list.
// - Panels are only shown and hidden, never destroyed. All waits are in game time; the menu start
//   sets the time scale to 1.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/menu/base_ui.h"
#include "platform/core/registry.h"
#include "platform/core/run_state.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

// The menu's state that outlives its scene (held by the engine's RunState).
struct MenuRunState {
  int GunNo = 0;
  bool levelNext_ = false;
};

class UIController : public BaseUI {
 public:
  // Menu panels.
  fl::Ref<fl::SceneObject> exitPanel;
  fl::Ref<fl::SceneObject> settingsPanel;
  fl::Ref<fl::SceneObject> levelSelectionPanel;
  fl::Ref<fl::SceneObject> others;
  fl::Ref<fl::SceneObject> purchasingPanel;
  fl::Ref<fl::Text> title;
  fl::Ref<fl::SceneObject> Loading;
  fl::Ref<fl::Text> TotalCash;
  fl::Ref<fl::SceneObject> shopPanel;  // the store notice behind the cash label's "+" button
  bool flag = false;

  // Gun panel.
  std::vector<fl::Ref<fl::SceneObject>> GunsPanel;
  std::vector<fl::Ref<fl::SceneObject>> GunTextList;
  std::vector<int> producPrice;
  fl::Ref<fl::SceneObject> Lock;
  fl::Ref<fl::SceneObject> PurchasingPOPUP;
  int arrowCounter = 0;
  int productNo = 0;

  static inline fl::RunWide<&MenuRunState::GunNo> GunNo;
  static inline fl::RunWide<&MenuRunState::levelNext_> levelNext_;
  // The highest gun index with a lock mark page rule; pages beyond it always show the lock.
  static constexpr int kLastGunIndex = 5;

  void BtnClicked(std::string val);
  void MissionBtnClicked(int missionNo);
  // The cash label's "+" button: click sound, then the shop panel (closed by its own Shop).
  void ShopBtnClicked();

  void Gun_Selection();
  void Back_From_GunSelection();
  void ArrowBtn(int value);
  void PurchaseWeapon(int gunIndex);
  void SuccessPurchasedProducts();
  void LoadScene();

  // "TotalCash <balance> $" on the cash label.
  void RefreshCashLabel();
  // Shows or hides the lock mark (and an owned gun's price label) for the page on show.
  void RefreshLock();

  void OnStart() override;
  void CheckContent(std::vector<std::string>& problems) const override;

  static void Describe(fl::TypeBuilder<UIController>& t);

 private:
  fl::Routine Dispatch(std::string val);
  fl::Routine SetActiveAfter(fl::Ref<fl::SceneObject> target, float seconds, bool active);
  void ShowLevelList();
  void SetTitle(const std::string& text);
  void ShowOnlyPage(int page);
  bool GunOwned(int gunIndex) const;
  bool ValidGun(int gunIndex, const char* what) const;
  // The gun's price, or nothing (logged once per gun) when the price list has none for it.
  std::optional<int> Price(int gunIndex);
  std::vector<bool> unpricedReported_;
};
