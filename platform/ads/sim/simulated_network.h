// The simulated ad network behind MobileAds and VideoAds.
#pragma once

#include <memory>

#include "platform/ads/ads.h"
#include "platform/core/engine.h"

namespace fl {

struct AdNetworkSettings {
  bool enabled = true;
  bool headless = false;
  float loadDelaySeconds = 0.5f;
  float failureRate = 0.1f;          // share of loads that fail
  float videoSkippableAfterSeconds = 5;
  float videoLengthSeconds = 15;
  float headlessAutoCloseSeconds = 1.5f;  // headless runs have no player to close an ad
  uint32_t seed = 1;
};

class AdNetworkService;
std::unique_ptr<AdNetworkService> CreateSimulatedAdNetwork(const AdNetworkSettings& settings);

// The simulated network as an engine service (it advances in the frame loop).
class AdNetworkService : public AdNetwork, public Subsystem {};

}  // namespace fl
