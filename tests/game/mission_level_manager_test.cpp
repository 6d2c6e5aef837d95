// LevelManager: which level starts, where the player goes, and the scene errors.
#include <gtest/gtest.h>

#include "mission_fixture.h"

namespace mission_test {
namespace {

// Prepares a player, three inactive levels and an inactive manager. Tests change the selection or
// the list first and then call Start(), because the manager picks its level when it starts.
class LevelManagerTest : public MissionTest {
 protected:
  LevelManagerTest() : screens(BuildScreens()) {
    player = Make("Player");
    manager = Make("LevelManager", nullptr, false)->AddComponent<LevelManager>();
    manager->playerObj = player;
    manager->LevelList.push_back(nullptr);  // entry 0 is never chosen
    // Every value is derived from n so that a result identifies its level: level 2 has 102
    // seconds, 2 enemies, a start point at x = 20 and a yaw of 60 degrees.
    for (int n = 1; n <= 3; ++n) {
      levels.push_back(BuildLevel("Level" + std::to_string(n), 100.0f + n, n, 0, false));
      levels.back().start->transform().SetPositionAndRotation({n * 10.0f, 1.05f, -5.0f},
                                                             fl::Quaternion::Euler(0, n * 30.0f, 0));
      manager->LevelList.push_back(levels.back().object);
    }
  }
  // Activation alone is not enough; the step after it lets the manager's start code run before a
  // test looks at the results.
  void Start() {
    manager->object().SetActive(true);
    Step();
  }

  ScreensRig screens;
  fl::SceneObject* player = nullptr;
  LevelManager* manager = nullptr;
  std::vector<LevelRig> levels;
};

TEST_F(LevelManagerTest, StartsTheSelectedLevelAndPutsThePlayerOnItsStartPoint) {
  Constant::SelectedLevel = 2;
  manager->levelno = 3;  // the menu's choice wins outside test mode
  Start();
  EXPECT_EQ(manager->levelno, 2);
  EXPECT_EQ(manager->currentlevel.get(), levels[1].level);
  EXPECT_FALSE(levels[0].object->activeSelf());
  EXPECT_TRUE(levels[1].object->activeSelf());
  EXPECT_FALSE(levels[2].object->activeSelf());
  EXPECT_EQ(levels[1].level->uimanager.get(), screens.ui) << "the watcher's creation found the screens";
  fl::Vector3 p = player->transform().position();
  EXPECT_NEAR(p.x, 20, 1e-4);
  EXPECT_NEAR(p.y, 1.05f, 1e-4);
  EXPECT_NEAR(p.z, -5, 1e-4);
  EXPECT_NEAR(player->transform().eulerAngles().y, 60, 1e-3);
  EXPECT_TRUE(Logged("level no = 2"));
  EXPECT_TRUE(Logged("POSITION = PlayerPOS"));
  EXPECT_TRUE(Logged("Rotation == "));
  // One more frame for the chosen level's own watcher, which writes its time: 100 + 2.
  Step();
  EXPECT_EQ(levels[1].timeText->text, "102");
}

TEST_F(LevelManagerTest, TestModeKeepsTheScenesLevelNumber) {
  // Differs from levelno on purpose, so the level that starts shows which of the two numbers was
  // used.
  Constant::SelectedLevel = 1;
  manager->isTestMode = true;
  manager->levelno = 3;
  Start();
  EXPECT_EQ(manager->levelno, 3);
  EXPECT_EQ(manager->currentlevel.get(), levels[2].level);
  EXPECT_TRUE(Logged("level no = 3"));
}

TEST_F(LevelManagerTest, GivesThePlayerItsMissionHooksOnce) {
  // The player has no PlayerController at this point; the manager adds one during its start.
  Start();
  EXPECT_EQ(player->GetComponents<PlayerController>().size(), 1u);
  PlayerController* hooks = player->GetComponent<PlayerController>();
  EXPECT_EQ(hooks->uimanager.get(), screens.ui);
  EXPECT_EQ(hooks->levelmanager.get(), manager);

  // A rig that already carries the hooks keeps its own.
  fl::SceneObject* other = Make("Other");
  other->AddComponent<PlayerController>();
  auto* second = Make("LevelManager2", nullptr, false)->AddComponent<LevelManager>();
  second->LevelList = manager->LevelList;
  second->playerObj = other;
  // Test mode makes levelno below count, whatever level is selected for the run.
  second->isTestMode = true;
  second->levelno = 1;
  second->object().SetActive(true);
  Step();
  EXPECT_EQ(other->GetComponents<PlayerController>().size(), 1u);
}

TEST_F(LevelManagerTest, LevelNumbersWithoutALevelAreSceneErrors) {
  fl::SceneObject* empty = Make("NotALevel", nullptr, false);
  manager->LevelList.push_back(empty);  // entry 4: an object without a Level
  manager->LevelList.push_back(nullptr);  // entry 5: missing
  // The list now has six entries, 0 to 5. The cases cover a null entry at each end, an object of
  // the wrong kind, the first index past the end and a negative index.
  const std::pair<int, const char*> cases[] = {{0, "LevelList has no level object for level 0"},
                                               {4, "level object /NotALevel holds no Level"},
                                               {5, "LevelList has no level object for level 5"},
                                               {6, "LevelList has no level object for level 6"},
                                               {-1, "LevelList has no level object for level -1"}};
  for (auto [number, message] : cases) {
    // Emptied each round, so a message from an earlier number cannot satisfy this one.
    ClearLog();
    manager->isTestMode = true;
    manager->levelno = number;
    // Called directly on the still inactive manager, which lets one instance go through all the
    // numbers.
    manager->OnStart();
    EXPECT_TRUE(Logged(std::string("Error: LevelManager on /LevelManager: ") + message)) << number;
    EXPECT_FALSE(manager->currentlevel) << number;
  }
  // A rejected number must leave every level switched off, not fall back to another one.
  for (const LevelRig& l : levels) EXPECT_FALSE(l.object->activeSelf());
  EXPECT_FALSE(empty->activeSelf());
}

}  // namespace
}  // namespace mission_test
