// The level list: which levels are open, what a tap stores, and the hand-off to the gun panel.
#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace shell_test {
namespace {

// Checks the level list against the unlock counter that the preferences hold for each mission. A
// test writes the counter, builds the menu into rig and activates the panel, which rebuilds the
// buttons and lock images; the helpers then read the result back. The last test follows a tap from
// the stored level to the delayed gun panel and back.
class LevelSelectionTest : public ShellTest {
 protected:
  void OpenList() {
    rig.ui->levelSelectionPanel->SetActive(true);
    Step();
  }
  std::vector<int> OpenLevels() const {
    std::vector<int> open;
    for (int n = 1; n <= 10; ++n)
      if (rig.LevelOpen(n)) open.push_back(n);
    return open;
  }
  // A level is consistent when exactly one of the two holds: its button reacts, or its lock is
  // shown. Equal values mean a closed level without a lock or an open level with one.
  bool LockedMarksConsistent() const {
    for (int n = 1; n <= 10; ++n) {
      // Levels count from 1 and the lists from 0, so level 10 is entry 9.
      bool interactable = rig.levels->levelList[n - 1]->interactable;
      bool lockShown = rig.levels->levelsLockImg[n - 1]->activeSelf();
      if (interactable == lockShown) return false;
    }
    return true;
  }
  MenuRig rig;
};

TEST_F(LevelSelectionTest, OpenLevelsFollowTheUnlockCount) {
  struct Case {
    int stored;  // 0: absent (a fresh player)
    std::vector<int> open;
  };
  const Case cases[] = {
      {0, {1}},
      {1, {1}},
      {4, {1, 2, 3, 4}},
      {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("unlocked " + std::to_string(c.stored));
    // Zero skips the write so that the key is really absent, which is not the same as a stored 0.
    if (c.stored) prefs().SetInt(Constant::UnlockKey(1), c.stored);
    rig = BuildMenu();
    OpenList();
    EXPECT_EQ(OpenLevels(), c.open);
    EXPECT_TRUE(LockedMarksConsistent());
    engine.DestroyAllObjects();
    // Opening the list may have seeded the counter, so it is deleted before the next case.
    prefs().DeleteKey(Constant::UnlockKey(1));
    Step();
  }
}

TEST_F(LevelSelectionTest, TheFirstActivationSeedsTheUnlockCounters) {
  rig = BuildMenu();
  // Building the menu alone writes nothing, since the list panel has not been activated yet.
  EXPECT_FALSE(prefs().HasKey(Constant::UnlockKey(1)));
  OpenList();
  for (int m = 1; m <= 3; ++m) EXPECT_EQ(prefs().GetInt(Constant::UnlockKey(m)), 1) << "mission " << m;
}

TEST_F(LevelSelectionTest, TheListIsRebuiltEveryTimeItIsShown) {
  rig = BuildMenu();
  OpenList();
  EXPECT_EQ(OpenLevels(), std::vector<int>{1});
  rig.ui->levelSelectionPanel->SetActive(false);
  prefs().SetInt(Constant::UnlockKey(1), 3);  // a level won in the gameplay scene
  OpenList();
  EXPECT_EQ(OpenLevels(), (std::vector<int>{1, 2, 3}));
  // And when the menu sends the message to a list already on show.
  prefs().SetInt(Constant::UnlockKey(1), 5);
  rig.ui->levelSelectionPanel->SendMessage("InitLevelsUI");
  // No frame runs after the message, so the rebuild must happen inside the call.
  EXPECT_EQ(OpenLevels(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(LevelSelectionTest, TappingLevelFourAndBackingOutKeepsLevelFour) {
  prefs().SetInt(Constant::UnlockKey(1), 5);
  MakeSoundController();
  rig = BuildMenu();
  OpenList();
  int clicks = ClicksHeard();
  rig.levels->LevelClicked(4);
  EXPECT_EQ(Constant::SelectedLevel, 4) << "stored before the wait";
  EXPECT_TRUE(Logged("selected level 4"));
  EXPECT_EQ(ClicksHeard(), clicks + 1);
  // The two steps bracket the wait: still closed after 0.15 s, open by 0.25 s.
  StepSeconds(0.15f);
  EXPECT_FALSE(rig.Active(rig.ui->purchasingPanel));
  StepSeconds(0.1f);
  EXPECT_TRUE(rig.Active(rig.ui->purchasingPanel));
  EXPECT_EQ(rig.ui->title->text, "Gun Selection");

  rig.ui->Back_From_GunSelection();
  EXPECT_FALSE(rig.Active(rig.ui->purchasingPanel));
  EXPECT_EQ(Constant::SelectedLevel, 4);
}

}  // namespace
}  // namespace shell_test
