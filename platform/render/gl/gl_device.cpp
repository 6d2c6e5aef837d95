// The GL render device: an SDL2 window with an OpenGL 3.3 core or OpenGL ES 3.0 context, and the
// drawing of camera passes (sun shadow map, sky, instanced opaque batches, terrains, the sorted
// transparent queue of meshes, particles and lines), the frame-time overlay and screenshots.
#include "platform/render/gl/gl_device_internal.h"

namespace fl::gl {

// GL names can only be deleted with their context current, so that comes first; the context goes
// before the window it was made for. Buffers and vertex arrays need no zero test, since GL ignores
// the name 0 in those calls.
GlDevice::~GlDevice() {
  if (context_) {
    SDL_GL_MakeCurrent(window_, context_);
    GLuint progs[] = {lit_.id, terrain_.id, shadow_.id, particle_.id, line_.id, sky_.id, overlay_.id};
    for (GLuint p : progs)
      if (p) glDeleteProgram(p);
    // Released while the token is still alive: a GlTexture destroyed after that skips its GL
    // delete.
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
    // From here on, meshes, textures and terrains that outlive the device free only their memory.
    // Their destructors read this shared flag, and a GL call without a context would be undefined.
    token_->alive = false;
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(window_);
  // SDL video stays initialised until the process ends: quitting it unloads the GL driver, whose
  // own start-up allocations then show up as leaks of an unknown library in sanitizer runs.
}

// Each step builds on the one before: attributes, window, context, function pointers, programs,
// shared objects. Every failure is logged here or in the helper that met it, so the caller only
// needs the false.
bool GlDevice::Init(const WindowSettings& s) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    LogError(std::string("Renderer: SDL video could not start: ") + SDL_GetError());
    return false;
  }
  gles_ = s.api == GraphicsApi::OpenGLES30;
  // SDL reads these attributes when it creates the window and the context, so setting them later
  // would have no effect on either.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles_ ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles_ ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // With high DPI allowed, the drawable can have more pixels than the window size asked for, so
  // viewports and captures use drawableWidth() and drawableHeight().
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
  // A core profile has no single extension string, so the names are asked for one by one. Without
  // either extension maxAnisotropy_ stays 0.
  GLint extCount = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &extCount);
  for (GLint i = 0; i < extCount; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
    if (e && (std::strcmp(e, "GL_EXT_texture_filter_anisotropic") == 0 ||
              std::strcmp(e, "GL_ARB_texture_filter_anisotropic") == 0))
      glGetFloatv(kMaxAnisotropy, &maxAnisotropy_);
  }
  // Drops an error flag left by the queries above, so that CheckErrors does not blame it on
  // start-up.
  glGetError();
  Log(std::string("Renderer: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
      reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", window " + std::to_string(drawableWidth()) +
      "x" + std::to_string(drawableHeight()));
  if (!BuildPrograms()) return false;
  CreateSharedObjects();
  // Must follow CreateSharedObjects, which makes the shadow texture that RestoreState binds.
  RestoreState();
  CheckErrors("start-up");
  return true;
}

// Joins header, optional chunk and body in that order, because #version has to come first in a
// shader. ES also has no default float precision in fragment shaders, hence the precision lines.
// Returns 0 after logging when compiling fails.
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
  // An attached shader is only marked for deletion and lives on until its program is deleted, so
  // linking and the program are unaffected.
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
  // glUniform1i writes to the program in use. A program without one of these samplers yields
  // location -1, which GL ignores, so one list serves all programs.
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
  // The && chain stops at the first program that fails, so the log names that one and the rest are
  // not tried.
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
  // A core profile refuses to draw without a bound vertex array, even when the shader reads no
  // attributes.
  glGenVertexArrays(1, &emptyVao_);

  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleVbo_);
  glGenBuffers(1, &quadIbo_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  // With a buffer bound, GL takes the pointer argument as a byte offset into it, so the member
  // offset is cast to a pointer.
  auto pv = [](size_t off) { return reinterpret_cast<const void*>(off); };
  glEnableVertexAttribArray(0);
  // This call records the buffer bound to GL_ARRAY_BUFFER in the vertex array, so the vertex array
  // and its buffer must both be bound beforehand.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), pv(offsetof(ParticleVertex, center)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), pv(offsetof(ParticleVertex, velocity)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                        pv(offsetof(ParticleVertex, cornerSizeRotation)));
  glEnableVertexAttribArray(3);
  // GL_TRUE normalises the bytes: a colour value of 255 reaches the shader as 1.0.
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

// Grows the index buffer shared by quads of four vertices each, and never shrinks it. Capacity at
// least doubles, so slowly rising counts do not cause an upload each time: from 1024, a request
// for 1025 gives 2048 and one for 5000 gives 5000.
void GlDevice::EnsureQuadIndices(int quads) {
  if (quads <= quadCapacity_) return;
  quadCapacity_ = std::max(quads, quadCapacity_ * 2);
  std::vector<uint32_t> idx(static_cast<size_t>(quadCapacity_) * 6);
  for (int q = 0; q < quadCapacity_; ++q) {
    uint32_t b = q * 4;
    uint32_t* o = &idx[static_cast<size_t>(q) * 6];
    // Two triangles share the diagonal from the first to the third corner; quad 1 gets 4, 5, 6 and
    // 4, 6, 7.
    o[0] = b; o[1] = b + 1; o[2] = b + 2; o[3] = b; o[4] = b + 2; o[5] = b + 3;
  }
  // The index buffer binding belongs to the vertex array, so particleVao_ is bound first, or
  // another one would be changed. It stays bound on return.
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(uint32_t), idx.data(), GL_STATIC_DRAW);
}

// The baseline that drawing code may rely on: window framebuffer, depth test and writes on,
// blending off, shadow map on its unit, unit 0 active. The program, vertex array, viewport and
// blend function are left as they are.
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
  // Rows are tightly packed. With GL's default of 4, a row of 5 single-byte pixels would be read
  // as 8 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE0);
}

void GlDevice::CheckErrors(const char* where) {
  GLenum e = glGetError();
  if (e == GL_NO_ERROR) return;
  // GL may hold several error flags; emptying them keeps old ones from being blamed on a later
  // step. Only the first is logged, and at most 8 reports per device.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (errorReports_++ < 8) LogError("Renderer: GL error " + std::to_string(e) + " during " + where);
}

int GlDevice::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // At least 1, so a size of zero cannot reach a division or an allocation.
  return std::max(1, w);
}

int GlDevice::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return std::max(1, h);
}

// SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the test covers both kinds of full screen.
bool GlDevice::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

void GlDevice::SetFullscreen(bool on) { SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }

WindowEvents GlDevice::PumpEvents() {
  WindowEvents out;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Copied for each event, so a change made by a listener takes effect with the next event.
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
        // A held key sends repeats, which would otherwise flip the toggles over and over.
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

void GlDevice::EndFrame() {
  if (!useSceneTarget_) return;
  int w = drawableWidth(), h = drawableHeight();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Stretches the scene target over the whole window with linear filtering, which GL allows for
  // colour but not for depth.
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
  // Colour blends by source alpha while the alpha in the framebuffer is kept: black at alpha 0.25
  // over 0.8 gives 0.6.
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
  // Alpha is every fourth byte from index 3; making it opaque keeps leftover framebuffer alpha out
  // of the picture.
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  CheckErrors("the screenshot");
  return WritePng(path, img);
}

// Returns true only when a screenshot was asked for and written, so an empty path gives false even
// though the frame is shown.
bool GlDevice::Present(const OverlayData& overlay, const std::string& screenshotPath) {
  SDL_GL_MakeCurrent(window_, context_);
  RestoreState();
  glViewport(0, 0, drawableWidth(), drawableHeight());
  bool viaImGui = overlay.visible && SubmitImGuiOverlay(overlay);
  // Iterates over a copy, so a drawer may add or remove drawers; the change counts from the next
  // call.
  auto drawers = drawers_;
  for (auto& [id, draw] : drawers) {
    draw();
    // A drawer may leave any GL state behind, so the baseline is set again before the next one.
    RestoreState();
  }
  if (overlay.visible && !viaImGui) DrawOverlay(overlay);
  // Read before the swap, after which the back buffer's contents are undefined; the overlay and
  // the drawers' output are therefore in the picture.
  bool written = !screenshotPath.empty() && CaptureBackBuffer(screenshotPath);
  SDL_GL_SwapWindow(window_);
  return written;
}

}  // namespace fl::gl

namespace fl {

std::unique_ptr<RenderDevice> CreateGlDevice(const WindowSettings& window) {
  auto device = std::make_unique<gl::GlDevice>();
  if (!device->Init(window)) return nullptr;
  return device;
}

// The cast gives nullptr when the device is not a GlWindow, so callers must test the result. The
// pointer refers to the render system's own device and must not be deleted.
GlWindow* GetGlWindow(RenderSystem& rs) { return dynamic_cast<GlWindow*>(&rs.device()); }

}  // namespace fl
