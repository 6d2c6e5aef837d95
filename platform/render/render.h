// The render service: the window, the asset library (meshes, materials, textures), the scene-wide
// look, quality settings, frame drawing, the frame-time overlay and screenshots.
//
// Contract:
// - The app creates one RenderSystem at start-up with CreateRenderSystem: RenderBackend::GL opens
//   an SDL2 window with an OpenGL 3.3 core (or OpenGL ES 3.0) context; RenderBackend::Null opens
//   nothing and draws nothing, but keeps the same assets, settings, culling and statistics, so a
//   headless run behaves like a windowed one. Gameplay never asks which backend runs.
// - The asset library owns meshes, materials and textures by name. The primitives "Cube",
//   "Sphere", "Capsule", "Cylinder", "Plane" and "Quad" and the material "Default" exist from the
//   start. FindTexture loads "<textureDirectory>/<name>.png" once (the generated textures); a
//   missing file gives a checker texture and one log line. FindMaterial of an unknown name logs
//   once and returns "Default".
// - Drawing: each frame the caller (the component layer, or a test) fills scene() and calls
//   RenderFrame, then Present, which writes a pending screenshot, draws the overlays and shows the
//   frame. Screenshot(path) asks for a PNG of the next presented frame as it appears in the window
//   (back buffer, overlays included); the null backend logs a note and writes nothing.
// - The loop-facing calls (PumpEvents, Present) belong to the app's main loop, not to gameplay.
// - Main thread only, like the rest of the engine.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_scene.h"

namespace fl {

enum class RenderBackend { GL, Null };
enum class GraphicsApi { OpenGL33, OpenGLES30 };

struct WindowSettings {
  std::string title = "Frontline";
  int width = 1280;
  int height = 720;
  bool resizable = true;
  bool fullscreen = false;
  bool vsync = true;
  bool hidden = false;          // no visible window: benchmarks and the screenshot test
  GraphicsApi api = GraphicsApi::OpenGL33;
};

struct QualitySettings {
  bool shadows = true;
  int shadowResolution = 2048;  // texels per side, 256..4096
  float shadowDistance = 60;    // metres in front of the camera that receive sun shadows
  float renderScale = 1;        // 0.25..2 of the window's pixels; the frame is scaled to fit

  static QualitySettings Low() { return {false, 512, 30, 0.75f}; }
  static QualitySettings Medium() { return {true, 1024, 45, 1}; }
  static QualitySettings High() { return {true, 2048, 60, 1}; }
};

class RenderDevice;

class RenderSystem {
 public:
  RenderSystem(RenderBackend backend, std::unique_ptr<RenderDevice> device, const WindowSettings& window);
  ~RenderSystem();
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  RenderBackend backend() const { return backend_; }

  // --- Assets -----------------------------------------------------------------------------
  std::shared_ptr<Mesh> RegisterMesh(const std::string& name, MeshData data);
  std::shared_ptr<Mesh> FindMesh(std::string_view name) const;  // nullptr when unknown
  std::shared_ptr<Material> RegisterMaterial(const std::string& name, Material material);
  std::shared_ptr<Material> FindMaterial(std::string_view name);
  bool HasMaterial(std::string_view name) const;
  std::shared_ptr<Texture> FindTexture(std::string_view name);
  // A blank texture for drawing into or filling by hand; replaces one of the same name.
  std::shared_ptr<Texture> CreateTexture(const std::string& name, int width, int height);
  // Resolves a material's textureName into its texture (done by RegisterMaterial too).
  void ResolveTexture(Material& material);
  void SetTextureDirectory(std::string directory) { textureDirectory_ = std::move(directory); }
  const std::string& textureDirectory() const { return textureDirectory_; }

  // --- Scene-wide look and quality ---------------------------------------------------------
  RenderSettings& settings() { return settings_; }
  const RenderSettings& settings() const { return settings_; }
  const QualitySettings& quality() const { return quality_; }
  void SetQuality(const QualitySettings& q);

  // --- Window --------------------------------------------------------------------------------
  // Size of the window's drawable area in pixels (the null backend keeps the requested size).
  int screenWidth() const;
  int screenHeight() const;
  bool fullscreen() const;
  void SetFullscreen(bool on);
  void SetVsync(bool on);
  // The frame-time overlay (F3 in a window).
  bool overlayVisible() const { return overlayVisible_; }
  void SetOverlayVisible(bool on) { overlayVisible_ = on; }

  // --- Frame ---------------------------------------------------------------------------------
  FrameScene& scene() { return scene_; }
  // Draws scene() and clears it. Cameras with a target texture draw into it and read it back.
  void RenderFrame();
  // Draws one camera of `scene` at once (a camera rendered by hand, such as a probe camera that
  // reads its picture back); does not clear anything.
  void RenderCamera(const FrameScene& scene, const CameraView& camera);
  const FrameStats& stats() const { return stats_; }

  // --- Loop-facing ------------------------------------------------------------------------------
  // Handles pending window events (resize, close, F3, F11); false once the window was closed.
  bool PumpEvents();
  bool quitRequested() const { return quitRequested_; }
  // Writes a pending screenshot, draws the overlays and shows the frame.
  void Present();
  // Asks for a PNG of the next presented frame; false (and a log line) on the null backend.
  bool Screenshot(const std::string& path);
  bool screenshotPending() const { return !pendingScreenshot_.empty(); }

  RenderDevice& device() { return *device_; }

 private:
  void RegisterBuiltIns();
  void RecordFrameTime(float ms);

  RenderBackend backend_;
  std::unique_ptr<RenderDevice> device_;
  WindowSettings window_;
  RenderSettings settings_;
  QualitySettings quality_;
  FrameScene scene_;
  FrameStats stats_;
  std::string textureDirectory_;
  std::string pendingScreenshot_;
  bool overlayVisible_ = false;
  bool quitRequested_ = false;

  struct Library;
  std::unique_ptr<Library> library_;
};

// Creates the window and renderer; nullptr (with a log line) when the GL window cannot be made.
std::unique_ptr<RenderSystem> CreateRenderSystem(RenderBackend backend, const WindowSettings& window = {});

}  // namespace fl
