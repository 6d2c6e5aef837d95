// Fixtures for the game shell's tests: a headless engine with a memory preference store, and
// builders for the menu's objects made in code (the scripted runs in menu_flow_test.cpp use the
// real scene files instead).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../core/engine_fixture.h"
#include "ads/ads_manager.h"
#include "game/loading/level_selection.h"
#include "game/menu/popup.h"
#include "game/menu/ui_controller.h"
#include "game/progress/constant.h"
#include "game/sound/sound_controller.h"
#include "game/store/gun_store_controller.h"
#include "platform/audio/audio.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace shell_test {

// The main menu's controller with its panels, a level list of ten buttons, six gun pages with
// price labels, a lock mark and the purchase popup, wired like MainMenuScene wires them.
struct MenuRig {
  fl::SceneObject* canvas = nullptr;
  UIController* ui = nullptr;
  LevelSelection* levels = nullptr;
  POPup* popup = nullptr;
  fl::Text* popupText = nullptr;
  std::vector<fl::SceneObject*> popupButtons;  // Ok, Yes, No

  bool Active(const fl::Ref<fl::SceneObject>& o) const { return o && o->activeSelf(); }
  bool PageShown(int i) const { return Active(ui->GunsPanel[i]); }
  bool PriceShown(int i) const { return Active(ui->GunTextList[i]); }
  bool LockShown() const { return Active(ui->Lock); }
  bool LevelOpen(int level) const {
    return levels->levelList[level - 1]->interactable && !levels->levelsLockImg[level - 1]->activeSelf();
  }
  int ShownPage() const {
    int shown = -1;
    for (size_t i = 0; i < ui->GunsPanel.size(); ++i)
      if (ui->GunsPanel[i]->activeSelf()) shown = shown == -1 ? static_cast<int>(i) : -2;
    return shown;
  }
};

class ShellTest : public fl::test::EngineTest {
 protected:
  ShellTest() {
    engine.AddService<fl::Prefs>(fl::OpenMemoryPrefs());
  }
  ~ShellTest() override { engine.DestroyAllObjects(); }

  fl::Prefs& prefs() { return engine.Get<fl::Prefs>(); }

  // A new object under `parent` (a root when null). Built inactive, its components are created
  // when it is first activated, after the test has set their fields.
  fl::SceneObject* Make(const std::string& name, fl::SceneObject* parent = nullptr, bool active = true) {
    fl::SceneObject* o = engine.CreateObject(name);
    if (parent) o->transform().SetParent(&parent->transform(), false);
    o->SetActive(active);
    return o;
  }

  // The "AdsManager: <operation>" lines logged so far, without the prefix.
  std::vector<std::string> AdCalls() const {
    std::vector<std::string> out;
    const std::string prefix = "AdsManager: ";
    for (auto& l : logLines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
  }
  void ClearLog() { logLines.clear(); }

  // An ad manager without ad services: it logs every operation and shows nothing.
  AdsManager* MakeAdsManager() { return Make("AdsManager")->AddComponent<AdsManager>(); }

  // ---- Audio -----------------------------------------------------------------------------------

  // A null audio device with one-second clips of the given names.
  void InstallAudio(const std::vector<std::string>& clips) {
    fl::AudioSystem& audio = fl::InstallAudioSystem(engine, fl::CreateAudioSystem(fl::AudioBackend::Null));
    for (const std::string& name : clips)
      audio.clips().Add(std::make_shared<fl::AudioClip>(name, 8000, 1, std::vector<int16_t>(8000, 1000)));
  }
  fl::Asset<fl::AudioClip> Clip(const std::string& name) {
    return {name, std::const_pointer_cast<fl::AudioClip>(engine.Get<fl::AudioSystem>().FindClip(name))};
  }
  // What a source plays now: "clip" for the main sound, "clip*" for a one-shot.
  std::vector<std::string> Playing(const fl::AudioSource* source) {
    std::vector<std::string> out;
    if (!source) return out;
    for (auto& p : engine.Get<fl::AudioSystem>().mixer().Playbacks(source->sourceId()))
      out.push_back(p.clip + (p.oneShot ? "*" : ""));
    return out;
  }

  // A sound controller as the scenes hold one: two players on children, clips "menu", "ingame",
  // "click", "clear" and "failed".
  SoundController* MakeSoundController(const std::string& name = "SoundController") {
    if (!engine.Find<fl::AudioSystem>()) InstallAudio({"menu", "ingame", "click", "clear", "failed"});
    fl::SceneObject* root = Make(name, nullptr, false);
    auto* loop = Make("Music", root)->AddComponent<fl::AudioSource>();
    loop->loop = true;
    loop->playOnAwake = false;
    auto* shots = Make("Effects", root)->AddComponent<fl::AudioSource>();
    shots->playOnAwake = false;
    auto* s = root->AddComponent<SoundController>();
    s->menuMusic = Clip("menu");
    s->inGame = Clip("ingame");
    s->btnClickSound = Clip("click");
    s->levelClear = Clip("clear");
    s->levelFailed = Clip("failed");
    s->audioLoop = loop;
    s->audioPlayOneShoot = shots;
    root->SetActive(true);
    return s;
  }
  int ClicksHeard() {
    int n = 0;
    for (auto& e : engine.Get<fl::AudioSystem>().mixer().history())
      if (e.kind == fl::AudioEventKind::Start && e.clip == "click") ++n;
    return n;
  }

  // ---- Pictures --------------------------------------------------------------------------------

  static fl::Asset<fl::Sprite> Picture(const std::string& name) {
    return {name, std::make_shared<fl::Sprite>(name, 4, 4)};
  }
  static std::string PictureOf(const fl::Image* image) { return image && image->sprite ? image->sprite.name : ""; }

  // ---- The menu ------------------------------------------------------------------------------

  MenuRig BuildMenu(std::vector<int> prices = {0, 300, 600, 250, 1600, 2400}) {
    MenuRig rig;
    auto make = [this](const std::string& name, fl::SceneObject* parent, bool active) { return Make(name, parent, active); };
    rig.canvas = make("Canvas", nullptr, false);
    UIController* ui = rig.ui = rig.canvas->AddComponent<UIController>();
    ui->title = make("Title", rig.canvas, true)->AddComponent<fl::Text>();
    ui->TotalCash = make("Cash", rig.canvas, true)->AddComponent<fl::Text>();
    ui->others = make("Main", rig.canvas, true);
    ui->exitPanel = make("ExitPanel", rig.canvas, false);
    ui->settingsPanel = make("Settings", rig.canvas, false);
    ui->shopPanel = make("ShopPanel", rig.canvas, false);
    ui->Loading = make("Loading", rig.canvas, false);

    fl::SceneObject* list = make("LevelSelection", rig.canvas, false);
    ui->levelSelectionPanel = list;
    rig.levels = list->AddComponent<LevelSelection>();
    rig.levels->ui_controller = ui;
    for (int k = 1; k <= 10; ++k) {
      fl::SceneObject* b = make("Level" + std::to_string(k), list, true);
      rig.levels->levelList.push_back(b->AddComponent<fl::Button>());
      rig.levels->levelsLockImg.push_back(make("Lock", b, true));
    }

    fl::SceneObject* guns = make("GunSelection", rig.canvas, false);
    ui->purchasingPanel = guns;
    for (size_t i = 0; i < prices.size(); ++i) {
      fl::SceneObject* page = make("Gun" + std::to_string(i), guns, i == 0);
      ui->GunsPanel.push_back(page);
      ui->GunTextList.push_back(make("Price", page, true));
    }
    ui->producPrice = prices;
    ui->Lock = make("Lock", guns, false);

    fl::SceneObject* popupObject = make("PurchasePopUp", rig.canvas, false);
    ui->PurchasingPOPUP = popupObject;
    rig.popup = popupObject->AddComponent<POPup>();
    rig.popup->uiController = ui;
    rig.popupText = make("Message", popupObject, true)->AddComponent<fl::Text>();
    rig.popup->MSG = rig.popupText;
    for (const char* name : {"Ok", "Yes", "No"}) {
      fl::SceneObject* b = make(name, popupObject, true);
      rig.popupButtons.push_back(b);
      rig.popup->PopUpBtns.push_back(b->AddComponent<fl::Button>());
    }
    rig.canvas->SetActive(true);
    return rig;
  }
};

}  // namespace shell_test
