// The GL render device: an SDL2 window with an OpenGL 3.3 core or OpenGL ES 3.0 context, and the
// drawing of camera passes (sun shadow map, sky, instanced opaque batches, terrains, the sorted
// transparent queue of meshes, particles and lines), the frame-time overlay and screenshots.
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

namespace fl {

using namespace gl;

namespace {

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

std::shared_ptr<Texture> MakeDotTexture() {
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

std::shared_ptr<Texture> MakeRibbonTexture() {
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

GlDevice::~GlDevice() {
  if (context_) {
    SDL_GL_MakeCurrent(window_, context_);
    GLuint progs[] = {lit_.id, terrain_.id, shadow_.id, particle_.id, line_.id, sky_.id, overlay_.id};
    for (GLuint p : progs)
      if (p) glDeleteProgram(p);
    white_.reset();
    dot_.reset();
    ribbon_.reset();
    GLuint buffers[] = {instanceVbo_, particleVbo_, quadIbo_, lineVbo_, overlayVbo_};
    glDeleteBuffers(5, buffers);
    GLuint vaos[] = {particleVao_, lineVao_, emptyVao_, overlayVao_};
    glDeleteVertexArrays(4, vaos);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
    if (sceneColor_) glDeleteTextures(1, &sceneColor_);
    if (sceneDepth_) glDeleteRenderbuffers(1, &sceneDepth_);
    token_->alive = false;
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(window_);
  // SDL video stays initialised until the process ends: quitting it unloads the GL driver, whose
  // own start-up allocations then show up as leaks of an unknown library in sanitizer runs.
}

bool GlDevice::Init(const WindowSettings& s) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    LogError(std::string("Renderer: SDL video could not start: ") + SDL_GetError());
    return false;
  }
  gles_ = s.api == GraphicsApi::OpenGLES30;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles_ ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles_ ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= s.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, s.width),
                             std::max(1, s.height), flags);
  if (!window_) {
    LogError(std::string("Renderer: the window could not be created: ") + SDL_GetError());
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    LogError(std::string("Renderer: no ") + (gles_ ? "OpenGL ES 3.0" : "OpenGL 3.3") +
             " context: " + SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  const char* missing = nullptr;
  if (!LoadFunctions(&missing)) {
    LogError(std::string("Renderer: the GL function ") + missing + " is missing");
    return false;
  }
  SDL_GL_SetSwapInterval(s.vsync ? 1 : 0);
  GLint extCount = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &extCount);
  for (GLint i = 0; i < extCount; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
    if (e && (std::strcmp(e, "GL_EXT_texture_filter_anisotropic") == 0 ||
              std::strcmp(e, "GL_ARB_texture_filter_anisotropic") == 0))
      glGetFloatv(kMaxAnisotropy, &maxAnisotropy_);
  }
  glGetError();
  Log(std::string("Renderer: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
      reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", window " + std::to_string(drawableWidth()) +
      "x" + std::to_string(drawableHeight()));
  if (!BuildPrograms()) return false;
  CreateSharedObjects();
  RestoreState();
  CheckErrors("start-up");
  return true;
}

GLuint GlDevice::Compile(GLenum type, const char* chunk, const char* body, const char* name) {
  std::string src = gles_ ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                            "precision highp sampler2D;\nprecision highp sampler2DShadow;\n"
                          : "#version 330 core\n";
  if (chunk) src += chunk;
  src += body;
  GLuint sh = glCreateShader(type);
  const char* text = src.c_str();
  glShaderSource(sh, 1, &text, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(sh, sizeof log, nullptr, log);
    LogError(std::string("Renderer: shader ") + name + (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
             " does not compile: " + log);
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

bool GlDevice::Link(Program& p, const char* vs, const char* fsChunk, const char* fs, const char* name) {
  GLuint v = Compile(GL_VERTEX_SHADER, nullptr, vs, name);
  GLuint f = Compile(GL_FRAGMENT_SHADER, fsChunk, fs, name);
  if (!v || !f) return false;
  p.id = glCreateProgram();
  glAttachShader(p.id, v);
  glAttachShader(p.id, f);
  glLinkProgram(p.id);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
    LogError(std::string("Renderer: shader ") + name + " does not link: " + log);
    return false;
  }
  glUseProgram(p.id);
  // Fixed texture units: 0 the main texture (terrain: splat), 1..4 terrain layers, 5 shadow map.
  glUniform1i(p["uTexture"], 0);
  glUniform1i(p["uSplat"], 0);
  glUniform1i(p["uLayer0"], 1);
  glUniform1i(p["uLayer1"], 2);
  glUniform1i(p["uLayer2"], 3);
  glUniform1i(p["uLayer3"], 4);
  glUniform1i(p["uShadowMap"], kShadowUnit);
  return true;
}

bool GlDevice::BuildPrograms() {
  using namespace shaders;
  return Link(lit_, kMeshVertex, kLightingChunk, kLitFragment, "lit") &&
         Link(terrain_, kMeshVertex, kLightingChunk, kTerrainFragment, "terrain") &&
         Link(shadow_, kShadowVertex, nullptr, kShadowFragment, "shadow") &&
         Link(particle_, kParticleVertex, kLightingChunk, kSpriteFragment, "particle") &&
         Link(line_, kLineVertex, kLightingChunk, kSpriteFragment, "line") &&
         Link(sky_, kSkyVertex, nullptr, kSkyFragment, "sky") &&
         Link(overlay_, kOverlayVertex, nullptr, kOverlayFragment, "overlay");
}

void GlDevice::CreateSharedObjects() {
  glGenBuffers(1, &instanceVbo_);
  glGenVertexArrays(1, &emptyVao_);

  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleVbo_);
  glGenBuffers(1, &quadIbo_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  auto pv = [](size_t off) { return reinterpret_cast<const void*>(off); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), pv(offsetof(ParticleVertex, center)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), pv(offsetof(ParticleVertex, velocity)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                        pv(offsetof(ParticleVertex, cornerSizeRotation)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleVertex), pv(offsetof(ParticleVertex, color)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
  EnsureQuadIndices(1024);

  glGenVertexArrays(1, &lineVao_);
  glGenBuffers(1, &lineVbo_);
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), pv(offsetof(LineVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), pv(offsetof(LineVertex, tangent)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), pv(offsetof(LineVertex, sideWidthUv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(LineVertex), pv(offsetof(LineVertex, color)));

  glGenVertexArrays(1, &overlayVao_);
  glGenBuffers(1, &overlayVbo_);
  glBindVertexArray(overlayVao_);
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), pv(offsetof(OverlayVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(OverlayVertex), pv(offsetof(OverlayVertex, rgba)));
  glBindVertexArray(0);

  white_ = std::make_shared<Texture>("fl.white", 1, 1);
  dot_ = MakeDotTexture();
  ribbon_ = MakeRibbonTexture();
  EnsureShadowMap(256);
}

void GlDevice::EnsureQuadIndices(int quads) {
  if (quads <= quadCapacity_) return;
  quadCapacity_ = std::max(quads, quadCapacity_ * 2);
  std::vector<uint32_t> idx(static_cast<size_t>(quadCapacity_) * 6);
  for (int q = 0; q < quadCapacity_; ++q) {
    uint32_t b = q * 4;
    uint32_t* o = &idx[static_cast<size_t>(q) * 6];
    o[0] = b; o[1] = b + 1; o[2] = b + 2; o[3] = b; o[4] = b + 2; o[5] = b + 3;
  }
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(uint32_t), idx.data(), GL_STATIC_DRAW);
}

void GlDevice::RestoreState() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // the engine's meshes wind clockwise seen from the front
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE0);
}

void GlDevice::CheckErrors(const char* where) {
  GLenum e = glGetError();
  if (e == GL_NO_ERROR) return;
  while (glGetError() != GL_NO_ERROR) {
  }
  if (errorReports_++ < 8) LogError("Renderer: GL error " + std::to_string(e) + " during " + where);
}

int GlDevice::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return std::max(1, w);
}

int GlDevice::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return std::max(1, h);
}

bool GlDevice::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

void GlDevice::SetFullscreen(bool on) { SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }

WindowEvents GlDevice::PumpEvents() {
  WindowEvents out;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    auto listeners = listeners_;  // a listener may add or remove listeners
    for (auto& [id, listener] : listeners) listener(e);
    switch (e.type) {
      case SDL_QUIT:
        out.quit = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) out.quit = true;
        break;
      case SDL_KEYDOWN:
        if (e.key.repeat) break;
        if (e.key.keysym.sym == SDLK_F3) out.toggleOverlay = true;
        if (e.key.keysym.sym == SDLK_F11 ||
            (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))
          out.toggleFullscreen = true;
        break;
      default:
        break;
    }
  }
  return out;
}

// --- Assets on the GPU --------------------------------------------------------------------------

namespace {
// Attributes 0..3 of the bound vertex array: position, normal, uv and colour of a MeshVertex.
void SetMeshVertexLayout() {
  auto off = [](size_t o) { return reinterpret_cast<const void*>(o); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), off(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), off(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), off(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), off(offsetof(MeshVertex, color)));
}
}  // namespace

GlMesh& GlDevice::EnsureMesh(const Mesh& mesh) {
  auto* res = dynamic_cast<GlMesh*>(mesh.gpu.get());
  if (res && mesh.gpuVersion == mesh.version()) return *res;
  if (!res) {
    res = new GlMesh;
    mesh.gpu.reset(res);
    res->ctx = token_;
    glGenVertexArrays(1, &res->vao);
    glGenBuffers(1, &res->vbo);
    glGenBuffers(1, &res->ibo);
    glBindVertexArray(res->vao);
    glBindBuffer(GL_ARRAY_BUFFER, res->vbo);
    SetMeshVertexLayout();
    for (int i = 0; i < 4; ++i) {
      glEnableVertexAttribArray(4 + i);
      glVertexAttribDivisor(4 + i, 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, res->ibo);
  }
  const MeshData& d = mesh.data();
  std::vector<MeshVertex> verts(d.positions.size());
  for (size_t i = 0; i < verts.size(); ++i) {
    MeshVertex& v = verts[i];
    Vector3 p = d.positions[i];
    Vector3 n = i < d.normals.size() ? d.normals[i] : Vector3::Up();
    Vector2 uv = i < d.uvs.size() ? d.uvs[i] : Vector2{};
    Color c = i < d.colors.size() ? d.colors[i] : Color::White();
    v = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}};
  }
  glBindVertexArray(res->vao);
  glBindBuffer(GL_ARRAY_BUFFER, res->vbo);
  glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(MeshVertex), verts.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, d.indices.size() * sizeof(uint32_t), d.indices.data(), GL_STATIC_DRAW);
  res->indexCount = static_cast<GLsizei>(d.indices.size());
  mesh.gpuVersion = mesh.version();
  return *res;
}

GLuint GlDevice::EnsureTexture(const Texture* t) {
  if (!t) t = white_.get();
  auto* res = dynamic_cast<GlTexture*>(t->gpu.get());
  if (res && t->gpuVersion == t->version()) return res->tex;
  if (!res) {
    res = new GlTexture;
    t->gpu.reset(res);
    res->ctx = token_;
    glGenTextures(1, &res->tex);
  }
  glBindTexture(GL_TEXTURE_2D, res->tex);
  if (res->width != t->width() || res->height != t->height()) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels().data());
    res->width = t->width();
    res->height = t->height();
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width(), t->height(), GL_RGBA, GL_UNSIGNED_BYTE, t->pixels().data());
  }
  // Textures that cameras draw into change every frame: no mipmaps for them.
  bool mip = t->filtered && res->fbo == 0;
  if (mip) glGenerateMipmap(GL_TEXTURE_2D);
  res->mipmapped = mip;
  GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->filtered ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mip ? GL_LINEAR_MIPMAP_LINEAR : (t->filtered ? GL_LINEAR : GL_NEAREST));
  if (mip && maxAnisotropy_ > 1) glTexParameterf(GL_TEXTURE_2D, kTextureMaxAnisotropy, std::min(4.0f, maxAnisotropy_));
  t->gpuVersion = t->version();
  return res->tex;
}

GlTexture& GlDevice::EnsureRenderTarget(Texture& t) {
  auto* res = dynamic_cast<GlTexture*>(t.gpu.get());
  if (!res) {
    EnsureTexture(&t);
    res = static_cast<GlTexture*>(t.gpu.get());
  }
  if (!res->fbo || res->width != t.width() || res->height != t.height()) {
    EnsureTexture(&t);
    glBindTexture(GL_TEXTURE_2D, res->tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (!res->fbo) glGenFramebuffers(1, &res->fbo);
    if (!res->depth) glGenRenderbuffers(1, &res->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, res->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t.width(), t.height());
    glBindFramebuffer(GL_FRAMEBUFFER, res->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, res->tex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, res->depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      LogError("Renderer: the render target \"" + t.name() + "\" is incomplete");
  } else if (t.gpuVersion != t.version()) {
    EnsureTexture(&t);
  }
  return *res;
}

GlTerrain& GlDevice::EnsureTerrain(const TerrainData& d) {
  auto* res = dynamic_cast<GlTerrain*>(d.gpu.get());
  if (res && d.gpuVersion == d.version()) return *res;
  if (!res) {
    res = new GlTerrain;
    d.gpu.reset(res);
    res->ctx = token_;
    glGenVertexArrays(1, &res->vao);
    glGenBuffers(1, &res->vbo);
    glGenBuffers(1, &res->ibo);
    glGenTextures(1, &res->splat);
    glBindVertexArray(res->vao);
    glBindBuffer(GL_ARRAY_BUFFER, res->vbo);
    SetMeshVertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, res->ibo);
  }
  int n = d.heightmapResolution();
  Vector3 size = d.size();
  std::vector<MeshVertex> verts(static_cast<size_t>(n) * n);
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      float u = static_cast<float>(x) / (n - 1), v = static_cast<float>(z) / (n - 1);
      float lx = u * size.x, lz = v * size.z;
      Vector3 nn = d.SampleNormal(lx, lz);
      verts[static_cast<size_t>(z) * n + x] = {
          {lx, d.GetHeight(x, z) * size.y, lz}, {nn.x, nn.y, nn.z}, {u, v}, {255, 255, 255, 255}};
    }
  std::vector<uint32_t> idx;
  idx.reserve(static_cast<size_t>(n - 1) * (n - 1) * 6);
  for (int z = 0; z + 1 < n; ++z)
    for (int x = 0; x + 1 < n; ++x) {
      uint32_t a = z * n + x, b = a + 1, c = a + n, e = c + 1;
      idx.insert(idx.end(), {a, c, e, a, e, b});
    }
  glBindVertexArray(res->vao);
  glBindBuffer(GL_ARRAY_BUFFER, res->vbo);
  glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(MeshVertex), verts.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(uint32_t), idx.data(), GL_STATIC_DRAW);
  res->indexCount = static_cast<GLsizei>(idx.size());

  int aw = d.alphamapWidth(), ah = d.alphamapHeight(), layers = d.layerCount();
  std::vector<uint8_t> splat(static_cast<size_t>(aw) * ah * 4, 0);
  for (int z = 0; z < ah; ++z)
    for (int x = 0; x < aw; ++x)
      for (int l = 0; l < std::min(layers, 4); ++l)
        splat[(static_cast<size_t>(z) * aw + x) * 4 + l] = Byte(d.GetAlpha(x, z, l));
  glBindTexture(GL_TEXTURE_2D, res->splat);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, aw, ah, 0, GL_RGBA, GL_UNSIGNED_BYTE, splat.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  d.gpuVersion = d.version();
  return *res;
}

void GlDevice::EnsureShadowMap(int res) {
  if (res == shadowRes_ && shadowTex_) return;
  if (!shadowTex_) glGenTextures(1, &shadowTex_);
  if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, res, res, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    LogError("Renderer: the shadow map framebuffer is incomplete");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  shadowRes_ = res;
}

void GlDevice::EnsureSceneTarget(int w, int h) {
  if (sceneFbo_ && w == sceneW_ && h == sceneH_) return;
  if (!sceneFbo_) {
    glGenFramebuffers(1, &sceneFbo_);
    glGenTextures(1, &sceneColor_);
    glGenRenderbuffers(1, &sceneDepth_);
  }
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    LogError("Renderer: the scaled scene framebuffer is incomplete");
  sceneW_ = w;
  sceneH_ = h;
}

// --- Frame ------------------------------------------------------------------------------------

void GlDevice::BeginFrame(const QualitySettings& q) {
  quality_ = q;
  SDL_GL_MakeCurrent(window_, context_);
  RestoreState();
  int w = drawableWidth(), h = drawableHeight();
  useSceneTarget_ = std::fabs(q.renderScale - 1.0f) > 0.01f;
  if (useSceneTarget_) {
    EnsureSceneTarget(std::max(1, static_cast<int>(std::lround(w * q.renderScale))),
                      std::max(1, static_cast<int>(std::lround(h * q.renderScale))));
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glViewport(0, 0, sceneW_, sceneH_);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
  }
  // Parts of the window that no camera covers show black.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (q.shadows) EnsureShadowMap(std::clamp(q.shadowResolution, 256, 4096));
}

void GlDevice::UploadInstances(const CameraPass& pass) {
  instanceScratch_.assign(pass.instances.begin(), pass.instances.end());
  for (const TransparentMesh& t : pass.transparentMeshes) instanceScratch_.push_back(t.localToWorld);
  if (instanceScratch_.empty()) return;
  size_t bytes = instanceScratch_.size() * sizeof(Matrix4x4);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  if (bytes > instanceCapacity_) {
    instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
  } else {
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);  // orphan the old storage
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instanceScratch_.data());
}

void GlDevice::BindInstances(size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  for (int i = 0; i < 4; ++i)
    glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                          reinterpret_cast<const void*>(first * sizeof(Matrix4x4) + i * 16));
}

void GlDevice::SetSceneUniforms(Program& p, const CameraPass& pass, bool fog) {
  const RenderSettings& s = *pass.settings;
  glUniformMatrix4fv(p["uViewProj"], 1, GL_FALSE, pass.viewProjection.Data());
  glUniform3f(p["uCameraPos"], pass.cameraPosition.x, pass.cameraPosition.y, pass.cameraPosition.z);
  glUniform3f(p["uAmbient"], s.ambientLight.r, s.ambientLight.g, s.ambientLight.b);
  if (pass.sun) {
    Vector3 d = pass.sun->direction.Normalized();
    Color c = pass.sun->color * pass.sun->intensity;
    glUniform3f(p["uSunDir"], d.x, d.y, d.z);
    glUniform3f(p["uSunColor"], c.r, c.g, c.b);
  } else {
    glUniform3f(p["uSunDir"], 0, -1, 0);
    glUniform3f(p["uSunColor"], 0, 0, 0);
  }
  float posRange[kMaxPassLights * 4] = {}, color[kMaxPassLights * 4] = {}, spot[kMaxPassLights * 4] = {};
  int n = static_cast<int>(pass.lights.size());
  for (int i = 0; i < n; ++i) {
    const LightDesc& l = *pass.lights[i];
    Color c = l.color * l.intensity;
    Vector3 dir = l.direction.Normalized();
    posRange[i * 4 + 0] = l.position.x;
    posRange[i * 4 + 1] = l.position.y;
    posRange[i * 4 + 2] = l.position.z;
    posRange[i * 4 + 3] = l.range;
    color[i * 4 + 0] = c.r;
    color[i * 4 + 1] = c.g;
    color[i * 4 + 2] = c.b;
    spot[i * 4 + 0] = dir.x;
    spot[i * 4 + 1] = dir.y;
    spot[i * 4 + 2] = dir.z;
    spot[i * 4 + 3] = l.type == LightType::Spot ? std::cos(l.spotAngle * 0.5f * kDeg2Rad) : -2.0f;
  }
  glUniform1i(p["uLightCount"], n);
  if (n > 0) {
    glUniform4fv(p["uLightPosRange"], n, posRange);
    glUniform4fv(p["uLightColor"], n, color);
    glUniform4fv(p["uLightSpot"], n, spot);
  }
  glUniform1i(p["uShadowOn"], pass.shadow.enabled ? 1 : 0);
  if (pass.shadow.enabled) {
    Matrix4x4 bias;
    bias.m[0][0] = bias.m[1][1] = bias.m[2][2] = 0.5f;
    bias.m[3][0] = bias.m[3][1] = bias.m[3][2] = 0.5f;
    Matrix4x4 m = bias * pass.shadow.viewProjection;
    glUniformMatrix4fv(p["uShadowMatrix"], 1, GL_FALSE, m.Data());
    float dist = quality_.shadowDistance;
    glUniform4f(p["uShadowParams"], pass.shadow.strength, 1.0f / static_cast<float>(shadowRes_),
                pass.shadow.texelWorldSize * 1.5f, dist * 0.8f);
    glUniform1f(p["uShadowFadeEnd"], dist);
  }
  float mode = 0;
  if (fog && s.fog)
    mode = s.fogMode == FogMode::Linear ? 1.0f : (s.fogMode == FogMode::Exponential ? 2.0f : 3.0f);
  glUniform4f(p["uFogParams"], mode, s.fogDensity, s.fogStartDistance, s.fogEndDistance);
  glUniform3f(p["uFogColor"], s.fogColor.r, s.fogColor.g, s.fogColor.b);
}

void GlDevice::SetBlend(BlendMode mode) {
  switch (mode) {
    case BlendMode::Opaque:
    case BlendMode::Cutout:
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      break;
    case BlendMode::Transparent:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      break;
    case BlendMode::Additive:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      glDepthMask(GL_FALSE);
      break;
  }
}

void GlDevice::ApplyMaterial(Program& p, const Material& m, bool receiveShadows, const CameraPass& pass) {
  Color c = Mul(m.color, m.tint);
  glUniform4f(p["uColor"], c.r, c.g, c.b, c.a);
  glUniform3f(p["uEmission"], m.emission.r, m.emission.g, m.emission.b);
  glUniform1f(p["uAlphaCutoff"], m.blend == BlendMode::Cutout ? m.alphaCutoff : -1.0f);
  glUniform1i(p["uLit"], m.lit ? 1 : 0);
  glUniform1i(p["uAdditive"], m.blend == BlendMode::Additive ? 1 : 0);
  glUniform1f(p["uSmoothness"], Mathf::Clamp01(m.smoothness));
  glUniform1f(p["uReceiveShadows"], receiveShadows ? 1.0f : 0.0f);
  glUniform4f(p["uUvTransform"], m.tiling.x, m.tiling.y, m.offset.x, m.offset.y);
  const RenderSettings& s = *pass.settings;
  float mode = 0;
  if (m.receiveFog && s.fog)
    mode = s.fogMode == FogMode::Linear ? 1.0f : (s.fogMode == FogMode::Exponential ? 2.0f : 3.0f);
  glUniform4f(p["uFogParams"], mode, s.fogDensity, s.fogStartDistance, s.fogEndDistance);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, EnsureTexture(m.texture.get()));
  if (m.doubleSided) glDisable(GL_CULL_FACE);
  else glEnable(GL_CULL_FACE);
  SetBlend(m.blend);
}

void GlDevice::RenderShadowMap(const CameraPass& pass, FrameStats& stats) {
  EnsureShadowMap(pass.shadow.resolution);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowRes_, shadowRes_);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);  // planes and quads cast from both sides
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 4.0f);
  glUseProgram(shadow_.id);
  glUniformMatrix4fv(shadow_["uViewProj"], 1, GL_FALSE, pass.shadow.viewProjection.Data());
  for (const InstanceBatch& b : pass.shadow.casters) {
    GlMesh& gm = EnsureMesh(*b.mesh);
    glBindVertexArray(gm.vao);
    BindInstances(b.first);
    glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, b.count);
    ++stats.drawCalls;
  }
  for (const TerrainDraw* t : pass.shadow.terrainCasters) {
    GlTerrain& gt = EnsureTerrain(*t->data);
    glBindVertexArray(gt.vao);
    glVertexAttrib4f(4, 1, 0, 0, 0);
    glVertexAttrib4f(5, 0, 1, 0, 0);
    glVertexAttrib4f(6, 0, 0, 1, 0);
    glVertexAttrib4f(7, t->position.x, t->position.y, t->position.z, 1);
    glDrawElements(GL_TRIANGLES, gt.indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE0);
}

void GlDevice::DrawSky(const CameraPass& pass, FrameStats& stats) {
  const RenderSettings& s = *pass.settings;
  glUseProgram(sky_.id);
  Matrix4x4 inv = pass.viewProjection.Inverse();
  glUniformMatrix4fv(sky_["uInvViewProj"], 1, GL_FALSE, inv.Data());
  glUniform3f(sky_["uCameraPos"], pass.cameraPosition.x, pass.cameraPosition.y, pass.cameraPosition.z);
  Color zenith = s.skyColor, horizon = s.skyHorizonColor, ground = s.groundColor;
  if (s.fog) {
    // The horizon melts into the fog, and what lies below it is fog.
    horizon = Color::Lerp(horizon, s.fogColor, 0.8f);
    ground = s.fogColor;
  }
  glUniform3f(sky_["uZenith"], zenith.r, zenith.g, zenith.b);
  glUniform3f(sky_["uHorizon"], horizon.r, horizon.g, horizon.b);
  glUniform3f(sky_["uGround"], ground.r, ground.g, ground.b);
  bool sun = s.sunDisc && pass.sun;
  Vector3 d = sun ? pass.sun->direction.Normalized() : Vector3{0, -1, 0};
  Color c = sun ? pass.sun->color * pass.sun->intensity : Color::Black();
  glUniform3f(sky_["uSunDir"], d.x, d.y, d.z);
  glUniform3f(sky_["uSunColor"], c.r, c.g, c.b);
  glUniform1i(sky_["uSunDisc"], sun ? 1 : 0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
}

void GlDevice::DrawTerrain(const CameraPass& pass, const TerrainDraw& t, FrameStats& stats) {
  GlTerrain& gt = EnsureTerrain(*t.data);
  glUseProgram(terrain_.id);
  SetSceneUniforms(terrain_, pass, true);
  glUniform4f(terrain_["uUvTransform"], 1, 1, 0, 0);
  glUniform3f(terrain_["uTerrainOrigin"], t.position.x, t.position.y, t.position.z);
  float tiling[4] = {0.1f, 0.1f, 0.1f, 0.1f};
  float colors[16];
  const auto& layers = t.data->layers();
  for (int l = 0; l < 4; ++l) {
    const TerrainLayer* layer = l < static_cast<int>(layers.size()) ? &layers[l] : nullptr;
    tiling[l] = layer ? 1.0f / std::max(0.01f, layer->tileSize) : 0.1f;
    Color c = layer ? layer->color : Color::White();
    colors[l * 4 + 0] = c.r;
    colors[l * 4 + 1] = c.g;
    colors[l * 4 + 2] = c.b;
    colors[l * 4 + 3] = c.a;
    glActiveTexture(GL_TEXTURE1 + l);
    glBindTexture(GL_TEXTURE_2D, EnsureTexture(t.layerTextures[l]));
  }
  glUniform4f(terrain_["uLayerTiling"], tiling[0], tiling[1], tiling[2], tiling[3]);
  glUniform4fv(terrain_["uLayerColor"], 4, colors);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, gt.splat);
  SetBlend(BlendMode::Opaque);
  glEnable(GL_CULL_FACE);
  glBindVertexArray(gt.vao);
  glVertexAttrib4f(4, 1, 0, 0, 0);
  glVertexAttrib4f(5, 0, 1, 0, 0);
  glVertexAttrib4f(6, 0, 0, 1, 0);
  glVertexAttrib4f(7, t.position.x, t.position.y, t.position.z, 1);
  glDrawElements(GL_TRIANGLES, gt.indexCount, GL_UNSIGNED_INT, nullptr);
  ++stats.drawCalls;
  stats.triangles += gt.indexCount / 3;
}

void GlDevice::DrawParticles(const CameraPass& pass, const ParticleDraw& d, FrameStats& stats) {
  const auto& ps = *d.particles;
  particleScratch_.resize(ps.size() * 4);
  static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (size_t i = 0; i < ps.size(); ++i) {
    const Particle& p = ps[i];
    uint8_t c[4] = {Byte(p.color.r), Byte(p.color.g), Byte(p.color.b), Byte(p.color.a)};
    for (int k = 0; k < 4; ++k) {
      ParticleVertex& v = particleScratch_[i * 4 + k];
      v = {{p.position.x, p.position.y, p.position.z},
           {p.velocity.x, p.velocity.y, p.velocity.z},
           {corners[k][0], corners[k][1], p.size, p.rotation * kDeg2Rad},
           {c[0], c[1], c[2], c[3]}};
    }
  }
  EnsureQuadIndices(static_cast<int>(ps.size()));
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  glBufferData(GL_ARRAY_BUFFER, particleScratch_.size() * sizeof(ParticleVertex), particleScratch_.data(),
               GL_STREAM_DRAW);
  glUseProgram(particle_.id);
  SetSceneUniforms(particle_, pass, true);
  glUniformMatrix4fv(particle_["uSimToWorld"], 1, GL_FALSE, d.simulationToWorld.Data());
  Vector3 r = pass.camera.rotation * Vector3::Right(), u = pass.camera.rotation * Vector3::Up();
  glUniform3f(particle_["uCamRight"], r.x, r.y, r.z);
  glUniform3f(particle_["uCamUp"], u.x, u.y, u.z);
  int mode = d.renderMode == ParticleRenderMode::Stretched ? 1 : (d.renderMode == ParticleRenderMode::Horizontal ? 2 : 0);
  glUniform1i(particle_["uMode"], mode);
  glUniform2f(particle_["uStretch"], d.lengthScale, d.velocityScale);
  const Material& m = *d.material;
  Color c = Mul(m.color, m.tint);
  glUniform4f(particle_["uColor"], c.r, c.g, c.b, c.a);
  glUniform4f(particle_["uUvTransform"], m.tiling.x, m.tiling.y, m.offset.x, m.offset.y);
  glUniform1i(particle_["uAdditive"], m.blend == BlendMode::Additive ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, EnsureTexture(m.texture ? m.texture.get() : dot_.get()));
  glDisable(GL_CULL_FACE);
  SetBlend(m.blend == BlendMode::Additive ? BlendMode::Additive : BlendMode::Transparent);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(ps.size() * 6), GL_UNSIGNED_INT, nullptr);
  ++stats.drawCalls;
  stats.triangles += static_cast<int>(ps.size() * 2);
}

void GlDevice::DrawLine(const CameraPass& pass, const LineDraw& d, FrameStats& stats) {
  const auto& pts = d.points;
  size_t n = pts.size();
  float total = 0;
  for (size_t i = 1; i < n; ++i) total += Vector3::Distance(pts[i - 1].position, pts[i].position);
  lineScratch_.resize(n * 2);
  float along = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) along += Vector3::Distance(pts[i - 1].position, pts[i].position);
    Vector3 a = pts[i > 0 ? i - 1 : 0].position, b = pts[i + 1 < n ? i + 1 : n - 1].position;
    Vector3 t = (b - a).Normalized();
    float u = total > 0 ? along / total : 0;
    const LinePoint& p = pts[i];
    uint8_t c[4] = {Byte(p.color.r), Byte(p.color.g), Byte(p.color.b), Byte(p.color.a)};
    for (int s = 0; s < 2; ++s)
      lineScratch_[i * 2 + s] = {{p.position.x, p.position.y, p.position.z}, {t.x, t.y, t.z},
                                 {s == 0 ? -1.0f : 1.0f, p.width, u, 0}, {c[0], c[1], c[2], c[3]}};
  }
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glBufferData(GL_ARRAY_BUFFER, lineScratch_.size() * sizeof(LineVertex), lineScratch_.data(), GL_STREAM_DRAW);
  glUseProgram(line_.id);
  SetSceneUniforms(line_, pass, true);
  Vector3 r = pass.camera.rotation * Vector3::Right();
  glUniform3f(line_["uCamRight"], r.x, r.y, r.z);
  const Material& m = *d.material;
  Color c = Mul(m.color, m.tint);
  glUniform4f(line_["uColor"], c.r, c.g, c.b, c.a);
  glUniform4f(line_["uUvTransform"], m.tiling.x, m.tiling.y, m.offset.x, m.offset.y);
  glUniform1i(line_["uAdditive"], m.blend == BlendMode::Additive ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, EnsureTexture(m.texture ? m.texture.get() : ribbon_.get()));
  glDisable(GL_CULL_FACE);
  SetBlend(m.blend == BlendMode::Additive ? BlendMode::Additive : BlendMode::Transparent);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(n * 2));
  ++stats.drawCalls;
  stats.triangles += static_cast<int>(2 * (n - 1));
}

void GlDevice::DrawPass(const CameraPass& pass, FrameStats& stats) {
  SDL_GL_MakeCurrent(window_, context_);
  Texture* targetTex = pass.camera.targetTexture.get();
  GLuint fbo = useSceneTarget_ ? sceneFbo_ : 0;
  int tw = useSceneTarget_ ? sceneW_ : drawableWidth();
  int th = useSceneTarget_ ? sceneH_ : drawableHeight();
  if (targetTex) {
    fbo = EnsureRenderTarget(*targetTex).fbo;
    tw = targetTex->width();
    th = targetTex->height();
  }
  UploadInstances(pass);
  if (pass.shadow.enabled) RenderShadowMap(pass, stats);

  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  Rect r = PixelViewport(pass.camera, tw, th);
  int vx = static_cast<int>(std::lround(r.x)), vy = static_cast<int>(std::lround(r.y));
  int vw = static_cast<int>(std::lround(r.width)), vh = static_cast<int>(std::lround(r.height));
  if (vw <= 0 || vh <= 0) return;
  glViewport(vx, vy, vw, vh);
  glScissor(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  const Color& cc = pass.camera.clearColor;
  switch (pass.camera.clearFlags) {
    case ClearFlags::Skybox:
      glClear(GL_DEPTH_BUFFER_BIT);
      DrawSky(pass, stats);
      break;
    case ClearFlags::SolidColor:
      glClearColor(cc.r, cc.g, cc.b, cc.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case ClearFlags::Depth:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case ClearFlags::Nothing:
      break;
  }

  // Opaque batches, one instanced draw each; decals (sorted last) pulled towards the camera.
  glUseProgram(lit_.id);
  SetSceneUniforms(lit_, pass, true);
  for (const InstanceBatch& b : pass.opaque) {
    GlMesh& gm = EnsureMesh(*b.mesh);
    ApplyMaterial(lit_, *b.material, b.receiveShadows, pass);
    if (b.decal) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1.0f, -4.0f);
    }
    glBindVertexArray(gm.vao);
    BindInstances(b.first);
    glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, b.count);
    if (b.decal) glDisable(GL_POLYGON_OFFSET_FILL);
    ++stats.drawCalls;
    stats.triangles += b.count * gm.indexCount / 3;
  }
  for (const TerrainDraw* t : pass.terrains) DrawTerrain(pass, *t, stats);

  // Transparent queue, far to near.
  size_t transparentBase = pass.instances.size();
  for (const TransparentItem& item : pass.transparent) {
    switch (item.kind) {
      case TransparentItem::Kind::Mesh: {
        const TransparentMesh& tm = pass.transparentMeshes[item.index];
        GlMesh& gm = EnsureMesh(*tm.mesh);
        glUseProgram(lit_.id);
        SetSceneUniforms(lit_, pass, true);
        ApplyMaterial(lit_, *tm.material, tm.receiveShadows, pass);
        if (tm.decal) {
          glEnable(GL_POLYGON_OFFSET_FILL);
          glPolygonOffset(-1.0f, -4.0f);
        }
        glBindVertexArray(gm.vao);
        BindInstances(transparentBase + item.index);
        glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, 1);
        if (tm.decal) glDisable(GL_POLYGON_OFFSET_FILL);
        ++stats.drawCalls;
        stats.triangles += gm.indexCount / 3;
        break;
      }
      case TransparentItem::Kind::Particles:
        DrawParticles(pass, *pass.particles[item.index], stats);
        break;
      case TransparentItem::Kind::Line:
        DrawLine(pass, *pass.lines[item.index], stats);
        break;
    }
  }
  SetBlend(BlendMode::Opaque);
  glEnable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);

  if (targetTex) {
    // Hand the picture back to the CPU copy, so gameplay can read what the camera saw.
    glReadPixels(0, 0, targetTex->width(), targetTex->height(), GL_RGBA, GL_UNSIGNED_BYTE,
                 targetTex->mutablePixels().data());
    targetTex->Apply();
    targetTex->gpuVersion = targetTex->version();
    glBindFramebuffer(GL_FRAMEBUFFER, useSceneTarget_ ? sceneFbo_ : 0);
  }
  CheckErrors("a camera pass");
}

void GlDevice::EndFrame() {
  if (!useSceneTarget_) return;
  int w = drawableWidth(), h = drawableHeight();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, sceneW_, sceneH_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  CheckErrors("scaling the frame");
}

void GlDevice::DrawOverlay(const OverlayData& overlay) {
  int w = drawableWidth(), h = drawableHeight();
  BuildOverlayTriangles(overlay, w, h, overlayScratch_);
  if (overlayScratch_.empty()) return;
  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  glUseProgram(overlay_.id);
  glUniform2f(overlay_["uScreen"], static_cast<float>(w), static_cast<float>(h));
  glBindVertexArray(overlayVao_);
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
  glBufferData(GL_ARRAY_BUFFER, overlayScratch_.size() * sizeof(OverlayVertex), overlayScratch_.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlayScratch_.size()));
  glBindVertexArray(0);
  RestoreState();
}

bool GlDevice::CaptureBackBuffer(const std::string& path) {
  int w = drawableWidth(), h = drawableHeight();
  PixelImage img;
  img.width = w;
  img.height = h;
  img.rgba.resize(static_cast<size_t>(w) * h * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  CheckErrors("the screenshot");
  return WritePng(path, img);
}

bool GlDevice::Present(const OverlayData& overlay, const std::string& screenshotPath) {
  SDL_GL_MakeCurrent(window_, context_);
  RestoreState();
  glViewport(0, 0, drawableWidth(), drawableHeight());
  bool viaImGui = overlay.visible && SubmitImGuiOverlay(overlay);
  auto drawers = drawers_;
  for (auto& [id, draw] : drawers) {
    draw();
    RestoreState();
  }
  if (overlay.visible && !viaImGui) DrawOverlay(overlay);
  bool written = !screenshotPath.empty() && CaptureBackBuffer(screenshotPath);
  SDL_GL_SwapWindow(window_);
  return written;
}

}  // namespace

std::unique_ptr<RenderDevice> CreateGlDevice(const WindowSettings& window) {
  auto device = std::make_unique<GlDevice>();
  if (!device->Init(window)) return nullptr;
  return device;
}

GlWindow* GetGlWindow(RenderSystem& rs) { return dynamic_cast<GlWindow*>(&rs.device()); }

}  // namespace fl
