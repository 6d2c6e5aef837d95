// The frame-time overlay (F3): with a live Dear ImGui frame (the UI's), a small ImGui window;
// otherwise flat triangles the device draws itself: a bar per recent frame and a line of text.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/backend/device.h"

namespace fl {

struct OverlayVertex {
  float x, y;       // pixels, origin top-left
  uint8_t rgba[4];
};

// Adds the overlay window to the current ImGui frame; false when no ImGui frame is open.
bool SubmitImGuiOverlay(const OverlayData& overlay);
// Triangles of the bar graph and its caption for a window of the given size.
void BuildOverlayTriangles(const OverlayData& overlay, int width, int height, std::vector<OverlayVertex>& out);

}  // namespace fl
