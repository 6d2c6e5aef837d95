// The gameplay scene as the game runs it, for tests in C++: a headless engine with every service
// installed (the null renderer and audio, memory preferences, no ads) and "GamePlay" loaded from the
// real content. Tests pick the level through LevelManager's test mode before the first frame, then
// step frames at the headless frame time and look at the objects directly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menu/ui_controller.h"
#include "game/mission/level.h"
#include "game/mission/level_manager.h"
#include "game/progress/constant.h"
#include "game/store/gun_store_controller.h"
#include "platform/app/build_settings.h"
#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"

namespace gameplay_test {

class GameplaySceneTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  GameplaySceneTest() {
    fl::Engine::SetCurrent(&engine);
    fl::SetLogToStderr(false);
    sink = fl::AddLogSink([this](fl::LogLevel, std::string_view line) { logLines.emplace_back(line); });
    fl::RunConfig config;
    config.headless = true;
    config.adsEnabled = false;
    config.seed = 1;
    engine.random().Seed(config.seed);
    engine.AddService<fl::BuildSettings>(std::make_unique<fl::BuildSettings>(
        fl::BuildSettings::Load(engine.scenes().contentRoot() + "/build_settings.json")));
    fl::InstallServices(engine, config);
  }
  ~GameplaySceneTest() override {
    engine.DestroyAllObjects();
    fl::RemoveLogSink(sink);
    fl::SetLogToStderr(true);
    fl::Engine::SetCurrent(nullptr);
  }

  // Loads "GamePlay" and makes LevelManager start `level` (its test mode), as a script's `set`
  // lines before the first frame would. Fails the test when the scene does not load.
  void LoadLevel(int level) {
    std::string error;
    ASSERT_TRUE(engine.scenes().LoadNow("GamePlay", &error)) << error;
    manager = engine.FindObjectOfType<LevelManager>();
    ASSERT_NE(manager, nullptr);
    manager->isTestMode = true;
    manager->levelno = level;
    Step();
    ASSERT_TRUE(manager->currentlevel) << "level " << level << " did not start";
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(kFrame);
  }
  void StepSeconds(float seconds) { Step(static_cast<int>(seconds / kFrame + 0.5f)); }

  bool Logged(std::string_view text) const {
    for (auto& l : logLines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  fl::SceneObject* Object(std::string_view path) const { return engine.FindByPath(path); }
  Level& level() const { return *manager->currentlevel; }

  fl::EngineLoop engine;
  LevelManager* manager = nullptr;
  std::vector<std::string> logLines;
  int sink = 0;
};

}  // namespace gameplay_test
