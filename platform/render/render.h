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
//   start; the composite meshes of content/meshes/ join it when a scene first names them. FindTexture loads "<textureDirectory>/<name>.png" once (the generated textures); a
//   missing file gives a checker texture and one log line. FindMaterial of an unknown name logs
//   once and returns "Default".
// - Drawing: each frame the caller (the component layer, or a test) fills scene() and calls
//   RenderFrame, then Present, which writes a pending screenshot, draws the overlays and shows the
//   frame. Screenshot(path) asks for a PNG of the next presented frame as it appears in the window
//   (back buffer, overlays included); the null backend logs a note and writes nothing.
// - In the engine, the RenderSystem is a Subsystem (InstallRenderSystem adds it): OnFrameBegin
//   pumps the window's events (a closed window asks the engine to quit), OnRender gathers the
//   enabled renderers, cameras and lights of active objects into scene() and draws them, and
//   OnFrameEnd presents. Its order is -100, so it runs before the other subsystems in every hook:
//   events are pumped before input polls them, and the UI draws after the scene (in its OnRender,
//   or as an overlay drawer of gl_window.h).
// - Components register themselves while enabled on an active object (Register/Unregister);
//   nothing else should call those.
// - Scene files set the scene-wide look with a "render" settings object (fog, fogMode,
//   fogColor, fogDensity, fogStartDistance, fogEndDistance, ambientLight, skyColor,
//   skyHorizonColor, groundColor, sunDisc); it takes effect when the scene activates, and a scene
//   without one gets the defaults of RenderSettings. Gameplay may change settings() at any time.
// - Main thread only, like the rest of the engine.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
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
struct CameraPass;
class Renderer;
class Camera;
class Light;

class RenderSystem : public Subsystem {
 public:
  RenderSystem(RenderBackend backend, std::unique_ptr<RenderDevice> device, const WindowSettings& window);
  ~RenderSystem() override;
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
  // Frames drawn so far (RenderFrame calls). Renderer::isVisible is true for the renderers that
  // the last of them drew, in any camera's view or among the sun's shadow casters.
  uint64_t drawnFrames() const { return drawnFrames_; }
  // Whether the last frame drawn had a camera at all. Without one nothing can be seen, so
  // visibility tells nothing (animators that skip unseen poses keep posing).
  bool lastFrameHadCamera() const { return lastFrameHadCamera_; }
  // Whether the last frame drawn drew any renderer of the group.
  bool DrewLastFrame(const VisibilityGroup& group) const {
    return group.drawnFrame != 0 && group.drawnFrame == drawnFrames_;
  }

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

  // --- Engine ----------------------------------------------------------------------------------
  FrameSlot slot() const override { return FrameSlot::Render; }
  void OnFrameBegin(Engine& engine) override;
  void OnRender(Engine& engine) override;
  void OnFrameEnd(Engine& engine) override;
  void OnSceneUnload(Engine& engine) override;
  void OnSceneLoaded(Engine& engine, std::string_view sceneName) override;

  // Adds every enabled renderer, light and camera (that has no target texture, or all cameras
  // when `allCameras`) to `out`.
  void GatherScene(FrameScene& out, bool allCameras = true);
  // The enabled cameras on active objects, in the order they were enabled.
  const std::vector<Camera*>& cameras() const { return cameras_; }
  // The first of them tagged "MainCamera", or nullptr.
  Camera* mainCamera() const;
  // The enabled renderers on active objects, in the order they were enabled.
  const std::vector<Renderer*>& renderers() const {
    CompactRenderers();
    return renderers_;
  }
  const std::vector<Light*>& lights() const { return lights_; }

  // Called by the components' enable and disable hooks.
  void Register(Renderer* r);
  void Unregister(Renderer* r);
  void Register(Camera* c);
  void Unregister(Camera* c);
  void Register(Light* l);
  void Unregister(Light* l);

  // Scene settings "render": parsed now, applied when the scene activates. False with a message
  // for an unknown key or a bad value.
  bool ReadSceneSettings(const Value& settings, std::string& error);
  // A material asset by name for scene fields (Asset<Material>): a registered one; else one made
  // from "<contentRoot>/materials/<name>.json" or the entry <name> of "<contentRoot>/materials.json";
  // else "#rrggbb" or "#rrggbbaa" as a plain colour; else a generated texture of that name, lit;
  // else nullptr with a message in `error`.
  std::shared_ptr<Material> LoadMaterialAsset(Engine& engine, const std::string& name, std::string& error);
  // Builds a material from its description (the keys of a material file); false with a message.
  bool MaterialFromValue(const Value& v, Material& out, std::string& error);
  // A mesh asset by name for scene fields (Asset<Mesh>): a registered one (the primitives, generated
  // meshes); else the composite mesh of "<contentRoot>/meshes/<name>.json" (composite_mesh.h),
  // registered under that name; else nullptr with a message naming the file and field in `error`.
  std::shared_ptr<Mesh> LoadMeshAsset(Engine& engine, const std::string& name, std::string& error);

 private:
  void RegisterBuiltIns();
  void CompactRenderers() const;
  void RecordFrameTime(float ms);
  // Marks the renderers a camera pass drew as seen in the current frame (renderer_visibility.cpp).
  void NoteDrawnRenderers(const CameraPass& pass);

  RenderBackend backend_;
  std::unique_ptr<RenderDevice> device_;
  WindowSettings window_;
  RenderSettings settings_;
  QualitySettings quality_;
  FrameScene scene_;
  std::vector<int> cameraOrder_;  // RenderFrame's camera order, kept from frame to frame
  FrameStats stats_;
  uint64_t drawnFrames_ = 0;
  bool lastFrameHadCamera_ = false;
  std::string textureDirectory_;
  std::string pendingScreenshot_;
  bool overlayVisible_ = false;
  bool quitRequested_ = false;
  // Registration order; a renderer that leaves leaves a null slot, closed up before the next use,
  // so that the flash that shows for a few frames per shot costs no search of thousands.
  mutable std::vector<Renderer*> renderers_;
  mutable size_t rendererHoles_ = 0;
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  RenderSettings pendingSettings_;
  bool sceneSettingsSeen_ = false;

  struct Library;
  std::unique_ptr<Library> library_;
};

// Creates the window and renderer; nullptr (with a log line) when the GL window cannot be made.
std::unique_ptr<RenderSystem> CreateRenderSystem(RenderBackend backend, const WindowSettings& window = {});

// Adds the render system to the engine as a service and subsystem, with the asset loaders for
// Asset<Mesh>, Asset<Material> and Asset<Texture> fields and the "render" scene settings.
// The service installer does this at start-up: GL for a windowed run (falling back to the null
// renderer with a log line when no window can be opened), null for a headless one.
RenderSystem& InstallRenderSystem(Engine& engine, std::unique_ptr<RenderSystem> system);

// Asks the engine's render system for a screenshot of the next frame; false with a note when
// there is none or it draws no pictures (the --screenshot flag and the script line use this).
bool TakeScreenshot(Engine& engine, const std::string& path, std::string& note);

}  // namespace fl
