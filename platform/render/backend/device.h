// Inside the render service: what the backend-independent part hands to a render device.
//
// The render system turns one camera of a FrameScene into a CameraPass (culled, batched, sorted,
// lights chosen, shadow volume fitted; see frame_builder.h), and a RenderDevice draws passes. The
// GL device draws them; the null device only counts what would have been drawn. Nothing here is
// visible to gameplay.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/render.h"
#include "platform/render/render_scene.h"

namespace fl {

// Most point and spot lights one pass uses (the brightest near the camera win).
inline constexpr int kMaxPassLights = 16;

// A run of instances of one mesh with one material; instances[first .. first + count) of the pass.
struct InstanceBatch {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  int first = 0;
  int count = 0;
  bool receiveShadows = true;
  bool decal = false;
};

// One back-to-front item of the transparent queue.
struct TransparentItem {
  enum class Kind { Mesh, Particles, Line } kind = Kind::Mesh;
  int index = 0;          // into transparentMeshes, particles or lines of the pass
  float distance = 0;     // from the camera, for sorting
};

struct TransparentMesh {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  Matrix4x4 localToWorld;
  bool receiveShadows = true;
  bool decal = false;
};

struct ShadowSetup {
  bool enabled = false;
  Matrix4x4 viewProjection;   // world to the sun's clip space
  Vector3 direction;          // the sun's direction of travel
  float strength = 1;
  float texelWorldSize = 0.05f;
  int resolution = 2048;
  std::vector<InstanceBatch> casters;   // mesh and count only; material unused
  std::vector<const TerrainDraw*> terrainCasters;
};

struct CameraPass {
  CameraView camera;
  int targetWidth = 0, targetHeight = 0;  // pixels of the whole target
  Rect pixelViewport;
  Matrix4x4 view, projection, viewProjection;
  Vector3 cameraPosition, cameraForward;

  std::vector<Matrix4x4> instances;       // opaque batches and shadow casters index into this
  std::vector<InstanceBatch> opaque;
  std::vector<TransparentMesh> transparentMeshes;
  std::vector<const ParticleDraw*> particles;
  std::vector<const LineDraw*> lines;
  std::vector<TransparentItem> transparent;  // sorted far to near
  std::vector<const TerrainDraw*> terrains;

  const LightDesc* sun = nullptr;
  std::vector<const LightDesc*> lights;   // point and spot, at most kMaxPassLights
  ShadowSetup shadow;

  const RenderSettings* settings = nullptr;
  int visibleItems = 0;
  // The renderers of the items drawn, in view or as shadow casters (one may appear twice).
  std::vector<Renderer*> drawnRenderers;

  void Clear();
};

// What one window event poll found.
struct WindowEvents {
  bool quit = false;
  bool toggleOverlay = false;
  bool toggleFullscreen = false;
};

// The frame-time overlay's data: recent frame times in milliseconds, oldest first.
struct OverlayData {
  bool visible = false;
  std::span<const float> frameMilliseconds;
  const FrameStats* stats = nullptr;
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;

  virtual int drawableWidth() const = 0;
  virtual int drawableHeight() const = 0;
  virtual WindowEvents PumpEvents() { return {}; }
  virtual bool fullscreen() const { return false; }
  virtual void SetFullscreen(bool) {}
  virtual void SetVsync(bool) {}

  // Frame: BeginFrame, DrawPass per camera, EndFrame (scales the frame to the window).
  virtual void BeginFrame(const QualitySettings& quality) = 0;
  virtual void DrawPass(const CameraPass& pass, FrameStats& stats) = 0;
  virtual void EndFrame() = 0;
  // Overlays, the screenshot (empty path: none; returns whether it was written), and the swap.
  virtual bool Present(const OverlayData& overlay, const std::string& screenshotPath) = 0;
};

std::unique_ptr<RenderDevice> CreateNullDevice(const WindowSettings& window);
// nullptr (with a log line) when SDL or GL cannot start.
std::unique_ptr<RenderDevice> CreateGlDevice(const WindowSettings& window);

}  // namespace fl
