/*
 * Requests, shows and replaces banners, interstitials, rewarded ads and videos through two engine
 * services, and freezes the game while a covering ad is up. OnCreate settles which manager is the
 * live one and looks up the services; OnStart initializes them and preloads the first interstitial
 * and rewarded ad. Showing either of those at once requests its successor, so the member then
 * holds the next ad, not the one on screen. Banners are built on demand, one slot per kind.
 * HoldGameWhileCovered re-evaluates the freeze each frame, and WaitForAdEditor writes the same
 * time scale around a video.
 */
#include "ads/ads_manager.h"

#include <cstdio>

#include "platform/ads/ads.h"
#include "platform/app/build_settings.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"

// Pairs names with members. Renaming a C++ member does not rename its string here, and methods
// left out, such as ShowVideoAd and RequestInterstitial, get no name.
void AdsManager::Describe(fl::TypeBuilder<AdsManager>& t) {
  t.Field("isTesting", &AdsManager::isTesting);
  t.Field("Portrait", &AdsManager::Portrait);
  t.Field("BannerViewLeft_Android", &AdsManager::BannerViewLeft_Android);
  t.Field("BannerViewRight_Android", &AdsManager::BannerViewRight_Android);
  t.Field("Smart_Android", &AdsManager::Smart_Android);
  t.Field("Medium_Rectangle_Android", &AdsManager::Medium_Rectangle_Android);
  t.Field("Interstitial_Android", &AdsManager::Interstitial_Android);
  t.Field("Rewarded_Android", &AdsManager::Rewarded_Android);
  t.Field("VideoAds_Id_Android", &AdsManager::VideoAds_Id_Android);
  t.Message("Show_BannerLeft", &AdsManager::Show_BannerLeft);
  t.Message("Show_BannerRight", &AdsManager::Show_BannerRight);
  t.Message("Show_Banner_Smart", &AdsManager::Show_Banner_Smart);
  t.Message("Show_Banner_MediumRectangle", &AdsManager::Show_Banner_MediumRectangle);
  t.Message("Hide_BannerLeft", &AdsManager::Hide_BannerLeft);
  t.Message("Hide_BannerRight", &AdsManager::Hide_BannerRight);
  t.Message("Hide_Banner_Medium_Rectangle", &AdsManager::Hide_Banner_Medium_Rectangle);
  t.Message("Hide_Banner_Smart", &AdsManager::Hide_Banner_Smart);
  t.Message("Show_Banners_Panel", &AdsManager::Show_Banners_Panel);
  t.Message("Hide_Banners_Panel", &AdsManager::Hide_Banners_Panel);
  t.Message("Show_Interstitial", &AdsManager::Show_Interstitial);
  t.Message("Show_RewardedAd", &AdsManager::Show_RewardedAd);
  t.Message("Show_Video_Skippable", &AdsManager::Show_Video_Skippable);
  t.Message("Show_Video_Rewarded", &AdsManager::Show_Video_Rewarded);
}
FL_REGISTER_COMPONENT(AdsManager)

void AdsManager::Trace(const char* operation) const { fl::Log(std::string("AdsManager: ") + operation); }

// A second manager destroys its whole object and returns before the lookups, so its service
// pointers stay null and its banner and interstitial requests do nothing.
void AdsManager::OnCreate() {
  if (Instance && Instance.get() != this) {
    engine().Destroy(&object());
    return;
  }
  Instance = this;
  mobileAds_ = engine().Find<fl::MobileAds>();
  videoAds_ = engine().Find<fl::VideoAds>();
}

void AdsManager::OnDestroy() {
  // A copy being destroyed must not clear the reference to the live manager.
  if (Instance.get() == this) Instance.reset();
}

// Order matters: the service is initialized before the first request, and RequestInterstitial must
// have filled the member before handlers can be attached to it. Without a mobile ad service the
// member stays null and the attachment is skipped.
void AdsManager::OnStart() {
  if (Instance.get() != this) return;
  if (mobileAds_) mobileAds_->Initialize();
  RequestInterstitial();
  InitializeVideoAds();
  engine().KeepAcrossScenes(&object());
  if (interstitial) AttachInterstitialHandlers(*interstitial);
  CreateAndLoadRewardedAd();
}

// Testing wins over a configured unit, so a filled-in field is ignored while isTesting is set.
// Otherwise the configured unit is used, and an empty one is looked up: an empty
// BannerViewLeft_Android becomes the setting "ads.units.bannerLeft", or "ads.testUnits.banner"
// when testing. Without build settings the result is empty when testing, else the configured value
// as it is.
std::string AdsManager::UnitFor(const std::string& configured, const char* buildKey, const char* testKey) const {
  const fl::BuildSettings* settings = engine().Find<fl::BuildSettings>();
  if (isTesting) return settings ? settings->GetString(std::string("ads.testUnits.") + testKey) : std::string();
  if (!configured.empty() || !settings) return configured;
  return settings->GetString(std::string("ads.units.") + buildKey);
}

fl::AdRequest AdsManager::AdRequestWithTargeting() const {
  fl::AdRequest request;
  request.testDevices = {"SIMULATOR"};
  request.keywords = {"game"};
  request.gender = "male";
  request.childDirected = false;
  return request;
}

// Returns a reference to the owning pointer, not the view, so that ShowBanner can put a new view
// in the same slot.
std::unique_ptr<fl::BannerView>& AdsManager::BannerSlot(BannerKind kind) {
  switch (kind) {
    case BannerKind::Left: return bannerViewleft;
    case BannerKind::Right: return bannerViewright;
    case BannerKind::Smart: return Smart;
    case BannerKind::MediumRectangle: return Medium_Rectangle;
  }
  return bannerViewleft;
}

// Always builds a fresh view, even if one of this kind is already up; the old one is destroyed
// first. Unit, size and position are worked out anew each time, so a changed Portrait or isTesting
// takes effect at the next show. In landscape the left and right banners are 300 by 60 in the top
// corners; in portrait they are standard size at top and bottom.
void AdsManager::ShowBanner(BannerKind kind) {
  if (!mobileAds_) return;
  auto& slot = BannerSlot(kind);
  if (slot) slot->Destroy();
  fl::AdSize size;
  fl::AdPosition position;
  std::string unit;
  switch (kind) {
    case BannerKind::Left:
      unit = UnitFor(BannerViewLeft_Android, "bannerLeft", "banner");
      size = Portrait ? fl::AdSize::Standard() : fl::AdSize::CustomSize(300, 60);
      position.kind = Portrait ? fl::AdPositionKind::Top : fl::AdPositionKind::TopLeft;
      break;
    case BannerKind::Right:
      unit = UnitFor(BannerViewRight_Android, "bannerRight", "banner");
      size = Portrait ? fl::AdSize::Standard() : fl::AdSize::CustomSize(300, 60);
      position.kind = Portrait ? fl::AdPositionKind::Bottom : fl::AdPositionKind::TopRight;
      break;
    case BannerKind::Smart:
      unit = UnitFor(Smart_Android, "smart", "banner");
      size = fl::AdSize::Smart();
      position.kind = fl::AdPositionKind::Bottom;
      break;
    case BannerKind::MediumRectangle:
      unit = UnitFor(Medium_Rectangle_Android, "mediumRectangle", "banner");
      size = fl::AdSize::MediumRect();
      position = {fl::AdPositionKind::Custom, 15, 65};
      break;
  }
  slot = mobileAds_->CreateBanner(unit, size, position);
  slot->LoadAd(AdRequestWithTargeting());
}

void AdsManager::Show_BannerLeft() { Trace("Show_BannerLeft"); ShowBanner(BannerKind::Left); }
void AdsManager::Show_BannerRight() { Trace("Show_BannerRight"); ShowBanner(BannerKind::Right); }
void AdsManager::Show_Banner_Smart() { Trace("Show_Banner_Smart"); ShowBanner(BannerKind::Smart); }
void AdsManager::Show_Banner_MediumRectangle() {
  Trace("Show_Banner_MediumRectangle");
  ShowBanner(BannerKind::MediumRectangle);
}

void AdsManager::Hide_BannerLeft() {
  Trace("Hide_BannerLeft");
  // The slot keeps the destroyed view; the next ShowBanner calls Destroy on it again before
  // replacing it. The other hide methods work the same way.
  if (bannerViewleft) bannerViewleft->Destroy();
}
void AdsManager::Hide_BannerRight() {
  Trace("Hide_BannerRight");
  if (bannerViewright) bannerViewright->Destroy();
}
void AdsManager::Hide_Banner_Medium_Rectangle() {
  Trace("Hide_Banner_Medium_Rectangle");
  if (Medium_Rectangle) Medium_Rectangle->Destroy();
}
void AdsManager::Hide_Banner_Smart() {
  Trace("Hide_Banner_Smart");
  if (Smart) Smart->Destroy();
}

// Calls the public operations, so the log shows the panel's line followed by one for each banner.
void AdsManager::Show_Banners_Panel() {
  Trace("Show_Banners_Panel");
  Show_BannerLeft();
  Show_BannerRight();
  // In portrait the right banner already sits at the bottom, where the smart banner would go.
  if (!Portrait) Show_Banner_Smart();
}

void AdsManager::Hide_Banners_Panel() {
  Trace("Hide_Banners_Panel");
  Hide_BannerLeft();
  Hide_BannerRight();
  // Landscape also takes down the medium rectangle, which Show_Banners_Panel does not put up. In
  // portrait both of these banners are left as they are.
  if (!Portrait) {
    Hide_Banner_Medium_Rectangle();
    Hide_Banner_Smart();
  }
}

void AdsManager::RequestInterstitial() {
  if (!mobileAds_) return;
  // The previous interstitial keeps its handlers; the new one has none.
  interstitial = mobileAds_->CreateInterstitial(UnitFor(Interstitial_Android, "interstitial", "interstitial"));
  interstitial->LoadAd(fl::AdRequest{});
}

void AdsManager::AttachInterstitialHandlers(fl::InterstitialAd& ad) {
  auto& e = ad.events();
  e.onClosed = [] { fl::Log("HandleRewardBasedVideoClosed event received"); };
  e.onFailedToLoad = [](const std::string& message) { fl::Log("AD Loading Failed " + message); };
  e.onLeavingApplication = [] { fl::Log("HandleInterstitialLeftApplication event received"); };
  e.onLoaded = [] { fl::Log("HandleInterstitialLoaded event received"); };
  e.onOpening = [] { fl::Log("HandleInterstitialOpened event received"); };
}

// If no interstitial is loaded, the call leaves only its trace line: nothing is queued for later.
void AdsManager::Show_Interstitial() {
  Trace("Show_Interstitial");
  if (interstitial && interstitial->IsLoaded()) {
    interstitial->Show();
    HoldGameWhileCovered();  // from this frame on, not the next
    // Comes after Show because it replaces the member that was just shown.
    RequestInterstitial();
  }
}

// Banners leave the game visible and do not count. Without an AdNetwork only the video service can
// be asked, so interstitials and rewarded ads go unnoticed then.
bool AdsManager::FullScreenAdShowing() const {
  const fl::AdNetwork* net = engine().Find<fl::AdNetwork>();
  if (!net) return videoAds_ && videoAds_->isShowing();
  for (const fl::AdOnScreen& ad : net->OnScreen())
    if (ad.kind != fl::AdOnScreen::Kind::Banner) return true;
  return false;
}

// Audio and input are switched only when the covered state changes, but the time scale is forced
// to 0 on every covered frame, so a script that raises it cannot restart the game under the ad.
// Example: at scale 1 an ad opens, 1 is saved and 0 set; on closing, 1 returns. A game paused at 0
// saves 0 and stays at 0. If a script sets 0.5 during the ad, 0.5 replaces the saved value and is
// restored.
void AdsManager::HoldGameWhileCovered() {
  if (Instance.get() != this) return;
  bool covered = FullScreenAdShowing();
  fl::Time& t = engine().time();
  fl::AudioSystem* audio = engine().Find<fl::AudioSystem>();
  fl::Input* input = engine().Find<fl::Input>();
  if (covered && !holding_) {
    holding_ = true;
    heldTimeScale_ = t.timeScale;
    if (audio) audio->SetPaused(true);
    if (input) input->SuspendGameInput(true);
  } else if (!covered && holding_) {
    holding_ = false;
    // An ad's result handler may have set the scale already; otherwise the game gets its own back.
    if (t.timeScale <= 0) t.timeScale = heldTimeScale_;
    if (audio) audio->SetPaused(false);
    if (input) input->SuspendGameInput(false);
  }
  if (holding_) {
    // A scale that a handler set meanwhile (a script's click on "resume") is the one to go back to.
    if (t.timeScale > 0) heldTimeScale_ = t.timeScale;
    t.timeScale = 0;
  }
}

// Replaces the current rewarded ad. Handlers are attached before LoadAd, so no load event can
// arrive without one.
void AdsManager::CreateAndLoadRewardedAd() {
  if (!mobileAds_) return;
  rewardedAd = mobileAds_->CreateRewarded(UnitFor(Rewarded_Android, "rewarded", "rewarded"));
  auto& e = rewardedAd->events();
  e.onLoaded = [] { fl::Log("HandleRewardedAdLoaded event received"); };
  e.onFailedToLoad = [](const std::string& m) { fl::Log("HandleRewardedAdFailedToLoad event received with message: " + m); };
  e.onOpening = [] { fl::Log("HandleRewardedAdOpening event received"); };
  e.onFailedToShow = [](const std::string& m) { fl::Log("HandleRewardedAdFailedToShow event received with message: " + m); };
  e.onUserEarnedReward = [](double amount, const std::string& type) {
    char buf[64];
    // Drops trailing zeros: 10 is logged as "10" and 2.5 as "2.5".
    std::snprintf(buf, sizeof buf, "%g", amount);
    fl::Log("HandleRewardedAdRewarded event received for " + std::string(buf) + " " + type);
  };
  e.onClosed = [] { fl::Log("HandleRewardedAdClosed event received"); };
  rewardedAd->LoadAd(AdRequestWithTargeting());
}

void AdsManager::Show_RewardedAd() {
  Trace("Show_RewardedAd");
  if (rewardedAd && rewardedAd->IsLoaded()) {
    rewardedAd->Show();
    CreateAndLoadRewardedAd();
  } else {
    fl::Log("Rewarded ad is not ready yet");
  }
}

// Runs at start, after a skippable video is shown and after a rewarded one fails or is skipped, so
// Initialize can be called many times in one run. The identifier falls back to the build settings
// only when the field is empty; isTesting plays no part.
void AdsManager::InitializeVideoAds() {
  if (!videoAds_ || !videoAds_->isSupported()) return;
  std::string id = VideoAds_Id_Android;
  if (id.empty())
    if (const fl::BuildSettings* settings = engine().Find<fl::BuildSettings>()) id = settings->GetString("ads.videoAdsId");
  videoAds_->Initialize(id, false);
}

// Polls once a frame with no time limit, so the video may appear well after the request.
fl::Routine AdsManager::WaitForVideoReady() {
  for (;;) {
    if (videoAds_ && videoAds_->IsReady()) {
      videoAds_->Show("", fl::ShowOptions{});
      HoldGameWhileCovered();  // from this frame on, not the next
      InitializeVideoAds();
      co_return;
    }
    co_await fl::NextFrame{};
  }
}

void AdsManager::Show_Video_Skippable() {
  Trace("Show_Video_Skippable");
  StartRoutine(WaitForVideoReady(), "WaitForVideoReady");
}

void AdsManager::Show_Video_Rewarded() {
  Trace("Show_Video_Rewarded");
  ShowVideoAd([this](fl::ShowResult r) { FuelRewardCallBack(r); }, "rewardedVideo");
}

// Stops time and audio around a video started by ShowVideoAd.
fl::Routine AdsManager::WaitForAdEditor() {
  float remembered = engine().time().timeScale;
  engine().time().timeScale = 0;
  fl::AudioSystem* audio = engine().Find<fl::AudioSystem>();
  if (audio) audio->SetPaused(true);
  // ShowVideoAd starts this routine before it calls Show, so checking at once could find no video
  // and end the wait too early.
  co_await fl::NextFrame{};
  while (videoAds_ && videoAds_->isShowing()) co_await fl::NextFrame{};
  if (audio) audio->SetPaused(false);
  engine().time().timeScale = remembered > 0 ? remembered : 1.0f;
}

// The result handler runs only through the video service. When the zone is not ready it is not
// called, and WaitForAdEditor undoes the stop by itself once it sees no video showing.
void AdsManager::ShowVideoAd(std::function<void(fl::ShowResult)> resultHandler, const std::string& zone) {
  StartRoutine(WaitForAdEditor(), "WaitForAdEditor");
  fl::ShowOptions options;
  options.resultCallback = resultHandler ? resultHandler : [this](fl::ShowResult r) { DefaultAdCallBackHandler(r); };
  if (!videoAds_ || !videoAds_->IsReady(zone)) {
    fl::LogWarning("Ad was not ready. Zone: " + zone);
    return;
  }
  fl::Log("Showing ad for zone: " + zone);
  videoAds_->Show(zone, options);
}

void AdsManager::DefaultAdCallBackHandler(fl::ShowResult) { engine().time().timeScale = 1; }

// Leaves the time scale alone, unlike DefaultAdCallBackHandler; restoring it is left to
// WaitForAdEditor and HoldGameWhileCovered.
void AdsManager::FuelRewardCallBack(fl::ShowResult result) {
  switch (result) {
    case fl::ShowResult::Failed:
      fl::Log("video ad failed, no reward.");
      InitializeVideoAds();
      break;
    case fl::ShowResult::Skipped:
      fl::Log("Player skipped watching the video ad, no reward.");
      InitializeVideoAds();
      break;
    case fl::ShowResult::Finished:
      fl::Log("Player finished watching the video ad and is being rewarded with extra fuel.");
      break;
  }
}
