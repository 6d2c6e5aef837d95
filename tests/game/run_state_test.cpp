// Run-wide values (the selection, the chosen gun, the next-level flag, the single controllers)
// belong to the engine of the run: they survive its scene loads, and a new engine starts fresh.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/loop/engine_loop.h"
#include "ads/ads_manager.h"
#include "game/sound/sound_controller.h"
#include "gameplay_fixture.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace gameplay_test {
namespace {

using RunStateTest = GameplaySceneTest;

TEST_F(RunStateTest, ANewEngineStartsFreshAndTheOldOneKeepsItsValues) {
  Constant::SelectedMission = 2;
  Constant::SelectedLevel = 7;
  UIController::GunNo = 4;
  UIController::levelNext_ = true;
  auto* store = engine.CreateObject("Store")->AddComponent<GunStoreController>();
  ASSERT_EQ(GunStoreController::_instacne.get(), store);
  EXPECT_TRUE(GunStoreController::ObjCreated);
  {
    fl::EngineLoop second;
    fl::Engine::SetCurrent(&second);
    EXPECT_EQ(Constant::SelectedMission, 1);
    EXPECT_EQ(Constant::SelectedLevel, 1);
    EXPECT_EQ(UIController::GunNo, 0);
    EXPECT_FALSE(UIController::levelNext_);
    EXPECT_FALSE(GunStoreController::_instacne);
    EXPECT_FALSE(GunStoreController::ObjCreated);
    EXPECT_EQ(SoundController::Get(), nullptr);
    EXPECT_EQ(AdsManager::Get(), nullptr);
    fl::Engine::SetCurrent(&engine);
  }
  EXPECT_EQ(Constant::SelectedMission + Constant::SelectedLevel, 9);
  EXPECT_EQ(UIController::GunNo, 4);
  EXPECT_TRUE(UIController::levelNext_);
  EXPECT_EQ(GunStoreController::Instacne(), store);
}

TEST_F(RunStateTest, TheMenuOpensOnTheLevelListOfTheSameMissionAfterTheNextLevelButton) {
  auto& prefs = engine.Get<fl::Prefs>();
  prefs.SetInt("TotalLevelsUnlock_1", 1);
  prefs.SetInt("TotalLevelsUnlock_2", 3);
  UIController::levelNext_ = true;  // as the level-complete screen's next-level button leaves it
  Constant::SelectedMission = 2;
  std::string error;
  ASSERT_TRUE(engine.scenes().LoadNow("MainMenuScene", &error)) << error;
  Step(3);
  EXPECT_TRUE(Object("/Canvas/LevelSelection")->activeSelf());
  EXPECT_FALSE(Object("/Canvas/Main")->activeSelf());
  EXPECT_EQ(Object("/Canvas/TopBar/Title")->GetComponent<fl::Text>()->text, "Missions");
  for (int n = 1; n <= 10; ++n) {
    fl::SceneObject* button = Object("/Canvas/LevelSelection/Window/Grid/Level" + std::to_string(n));
    ASSERT_NE(button, nullptr) << n;
    EXPECT_EQ(button->GetComponent<fl::Button>()->interactable, n <= 3) << "level " << n;
  }
  EXPECT_FALSE(UIController::levelNext_);
  // Backing out of that list leaves the main panel on screen, not an empty menu.
  Object("/Canvas/LevelSelection/Window/Back")->GetComponent<fl::Button>()->Click();
  StepSeconds(0.1f);
  EXPECT_FALSE(Object("/Canvas/LevelSelection")->activeSelf());
  EXPECT_TRUE(Object("/Canvas/Main")->activeSelf());
  EXPECT_EQ(Object("/Canvas/TopBar/Title")->GetComponent<fl::Text>()->text, "MainMenu");
  // A second menu start without that button shows the main panel again.
  ASSERT_TRUE(engine.scenes().LoadNow("MainMenuScene", &error)) << error;
  Step(3);
  EXPECT_FALSE(Object("/Canvas/LevelSelection")->activeSelf());
  EXPECT_TRUE(Object("/Canvas/Main")->activeSelf());
  EXPECT_EQ(Object("/Canvas/TopBar/Title")->GetComponent<fl::Text>()->text, "MainMenu");
}

}  // namespace
}  // namespace gameplay_test
