// The UI's drawing backend in a window: Dear ImGui draw lists over the render system's GL context.
//
// Each frame the UI system submits its draw list from OnRender: this backend opens an ImGui frame
// and fills the background draw list (sprites as textured triangles, boxes, text in DejaVu Sans
// from the font atlas). The frame stays open so the render system's frame-time overlay can add its
// window to it; the overlay drawer registered with the window (run by Present, after the 3D scene)
// uploads any new sprite textures, renders the frame and draws it with ImGui's OpenGL3 backend.
//
// Input never reaches ImGui: the UI's pointer logic runs on the input service (so that replays
// reproduce clicks), and ImGui only draws. For the same reason the SDL2 platform backend is not
// used (it would poll the mouse and set the cursor); the display size is set here.
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_opengl3_loader.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/gl/gl_window.h"
#include "platform/render/render.h"
#include "platform/ui/backend/text_layout.h"
#include "platform/ui/ui_renderer.h"

#ifndef GL_TEXTURE_MAG_FILTER
#define GL_TEXTURE_MAG_FILTER 0x2800
#endif
#ifndef GL_TEXTURE_WRAP_S
#define GL_TEXTURE_WRAP_S 0x2802
#endif
#ifndef GL_TEXTURE_WRAP_T
#define GL_TEXTURE_WRAP_T 0x2803
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_UNPACK_ALIGNMENT
#define GL_UNPACK_ALIGNMENT 0x0CF5
#endif
#ifndef GL_NEAREST
#define GL_NEAREST 0x2600
#endif

namespace fl {
namespace {

// Pixel sizes the font atlas holds; text picks the nearest size at or above what it needs and
// draws it scaled down a little, which stays crisp.
constexpr float kFontSizes[] = {13, 18, 24, 32, 44, 60, 84};
constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

ImU32 ToImColor(Color c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(Mathf::Clamp01(c.r), Mathf::Clamp01(c.g), Mathf::Clamp01(c.b),
                                               Mathf::Clamp01(c.a)));
}

class ImGuiMetrics final : public TextMetrics {
 public:
  explicit ImGuiMetrics(const std::vector<ImFont*> (&faces)[2]) : faces_(faces) {}
  ImFont* Pick(bool bold, float pixels) const {
    const auto& set = faces_[bold ? 1 : 0];
    for (size_t i = 0; i < set.size(); ++i)
      if (kFontSizes[i] >= pixels - 0.5f) return set[i];
    return set.back();
  }
  float Width(std::string_view text, bool bold, float pixels) const override {
    ImFont* f = Pick(bold, pixels);
    return f->CalcTextSizeA(pixels, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
  }
  float LineHeight(float pixels) const override { return pixels; }

 private:
  const std::vector<ImFont*> (&faces_)[2];
};

class ImGuiUIRenderer final : public UIRenderer {
 public:
  explicit ImGuiUIRenderer(GlWindow& window) : window_(window) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    LoadFonts(io);
    ImGui::StyleColorsDark();
    if (window.isGles())
      LogWarning("UI: the OpenGL3 backend of the system's Dear ImGui is built for desktop GL; drawing on a GLES "
                 "context may fail");
    ready_ = ImGui_ImplOpenGL3_Init(window.glslVersion());
    if (!ready_) LogError("UI: the ImGui OpenGL3 backend did not start; the UI will not be drawn");
    drawer_ = window_.AddOverlayDrawer([this] { Draw(); });
  }

  ~ImGuiUIRenderer() override {
    window_.RemoveOverlayDrawer(drawer_);
    ImGui::SetCurrentContext(context_);
    if (frameOpen_) ImGui::EndFrame();
    for (auto& [key, tex] : textures_)
      if (tex.id) glDeleteTextures(1, &tex.id);
    if (ready_) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context_);
  }

  void Submit(const UIDrawList& list) override {
    if (!ready_) return;
    ImGui::SetCurrentContext(context_);
    if (frameOpen_) ImGui::EndFrame();  // the last frame was never presented
    ImGuiIO& io = ImGui::GetIO();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_.window(), &w, &h);
    io.DisplaySize = ImVec2(static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1)));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    frameOpen_ = true;

    // UI coordinates are the input service's screen; scale in case the window differs (replays).
    float sx = list.screenWidth > 0 ? io.DisplaySize.x / list.screenWidth : 1.0f;
    float sy = list.screenHeight > 0 ? io.DisplaySize.y / list.screenHeight : 1.0f;
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    ImGuiMetrics metrics(faces_);
    for (const UIDrawCommand& cmd : list.commands) {
      switch (cmd.kind) {
        case UIDrawCommand::Kind::Triangles:
          DrawTriangles(dl, cmd, sx, sy);
          break;
        case UIDrawCommand::Kind::Rect: {
          ImVec2 a(cmd.rect.x * sx, cmd.rect.y * sy), b((cmd.rect.x + cmd.rect.width) * sx, (cmd.rect.y + cmd.rect.height) * sy);
          if (cmd.color.a > 0) dl->AddRectFilled(a, b, ToImColor(cmd.color), cmd.rounding);
          if (cmd.outline.a > 0) dl->AddRect(a, b, ToImColor(cmd.outline), cmd.rounding, 0, 1.0f);
          break;
        }
        case UIDrawCommand::Kind::Text: {
          Rect r{cmd.rect.x * sx, cmd.rect.y * sy, cmd.rect.width * sx, cmd.rect.height * sy};
          std::vector<TextRun> runs = cmd.runs;
          for (auto& run : runs)
            if (run.size > 0) run.size *= sy;
          for (const PlacedText& t :
               LayoutText(runs, r, cmd.fontPixels * sy, cmd.alignment, cmd.lineSpacing, cmd.wrap, metrics)) {
            ImFont* f = metrics.Pick(t.bold, t.pixels);
            dl->AddText(f, t.pixels, ImVec2(t.position.x, t.position.y), ToImColor(t.color), t.text.data(),
                        t.text.data() + t.text.size());
          }
          break;
        }
      }
    }
    PruneTextures();
  }

 private:
  struct Texture {
    std::weak_ptr<const Sprite> sprite;
    GLuint id = 0;
    uint64_t version = 0;
    bool uploaded = false;
  };

  void LoadFonts(ImGuiIO& io) {
    std::error_code ec;
    bool haveTtf = std::filesystem::is_regular_file(kRegularFont, ec) && std::filesystem::is_regular_file(kBoldFont, ec);
    if (!haveTtf) Log("UI: DejaVu Sans is not installed (fonts-dejavu-core); drawing text with the built-in face");
    for (int bold = 0; bold < 2; ++bold) {
      for (float size : kFontSizes) {
        ImFontConfig cfg;
        cfg.OversampleH = size <= 24 ? 3 : 1;
        cfg.OversampleV = 1;
        cfg.PixelSnapH = false;
        ImFont* f = nullptr;
        if (haveTtf) {
          f = io.Fonts->AddFontFromFileTTF(bold ? kBoldFont : kRegularFont, size, &cfg);
        } else {
          cfg.SizePixels = size;
          f = io.Fonts->AddFontDefault(&cfg);
        }
        faces_[bold].push_back(f);
      }
    }
  }

  void DrawTriangles(ImDrawList* dl, const UIDrawCommand& cmd, float sx, float sy) {
    if (cmd.vertices.empty()) return;
    ImU32 col = ToImColor(cmd.color);
    ImGuiIO& io = ImGui::GetIO();
    bool textured = cmd.sprite != nullptr;
    if (textured) dl->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(TextureFor(cmd.sprite))));
    int n = static_cast<int>(cmd.vertices.size());
    dl->PrimReserve(n, n);
    for (const UIVertex& v : cmd.vertices) {
      dl->PrimWriteIdx(static_cast<ImDrawIdx>(dl->_VtxCurrentIdx));
      ImVec2 uv = textured ? ImVec2(v.uv.x, v.uv.y) : io.Fonts->TexUvWhitePixel;
      dl->PrimWriteVtx(ImVec2(v.position.x * sx, v.position.y * sy), uv, col);
    }
    if (textured) dl->PopTextureID();
  }

  GLuint TextureFor(const std::shared_ptr<const Sprite>& sprite) {
    Texture& t = textures_[sprite.get()];
    if (t.sprite.expired() || t.sprite.lock() != sprite) {
      t.sprite = sprite;
      t.uploaded = false;
    }
    if (!t.id) glGenTextures(1, &t.id);
    if (t.version != sprite->version()) t.uploaded = false;
    return t.id;
  }

  void PruneTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
      if (it->second.sprite.expired()) {
        if (it->second.id) glDeleteTextures(1, &it->second.id);
        it = textures_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void UploadTextures() {
    for (auto& [key, t] : textures_) {
      if (t.uploaded) continue;
      auto sprite = t.sprite.lock();
      if (!sprite) continue;
      const std::vector<uint8_t>& px = sprite->pixels();
      glBindTexture(GL_TEXTURE_2D, t.id);
      GLint filter = sprite->filtered ? GL_LINEAR : GL_NEAREST;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, sprite->width(), sprite->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   px.data());
      t.version = sprite->version();
      t.uploaded = true;
    }
  }

  // Overlay drawer: runs inside Present with the window's framebuffer bound.
  void Draw() {
    if (!frameOpen_) return;
    ImGui::SetCurrentContext(context_);
    UploadTextures();
    ImGui::Render();
    frameOpen_ = false;
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }

  GlWindow& window_;
  ImGuiContext* context_ = nullptr;
  bool ready_ = false;
  bool frameOpen_ = false;
  int drawer_ = 0;
  std::vector<ImFont*> faces_[2];
  std::unordered_map<const Sprite*, Texture> textures_;
};

[[maybe_unused]] const bool registered = [] {
  RegisterUIRendererFactory([](Engine& engine) -> std::unique_ptr<UIRenderer> {
    RenderSystem* render = engine.Find<RenderSystem>();
    GlWindow* window = render ? GetGlWindow(*render) : nullptr;
    if (!window) {
      Log("UI: no GL window; the UI works but is not drawn");
      return nullptr;
    }
    return std::make_unique<ImGuiUIRenderer>(*window);
  });
  return true;
}();

}  // namespace
}  // namespace fl
