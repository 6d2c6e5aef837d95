// AdsManager: the one place where the game asks for ads. Screens call its operations at fixed
// moments (main menu start, mission start, pause, game over, level complete...). It survives scene
// loads; a copy in a later scene destroys itself. `Instance` is a static name for a field of the
// engine's run-wide state (AdsRunState), so a new engine starts without one.
//
// Every operation is logged as "AdsManager: <operation>" so that a run's log shows the ad moments
// in order.
//
// While an interstitial, a rewarded ad or a video covers the screen the game stands still, as on a
// phone where the ad is another screen: game time (scale 0), game audio (paused) and game input
// (suspended, which also frees the mouse, so the ad's own close button can be clicked). When the
// last one closes the game resumes at the time scale it had, so a paused game stays paused.
#pragma once

#include <memory>
#include <string>

#include "platform/ads/ads.h"
#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/core/run_state.h"

class AdsManager;

// The run's ad manager (held by the engine's RunState).
struct AdsRunState {
  fl::Ref<AdsManager> Instance;
};

class AdsManager : public fl::Component {
 public:
  static inline fl::RunWide<&AdsRunState::Instance> Instance;

  bool isTesting = false;
  bool Portrait = false;
  // Ad units and the video identifier; empty ones are taken from the build settings.
  std::string BannerViewLeft_Android;
  std::string BannerViewRight_Android;
  std::string Smart_Android;
  std::string Medium_Rectangle_Android;
  std::string Interstitial_Android;
  std::string Rewarded_Android;
  std::string VideoAds_Id_Android;

  // The current ads of each kind.
  std::unique_ptr<fl::BannerView> bannerViewleft;
  std::unique_ptr<fl::BannerView> bannerViewright;
  std::unique_ptr<fl::BannerView> Smart;
  std::unique_ptr<fl::BannerView> Medium_Rectangle;
  std::unique_ptr<fl::InterstitialAd> interstitial;
  std::unique_ptr<fl::RewardedAd> rewardedAd;

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override { HoldGameWhileCovered(); }
  void OnDestroy() override;

  void Show_BannerLeft();
  void Show_BannerRight();
  void Show_Banner_Smart();
  void Show_Banner_MediumRectangle();
  void Hide_BannerLeft();
  void Hide_BannerRight();
  void Hide_Banner_Medium_Rectangle();
  void Hide_Banner_Smart();
  void Show_Banners_Panel();
  void Hide_Banners_Panel();

  void RequestInterstitial();
  void Show_Interstitial();

  void CreateAndLoadRewardedAd();
  void Show_RewardedAd();

  void InitializeVideoAds();
  void Show_Video_Skippable();
  void Show_Video_Rewarded();
  void ShowVideoAd(std::function<void(fl::ShowResult)> resultHandler, const std::string& zone);

  void DefaultAdCallBackHandler(fl::ShowResult result);
  void FuelRewardCallBack(fl::ShowResult result);

  // Null-safe access for callers: the instance of the run, or nullptr (ads are optional in tests).
  static AdsManager* Get() { return Instance.get(); }

  static void Describe(fl::TypeBuilder<AdsManager>& t);

 private:
  enum class BannerKind { Left, Right, Smart, MediumRectangle };
  void ShowBanner(BannerKind kind);
  std::unique_ptr<fl::BannerView>& BannerSlot(BannerKind kind);
  std::string UnitFor(const std::string& configured, const char* buildKey, const char* testKey) const;
  fl::AdRequest AdRequestWithTargeting() const;
  void AttachInterstitialHandlers(fl::InterstitialAd& ad);
  fl::Routine WaitForVideoReady();
  fl::Routine WaitForAdEditor();
  void Trace(const char* operation) const;
  // Holds the game while a full-screen ad is on screen and lets it go when none is (see above).
  void HoldGameWhileCovered();
  bool FullScreenAdShowing() const;
  bool holding_ = false;
  float heldTimeScale_ = 1;

  fl::MobileAds* mobileAds_ = nullptr;
  fl::VideoAds* videoAds_ = nullptr;
};
