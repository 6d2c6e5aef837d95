// A headless engine for tests: objects built in code, frames stepped at a fixed time.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"

namespace fl::test {

// Makes its own engine the current one for the life of a test and collects log lines in memory, so
// a test can step frames and then search what they logged.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    Engine::SetCurrent(&engine);
    SetLogToStderr(false);
    sink = AddLogSink([this](LogLevel, std::string_view line) { logLines.emplace_back(line); });
  }
  ~EngineTest() override {
    // The sink writes to logLines through this, so it must go before the members are destroyed.
    RemoveLogSink(sink);
    SetLogToStderr(true);
    Engine::SetCurrent(nullptr);
  }
  void Step(int frames = 1, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) engine.Frame(dt);
  }
  void StepSeconds(float seconds, float dt = 1.0f / 60.0f) {
    // Rounds to the nearest whole frame: 0.33 s at 1/60 gives 19.8, plus 0.5 is 20.3, so 20
    // frames.
    int frames = static_cast<int>(seconds / dt + 0.5f);
    Step(frames, dt);
  }
  bool Logged(std::string_view text) const {
    for (auto& l : logLines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  EngineLoop engine;
  std::vector<std::string> logLines;
  int sink = 0;
};

}  // namespace fl::test
