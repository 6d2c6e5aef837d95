// The null render device: no window and no drawing. It keeps the requested screen size, counts
// the draw calls a real device would make for each pass, and gives cameras that draw into a
// texture the picture they would see of an empty world (their clear colour).
#include "platform/render/backend/device.h"
#include "platform/render/backend/frame_builder.h"

namespace fl {
namespace {

class NullDevice final : public RenderDevice {
 public:
  explicit NullDevice(const WindowSettings& w) : width_(w.width), height_(w.height) {}

  int drawableWidth() const override { return width_; }
  int drawableHeight() const override { return height_; }

  void BeginFrame(const QualitySettings&) override {}

  void DrawPass(const CameraPass& pass, FrameStats& stats) override {
    stats.drawCalls += CountPassDrawCalls(pass);
    for (const InstanceBatch& b : pass.opaque) stats.triangles += b.count * b.mesh->data().triangleCount();
    for (const TransparentMesh& m : pass.transparentMeshes) stats.triangles += m.mesh->data().triangleCount();
    if (const auto& tex = pass.camera.targetTexture;
        tex && pass.camera.clearFlags == ClearFlags::SolidColor) {
      tex->Fill(pass.camera.clearColor);
      tex->Apply();
    }
  }

  void EndFrame() override {}
  bool Present(const OverlayData&, const std::string&) override { return false; }

 private:
  int width_, height_;
};

}  // namespace

std::unique_ptr<RenderDevice> CreateNullDevice(const WindowSettings& window) {
  return std::make_unique<NullDevice>(window);
}

}  // namespace fl
