// What the preference store costs the game: reads happen in per-frame code, writes at menu and
// level-end moments, the open once at start-up. Every file-store number includes the commit.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder holding one store file, removed afterwards.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "fl-prefs-bench-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    path_ = mkdtemp(buf.data()) ? buf.data() : "";
  }
  ~BenchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path file() const { return path_ / "prefs.sqlite"; }

 private:
  fs::path path_;
};

// Roughly the game's keys: counters, gun flags, weapon names, sensitivity.
void FillLikeTheGame(fl::Prefs& prefs) {
  prefs.SetInt("TotalCash", 4500);
  for (int m = 1; m <= 3; ++m) prefs.SetInt("TotalLevelsUnlock_" + std::to_string(m), 5);
  for (int g = 0; g < 6; ++g) prefs.SetInt("ProductPurchased" + std::to_string(g), g % 2);
  for (int w = 0; w < 20; ++w) prefs.SetString("Weapon" + std::to_string(w), w % 3 ? "NON" : "Purchase");
  prefs.SetString("_Equiped", "Weapon0");
  prefs.SetFloat("Sensitivity", 0.9f);
}

void BM_GetIntFromFileStore(benchmark::State& state) {
  BenchFolder folder;
  auto prefs = fl::OpenPrefsFile(folder.file());
  FillLikeTheGame(*prefs);
  for (auto _ : state) benchmark::DoNotOptimize(prefs->GetInt("TotalLevelsUnlock_2", 1));
}
BENCHMARK(BM_GetIntFromFileStore);

void BM_GetStringFromFileStore(benchmark::State& state) {
  BenchFolder folder;
  auto prefs = fl::OpenPrefsFile(folder.file());
  FillLikeTheGame(*prefs);
  for (auto _ : state) benchmark::DoNotOptimize(prefs->GetString("_Equiped"));
}
BENCHMARK(BM_GetStringFromFileStore);

// A changing value: one committed transaction per call.
void BM_SetIntCommitted(benchmark::State& state) {
  BenchFolder folder;
  auto prefs = fl::OpenPrefsFile(folder.file());
  FillLikeTheGame(*prefs);
  int i = 0;
  for (auto _ : state) prefs->SetInt("TotalCash", ++i);
}
BENCHMARK(BM_SetIntCommitted);

// The same value again (the menu writes "ProductPurchased0" = 1 at every start): no commit needed.
void BM_SetIntUnchanged(benchmark::State& state) {
  BenchFolder folder;
  auto prefs = fl::OpenPrefsFile(folder.file());
  FillLikeTheGame(*prefs);
  for (auto _ : state) prefs->SetInt("ProductPurchased0", 1);
}
BENCHMARK(BM_SetIntUnchanged);

void BM_SetStringCommitted(benchmark::State& state) {
  BenchFolder folder;
  auto prefs = fl::OpenPrefsFile(folder.file());
  FillLikeTheGame(*prefs);
  int i = 0;
  for (auto _ : state) prefs->SetString("_Equiped", (++i % 2) ? "Weapon1" : "Weapon2");
}
BENCHMARK(BM_SetStringCommitted);

// Start-up: open, check and read a file of `range(0)` keys.
void BM_OpenFile(benchmark::State& state) {
  BenchFolder folder;
  {
    auto prefs = fl::OpenPrefsFile(folder.file());
    for (int k = 0; k < state.range(0); ++k) prefs->SetInt("key" + std::to_string(k), k);
  }
  for (auto _ : state) benchmark::DoNotOptimize(fl::OpenPrefsFile(folder.file()));
}
BENCHMARK(BM_OpenFile)->Arg(40)->Arg(1000);

}  // namespace
