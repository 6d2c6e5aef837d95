// Turns one camera of a FrameScene into a CameraPass: frustum and layer culling, instancing
// batches, the transparent queue sorted far to near, the sun and the local lights, and the sun's
// shadow volume with its casters. Backend-independent, so the null and GL devices draw (or count)
// exactly the same work.
#pragma once

#include "platform/render/backend/device.h"

namespace fl {

struct PassInputs {
  const FrameScene* scene = nullptr;
  const RenderSettings* settings = nullptr;
  const QualitySettings* quality = nullptr;
  int targetWidth = 0, targetHeight = 0;
};

void BuildCameraPass(const PassInputs& in, const CameraView& camera, CameraPass& out);

// Draw calls a device issues for the pass (the null device reports this; the GL device counts).
int CountPassDrawCalls(const CameraPass& pass);

// Orders cameras for drawing: by depth, ties in submission order.
std::vector<int> CameraDrawOrder(const std::vector<CameraView>& cameras);
// The same, written over `order` (which keeps its storage from frame to frame).
void CameraDrawOrder(const std::vector<CameraView>& cameras, std::vector<int>& order);

}  // namespace fl
