/*
 * Keeps the named asset library, turns the registered cameras, lights and renderers into a frame,
 * and passes that frame to a device that draws and shows it. In the engine loop OnFrameBegin pumps
 * window events, OnRender gathers the components into scene_ and runs RenderFrame, and OnFrameEnd
 * presents. RenderFrame builds one CameraPass per camera, and its statistics feed the overlay that
 * Present draws later. Scene settings are parsed into a pending copy and take effect in
 * OnSceneLoaded. The rest installs the system as an engine service, with loaders that resolve
 * asset names from the library first and then from content files.
 */
#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "platform/app/app.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/render/backend/device.h"
#include "platform/render/backend/frame_builder.h"
#include "platform/render/camera.h"
#include "platform/render/composite_mesh.h"
#include "platform/render/image/image_io.h"
#include "platform/render/light.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"
#include "platform/render/terrain.h"

#ifndef FL_GENERATED_TEXTURE_DIR
// Used when the build defines no folder. The path is relative, so it depends on the working
// directory; InstallRender replaces it through SetTextureDirectory.
#define FL_GENERATED_TEXTURE_DIR "generated/textures"
#endif

namespace fl {
namespace {

constexpr int kFrameHistory = 240;

// Together with std::equal_to<>, is_transparent lets find() take a string_view without building a
// temporary std::string. This relies on a string and a string_view of the same text hashing alike,
// which the standard guarantees.
struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
template <class T>
using NameMap = std::unordered_map<std::string, std::shared_ptr<T>, StringHash, std::equal_to<>>;

// Cells are 8 pixels wide, giving 8 by 8 cells in the 64 by 64 picture. A cell is light when its
// column plus row is even: pixel (0, 0) gives 0 + 0, light; pixel (8, 0) gives 1 + 0, dark; pixel
// (8, 8) gives 2, light again.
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

// Makes "wall.png" and "wall" the same library key. The size test is strict, so the bare name
// ".png" stays as it is instead of becoming empty. The match is case-sensitive.
std::string StripPng(std::string_view name) {
  if (name.size() > 4 && name.substr(name.size() - 4) == ".png") name.remove_suffix(4);
  return std::string(name);
}

}  // namespace

struct RenderSystem::Library {
  NameMap<Mesh> meshes;
  NameMap<Material> materials;
  NameMap<Texture> textures;
  // Unknown material names already logged, so that a name asked for again and again gives one log
  // line.
  std::unordered_set<std::string> warnedMaterials;
  CameraPass pass;  // reused from camera to camera, frame to frame
  std::vector<float> frameMs;  // oldest first; a vector so that the window allocates only once
  std::vector<float> frameMsFlat;
  // A zero time point means that nothing has been presented yet.
  std::chrono::steady_clock::time_point lastPresent{};
};

// library_ has to exist before the body runs, because RegisterBuiltIns writes into it.
RenderSystem::RenderSystem(RenderBackend backend, std::unique_ptr<RenderDevice> device, const WindowSettings& window)
    : backend_(backend), device_(std::move(device)), window_(window),
      textureDirectory_(FL_GENERATED_TEXTURE_DIR), library_(std::make_unique<Library>()) {
  RegisterBuiltIns();
}

RenderSystem::~RenderSystem() {
  if (!pendingScreenshot_.empty())
    LogWarning("Screenshot " + pendingScreenshot_ + " was not written: the run ended before another frame was shown");
  // GPU objects hanging off the assets belong to the device's context: release them first.
  library_.reset();
  device_.reset();
}

// Other code counts on these entries without checking: FindMaterial dereferences the "Default"
// entry, and LoadMeshAsset dereferences the mesh of a primitive name. A name that
// IsPrimitiveMeshName accepts must therefore be registered here.
void RenderSystem::RegisterBuiltIns() {
  RegisterMesh("Cube", Primitives::Cube());
  RegisterMesh("Sphere", Primitives::Sphere());
  RegisterMesh("Capsule", Primitives::Capsule());
  RegisterMesh("Cylinder", Primitives::Cylinder());
  RegisterMesh("Plane", Primitives::Plane());
  RegisterMesh("Quad", Primitives::Quad());
  RegisterMaterial("Default", Material("Default"));
}

// Registering a name again refills the existing Mesh object instead of replacing it, so holders of
// the shared pointer see the new shape.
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
  // Done before the material enters the library, so a stored material that names a texture has it
  // resolved, if need be to a checker.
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
  // The caller gets the shared "Default" object itself, not a copy, so changing the result changes
  // "Default" for its other users too.
  return library_->materials.find("Default")->second;
}

// An empty textureName leaves a texture that was set directly untouched. The comparison is by
// name, not by object: a material already holding a texture of that name keeps it, even when
// CreateTexture has since put another one under the name. Both sides are compared without ".png",
// since FindTexture names its textures that way.
void RenderSystem::ResolveTexture(Material& material) {
  if (material.textureName.empty()) return;
  if (material.texture && material.texture->name() == StripPng(material.textureName)) return;
  material.texture = FindTexture(material.textureName);
}

std::shared_ptr<Texture> RenderSystem::FindTexture(std::string_view rawName) {
  std::string name = StripPng(rawName);
  auto it = library_->textures.find(name);
  if (it != library_->textures.end()) return it->second;
  if (!IsValidAssetName(name)) {
    // A name such as "../../outside" must not reach a file outside the texture folder.
    LogError("Texture name \"" + name + "\" is not a plain file name; using a checker texture");
    auto checker = MakeChecker(name);
    // The checker is stored like a real texture, so later lookups of the same name return it from
    // the library without a second log line.
    library_->textures[name] = checker;
    return checker;
  }
  std::string path = textureDirectory_ + "/" + name + ".png";
  PixelImage image;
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
  // Stored whether the file was read or not. A file that appears on disk after a failed lookup is
  // therefore not picked up, because the name now finds the checker.
  library_->textures[name] = tex;
  return tex;
}

// Only the library entry is replaced. Materials and cameras that hold the earlier texture of this
// name keep drawing with it until they are given the new one.
std::shared_ptr<Texture> RenderSystem::CreateTexture(const std::string& name, int width, int height) {
  auto tex = std::make_shared<Texture>(name, width, height);
  library_->textures[name] = tex;
  return tex;
}

// Copies everything, then forces the numeric fields into range, so the device and the pass builder
// get bounded values from here. For example a shadowResolution of 100 becomes 256, a
// shadowDistance of 0 becomes 1 and a renderScale of 3 becomes 2.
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
  // Counted in a local and copied to stats_ at the end, so stats() keeps giving the previous
  // frame's complete numbers while this one is drawn.
  FrameStats stats;
  device_->BeginFrame(quality_);
  // Raised before any pass is noted, so that renderers are marked with the number of this frame.
  // The first frame is thus 1, which leaves 0 free to mean "never drawn" in DrewLastFrame.
  ++drawnFrames_;
  lastFrameHadCamera_ = !scene_.cameras.empty();
  PassInputs in{&scene_, &settings_, &quality_, 0, 0};
  CameraDrawOrder(scene_.cameras, cameraOrder_);
  for (int idx : cameraOrder_) {
    const CameraView& cam = scene_.cameras[idx];
    // Set anew for each camera, because one may draw into a texture of its own size while the next
    // draws into the window.
    in.targetWidth = cam.targetTexture ? cam.targetTexture->width() : device_->drawableWidth();
    in.targetHeight = cam.targetTexture ? cam.targetTexture->height() : device_->drawableHeight();
    BuildCameraPass(in, cam, library_->pass);
    NoteDrawnRenderers(library_->pass);
    stats.visibleItems += library_->pass.visibleItems;
    // Lights are the largest count of any one camera, while visible items and shadow casters are
    // summed. Two cameras using 3 and 5 lights report 5, but 3 and 5 visible items report 8.
    stats.lights = std::max(stats.lights, static_cast<int>(library_->pass.lights.size()));
    for (const InstanceBatch& b : library_->pass.shadow.casters) stats.shadowCasters += b.count;
    device_->DrawPass(library_->pass, stats);
  }
  device_->EndFrame();
  // Counts the live particles of the whole scene once, however many cameras there are and whether
  // or not they see them. It has to come before Clear, which empties the list.
  for (const ParticleDraw& p : scene_.particles)
    if (p.particles) stats.particles += static_cast<int>(p.particles->size());
  scene_.Clear();
  library_->pass.Clear();
  stats.cpuMilliseconds =
      std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
  stats_ = stats;
}

// Works with its own pass and throws its statistics away, so the pass kept in the library and the
// numbers of the last frame stay as they were. The device's BeginFrame and EndFrame are not called
// and drawnFrames_ does not advance. The camera need not be in scene.cameras, since that list is
// not read here.
void RenderSystem::RenderCamera(const FrameScene& scene, const CameraView& cam) {
  PassInputs in{&scene, &settings_, &quality_, 0, 0};
  in.targetWidth = cam.targetTexture ? cam.targetTexture->width() : device_->drawableWidth();
  in.targetHeight = cam.targetTexture ? cam.targetTexture->height() : device_->drawableHeight();
  CameraPass pass;
  BuildCameraPass(in, cam, pass);
  NoteDrawnRenderers(pass);
  FrameStats ignored;
  device_->DrawPass(pass, ignored);
}

bool RenderSystem::PumpEvents() {
  WindowEvents e = device_->PumpEvents();
  if (e.toggleOverlay) overlayVisible_ = !overlayVisible_;
  if (e.toggleFullscreen) SetFullscreen(!fullscreen());
  // The request latches: once the window was closed, every later call returns false as well, even
  // when no new event arrives.
  if (e.quit) quitRequested_ = true;
  return !quitRequested_;
}

void RenderSystem::RecordFrameTime(float ms) {
  auto& h = library_->frameMs;
  // One more than the history length, because a new time is pushed before the oldest is dropped.
  // With 240 entries the push makes 241, and the erase then removes the first, so the vector never
  // has to grow.
  if (h.capacity() == 0) h.reserve(kFrameHistory + 1);
  h.push_back(ms);
  if (h.size() > kFrameHistory) h.erase(h.begin(), h.end() - kFrameHistory);
}

void RenderSystem::Present() {
  auto now = std::chrono::steady_clock::now();
  // Times the span from one Present to the next, so it covers the whole loop and not just the
  // drawing. The first call has nothing to measure from and records nothing.
  if (library_->lastPresent.time_since_epoch().count() != 0)
    RecordFrameTime(std::chrono::duration<float, std::milli>(now - library_->lastPresent).count());
  library_->lastPresent = now;
  library_->frameMsFlat.assign(library_->frameMs.begin(), library_->frameMs.end());
  OverlayData overlay{overlayVisible_, library_->frameMsFlat, &stats_};
  std::string path = std::move(pendingScreenshot_);
  // A moved-from string has an unspecified value, so it is cleared explicitly. Otherwise
  // screenshotPending() could stay true and the next frame could be captured too.
  pendingScreenshot_.clear();
  // An empty path means that no screenshot was asked for; the result then goes unused.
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
  // Holds one request: asking twice before the next Present writes only the later path.
  pendingScreenshot_ = path;
  return true;
}

// --- Engine hooks -------------------------------------------------------------------------------

void RenderSystem::Register(Renderer* r) {
  // renderSlot_ is the renderer's index in renderers_, and a negative value means unregistered.
  // Testing it makes a second registration harmless without a search.
  if (r->renderSlot_ >= 0) return;
  r->renderSlot_ = static_cast<int>(renderers_.size());
  r->system_ = this;
  renderers_.push_back(r);
}
void RenderSystem::Unregister(Renderer* r) {
  if (r->renderSlot_ < 0) return;
  // Leaves a hole instead of erasing, so the slots of the other renderers stay right and a loop
  // running over the list, as in GatherScene, keeps its place.
  renderers_[static_cast<size_t>(r->renderSlot_)] = nullptr;
  r->renderSlot_ = -1;
  ++rendererHoles_;
}
// Closes the holes while keeping the order. Entries behind a hole move down, so their slots must
// be rewritten: [A, null, B] becomes [A, B] and B goes from slot 2 to 1. A stale slot would make
// Unregister clear another renderer's entry. It is const, working on mutable members, because the
// renderers() getter needs it.
void RenderSystem::CompactRenderers() const {
  if (rendererHoles_ == 0) return;
  std::erase(renderers_, nullptr);
  for (size_t i = 0; i < renderers_.size(); ++i) renderers_[i]->renderSlot_ = static_cast<int>(i);
  rendererHoles_ = 0;
}
void RenderSystem::Register(Camera* c) {
  // Cameras and lights keep no slot, so duplicates are found by searching. Appending keeps the
  // order of enabling, which mainCamera() uses to choose between several tagged cameras.
  if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
}
void RenderSystem::Unregister(Camera* c) { std::erase(cameras_, c); }
void RenderSystem::Register(Light* l) {
  if (std::find(lights_.begin(), lights_.end(), l) == lights_.end()) lights_.push_back(l);
}
void RenderSystem::Unregister(Light* l) { std::erase(lights_, l); }

Camera* RenderSystem::mainCamera() const {
  for (Camera* c : cameras_)
    if (c->object().CompareTag("MainCamera")) return c;
  return nullptr;
}

// Appends to `out` without clearing it; OnRender can pass scene_ directly because RenderFrame left
// it empty. With withCameras false no camera is added at all, and the caller supplies its own.
void RenderSystem::GatherScene(FrameScene& out, bool withCameras) {
  if (withCameras)
    for (Camera* c : cameras_) out.cameras.push_back(c->View());
  for (Light* l : lights_) out.lights.push_back(l->ToDesc());
  CompactRenderers();
  // Tens of thousands of renderers and their objects lie scattered on the heap, and each Submit
  // starts with a cache miss on the renderer, then on its object's pose. Each is asked for ahead
  // of its turn (the renderer 32 entries early, its pose 16 early, once the renderer has arrived)
  // so that the misses overlap instead of queueing one after another.
  constexpr size_t kRendererAhead = 32, kPoseAhead = 16;
  // Makes room for one draw per renderer up front; the vector still grows if renderers submit
  // more.
  out.draws.reserve(renderers_.size());
  // Goes by index and reads the size each time, because Submit may run code that enables or
  // disables renderers. One that registers meanwhile is appended and still visited, and the
  // reallocation this may cause would break an iterator.
  for (size_t i = 0; i < renderers_.size(); ++i) {
    if (i + kRendererAhead < renderers_.size())
      if (const Renderer* ahead = renderers_[i + kRendererAhead]) ahead->PrefetchForSubmit();
    if (i + kPoseAhead < renderers_.size())
      if (const Renderer* ahead = renderers_[i + kPoseAhead]) ahead->object().PrefetchPose();
    if (Renderer* r = renderers_[i]) r->Submit(*this, out);  // null: disabled by an earlier one
  }
}

void RenderSystem::OnFrameBegin(Engine& engine) {
  if (!PumpEvents()) EngineLoop::Of(engine).RequestQuit(0);
}

void RenderSystem::OnRender(Engine&) {
  GatherScene(scene_, true);
  RenderFrame();
}

void RenderSystem::OnFrameEnd(Engine&) { Present(); }

// Forgets the old scene's settings, so that a next scene without a "render" object gets defaults.
// This must happen before the next scene's settings are read, or it would discard them.
void RenderSystem::OnSceneUnload(Engine&) { sceneSettingsSeen_ = false; }

void RenderSystem::OnSceneLoaded(Engine&, std::string_view) {
  settings_ = sceneSettingsSeen_ ? pendingSettings_ : RenderSettings{};
}

bool RenderSystem::ReadSceneSettings(const Value& v, std::string& error) {
  if (!v.IsObject()) {
    error = "expected an object of render settings, got " + DescribeValue(v);
    return false;
  }
  // Starts from the defaults, so keys left out do not carry over from an earlier scene. {"fog":
  // true, "fogDensity": 0.02} keeps the ExponentialSquared mode and the default colours.
  RenderSettings s;
  FieldContext ctx;
  for (const auto& [key, value] : v.AsObject()) {
    bool ok = true;
    if (key == "fog") ok = FieldCodec<bool>::Read(value, s.fog, ctx);
    else if (key == "fogMode") ok = FieldCodec<FogMode>::Read(value, s.fogMode, ctx);
    else if (key == "fogColor") ok = FieldCodec<Color>::Read(value, s.fogColor, ctx);
    else if (key == "fogDensity") ok = FieldCodec<float>::Read(value, s.fogDensity, ctx);
    else if (key == "fogStartDistance") ok = FieldCodec<float>::Read(value, s.fogStartDistance, ctx);
    else if (key == "fogEndDistance") ok = FieldCodec<float>::Read(value, s.fogEndDistance, ctx);
    else if (key == "ambientLight") ok = FieldCodec<Color>::Read(value, s.ambientLight, ctx);
    else if (key == "skyColor") ok = FieldCodec<Color>::Read(value, s.skyColor, ctx);
    else if (key == "skyHorizonColor") ok = FieldCodec<Color>::Read(value, s.skyHorizonColor, ctx);
    else if (key == "groundColor") ok = FieldCodec<Color>::Read(value, s.groundColor, ctx);
    else if (key == "sunDisc") ok = FieldCodec<bool>::Read(value, s.sunDisc, ctx);
    else {
      error = "unknown render setting \"" + key + "\"";
      return false;
    }
    if (!ok) {
      error = key + ": " + ctx.error;
      return false;
    }
  }
  // Reached only when each key was read well, so a bad object leaves the pending settings as they
  // were.
  pendingSettings_ = s;
  sceneSettingsSeen_ = true;
  return true;
}

// Writes straight into `m`: keys that are absent keep the caller's values, and after a failure `m`
// may be half filled, so the caller should drop it. Only the texture's name is stored here;
// RegisterMaterial loads the picture.
bool RenderSystem::MaterialFromValue(const Value& v, Material& m, std::string& error) {
  if (!v.IsObject()) {
    error = "expected an object describing a material, got " + DescribeValue(v);
    return false;
  }
  FieldContext ctx;
  for (const auto& [key, value] : v.AsObject()) {
    bool ok = true;
    if (key == "color") ok = FieldCodec<Color>::Read(value, m.color, ctx);
    else if (key == "tint") ok = FieldCodec<Color>::Read(value, m.tint, ctx);
    else if (key == "emission") ok = FieldCodec<Color>::Read(value, m.emission, ctx);
    else if (key == "texture") {
      ok = FieldCodec<std::string>::Read(value, m.textureName, ctx);
      // Reports a bad name as a content error with its key, where FindTexture would only log it
      // and hand back a checker.
      if (ok && !m.textureName.empty() && !IsValidAssetName(StripPng(m.textureName)))
        ok = ctx.Fail("bad texture name \"" + m.textureName + "\" (a plain file name in the texture folder)");
    }
    else if (key == "tiling") ok = FieldCodec<Vector2>::Read(value, m.tiling, ctx);
    else if (key == "offset") ok = FieldCodec<Vector2>::Read(value, m.offset, ctx);
    else if (key == "blend") ok = FieldCodec<BlendMode>::Read(value, m.blend, ctx);
    else if (key == "alphaCutoff") ok = FieldCodec<float>::Read(value, m.alphaCutoff, ctx);
    else if (key == "lit") ok = FieldCodec<bool>::Read(value, m.lit, ctx);
    else if (key == "doubleSided") ok = FieldCodec<bool>::Read(value, m.doubleSided, ctx);
    else if (key == "receiveFog") ok = FieldCodec<bool>::Read(value, m.receiveFog, ctx);
    else if (key == "smoothness") ok = FieldCodec<float>::Read(value, m.smoothness, ctx);
    else {
      error = "unknown material key \"" + key + "\"";
      return false;
    }
    if (!ok) {
      error = key + ": " + ctx.error;
      return false;
    }
  }
  return true;
}

std::shared_ptr<Material> RenderSystem::LoadMaterialAsset(Engine& engine, const std::string& name, std::string& error) {
  // Asks HasMaterial first because FindMaterial would answer an unknown name with "Default" and so
  // hide the remaining sources.
  if (HasMaterial(name)) return FindMaterial(name);
  // A colour ("#rrggbb") or a plain file name: never a path out of the content folders.
  const bool colour = !name.empty() && name[0] == '#';
  if (!colour && !IsValidAssetName(name)) {
    error = "bad material name \"" + name + "\" (a plain file name under materials/)";
    return nullptr;
  }
  namespace fs = std::filesystem;
  // With an error_code, is_regular_file returns false for a path it cannot examine instead of
  // throwing.
  std::error_code ec;
  const std::string root = engine.scenes().contentRoot();
  const Value* desc = nullptr;
  std::string where;
  std::string own = root + "/materials/" + name + ".json";
  // A material's own file wins, and materials.json is then not opened. A colour name skips the own
  // file but may still have an entry in materials.json, which goes before reading it as a colour.
  // A file that exists but cannot be read ends the search, so the real error is reported and not
  // "unknown material".
  if (!colour && fs::is_regular_file(own, ec)) {
    desc = engine.scenes().ReadFile(own, error);
    if (!desc) return nullptr;
    where = own;
  } else if (std::string all = root + "/materials.json"; fs::is_regular_file(all, ec)) {
    const Value* doc = engine.scenes().ReadFile(all, error);
    if (!doc) return nullptr;
    // Null when the file has no such entry; the search then goes on with colours and textures.
    desc = doc->Find(name);
    where = all + ": " + name;
  }
  if (desc) {
    Material m(name);
    if (!MaterialFromValue(*desc, m, error)) {
      error = where + ": " + error;
      return nullptr;
    }
    return RegisterMaterial(name, std::move(m));
  }
  if (!name.empty() && name[0] == '#') {
    Material m(name);
    FieldContext ctx;
    if (!FieldCodec<Color>::Read(Value(name), m.color, ctx)) {
      error = "material \"" + name + "\": " + ctx.error;
      return nullptr;
    }
    // A colour with alpha below 1 needs blending to show it: "#ff000080" has alpha 128/255, about
    // 0.5, and becomes transparent, while "#ff0000" keeps the material's default blend mode.
    if (m.color.a < 1) m.blend = BlendMode::Transparent;
    return RegisterMaterial(name, std::move(m));
  }
  if (!colour && fs::is_regular_file(textureDirectory_ + "/" + name + ".png", ec)) {
    Material m(name);
    // RegisterMaterial resolves this name, which loads the picture just found.
    m.textureName = name;
    return RegisterMaterial(name, std::move(m));
  }
  error = "unknown material \"" + name + "\" (no " + own + ", no entry in " + root +
          "/materials.json, not a \"#rrggbb\" colour and no generated texture of that name)";
  return nullptr;
}

namespace {

// --check-content: a terrain layer's texture must be a plain file name in the texture folder
// (at run time a bad one draws as a checker).
void CheckTerrainTextureNames(const std::string& file, const std::vector<SceneObject*>& roots,
                              std::vector<std::string>& problems) {
  // Adds to `problems` without stopping at the first, so one check lists each bad layer. An empty
  // name passes, since a layer may go without a texture.
  for (SceneObject* root : roots)
    for (Terrain* terrain : root->GetComponentsInChildren<Terrain>(true))
      for (const TerrainLayer& layer : terrain->layers)
        if (!layer.texture.empty() && !IsValidAssetName(StripPng(layer.texture)))
          problems.push_back(file + ": \"" + terrain->object().Path() + "\" (Terrain): bad layer texture name \"" +
                             layer.texture + "\" (a plain file name in the texture folder)");
}

}  // namespace

RenderSystem& InstallRenderSystem(Engine& engine, std::unique_ptr<RenderSystem> system) {
  RenderSystem& rs = EngineLoop::Of(engine).AddService<RenderSystem>(std::move(system));
  // The loaders below capture plain pointers to the system and the engine, so they may be called
  // only while both exist.
  RenderSystem* raw = &rs;
  Engine* e = &engine;
  engine.assets().SetLoader<Mesh>(
      [raw, e](const std::string& name, std::string& error) { return raw->LoadMeshAsset(*e, name, error); });
  engine.assets().SetLoader<Material>(
      [raw, e](const std::string& name, std::string& error) { return raw->LoadMaterialAsset(*e, name, error); });
  engine.assets().SetLoader<Texture>(
      [raw](const std::string& name, std::string& error) -> std::shared_ptr<Texture> {
        // Rejects a malformed name with an error. A well-formed name whose file is missing still
        // succeeds, with the checker texture.
        if (!IsValidAssetName(StripPng(name))) {
          error = "bad texture name \"" + name + "\" (a plain file name in the texture folder)";
          return nullptr;
        }
        return raw->FindTexture(name);
      });
  engine.scenes().RegisterSettings("render", [raw](const Value& v, std::string& error) {
    return raw->ReadSceneSettings(v, error);
  });
  engine.scenes().AddContentCheck(CheckTerrainTextureNames);
  return rs;
}

bool TakeScreenshot(Engine& engine, const std::string& path, std::string& note) {
  RenderSystem* rs = engine.Find<RenderSystem>();
  if (!rs) {
    note = "no renderer";
    return false;
  }
  // Checked here so that the caller gets the reason in `note`; Screenshot would only write it to
  // the log.
  if (rs->backend() == RenderBackend::Null) {
    note = "the null renderer draws no pictures";
    return false;
  }
  // True means that the request is queued. The file is written by the next Present, and a failure
  // there shows up only in the log.
  return rs->Screenshot(path);
}

namespace {

// Windowed runs open the GL window (falling back to the null renderer when none can be opened);
// headless runs use the null renderer.
void InstallRender(Engine& engine, const RunConfig& config) {
  std::unique_ptr<RenderSystem> rs;
  if (!config.headless) {
    WindowSettings w;
    w.width = config.width;
    w.height = config.height;
    w.fullscreen = config.fullscreen;
    w.vsync = config.vsync;
    rs = CreateRenderSystem(RenderBackend::GL, w);
    if (!rs) Log("Renderer: no window could be opened; running with the null renderer");
  }
  // Reached for a headless run and after a failed GL start alike. The null system gets the same
  // width and height, so code that reads the screen size sees the configured one.
  if (!rs) {
    WindowSettings w;
    w.width = config.width;
    w.height = config.height;
    rs = CreateRenderSystem(RenderBackend::Null, w);
  }
  std::string root = config.generatedRoot.empty() ? DefaultGeneratedRoot() : config.generatedRoot;
  // Set before the system is installed, because textures and checkers are cached by name: a lookup
  // made with the old folder would keep its result.
  rs->SetTextureDirectory(root + "/textures");
  InstallRenderSystem(engine, std::move(rs));
}

// The comma expression registers the provider while static objects are initialised and then yields
// true; the constant exists only to make that call happen.
const bool kScreenshotHook = (RegisterScriptHookProvider([](Engine& engine, ScriptHooks& hooks) {
                                hooks.screenshot = [&engine](const std::string& path, std::string& note) {
                                  return TakeScreenshot(engine, path, note);
                                };
                              }),
                              true);

}  // namespace

FL_SERVICE_INSTALLER(Render, InstallRender)

std::unique_ptr<RenderSystem> CreateRenderSystem(RenderBackend backend, const WindowSettings& window) {
  std::unique_ptr<RenderDevice> device =
      backend == RenderBackend::GL ? CreateGlDevice(window) : CreateNullDevice(window);
  if (!device) return nullptr;
  return std::make_unique<RenderSystem>(backend, std::move(device), window);
}

std::shared_ptr<Mesh> RenderSystem::LoadMeshAsset(Engine& engine, const std::string& name, std::string& error) {
  // Covers primitives, generated meshes and composites loaded before, so a composite's file is
  // built once. A failed load registers nothing, and the next request tries the file again.
  if (auto mesh = FindMesh(name)) return mesh;
  if (!IsValidAssetName(name)) {
    error = "bad mesh name \"" + name + "\" (a plain file name under meshes/)";
    return nullptr;
  }
  std::string path = engine.scenes().contentRoot() + "/meshes/" + name + ".json";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "unknown mesh \"" + name + "\" (the primitives are Cube, Sphere, Capsule, Cylinder, Plane, Quad; no " +
            path + ")";
    return nullptr;
  }
  const Value* desc = engine.scenes().ReadFile(path, error);
  if (!desc) return nullptr;
  // Gives the composite builder the data of primitives only and null for other names, so a
  // composite cannot be built from another composite. The pointers lead into meshes the library
  // owns, which stay unchanged while the new one is built into `data`.
  auto primitives = [this](std::string_view primitive) -> const MeshData* {
    return IsPrimitiveMeshName(primitive) ? &FindMesh(primitive)->data() : nullptr;
  };
  MeshData data;
  if (!CompositeMeshFromValue(*desc, primitives, data, error)) {
    error = path + ": " + error;
    return nullptr;
  }
  return RegisterMesh(name, std::move(data));
}

}  // namespace fl
