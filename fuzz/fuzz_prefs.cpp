// The preference file reader: the input is the whole file; it is opened as the game opens its own
// file (damage moved aside), read, written once, and the folder cleared for the next input.
#include <filesystem>

#include "fuzz/fuzz_util.h"
#include "platform/prefs/prefs.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path dir = fl::fuzz::ScratchDir() / "prefs";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  fs::path path = dir / "prefs.sqlite";
  fl::fuzz::WriteFile(path, fl::fuzz::AsText(data, size));
  auto prefs = fl::OpenPrefsFile(path, /*gamesOwnPath=*/true);
  for (const std::string& key : prefs->Keys()) (void)prefs->GetString(key, "");
  prefs->SetInt("TotalCash", 1);
  return 0;
}
