// Rendering cost of a 500-object scene made of 20 distinct meshes, through the engine and the
// components as the game draws: a frame of gathering, culling, batching, the sun's shadow map,
// drawing and presenting. The GL cases use SDL's offscreen video driver (software GL on machines
// without a GPU); the null case is the same frame without a device, the pure CPU side.
//
//   render_bench                         all cases
//   render_bench --benchmark_filter=GL   only the windowed ones
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render.h"

namespace fl {
namespace {

struct SceneOptions {
  RenderBackend backend = RenderBackend::GL;
  bool shadows = true;
  bool ownMaterials = false;  // every object its own material copy: nothing can be batched
};

// 500 props on a 50 m x 50 m yard: 20 meshes (primitives and generated boxes of several
// sizes), 3 materials, one shadow-casting sun, the main camera looking over the yard.
class BenchScene {
 public:
  explicit BenchScene(const SceneOptions& options) {
    WindowSettings w;
    w.vsync = false;
    w.hidden = false;
    auto rs = CreateRenderSystem(options.backend, w);
    if (!rs) return;
    render = &InstallRenderSystem(engine, std::move(rs));
    QualitySettings q = QualitySettings::High();
    q.shadows = options.shadows;
    render->SetQuality(q);
    render->settings().fog = true;

    std::vector<std::shared_ptr<Mesh>> meshes;
    for (const char* p : {"Cube", "Sphere", "Capsule", "Cylinder"}) meshes.push_back(render->FindMesh(p));
    for (int i = 0; meshes.size() < 20; ++i) {
      float sx = 0.5f + (i % 4) * 0.4f, sy = 0.6f + (i % 3) * 0.7f, sz = 0.5f + (i % 5) * 0.3f;
      MeshData d = Primitives::Box({sx, sy, sz}, {0, sy * 0.5f, 0});
      if (i % 2) d.Append(Primitives::Box({sx * 0.6f, 0.2f, sz * 0.6f}, {0, sy + 0.1f, 0}), Matrix4x4::Identity());
      meshes.push_back(render->RegisterMesh("prop" + std::to_string(i), std::move(d)));
    }
    const Color colors[] = {{0.7f, 0.5f, 0.3f, 1}, {0.4f, 0.45f, 0.5f, 1}, {0.55f, 0.6f, 0.35f, 1}};
    std::vector<Asset<Material>> mats;
    for (int i = 0; i < 3; ++i) {
      Material m("bench" + std::to_string(i));
      m.color = colors[i];
      mats.push_back({m.name, render->RegisterMaterial(m.name, m)});
    }

    SceneObject* cam = engine.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 12, -32});
    cam->transform().SetRotation(Quaternion::Euler(22, 0, 0));
    cam->AddComponent<Camera>()->farClipPlane = 300;
    SceneObject* sun = engine.CreateObject("Sun");
    sun->transform().SetRotation(Quaternion::Euler(45, -30, 0));
    Light* l = sun->AddComponent<Light>();
    l->type = LightType::Directional;
    l->shadows = true;

    SceneObject* ground = engine.CreateObject("Ground");
    ground->transform().SetLocalScale({8, 1, 8});
    auto* g = ground->AddComponent<MeshRenderer>();
    g->mesh = {"Plane", render->FindMesh("Plane")};
    g->material = mats[2];
    for (int i = 0; i < 500; ++i) {
      SceneObject* o = engine.CreateObject("Prop" + std::to_string(i));
      o->transform().SetPosition({static_cast<float>(i % 25) * 2 - 24, 0, static_cast<float>(i / 25) * 2.5f - 10});
      o->transform().SetRotation(Quaternion::Euler(0, static_cast<float>(i * 37 % 360), 0));
      auto* r = o->AddComponent<MeshRenderer>();
      r->mesh = {meshes[i % 20]->name(), meshes[i % 20]};
      r->material = mats[(i / 20) % 3];
      if (options.ownMaterials) r->MaterialInstance();
    }
    engine.Frame(1.0f / 60);  // uploads meshes, builds the shadow map
  }
  ~BenchScene() { engine.DestroyAllObjects(); }

  EngineLoop engine;
  RenderSystem* render = nullptr;
};

void RunFrames(benchmark::State& state, const SceneOptions& o) {
  BenchScene scene(o);
  if (!scene.render) {
    state.SkipWithError("no GL window");
    return;
  }
  for (auto _ : state) scene.engine.Frame(1.0f / 60);
  const FrameStats& s = scene.render->stats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["visible"] = s.visibleItems;
  state.counters["shadow_casters"] = s.shadowCasters;
  state.counters["triangles"] = s.triangles;
}

void BM_Frame_GL_500Objects(benchmark::State& state) { RunFrames(state, {RenderBackend::GL, true, false}); }
void BM_Frame_GL_500Objects_NoShadows(benchmark::State& state) { RunFrames(state, {RenderBackend::GL, false, false}); }
void BM_Frame_GL_500Objects_Unbatched(benchmark::State& state) { RunFrames(state, {RenderBackend::GL, true, true}); }
void BM_Frame_Null_500Objects(benchmark::State& state) { RunFrames(state, {RenderBackend::Null, true, false}); }

BENCHMARK(BM_Frame_GL_500Objects)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Frame_GL_500Objects_NoShadows)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Frame_GL_500Objects_Unbatched)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Frame_Null_500Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fl

int main(int argc, char** argv) {
  // No display needed: SDL draws into an offscreen surface (an explicit choice wins).
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
