/*
 * Checks how AdsManager shows banners, interstitials and videos on a simulated ad network, and
 * that the network's own failures repeat with the seed. The AdsTest cases call Install first, then
 * MakeManager, which adds the manager and runs its start. They then advance simulated time,
 * because ads take a while to load, and read the outcome from the network's on-screen list, the
 * log or the time scale. The last test runs its own engine loops and uses the network directly.
 */
#include <gtest/gtest.h>

#include "platform/core/loop/engine_loop.h"
#include "../core/engine_fixture.h"
#include "ads/ads_manager.h"
#include "platform/ads/sim/simulated_network.h"
#include "platform/app/build_settings.h"

namespace {

using fl::AdOnScreen;

class AdsTest : public fl::test::EngineTest {
 protected:
  // Registers one network object under four service types, so the manager and the test see the
  // same state. Settings passed in are kept, such as enabled, except for the two set here.
  void Install(fl::AdNetworkSettings s = {}) {
    s.failureRate = 0;  // failures are tested on the network itself
    s.headless = true;
    auto& net = engine.AddService<fl::AdNetworkService>(fl::CreateSimulatedAdNetwork(s));
    network = &net;
    engine.AddAlias<fl::AdNetwork>(net);
    engine.AddAlias<fl::MobileAds>(net);
    engine.AddAlias<fl::VideoAds>(net);
    // Test units and normal units have different names, so the unit on screen tells which set the
    // manager chose.
    fl::Value settings = fl::ParseLiteral(R"({"ads": {"testUnits": {"banner": "test-banner",
        "interstitial": "test-interstitial", "rewarded": "test-rewarded"},
        "units": {"bannerLeft": "left", "bannerRight": "right", "smart": "smart", "mediumRectangle": "mrect",
        "interstitial": "inter", "rewarded": "reward"}, "videoAdsId": "42"}})");
    engine.AddService<fl::BuildSettings>(std::make_unique<fl::BuildSettings>(settings));
  }
  // The flags are set before the step so that they are in place when the manager starts.
  AdsManager* MakeManager(bool portrait = false, bool testing = false) {
    auto* m = engine.CreateObject("AdsManager")->AddComponent<AdsManager>();
    m->Portrait = portrait;
    m->isTesting = testing;
    Step();  // start
    return m;
  }
  // Keeps the order of the on-screen list, which the exact comparisons in the tests rely on.
  std::vector<std::string> VisibleBanners() {
    std::vector<std::string> units;
    for (auto& a : network->OnScreen())
      if (a.kind == AdOnScreen::Kind::Banner) units.push_back(a.unit);
    return units;
  }
  fl::AdNetworkService* network = nullptr;
};

// The full-width banner must be one of the three on screen, since it is the one left after the
// panel is hidden.
TEST_F(AdsTest, BannersLoadAfterTheDelayAndHidingThePanelDependsOnTheLayout) {
  Install();
  AdsManager* m = MakeManager(/*portrait=*/true);
  m->Show_Banner_Smart();
  m->Show_Banners_Panel();
  StepSeconds(1.0f);
  EXPECT_EQ(VisibleBanners().size(), 3u);
  m->Hide_Banners_Panel();
  EXPECT_EQ(VisibleBanners(), (std::vector<std::string>{"smart"}));  // portrait keeps the full-width one
}

TEST_F(AdsTest, LandscapeBannersUseTheirUnitsSizesAndCorners) {
  Install();
  AdsManager* m = MakeManager(false);
  m->Show_Banners_Panel();
  StepSeconds(1.0f);
  auto ads = network->OnScreen();
  ASSERT_EQ(ads.size(), 3u);
  EXPECT_EQ(ads[0].unit, "left");
  EXPECT_EQ(ads[0].rect, (fl::Rect{0, 0, 300, 60}));
  // The right banner spans x from 980 to 1280 and has the same 300 x 60 size as the left one.
  EXPECT_EQ(ads[1].rect, (fl::Rect{980, 0, 300, 60}));
  EXPECT_EQ(ads[2].unit, "smart");
  m->Hide_Banners_Panel();  // no medium rectangle was ever shown: nothing happens for it
  EXPECT_TRUE(VisibleBanners().empty());
}

TEST_F(AdsTest, TestingUsesTheOneTestBannerUnitForEveryKind) {
  Install();
  AdsManager* m = MakeManager(false, /*testing=*/true);
  m->Show_Banners_Panel();
  m->Show_Banner_MediumRectangle();
  StepSeconds(1.0f);
  // The panel brings three banners in landscape and the medium rectangle is the fourth.
  EXPECT_EQ(VisibleBanners(), (std::vector<std::string>(4, "test-banner")));
}

TEST_F(AdsTest, InterstitialBeforeItLoadedShowsAndRequestsNothing) {
  Install();
  AdsManager* m = MakeManager();
  fl::InterstitialAd* first = m->interstitial.get();
  m->Show_Interstitial();
  // The pointer shows whether a new ad was requested: a call that comes too early must leave the
  // same object in place.
  EXPECT_EQ(m->interstitial.get(), first);
  StepSeconds(1.0f);
  EXPECT_TRUE(Logged("HandleInterstitialLoaded event received"));
  m->Show_Interstitial();
  EXPECT_NE(m->interstitial.get(), first);  // the next one is requested at once
  Step();
  EXPECT_TRUE(Logged("HandleInterstitialOpened event received"));
  StepSeconds(2.0f);  // headless: the placeholder closes by itself
  // The interstitial's closing is logged with the reward video's text, so this exact string is the
  // one to look for.
  EXPECT_TRUE(Logged("HandleRewardBasedVideoClosed event received"));
}

TEST_F(AdsTest, VideoThroughShowVideoAdPausesGameAndAudioThenRestoresScaleOne) {
  Install();
  AdsManager* m = MakeManager();
  StepSeconds(1.0f);
  // Starting from 0 as well shows that the scale returns to 1, not to the value found before the
  // video.
  for (float startScale : {1.0f, 0.0f}) {
    engine.time().timeScale = startScale;
    m->ShowVideoAd(nullptr, "");
    EXPECT_EQ(engine.time().timeScale, 0.0f);
    EXPECT_TRUE(network->isShowing());
    // The ad has to run on while the time scale is 0, or it would never close.
    StepSeconds(6.0f);  // skipped headless after the skippable time
    EXPECT_FALSE(network->isShowing());
    Step(2);
    EXPECT_EQ(engine.time().timeScale, 1.0f) << startScale;
    StepSeconds(1.0f);  // let the next video load
  }
}

TEST_F(AdsTest, SkippableVideoWaitsUntilReadyAndRewardedAdReportsNotReady) {
  Install();
  AdsManager* m = MakeManager();
  // Nothing has loaded yet, so the request has to be remembered: the video starts a second later
  // without another call.
  m->Show_Video_Skippable();
  EXPECT_FALSE(network->isShowing());
  StepSeconds(1.0f);
  EXPECT_TRUE(network->isShowing());
  m->rewardedAd.reset();
  m->Show_RewardedAd();
  EXPECT_TRUE(Logged("Rewarded ad is not ready yet"));
}

TEST_F(AdsTest, AdsSwitchedOffShowNothingAndASecondManagerGivesWay) {
  fl::AdNetworkSettings off;
  off.enabled = false;
  Install(off);
  AdsManager* m = MakeManager();
  m->Show_Banners_Panel();
  m->Show_Video_Skippable();
  StepSeconds(2.0f);
  EXPECT_TRUE(network->OnScreen().empty());
  // The Ref tests false once its object is destroyed, which a raw pointer could not show.
  fl::Ref<fl::SceneObject> second(engine.CreateObject("AdsManager2"));
  second->AddComponent<AdsManager>();
  Step();
  EXPECT_FALSE(second);
  EXPECT_EQ(AdsManager::Instance.get(), m);
}

TEST(SimulatedNetwork, FailuresFollowTheSeedAndAreReported) {
  int failedA = 0, failedB = 0;
  // Both rounds use a new engine and the same seed, so their failure counts must match.
  for (int* failed : {&failedA, &failedB}) {
    fl::EngineLoop engine;
    fl::AdNetworkSettings s;
    s.failureRate = 0.5f;
    s.seed = 99;
    auto& net = engine.AddService<fl::AdNetworkService>(fl::CreateSimulatedAdNetwork(s));
    std::vector<std::unique_ptr<fl::InterstitialAd>> ads;
    for (int i = 0; i < 40; ++i) {
      ads.push_back(net.CreateInterstitial("u"));
      ads.back()->events().onFailedToLoad = [failed](const std::string&) { ++*failed; };
      ads.back()->LoadAd({});
    }
    // 120 frames of 1/60 s give 2 s, enough for each ad to end as either loaded or failed.
    for (int i = 0; i < 120; ++i) engine.Frame(1.0f / 60.0f);
    int loaded = 0;
    for (auto& a : ads) loaded += a->IsLoaded();
    EXPECT_EQ(loaded + *failed, 40);
  }
  EXPECT_EQ(failedA, failedB);
  // About 20 of 40 should fail at a rate of 0.5; the wide bounds, 6 to 34, only rule out a rate
  // that has little or no effect.
  EXPECT_GT(failedA, 5);
  EXPECT_LT(failedA, 35);
}

}  // namespace
