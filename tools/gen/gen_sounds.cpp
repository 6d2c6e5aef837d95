// fl_gen_sounds OUTDIR: synthesises every sound of the game into OUTDIR as 16-bit PCM mono WAV
// files at 44100 Hz, then writes OUTDIR/manifest.txt listing each file with its sample rate,
// length in samples and seconds, whether it loops, and what it is for. The manifest is written
// last, so its presence means the folder is complete. Exit status 0 on success.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "parallel.h"
#include "sound_library.h"
#include "wav_writer.h"

namespace {

struct Result {
  size_t samples = 0;
  bool ok = false;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace fl::gen;
  if (argc != 2) {
    std::fprintf(stderr, "usage: fl_gen_sounds OUTDIR\n");
    return 2;
  }
  const std::filesystem::path outDir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    std::fprintf(stderr, "fl_gen_sounds: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
    return 1;
  }

  SoundList sounds = AllSounds();
  std::sort(sounds.begin(), sounds.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::set<std::string> names;
  for (const SoundRecipe& s : sounds) {
    if (!names.insert(s.name).second) {
      std::fprintf(stderr, "fl_gen_sounds: duplicate sound name %s\n", s.name.c_str());
      return 1;
    }
  }

  std::vector<Result> results(sounds.size());
  RunParallel(sounds.size(), [&](size_t i) {
    Rng rng(SeedFor(sounds[i].name));
    Buffer b = sounds[i].make(rng);
    results[i].samples = b.size();
    results[i].ok = WriteWav((outDir / (sounds[i].name + ".wav")).string(), b, kRate);
  });

  const std::filesystem::path manifest = outDir / "manifest.txt";
  const std::filesystem::path partial = outDir / "manifest.txt.partial";
  std::FILE* f = std::fopen(partial.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "fl_gen_sounds: cannot write %s\n", partial.c_str());
    return 1;
  }
  std::fprintf(f, "# file\trate\tsamples\tseconds\tkind\tpurpose\n");
  int failures = 0;
  double total = 0.0;
  for (size_t i = 0; i < sounds.size(); ++i) {
    if (!results[i].ok) {
      std::fprintf(stderr, "fl_gen_sounds: cannot write %s.wav\n", sounds[i].name.c_str());
      ++failures;
      continue;
    }
    double seconds = static_cast<double>(results[i].samples) / kRate;
    total += seconds;
    std::fprintf(f, "%s.wav\t%d\t%zu\t%.3f\t%s\t%s\n", sounds[i].name.c_str(), kRate, results[i].samples,
                 seconds, sounds[i].loop ? "loop" : "once", sounds[i].purpose.c_str());
  }
  std::fclose(f);
  if (failures > 0) return 1;
  std::filesystem::rename(partial, manifest, ec);
  if (ec) {
    std::fprintf(stderr, "fl_gen_sounds: cannot write %s: %s\n", manifest.c_str(), ec.message().c_str());
    return 1;
  }
  std::printf("fl_gen_sounds: %zu sounds, %.1f s of audio in %s\n", sounds.size(), total, outDir.c_str());
  return 0;
}
