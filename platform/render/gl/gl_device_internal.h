// The GL render device, shared part: the GPU records of meshes, textures and terrains, the vertex
// layouts, the shader programs and the GlDevice class itself. Only the gl_device*.cpp files of this
// folder include it: gl_device.cpp (window, context, programs, present), gl_resources.cpp (the
// caches of GPU meshes, textures, terrains and render targets) and gl_passes.cpp (the drawing of a
// camera pass: shadow map, sky, opaque batches, terrains, the transparent queue).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "platform/core/log.h"
#include "platform/render/backend/device.h"
#include "platform/render/gl/gl_api.h"
#include "platform/render/gl/gl_overlay.h"
#include "platform/render/gl/gl_shaders.h"
#include "platform/render/gl/gl_window.h"
#include "platform/render/image/image_io.h"
#include "platform/render/view_math.h"

namespace fl::gl {

constexpr GLenum kMaxAnisotropy = 0x84FF;
constexpr GLenum kTextureMaxAnisotropy = 0x84FE;
constexpr int kShadowUnit = 5;

// Shared by every GL object made by one device: objects freed after the context is gone (a mesh
// kept alive by a component after the render system) skip the GL delete.
struct ContextToken {
  bool alive = true;
};

struct GlMesh : GpuResource {
  std::shared_ptr<ContextToken> ctx;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  ~GlMesh() override {
    if (!ctx || !ctx->alive) return;
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
  }
};

struct GlTexture : GpuResource {
  std::shared_ptr<ContextToken> ctx;
  GLuint tex = 0;
  int width = 0, height = 0;
  bool mipmapped = false;
  GLuint fbo = 0, depth = 0;  // when a camera draws into it
  ~GlTexture() override {
    if (!ctx || !ctx->alive) return;
    glDeleteTextures(1, &tex);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (depth) glDeleteRenderbuffers(1, &depth);
  }
};

struct GlTerrain : GpuResource {
  std::shared_ptr<ContextToken> ctx;
  GLuint vao = 0, vbo = 0, ibo = 0, splat = 0;
  GLsizei indexCount = 0;
  ~GlTerrain() override {
    if (!ctx || !ctx->alive) return;
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteTextures(1, &splat);
  }
};

struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> locations;
  GLint operator[](const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    GLint l = glGetUniformLocation(id, name);
    locations.emplace(name, l);
    return l;
  }
};

struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
  uint8_t color[4];
};

struct ParticleVertex {
  float center[3];
  float velocity[3];
  float cornerSizeRotation[4];
  uint8_t color[4];
};

struct LineVertex {
  float position[3];
  float tangent[3];
  float sideWidthUv[4];
  uint8_t color[4];
};

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }
Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

inline std::shared_ptr<Texture> MakeDotTexture() {
  // A soft round spot: the look of particles whose material has no texture.
  auto t = std::make_shared<Texture>("fl.particle", 64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float dx = (x + 0.5f) / 32.0f - 1, dy = (y + 0.5f) / 32.0f - 1;
      float d = std::sqrt(dx * dx + dy * dy);
      float a = Mathf::Clamp01(1 - d);
      t->SetPixel(x, y, {1, 1, 1, a * a * (3 - 2 * a)});
    }
  t->repeat = false;
  return t;
}

inline std::shared_ptr<Texture> MakeRibbonTexture() {
  // Opaque along the line, fading out towards both edges: the look of untextured lines.
  auto t = std::make_shared<Texture>("fl.ribbon", 4, 64);
  for (int y = 0; y < 64; ++y) {
    float v = std::fabs((y + 0.5f) / 32.0f - 1);
    float a = Mathf::Clamp01((1 - v) * 1.6f);
    for (int x = 0; x < 4; ++x) t->SetPixel(x, y, {1, 1, 1, a});
  }
  t->repeat = false;
  return t;
}

class GlDevice final : public RenderDevice, public GlWindow {
 public:
  ~GlDevice() override;
  bool Init(const WindowSettings& settings);

  // GlWindow
  SDL_Window* window() const override { return window_; }
  SDL_GLContext context() const override { return context_; }
  bool isGles() const override { return gles_; }
  const char* glslVersion() const override { return gles_ ? "#version 300 es" : "#version 330 core"; }
  int AddEventListener(EventListener l) override {
    listeners_.emplace_back(nextId_, std::move(l));
    return nextId_++;
  }
  void RemoveEventListener(int id) override {
    std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
  }
  int AddOverlayDrawer(OverlayDrawer d) override {
    drawers_.emplace_back(nextId_, std::move(d));
    return nextId_++;
  }
  void RemoveOverlayDrawer(int id) override {
    std::erase_if(drawers_, [id](auto& p) { return p.first == id; });
  }

  // RenderDevice
  int drawableWidth() const override;
  int drawableHeight() const override;
  WindowEvents PumpEvents() override;
  bool fullscreen() const override;
  void SetFullscreen(bool on) override;
  void SetVsync(bool on) override { SDL_GL_SetSwapInterval(on ? 1 : 0); }
  void BeginFrame(const QualitySettings& quality) override;
  void DrawPass(const CameraPass& pass, FrameStats& stats) override;
  void EndFrame() override;
  bool Present(const OverlayData& overlay, const std::string& screenshotPath) override;

 private:
  bool BuildPrograms();
  bool Link(Program& p, const char* vs, const char* fsChunk, const char* fs, const char* name);
  GLuint Compile(GLenum type, const char* chunk, const char* body, const char* name);
  void CreateSharedObjects();
  void RestoreState();
  void CheckErrors(const char* where);

  GlMesh& EnsureMesh(const Mesh& mesh);
  GLuint EnsureTexture(const Texture* texture);
  GlTexture& EnsureRenderTarget(Texture& texture);
  GlTerrain& EnsureTerrain(const TerrainData& data);
  void EnsureShadowMap(int resolution);
  void EnsureSceneTarget(int width, int height);
  void EnsureQuadIndices(int quads);

  void UploadInstances(const CameraPass& pass);
  void BindInstances(size_t first);
  void SetSceneUniforms(Program& p, const CameraPass& pass, bool fog);
  void ApplyMaterial(Program& p, const Material& m, bool receiveShadows, const CameraPass& pass);
  void SetBlend(BlendMode mode);
  void RenderShadowMap(const CameraPass& pass, FrameStats& stats);
  void DrawSky(const CameraPass& pass, FrameStats& stats);
  void DrawTerrain(const CameraPass& pass, const TerrainDraw& t, FrameStats& stats);
  void DrawParticles(const CameraPass& pass, const ParticleDraw& d, FrameStats& stats);
  void DrawLine(const CameraPass& pass, const LineDraw& d, FrameStats& stats);
  void DrawOverlay(const OverlayData& overlay);
  bool CaptureBackBuffer(const std::string& path);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool gles_ = false;
  float maxAnisotropy_ = 0;
  std::shared_ptr<ContextToken> token_ = std::make_shared<ContextToken>();
  std::vector<std::pair<int, EventListener>> listeners_;
  std::vector<std::pair<int, OverlayDrawer>> drawers_;
  int nextId_ = 1;

  Program lit_, terrain_, shadow_, particle_, line_, sky_, overlay_;
  GLuint instanceVbo_ = 0;
  size_t instanceCapacity_ = 0;
  GLuint particleVao_ = 0, particleVbo_ = 0, quadIbo_ = 0;
  int quadCapacity_ = 0;
  GLuint lineVao_ = 0, lineVbo_ = 0;
  GLuint emptyVao_ = 0;
  GLuint overlayVao_ = 0, overlayVbo_ = 0;
  std::shared_ptr<Texture> white_, dot_, ribbon_;
  GLuint shadowTex_ = 0, shadowFbo_ = 0;
  int shadowRes_ = 0;
  GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
  int sceneW_ = 0, sceneH_ = 0;        // size of the scaled scene target (0 = draw to the window)
  bool useSceneTarget_ = false;
  QualitySettings quality_;
  std::vector<Matrix4x4> instanceScratch_;
  std::vector<ParticleVertex> particleScratch_;
  std::vector<LineVertex> lineScratch_;
  std::vector<OverlayVertex> overlayScratch_;
  int errorReports_ = 0;
};

}  // namespace fl::gl
