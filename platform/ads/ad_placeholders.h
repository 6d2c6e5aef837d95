// Draws what the simulated ad network has on screen as clearly marked placeholders: banners as
// labelled boxes, full-screen ads as a dark page with a close (or skip) button. A full-screen
// placeholder takes every touch that begins on it, as a real full-screen ad would.
#pragma once

#include "platform/core/engine.h"

namespace fl {

class AdPlaceholders : public Subsystem {
 public:
  void OnLateFrame(Engine& engine) override;
  FrameSlot slot() const override { return FrameSlot::AdPlaceholders; }
};

}  // namespace fl
