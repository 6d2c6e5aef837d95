// Frame cost of the object model, routine resumption and scene loading.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace fl {

// A component with a frame step that does almost nothing: the cost measured is the engine's.
class IdleStep : public Component {
 public:
  int ticks = 0;
  void OnFrame() override { benchmark::DoNotOptimize(++ticks); }
  static void Describe(TypeBuilder<IdleStep>& t) { t.Field("ticks", &IdleStep::ticks); }
};
FL_REGISTER_COMPONENT(IdleStep)

class RoutineHost : public Component {
 public:
  Routine Loop() {
    for (;;) co_await NextFrame();
  }
};

namespace {

void BM_IdleFrame(benchmark::State& state) {
  SetLogToStderr(false);
  EngineLoop engine;
  for (int64_t i = 0; i < state.range(0); ++i) engine.CreateObject("O")->AddComponent<IdleStep>();
  engine.Frame(1.0f / 60.0f);
  for (auto _ : state) engine.Frame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["ns_per_component"] =
      benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_IdleFrame)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Resume1000Routines(benchmark::State& state) {
  SetLogToStderr(false);
  EngineLoop engine;
  auto* host = engine.CreateObject("Host")->AddComponent<RoutineHost>();
  for (int i = 0; i < 1000; ++i) host->StartRoutine(host->Loop());
  engine.Frame(1.0f / 60.0f);
  for (auto _ : state) engine.Frame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Resume1000Routines)->Unit(benchmark::kMicrosecond);

void BM_Load1000ObjectScene(benchmark::State& state) {
  SetLogToStderr(false);
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / "fl_bench_scene";
  fs::create_directories(root / "scenes");
  {
    std::ofstream out(root / "scenes" / "Big.json");
    out << "{\"objects\": [";
    for (int i = 0; i < 1000; ++i) {
      out << (i ? "," : "") << "{\"name\": \"Box" << i << "\", \"position\": [" << i << ", 0, 0], \"rotation\": [0, "
          << i % 360 << ", 0], \"components\": [{\"type\": \"IdleStep\", \"ticks\": " << i << "}]}";
    }
    out << "]}";
  }
  EngineLoop engine;
  engine.scenes().SetContentRoot(root.string());
  for (auto _ : state) {
    engine.scenes().ClearCache();  // measure reading and parsing too
    if (!engine.scenes().LoadNow("Big")) state.SkipWithError("load failed");
  }
  fs::remove_all(root);
}
BENCHMARK(BM_Load1000ObjectScene)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fl

BENCHMARK_MAIN();
