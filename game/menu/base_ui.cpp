/*
 * Turns button messages into screen changes and outgoing links. Resme hides its screen and lets
 * the level go on, Replay and Home share LeaveScreenFor, and CommonBtnClicked passes its name to a
 * routine that waits before it acts. The engine's time scale is shared with the whole run, so each
 * way out of a paused screen restores it.
 */
#include "game/menu/base_ui.h"

#include "ads/ads_manager.h"
#include "game/sound/sound_controller.h"
#include "platform/app/application.h"
#include "platform/app/build_settings.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

void BaseUI::Describe(fl::TypeBuilder<BaseUI>& t) {
  t.Message("Resme", &BaseUI::Resme);
  t.Message("Replay", &BaseUI::Replay);
  t.Message("Home", &BaseUI::Home);
  t.Message("CommonBtnClicked", &BaseUI::CommonBtnClicked);
}
FL_REGISTER_COMPONENT(BaseUI)

void BaseUI::Resme() {
  SoundController::Click();
  engine().time().timeScale = 1;
  object().SetActive(false);
  if (AdsManager* ads = AdsManager::Get()) ads->Hide_Banners_Panel();
}

void BaseUI::LeaveScreenFor(const char* sceneName) {
  SoundController::Click();
  engine().time().timeScale = 1;
  object().SetActive(false);
  // The load takes effect at the end of the frame, so this object can still make the ad calls
  // below.
  engine().scenes().Load(sceneName);
  if (AdsManager* ads = AdsManager::Get()) {
    ads->Hide_Banners_Panel();
    ads->Show_Interstitial();
  }
}

void BaseUI::Replay() { LeaveScreenFor(kGameplayScene); }
void BaseUI::Home() { LeaveScreenFor(kMenuScene); }

void BaseUI::CommonBtnClicked(std::string val) { StartRoutine(CommonButton(std::move(val)), "CommonBtnClicked"); }

// The name is taken by value so that the routine owns it across the wait.
fl::Routine BaseUI::CommonButton(std::string val) {
  SoundController::Click();
  co_await fl::WaitSeconds{0.2f};
  // A name that matches none of the branches has no effect beyond the click.
  if (val == "rateus") {
    fl::Log("rate_us btn clicked");
    const fl::Application* app = engine().Find<fl::Application>();
    OpenLink(BuildSetting("links.storePagePrefix") + (app ? app->identifier() : std::string()));
  } else if (val == "moregames") {
    fl::Log("moregames btn clicked");
    OpenLink(BuildSetting("links.moreGames"));
  } else if (val == "facebook") {
    fl::Log("facebook btn clicked");
  } else if (val == "twitter") {
    fl::Log("twitter btn clicked");
  }
}

void BaseUI::OpenLink(const std::string& url) {
  if (fl::Application* app = engine().Find<fl::Application>()) {
    app->OpenURL(url);
  } else {
    fl::Log("No application service: not opening " + url);
  }
}

// Without a settings service the result is an empty string, the same as for an absent key.
std::string BaseUI::BuildSetting(const char* key) const {
  const fl::BuildSettings* settings = engine().Find<fl::BuildSettings>();
  return settings ? settings->GetString(key) : std::string();
}
