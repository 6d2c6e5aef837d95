// The input recording reader; a recording that reads must write back to the same frames.
#include "fuzz/fuzz_util.h"
#include "platform/input/input_recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fl::fuzz::ScratchDir();  // quiet log
  fl::InputRecording recording;
  std::string error;
  if (!recording.FromText(fl::fuzz::AsText(data, size), error)) return 0;
  fl::InputRecording again;
  if (!again.FromText(recording.ToText(), error) || !(again.frames == recording.frames)) __builtin_trap();
  return 0;
}
