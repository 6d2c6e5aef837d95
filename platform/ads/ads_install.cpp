// Installs the simulated ad network with the build's settings.
#include "platform/ads/ad_placeholders.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/ads/ads.h"
#include "platform/ads/sim/simulated_network.h"
#include "platform/app/build_settings.h"
#include "platform/core/services.h"

namespace fl {
namespace {

void InstallAds(Engine& engine, const RunConfig& config) {
  AdNetworkSettings s;
  // Each read passes the current value as its default, so a missing setting keeps what
  // AdNetworkSettings starts with.
  if (const BuildSettings* b = engine.Find<BuildSettings>()) {
    s.enabled = b->GetBool("ads.enabled", true);
    s.loadDelaySeconds = static_cast<float>(b->GetNumber("ads.network.loadDelaySeconds", s.loadDelaySeconds));
    s.failureRate = static_cast<float>(b->GetNumber("ads.network.failureRate", s.failureRate));
    s.videoSkippableAfterSeconds =
        static_cast<float>(b->GetNumber("ads.network.videoSkippableAfterSeconds", s.videoSkippableAfterSeconds));
    s.videoLengthSeconds = static_cast<float>(b->GetNumber("ads.network.videoLengthSeconds", s.videoLengthSeconds));
    s.headlessAutoCloseSeconds =
        static_cast<float>(b->GetNumber("ads.network.headlessAutoCloseSeconds", s.headlessAutoCloseSeconds));
  }
  // Comes after the build settings, so the run configuration can switch ads off but never back on.
  if (!config.adsEnabled) s.enabled = false;
  s.headless = config.headless;
  s.seed = config.seed;
  auto& net = EngineLoop::Of(engine).AddService<AdNetworkService>(CreateSimulatedAdNetwork(s));
  // The aliases make one network object answer for all its interfaces, so banners and videos share
  // one clock and one generator. AdPlaceholders looks the network up as AdNetwork and draws
  // nothing without that alias.
  EngineLoop::Of(engine).AddAlias<AdNetwork>(net);
  EngineLoop::Of(engine).AddAlias<MobileAds>(net);
  EngineLoop::Of(engine).AddAlias<VideoAds>(net);
  EngineLoop::Of(engine).AddService<AdPlaceholders>(std::make_unique<AdPlaceholders>());
}

}  // namespace

FL_SERVICE_INSTALLER(Ads, InstallAds)

}  // namespace fl
