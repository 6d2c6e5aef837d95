// The ad services: a mobile-ads service (banners, interstitials, rewarded ads) and a video-ads
// service (full-screen videos by placement). No real ad network is reachable from these machines,
// so both are served by our own simulated network: ads "load" after a delay, some loads fail, and
// shown ads are clearly marked placeholder overlays that the player closes.
//
// Contract:
// - Everything runs on the main thread. Loads complete, fail and videos advance in the service's
//   frame step (unscaled time: an ad on screen runs while the game is paused).
// - Event callbacks are called from that frame step, never from inside the call that caused them.
// - With ads switched off (build setting "ads.enabled" false or --no-ads) nothing loads: banners
//   stay invisible, interstitials and rewarded ads never become loaded and no video is ever ready.
// - Objects returned by Create* are owned by the caller; a destroyed banner disappears at once.
// - The simulated network is deterministic: its load delays and failures come from its own
//   generator seeded from the run's seed, so the game's random sequence is untouched.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace fl {

enum class AdSizeKind { Banner, Custom, SmartBanner, MediumRectangle };
struct AdSize {
  AdSizeKind kind = AdSizeKind::Banner;
  int width = 320, height = 50;  // for Custom; the others have their standard sizes
  static AdSize Standard() { return {AdSizeKind::Banner, 320, 50}; }
  static AdSize CustomSize(int w, int h) { return {AdSizeKind::Custom, w, h}; }
  static AdSize Smart() { return {AdSizeKind::SmartBanner, 0, 50}; }
  static AdSize MediumRect() { return {AdSizeKind::MediumRectangle, 300, 250}; }
};

enum class AdPositionKind { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Custom };
struct AdPosition {
  AdPositionKind kind = AdPositionKind::Bottom;
  int x = 0, y = 0;  // for Custom, in reference pixels from the top left
};

struct AdRequest {
  std::vector<std::string> testDevices;
  std::vector<std::string> keywords;
  std::string gender;  // "male", "female" or empty
  bool childDirected = false;
};

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Destroy() = 0;
  virtual bool visible() const = 0;
  virtual const std::string& adUnit() const = 0;
  virtual AdSize size() const = 0;
  virtual AdPosition position() const = 0;
};

struct InterstitialEvents {
  std::function<void()> onLoaded, onOpening, onClosed, onLeavingApplication;
  std::function<void(const std::string& message)> onFailedToLoad;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  virtual bool showing() const = 0;
  virtual InterstitialEvents& events() = 0;
};

struct RewardedEvents {
  std::function<void()> onLoaded, onOpening, onClosed;
  std::function<void(const std::string& message)> onFailedToLoad, onFailedToShow;
  std::function<void(double amount, const std::string& type)> onUserEarnedReward;
};

class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  virtual RewardedEvents& events() = 0;
};

// What is on screen, for the overlay that draws the placeholders and for tests.
struct AdOnScreen {
  enum class Kind { Banner, Interstitial, Rewarded, Video } kind;
  std::string unit;     // ad unit or placement
  Rect rect;            // reference 1280x720 pixels, top-left origin
  bool closable = true;  // videos become closable (skippable) after a few seconds
  float closableIn = 0;  // seconds until then
};

class MobileAds {
 public:
  virtual ~MobileAds() = default;
  virtual void Initialize() = 0;
  virtual bool initialized() const = 0;
  virtual std::unique_ptr<BannerView> CreateBanner(const std::string& adUnit, AdSize size, AdPosition position) = 0;
  virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnit) = 0;
  virtual std::unique_ptr<RewardedAd> CreateRewarded(const std::string& adUnit) = 0;
};

enum class ShowResult { Failed, Skipped, Finished };
struct ShowOptions {
  std::function<void(ShowResult)> resultCallback;
};

class VideoAds {
 public:
  virtual ~VideoAds() = default;
  virtual bool isSupported() const = 0;
  virtual void Initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool isInitialized() const = 0;
  // An empty placement means the default one.
  virtual bool IsReady(const std::string& placement = "") const = 0;
  virtual void Show(const std::string& placement, const ShowOptions& options) = 0;
  virtual bool isShowing() const = 0;
};

// The simulated network as one service, with the controls the placeholder overlay, the script
// runner and tests use.
class AdNetwork : public MobileAds, public VideoAds {
 public:
  // Everything the network shows now, in drawing order.
  virtual std::vector<AdOnScreen> OnScreen() const = 0;
  // The player closes the full-screen ad (interstitial, rewarded, or skips a skippable video).
  // Returns false when nothing closable is showing.
  virtual bool CloseFullScreenAd() = 0;
  virtual bool enabled() const = 0;
};

}  // namespace fl
