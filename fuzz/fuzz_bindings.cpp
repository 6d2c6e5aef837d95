// The bindings file: read over the shipped defaults as the input service reads it.
#include "fuzz/fuzz_util.h"
#include "platform/core/scene.h"
#include "platform/input/bindings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fl::fuzz::ScratchDir();  // quiet log
  std::string error;
  auto doc = fl::ParseJson(fl::fuzz::AsText(data, size), error);
  if (!doc) return 0;
  fl::InputBindings bindings = fl::DefaultBindings();
  fl::ApplyBindings(*doc, "fuzz.json", bindings);
  return 0;
}
