#include <chrono>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/log.h"
#include "platform/render/backend/device.h"
#include "platform/render/backend/frame_builder.h"
#include "platform/render/image/image_io.h"
#include "platform/render/render.h"

#ifndef FL_GENERATED_TEXTURE_DIR
#define FL_GENERATED_TEXTURE_DIR "generated/textures"
#endif

namespace fl {
namespace {

constexpr int kFrameHistory = 240;

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
template <class T>
using NameMap = std::unordered_map<std::string, std::shared_ptr<T>, StringHash, std::equal_to<>>;

std::shared_ptr<Texture> MakeChecker(const std::string& name) {
  auto t = std::make_shared<Texture>(name, 64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      bool light = ((x / 8) + (y / 8)) % 2 == 0;
      t->SetPixel(x, y, light ? Color{0.78f, 0.78f, 0.78f} : Color{0.52f, 0.52f, 0.52f});
    }
  t->placeholder = true;
  t->filtered = false;
  return t;
}

std::string StripPng(std::string_view name) {
  if (name.size() > 4 && name.substr(name.size() - 4) == ".png") name.remove_suffix(4);
  return std::string(name);
}

}  // namespace

struct RenderSystem::Library {
  NameMap<Mesh> meshes;
  NameMap<Material> materials;
  NameMap<Texture> textures;
  std::unordered_set<std::string> warnedMaterials;
  CameraPass pass;  // reused from camera to camera, frame to frame
  std::deque<float> frameMs;
  std::vector<float> frameMsFlat;
  std::chrono::steady_clock::time_point lastPresent{};
};

RenderSystem::RenderSystem(RenderBackend backend, std::unique_ptr<RenderDevice> device, const WindowSettings& window)
    : backend_(backend), device_(std::move(device)), window_(window),
      textureDirectory_(FL_GENERATED_TEXTURE_DIR), library_(std::make_unique<Library>()) {
  RegisterBuiltIns();
}

RenderSystem::~RenderSystem() {
  // GPU objects hanging off the assets belong to the device's context: release them first.
  library_.reset();
  device_.reset();
}

void RenderSystem::RegisterBuiltIns() {
  RegisterMesh("Cube", Primitives::Cube());
  RegisterMesh("Sphere", Primitives::Sphere());
  RegisterMesh("Capsule", Primitives::Capsule());
  RegisterMesh("Cylinder", Primitives::Cylinder());
  RegisterMesh("Plane", Primitives::Plane());
  RegisterMesh("Quad", Primitives::Quad());
  RegisterMaterial("Default", Material("Default"));
}

std::shared_ptr<Mesh> RenderSystem::RegisterMesh(const std::string& name, MeshData data) {
  auto& slot = library_->meshes[name];
  if (slot) slot->SetData(std::move(data));
  else slot = std::make_shared<Mesh>(name, std::move(data));
  return slot;
}

std::shared_ptr<Mesh> RenderSystem::FindMesh(std::string_view name) const {
  auto it = library_->meshes.find(name);
  return it != library_->meshes.end() ? it->second : nullptr;
}

std::shared_ptr<Material> RenderSystem::RegisterMaterial(const std::string& name, Material material) {
  material.name = name;
  ResolveTexture(material);
  auto& slot = library_->materials[name];
  if (slot) *slot = std::move(material);  // renderers holding the old one see the new values
  else slot = std::make_shared<Material>(std::move(material));
  return slot;
}

bool RenderSystem::HasMaterial(std::string_view name) const {
  return library_->materials.find(name) != library_->materials.end();
}

std::shared_ptr<Material> RenderSystem::FindMaterial(std::string_view name) {
  auto it = library_->materials.find(name);
  if (it != library_->materials.end()) return it->second;
  if (library_->warnedMaterials.insert(std::string(name)).second)
    Log("Material \"" + std::string(name) + "\" is not registered; drawing with \"Default\"");
  return library_->materials.find("Default")->second;
}

void RenderSystem::ResolveTexture(Material& material) {
  if (material.textureName.empty()) return;
  if (material.texture && material.texture->name() == StripPng(material.textureName)) return;
  material.texture = FindTexture(material.textureName);
}

std::shared_ptr<Texture> RenderSystem::FindTexture(std::string_view rawName) {
  std::string name = StripPng(rawName);
  auto it = library_->textures.find(name);
  if (it != library_->textures.end()) return it->second;
  std::string path = textureDirectory_ + "/" + name + ".png";
  Image image;
  std::string error;
  std::shared_ptr<Texture> tex;
  if (ReadPng(path, image, &error)) {
    tex = std::make_shared<Texture>(name, image.width, image.height);
    tex->mutablePixels() = std::move(image.rgba);
    tex->Apply();
  } else {
    Log("Texture \"" + name + "\" not found at " + path + " (" + error + "); using a checker texture");
    tex = MakeChecker(name);
  }
  library_->textures[name] = tex;
  return tex;
}

std::shared_ptr<Texture> RenderSystem::CreateTexture(const std::string& name, int width, int height) {
  auto tex = std::make_shared<Texture>(name, width, height);
  library_->textures[name] = tex;
  return tex;
}

void RenderSystem::SetQuality(const QualitySettings& q) {
  quality_ = q;
  quality_.shadowResolution = std::clamp(q.shadowResolution, 256, 4096);
  quality_.shadowDistance = std::max(1.0f, q.shadowDistance);
  quality_.renderScale = Mathf::Clamp(q.renderScale, 0.25f, 2.0f);
}

int RenderSystem::screenWidth() const { return device_->drawableWidth(); }
int RenderSystem::screenHeight() const { return device_->drawableHeight(); }
bool RenderSystem::fullscreen() const { return device_->fullscreen(); }
void RenderSystem::SetFullscreen(bool on) { device_->SetFullscreen(on); }
void RenderSystem::SetVsync(bool on) { device_->SetVsync(on); }

void RenderSystem::RenderFrame() {
  auto t0 = std::chrono::steady_clock::now();
  FrameStats stats;
  device_->BeginFrame(quality_);
  PassInputs in{&scene_, &settings_, &quality_, 0, 0};
  for (int idx : CameraDrawOrder(scene_.cameras)) {
    const CameraView& cam = scene_.cameras[idx];
    in.targetWidth = cam.targetTexture ? cam.targetTexture->width() : device_->drawableWidth();
    in.targetHeight = cam.targetTexture ? cam.targetTexture->height() : device_->drawableHeight();
    BuildCameraPass(in, cam, library_->pass);
    stats.visibleItems += library_->pass.visibleItems;
    stats.lights = std::max(stats.lights, static_cast<int>(library_->pass.lights.size()));
    for (const InstanceBatch& b : library_->pass.shadow.casters) stats.shadowCasters += b.count;
    device_->DrawPass(library_->pass, stats);
  }
  device_->EndFrame();
  for (const ParticleDraw& p : scene_.particles)
    if (p.particles) stats.particles += static_cast<int>(p.particles->size());
  scene_.Clear();
  library_->pass.Clear();
  stats.cpuMilliseconds =
      std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
  stats_ = stats;
}

void RenderSystem::RenderCamera(const FrameScene& scene, const CameraView& cam) {
  PassInputs in{&scene, &settings_, &quality_, 0, 0};
  in.targetWidth = cam.targetTexture ? cam.targetTexture->width() : device_->drawableWidth();
  in.targetHeight = cam.targetTexture ? cam.targetTexture->height() : device_->drawableHeight();
  CameraPass pass;
  BuildCameraPass(in, cam, pass);
  FrameStats ignored;
  device_->DrawPass(pass, ignored);
}

bool RenderSystem::PumpEvents() {
  WindowEvents e = device_->PumpEvents();
  if (e.toggleOverlay) overlayVisible_ = !overlayVisible_;
  if (e.toggleFullscreen) SetFullscreen(!fullscreen());
  if (e.quit) quitRequested_ = true;
  return !quitRequested_;
}

void RenderSystem::RecordFrameTime(float ms) {
  auto& h = library_->frameMs;
  h.push_back(ms);
  while (h.size() > kFrameHistory) h.pop_front();
}

void RenderSystem::Present() {
  auto now = std::chrono::steady_clock::now();
  if (library_->lastPresent.time_since_epoch().count() != 0)
    RecordFrameTime(std::chrono::duration<float, std::milli>(now - library_->lastPresent).count());
  library_->lastPresent = now;
  library_->frameMsFlat.assign(library_->frameMs.begin(), library_->frameMs.end());
  OverlayData overlay{overlayVisible_, library_->frameMsFlat, &stats_};
  std::string path = std::move(pendingScreenshot_);
  pendingScreenshot_.clear();
  bool written = device_->Present(overlay, path);
  if (!path.empty()) {
    if (written) Log("Screenshot written to " + path);
    else if (backend_ == RenderBackend::GL) LogError("Screenshot could not be written to " + path);
  }
}

bool RenderSystem::Screenshot(const std::string& path) {
  if (backend_ == RenderBackend::Null) {
    Log("Screenshot " + path + " skipped: the null renderer draws no pictures");
    return false;
  }
  pendingScreenshot_ = path;
  return true;
}

std::unique_ptr<RenderSystem> CreateRenderSystem(RenderBackend backend, const WindowSettings& window) {
  std::unique_ptr<RenderDevice> device =
      backend == RenderBackend::GL ? CreateGlDevice(window) : CreateNullDevice(window);
  if (!device) return nullptr;
  return std::make_unique<RenderSystem>(backend, std::move(device), window);
}

}  // namespace fl
