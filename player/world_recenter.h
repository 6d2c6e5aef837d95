#pragma once
// `WorldRecenter`: on the player object; shifts the world back towards the origin when the player
// strays past `threshold`. The camera reads `worldRecenterTime` (no smoothing through a shift). The
// shift itself comes with the recentring issue.
#include "platform/core/component.h"
#include "platform/core/registry.h"

class WorldRecenter : public fl::Component {
 public:
  float threshold = 700;
  bool refreshTerrain = true;
  float worldRecenterTime = -1000;  // time of the last shift

  static void Describe(fl::TypeBuilder<WorldRecenter>& t) {
    t.Field("threshold", &WorldRecenter::threshold);
    t.Field("refreshTerrain", &WorldRecenter::refreshTerrain);
    t.Field("worldRecenterTime", &WorldRecenter::worldRecenterTime);
  }
};
