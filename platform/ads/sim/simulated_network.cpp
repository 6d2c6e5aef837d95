/*
 * Simulates an ad service with delayed loads, random failures and timed videos. Each ad object is
 * a thin handle that shares an AdState with the network; loading and showing only change that
 * state, and OnFrameBegin moves it on as its own clock advances. Full-screen videos have no
 * handle: the network keeps a single cached video in its own members. Results that would otherwise
 * be reported from inside a Show call go through Defer and run at the next frame step.
 */
#include "platform/ads/sim/simulated_network.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/random.h"

namespace fl {
namespace {

// Videos are missing here because they have no AdState.
enum class AdKind { Banner, Interstitial, Rewarded };

// Shared between an ad object and the network, so that either may go first.
struct AdState {
  AdKind kind;
  std::string unit;
  AdSize size;
  AdPosition position;
  // Cleared when the handle is destroyed, or by a banner's Destroy. OnFrameBegin then drops the
  // state, but not while the ad is showing, so its closing callbacks still run.
  bool ownerAlive = true;
  bool loading = false;
  bool loaded = false;
  bool showing = false;
  double dueAt = 0;       // load completion (unscaled seconds)
  // Decided when the load starts and acted on when it completes.
  bool willFail = false;
  double shownAt = 0;
  InterstitialEvents interstitialEvents;
  RewardedEvents rewardedEvents;
};

// Works in 1280x720 reference pixels from the top left. A standard banner at the bottom gets x =
// (1280 - 320) / 2 = 480 and y = 720 - 50 = 670.
Rect BannerRect(const AdState& s) {
  float w = 320, h = 50;
  switch (s.size.kind) {
    case AdSizeKind::Banner: break;
    case AdSizeKind::Custom: w = static_cast<float>(s.size.width); h = static_cast<float>(s.size.height); break;
    // A smart banner is stored with width 0 and takes the full reference width here.
    case AdSizeKind::SmartBanner: w = 1280; h = 50; break;
    case AdSizeKind::MediumRectangle: w = 300; h = 250; break;
  }
  float x = 0, y = 0;
  switch (s.position.kind) {
    case AdPositionKind::Top: x = (1280 - w) / 2; y = 0; break;
    case AdPositionKind::Bottom: x = (1280 - w) / 2; y = 720 - h; break;
    case AdPositionKind::TopLeft: x = 0; y = 0; break;
    case AdPositionKind::TopRight: x = 1280 - w; y = 0; break;
    case AdPositionKind::BottomLeft: x = 0; y = 720 - h; break;
    case AdPositionKind::BottomRight: x = 1280 - w; y = 720 - h; break;
    case AdPositionKind::Custom: x = static_cast<float>(s.position.x); y = static_cast<float>(s.position.y); break;
  }
  return {x, y, w, h};
}

class SimulatedNetwork;

class SimBanner : public BannerView {
 public:
  SimBanner(SimulatedNetwork& net, std::shared_ptr<AdState> s) : net_(net), s_(std::move(s)) {}
  ~SimBanner() override { s_->ownerAlive = false; }
  void LoadAd(const AdRequest& request) override;
  void Destroy() override {
    s_->ownerAlive = false;
    // Clearing both flags hides the banner at once and keeps a pending load from completing.
    s_->loaded = s_->loading = false;
  }
  bool visible() const override { return s_->ownerAlive && s_->loaded; }
  const std::string& adUnit() const override { return s_->unit; }
  AdSize size() const override { return s_->size; }
  AdPosition position() const override { return s_->position; }

 private:
  // The destructor touches only the shared state, so a handle may be destroyed after the network,
  // but LoadAd needs the network alive. The same holds for the other two handles and their Show.
  SimulatedNetwork& net_;
  std::shared_ptr<AdState> s_;
};

class SimInterstitial : public InterstitialAd {
 public:
  SimInterstitial(SimulatedNetwork& net, std::shared_ptr<AdState> s) : net_(net), s_(std::move(s)) {}
  ~SimInterstitial() override { s_->ownerAlive = false; }
  void LoadAd(const AdRequest& request) override;
  bool IsLoaded() const override { return s_->loaded; }
  void Show() override;
  bool showing() const override { return s_->showing; }
  InterstitialEvents& events() override { return s_->interstitialEvents; }

 private:
  SimulatedNetwork& net_;
  std::shared_ptr<AdState> s_;
};

class SimRewarded : public RewardedAd {
 public:
  SimRewarded(SimulatedNetwork& net, std::shared_ptr<AdState> s) : net_(net), s_(std::move(s)) {}
  ~SimRewarded() override { s_->ownerAlive = false; }
  void LoadAd(const AdRequest& request) override;
  bool IsLoaded() const override { return s_->loaded; }
  void Show() override;
  RewardedEvents& events() override { return s_->rewardedEvents; }

 private:
  SimulatedNetwork& net_;
  std::shared_ptr<AdState> s_;
};

class SimulatedNetwork : public AdNetworkService {
 public:
  // Mixing a constant into the seed gives the ads a different sequence from a generator seeded
  // with the plain value.
  explicit SimulatedNetwork(const AdNetworkSettings& settings) : settings_(settings), random_(settings.seed ^ 0xAD5u) {}

  // ---- MobileAds ----
  void Initialize() override {
    initialized_ = true;
    Log(std::string("Ads: mobile ads initialised") + (settings_.enabled ? "" : " (ads are off)"));
  }
  bool initialized() const override { return initialized_; }
  std::unique_ptr<BannerView> CreateBanner(const std::string& unit, AdSize size, AdPosition position) override {
    auto s = NewState(AdKind::Banner, unit);
    s->size = size;
    s->position = position;
    return std::make_unique<SimBanner>(*this, s);
  }
  std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& unit) override {
    return std::make_unique<SimInterstitial>(*this, NewState(AdKind::Interstitial, unit));
  }
  std::unique_ptr<RewardedAd> CreateRewarded(const std::string& unit) override {
    return std::make_unique<SimRewarded>(*this, NewState(AdKind::Rewarded, unit));
  }

  // ---- VideoAds ----
  bool isSupported() const override { return true; }
  void Initialize(const std::string& gameId, bool testMode) override {
    videoGameId_ = gameId;
    videoTestMode_ = testMode;
    if (!videoInitialized_) Log("Ads: video ads initialised for game " + gameId + (testMode ? " (test mode)" : ""));
    videoInitialized_ = true;
    // Calling this again does not restart a load that is pending or a video that is ready.
    if (!videoReady_ && !videoLoading_) StartVideoLoad();
  }
  bool isInitialized() const override { return videoInitialized_; }
  // The placement is ignored: one cached video serves them all.
  bool IsReady(const std::string&) const override { return settings_.enabled && videoReady_ && !videoShowing_; }
  void Show(const std::string& placement, const ShowOptions& options) override {
    std::string zone = placement.empty() ? "video" : placement;
    if (!IsReady(placement)) {
      // Captures a copy, because the caller's options may be gone by the time this runs.
      Defer([options] {
        if (options.resultCallback) options.resultCallback(ShowResult::Failed);
      });
      return;
    }
    videoReady_ = false;
    videoShowing_ = true;
    videoPlacement_ = zone;
    videoShownAt_ = now_;
    videoOptions_ = options;
    Log("Ads: video shown (" + zone + ")");
  }
  bool isShowing() const override { return videoShowing_; }

  // ---- AdNetwork ----
  std::vector<AdOnScreen> OnScreen() const override {
    std::vector<AdOnScreen> out;
    for (auto& s : states_)
      if (s->kind == AdKind::Banner && s->ownerAlive && s->loaded)
        out.push_back({AdOnScreen::Kind::Banner, s->unit, BannerRect(*s), false});
    for (auto& s : states_)
      if (s->kind != AdKind::Banner && s->showing)
        out.push_back({s->kind == AdKind::Interstitial ? AdOnScreen::Kind::Interstitial : AdOnScreen::Kind::Rewarded,
                       s->unit, Rect{0, 0, 1280, 720}, true});
    if (videoShowing_) {
      // If skipping is allowed after 5 s and 1.8 s have passed, 3.2 s are left and the video is
      // not closable yet.
      double left = settings_.videoSkippableAfterSeconds - (now_ - videoShownAt_);
      out.push_back({AdOnScreen::Kind::Video, videoPlacement_, Rect{0, 0, 1280, 720}, left <= 0,
                     static_cast<float>(std::max(0.0, left))});
    }
    return out;
  }
  // Closes one ad per call, and an interstitial or rewarded ad goes before a video. A video that
  // cannot be skipped yet gives false.
  bool CloseFullScreenAd() override {
    for (auto& s : states_)
      if (s->kind != AdKind::Banner && s->showing) {
        CloseAd(*s);
        // Leaving right away matters: a callback run by CloseAd may create an ad, which grows
        // states_ and invalidates the loop.
        return true;
      }
    if (videoShowing_ && now_ - videoShownAt_ >= settings_.videoSkippableAfterSeconds) {
      EndVideo(ShowResult::Skipped);
      return true;
    }
    return false;
  }
  bool enabled() const override { return settings_.enabled; }

  // ---- Frame step ----
  void OnFrameBegin(Engine& engine) override {
    now_ += engine.time().unscaledDeltaTime;
    RunDeferred();
    // Goes by index and holds its own pointer because callbacks may create ads and reallocate
    // states_; ads added that way are visited in the same pass.
    for (size_t i = 0; i < states_.size(); ++i) {
      std::shared_ptr<AdState> s = states_[i];
      // The small tolerance keeps rounding in the summed frame times from delaying completion by a
      // frame.
      if (s->loading && now_ + 1e-9 >= s->dueAt) CompleteLoad(s);
      // A headless run has nobody to press the close button.
      if (s->showing && settings_.headless && now_ - s->shownAt + 1e-9 >= settings_.headlessAutoCloseSeconds) CloseAd(*s);
    }
    // Video loads have no failure case, unlike the other ads.
    if (videoLoading_ && now_ + 1e-9 >= videoDueAt_) {
      videoLoading_ = false;
      videoReady_ = true;
    }
    if (videoShowing_) {
      double shown = now_ - videoShownAt_;
      // The full length is tested first, so a video shorter than the headless wait still counts as
      // finished. With an automatic close of 2 s and skipping allowed after 5 s, a longer video is
      // skipped at 5 s.
      if (shown + 1e-9 >= settings_.videoLengthSeconds) EndVideo(ShowResult::Finished);
      else if (settings_.headless && shown + 1e-9 >= std::max(settings_.headlessAutoCloseSeconds, settings_.videoSkippableAfterSeconds))
        EndVideo(ShowResult::Skipped);
    }
    std::erase_if(states_, [](const std::shared_ptr<AdState>& s) { return !s->ownerAlive && !s->showing; });
  }
  FrameSlot slot() const override { return FrameSlot::AdNetwork; }

  // ---- Used by the ad objects ----
  void StartLoad(const std::shared_ptr<AdState>& s) {
    if (!settings_.enabled) return;  // ads off: nothing ever loads
    s->loading = true;
    s->loaded = false;
    // With Value() between 0 and 1 the delay is 0.5 to 1.5 times the setting: 2 s gives 1 to 3 s.
    s->dueAt = now_ + settings_.loadDelaySeconds * (0.5 + random_.Value());
    // Drawn on every load whatever the rate, so each load takes two values and changing the rate
    // does not shift later delays.
    s->willFail = random_.Value() < settings_.failureRate;
  }
  // Only a rewarded ad reports a failed show; an interstitial that is not loaded is ignored
  // silently.
  void ShowFullScreen(const std::shared_ptr<AdState>& s) {
    if (!s->loaded || s->showing) {
      if (s->kind == AdKind::Rewarded)
        Defer([s] {
          if (s->rewardedEvents.onFailedToShow) s->rewardedEvents.onFailedToShow("Ad is not loaded");
        });
      return;
    }
    // Showing uses up the load, so another show needs a new LoadAd.
    s->loaded = false;
    s->showing = true;
    s->shownAt = now_;
    Log(std::string("Ads: ") + (s->kind == AdKind::Interstitial ? "interstitial" : "rewarded ad") + " shown (" +
        s->unit + ")");
    // The captured pointer keeps the state and its callbacks alive even if the handle is destroyed
    // first. The callbacks are read when this runs, so one set just after Show is still called.
    Defer([s] {
      if (s->kind == AdKind::Interstitial && s->interstitialEvents.onOpening) s->interstitialEvents.onOpening();
      if (s->kind == AdKind::Rewarded && s->rewardedEvents.onOpening) s->rewardedEvents.onOpening();
    });
  }

 private:
  std::shared_ptr<AdState> NewState(AdKind kind, const std::string& unit) {
    auto s = std::make_shared<AdState>();
    s->kind = kind;
    s->unit = unit;
    states_.push_back(s);
    return s;
  }
  void CompleteLoad(const std::shared_ptr<AdState>& s) {
    // Cleared before any callback, so a handler that calls LoadAd to try again does not have its
    // new load cancelled.
    s->loading = false;
    if (s->willFail) {
      const std::string message = "No fill from the simulated network";
      if (s->kind == AdKind::Interstitial && s->interstitialEvents.onFailedToLoad) s->interstitialEvents.onFailedToLoad(message);
      if (s->kind == AdKind::Rewarded && s->rewardedEvents.onFailedToLoad) s->rewardedEvents.onFailedToLoad(message);
      if (s->kind == AdKind::Banner) Log("Ads: banner failed to load (" + s->unit + ")");
      return;
    }
    // Set before onLoaded, so the handler can show the ad at once.
    s->loaded = true;
    if (s->kind == AdKind::Banner) {
      Rect r = BannerRect(*s);
      Log("Ads: banner shown " + std::to_string(static_cast<int>(r.width)) + "x" + std::to_string(static_cast<int>(r.height)) +
          " at " + std::to_string(static_cast<int>(r.x)) + "," + std::to_string(static_cast<int>(r.y)) + " (" + s->unit + ")");
    }
    if (s->kind == AdKind::Interstitial && s->interstitialEvents.onLoaded) s->interstitialEvents.onLoaded();
    if (s->kind == AdKind::Rewarded && s->rewardedEvents.onLoaded) s->rewardedEvents.onLoaded();
  }
  // The state changes before the callbacks run, so a handler sees the ad as closed and may load
  // the next one. The reward is given on every close of a rewarded ad, before onClosed.
  void CloseAd(AdState& s) {
    s.showing = false;
    Log(std::string("Ads: ") + (s.kind == AdKind::Interstitial ? "interstitial" : "rewarded ad") + " closed");
    if (s.kind == AdKind::Interstitial && s.interstitialEvents.onClosed) s.interstitialEvents.onClosed();
    if (s.kind == AdKind::Rewarded) {
      if (s.rewardedEvents.onUserEarnedReward) s.rewardedEvents.onUserEarnedReward(1.0, "coins");
      if (s.rewardedEvents.onClosed) s.rewardedEvents.onClosed();
    }
  }
  void StartVideoLoad() {
    if (!settings_.enabled) return;
    videoLoading_ = true;
    videoDueAt_ = now_ + settings_.loadDelaySeconds * (0.5 + random_.Value());
  }
  void EndVideo(ShowResult result) {
    videoShowing_ = false;
    Log(std::string("Ads: video ") + (result == ShowResult::Finished ? "finished" : "skipped"));
    // A local copy lets the callback run after the members have been reset for the next video.
    auto options = videoOptions_;
    videoOptions_ = {};
    StartVideoLoad();  // the service caches the next video by itself
    if (options.resultCallback) options.resultCallback(result);
  }
  void Defer(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }
  void RunDeferred() {
    // Taking the list first means that a callback which defers more work adds it for the next
    // frame instead of growing the list being walked.
    auto list = std::move(deferred_);
    deferred_.clear();
    for (auto& fn : list) fn();
  }

  AdNetworkSettings settings_;
  Random random_;
  // Sum of unscaled frame times since creation; all due and shown times are measured on it.
  double now_ = 0;
  bool initialized_ = false;
  // Kept in creation order, which also decides which banner is drawn over another.
  std::vector<std::shared_ptr<AdState>> states_;
  std::vector<std::function<void()>> deferred_;
  std::string videoGameId_;
  bool videoTestMode_ = false;
  bool videoInitialized_ = false;
  bool videoLoading_ = false;
  bool videoReady_ = false;
  bool videoShowing_ = false;
  double videoDueAt_ = 0;
  double videoShownAt_ = 0;
  std::string videoPlacement_;
  ShowOptions videoOptions_;
};

// The request's contents are not used; each load depends only on the settings and the generator.
void SimBanner::LoadAd(const AdRequest&) { net_.StartLoad(s_); }
void SimInterstitial::LoadAd(const AdRequest&) { net_.StartLoad(s_); }
void SimInterstitial::Show() { net_.ShowFullScreen(s_); }
void SimRewarded::LoadAd(const AdRequest&) { net_.StartLoad(s_); }
void SimRewarded::Show() { net_.ShowFullScreen(s_); }

}  // namespace

// The only way to get the network from outside, since its class is local to this unit.
std::unique_ptr<AdNetworkService> CreateSimulatedAdNetwork(const AdNetworkSettings& settings) {
  return std::make_unique<SimulatedNetwork>(settings);
}

}  // namespace fl
