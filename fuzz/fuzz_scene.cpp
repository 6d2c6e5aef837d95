// The scene and template loader: the input is written as a scene file and as a template file of
// a content tree whose other templates are the shipped ones, then loaded as both.
#include <filesystem>

#include "fuzz/fuzz_util.h"
#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/scene.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path root = [] {
    fs::path r = fl::fuzz::ScratchDir() / "content";
    fs::create_directories(r / "scenes");
    fs::create_directories(r / "templates");
    std::error_code ec;
    for (auto& e : fs::directory_iterator(FL_SOURCE_CONTENT "/templates", ec))
      fs::copy_file(e.path(), r / "templates" / e.path().filename(), fs::copy_options::overwrite_existing, ec);
    return r;
  }();
  std::string_view text = fl::fuzz::AsText(data, size);
  fl::fuzz::WriteFile(root / "scenes" / "Fuzz.json", text);
  fl::fuzz::WriteFile(root / "templates" / "FuzzTemplate.json", text);

  fl::EngineLoop engine;
  fl::Engine::SetCurrent(&engine);
  engine.scenes().SetContentRoot(root.string());
  std::string error;
  engine.scenes().LoadNow("Fuzz", &error);
  engine.scenes().InstantiateTemplate("FuzzTemplate", nullptr, &error);
  engine.DestroyAllObjects();
  fl::Engine::SetCurrent(nullptr);
  return 0;
}
