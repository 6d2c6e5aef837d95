// The script reader: every line checked as a run would before it starts, with an input service
// that knows a few names.
#include "fuzz/fuzz_util.h"
#include "platform/app/app.h"
#include "platform/app/script.h"
#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fl::fuzz::ScratchDir();  // quiet log
  std::string text(fl::fuzz::AsText(data, size));
  fl::EngineLoop engine;
  fl::ScriptHooks hooks;
  hooks.inputKnown = [](const std::string& name) { return name == "Jump" || name == "Mouse X" || name == "Fire"; };
  fl::ScriptRunner runner(engine, hooks);
  std::string error;
  runner.Parse(text, "fuzz.script", error);
  // A recording's header is read with the same number forms.
  int64_t n = 0;
  int w = 0, h = 0;
  float dt = 0;
  fl::ParseWholeNumber(text, 0, fl::kMaxFrames, n);
  fl::ParseWindowSize(text, w, h);
  fl::ParseFrameTime(text, dt);
  for (auto& word : fl::SplitScriptWords(text.substr(0, text.find('\n'))))
    if (fl::SplitScriptWords(fl::QuoteScriptWord(word)) != std::vector<std::string>{word}) __builtin_trap();
  return 0;
}
