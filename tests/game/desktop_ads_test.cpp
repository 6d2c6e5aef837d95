// Full-screen ads over the desktop game, driven by synthetic key and mouse events through the input
// service on the real gameplay scene with the simulated ad network on: an ad that comes up over a
// game in mouse look frees the mouse for its own close button, and the game takes mouse look back
// and runs again once the ad is gone; a paused game stays paused behind its video.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/mission/level.h"
#include "game/mission/level_manager.h"
#include "platform/ads/ads.h"
#include "platform/app/build_settings.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/input/device_event.h"
#include "platform/input/input_system.h"

namespace {

class DesktopAdsTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  DesktopAdsTest() {
    fl::Engine::SetCurrent(&engine);
    fl::SetLogToStderr(false);
    fl::RunConfig config;
    config.headless = true;  // the network closes headless ads by itself after a few seconds
    config.adsEnabled = true;
    config.seed = 1;
    engine.random().Seed(config.seed);
    engine.AddService<fl::BuildSettings>(std::make_unique<fl::BuildSettings>(
        fl::BuildSettings::Load(engine.scenes().contentRoot() + "/build_settings.json")));
    fl::InstallServices(engine, config);
  }
  ~DesktopAdsTest() override {
    engine.DestroyAllObjects();
    fl::SetLogToStderr(true);
    fl::Engine::SetCurrent(nullptr);
  }

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(engine.scenes().LoadNow("GamePlay", &error)) << error;
    manager = engine.FindObjectOfType<LevelManager>();
    ASSERT_NE(manager, nullptr);
    manager->isTestMode = true;
    manager->levelno = 1;
    Step(3);
    ASSERT_TRUE(manager->currentlevel);
    input = &engine.Get<fl::InputSystem>();
    network = engine.Find<fl::AdNetwork>();
    ASSERT_NE(network, nullptr);
    ASSERT_TRUE(input->mouseCaptured());
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(kFrame);
  }
  void Key(const char* control) {
    input->Inject(fl::DeviceEvent::Press(control));
    Step();
    input->Inject(fl::DeviceEvent::Release(control));
    Step();
  }
  // Steps until the video covers the screen (or stops covering it); false after `seconds`.
  bool StepUntilVideo(bool showing, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      if (network->isShowing() == showing) return true;
      Step();
    }
    return network->isShowing() == showing;
  }
  bool PauseShown() { return engine.FindByPath("/GameCanvas/PauseScreen")->activeSelf(); }
  float LevelTime() { return manager->currentlevel->time; }

  fl::EngineLoop engine;
  LevelManager* manager = nullptr;
  fl::InputSystem* input = nullptr;
  fl::AdNetwork* network = nullptr;
};

TEST_F(DesktopAdsTest, TheVideoAfterThePauseScreenFreesTheMouseAndTheGameRunsAgainAfterIt) {
  Key("Escape");
  ASSERT_TRUE(PauseShown());
  ASSERT_TRUE(StepUntilVideo(true, 3)) << "the pause screen asks for a video";
  float paused = LevelTime();
  ASSERT_TRUE(StepUntilVideo(false, 8));
  Step(2);
  EXPECT_TRUE(PauseShown());
  EXPECT_EQ(engine.time().timeScale, 0) << "a paused game stays paused behind and after its video";
  EXPECT_EQ(LevelTime(), paused);

  Key("Escape");  // closes the pause screen, which asks for another video
  EXPECT_FALSE(PauseShown());
  ASSERT_TRUE(StepUntilVideo(true, 3)) << "closing the pause screen asks for a video";
  Step(2);
  EXPECT_FALSE(input->mouseCaptured()) << "the video covers a game in mouse look: the mouse is its pointer";
  input->Inject(fl::DeviceEvent::MouseMove({1185, 675}, {}));
  input->Inject(fl::DeviceEvent::Press("Mouse Left"));
  Step();
  ASSERT_EQ(input->pointerEvents().size(), 1u) << "a click reaches the video's skip button";
  EXPECT_EQ(input->pointerEvents()[0].phase, fl::TouchPhase::Began);
  input->Inject(fl::DeviceEvent::Release("Mouse Left"));
  Step();

  ASSERT_TRUE(StepUntilVideo(false, 8));
  Step(2);
  EXPECT_TRUE(input->mouseCaptured()) << "mouse look comes back with the game";
  EXPECT_EQ(engine.time().timeScale, 1);
  float resumed = LevelTime();
  Step(60);
  EXPECT_LT(LevelTime(), resumed - 0.5f) << "the level runs again";
}

}  // namespace
