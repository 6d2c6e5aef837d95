// fl_gen_textures OUTDIR: paints every texture of the game into OUTDIR as PNG files, then
// writes OUTDIR/manifest.txt listing each file with its size, channel count, whether it tiles,
// and what it is for. The manifest is written last, so its presence means the folder is
// complete. Exit status 0 on success.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "parallel.h"
#include "texture_library.h"

// Collects the recipes, sorts them and rejects duplicate names, then paints and saves them in
// parallel. Workers report only through their own entry in an error list, which the main thread
// reads afterwards to write the manifest in sorted order. Wrong usage exits with 2, any other
// failure with 1.
int main(int argc, char** argv) {
  using namespace fl::gen;
  if (argc != 2) {
    std::fprintf(stderr, "usage: fl_gen_textures OUTDIR\n");
    return 2;
  }
  const std::filesystem::path outDir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    std::fprintf(stderr, "fl_gen_textures: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
    return 1;
  }

  TextureList textures = AllTextures();
  std::sort(textures.begin(), textures.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::set<std::string> names;
  for (const TextureRecipe& t : textures) {
    // The name is also the file name, so two equal ones would have two workers writing the same
    // PNG.
    if (!names.insert(t.name).second) {
      std::fprintf(stderr, "fl_gen_textures: duplicate texture name %s\n", t.name.c_str());
      return 1;
    }
  }

  // Sized before the workers start and indexed by texture, so no two of them touch the same entry
  // and no lock is needed. An empty string means success.
  std::vector<std::string> errors(textures.size());
  RunParallel(textures.size(), [&](size_t i) {
    const TextureRecipe& t = textures[i];
    // Seeded from the name alone, so a texture's random sequence does not depend on thread timing
    // or on which other textures exist.
    Rng rng(SeedFor(t.name));
    Image img = t.make(t, rng);
    // The manifest lists the recipe's size, not the image's, so the two have to agree.
    if (img.width() != t.width || img.height() != t.height) {
      errors[i] = "painted at the wrong size";
    } else if (!WritePng((outDir / (t.name + ".png")).string(), img, t.alpha)) {
      errors[i] = "cannot be written";
    }
  });

  const std::filesystem::path partial = outDir / "manifest.txt.partial";
  std::FILE* f = std::fopen(partial.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "fl_gen_textures: cannot write %s\n", partial.c_str());
    return 1;
  }
  std::fprintf(f, "# file\twidth\theight\tchannels\twrap\tpurpose\n");
  int failures = 0;
  for (size_t i = 0; i < textures.size(); ++i) {
    const TextureRecipe& t = textures[i];
    if (!errors[i].empty()) {
      std::fprintf(stderr, "fl_gen_textures: %s.png %s\n", t.name.c_str(), errors[i].c_str());
      // Counted and skipped, so one run reports every bad texture.
      ++failures;
      continue;
    }
    std::fprintf(f, "%s.png\t%d\t%d\t%d\t%s\t%s\n", t.name.c_str(), t.width, t.height, t.alpha ? 4 : 3,
                 t.tileable ? "tile" : "clamp", t.purpose.c_str());
  }
  std::fclose(f);
  // Leaves before the rename, so a failed run does not put its incomplete list under the final
  // name.
  if (failures > 0) return 1;
  std::filesystem::rename(partial, outDir / "manifest.txt", ec);
  if (ec) {
    std::fprintf(stderr, "fl_gen_textures: cannot write the manifest: %s\n", ec.message().c_str());
    return 1;
  }
  std::printf("fl_gen_textures: %zu textures in %s\n", textures.size(), outDir.c_str());
  return 0;
}
