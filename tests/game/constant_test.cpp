/*
 * Exercises the static Constant calls against an in-memory preference store. Tests seed raw keys
 * through prefs and read the result through Constant, or call Constant and inspect the keys.
 * SelectedMission and SelectedLevel are static inputs to the unlock calls, so they must be set
 * before the call that depends on them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "../core/engine_fixture.h"
#include "game/progress/constant.h"
#include "platform/prefs/prefs.h"

namespace {

class ConstantTest : public fl::test::EngineTest {
 protected:
  // The store is registered while the fixture is constructed, so it is in place before a test body
  // makes its first Constant call.
  ConstantTest() : prefs(engine.AddService<fl::Prefs>(fl::OpenMemoryPrefs())) {}
  fl::Prefs& prefs;
};

TEST_F(ConstantTest, FirstRunSeedsThreeMissionsAndOtherMissionsReadOne) {
  EXPECT_EQ(Constant::GetTotalCash(), 0);
  // Reading the cash seeds nothing; the unlock read on the next line does, so this check has to
  // come between the two.
  EXPECT_FALSE(prefs.HasKey("TotalLevelsUnlock_1"));
  EXPECT_EQ(Constant::GetTotalLevelsUnlock(), 1);
  for (const char* key : {"TotalLevelsUnlock_1", "TotalLevelsUnlock_2", "TotalLevelsUnlock_3"})
    EXPECT_EQ(prefs.GetInt(key, -1), 1) << key;
  Constant::SelectedMission = 7;
  EXPECT_EQ(Constant::GetTotalLevelsUnlock(), 1);
  EXPECT_FALSE(prefs.HasKey("TotalLevelsUnlock_7"));
}

TEST_F(ConstantTest, InitializeTestsOnlyTheFirstKey) {
  // A present first key makes Initialize skip the seeding altogether, so mission 2 has no key and
  // its 1 is a default.
  prefs.SetInt("TotalLevelsUnlock_1", 4);
  Constant::Initialize();
  EXPECT_FALSE(prefs.HasKey("TotalLevelsUnlock_2"));
  Constant::SelectedMission = 2;
  EXPECT_EQ(Constant::GetTotalLevelsUnlock(), 1);
}

TEST_F(ConstantTest, UnlockingTable) {
  struct Case { int unlocked, completed, after; };
  // Only completing the highest open level moves the count: 5 with 5 gives 6, 5 with 3 stays 5,
  // and 10 is the ceiling.
  const Case cases[] = {{5, 3, 5}, {5, 5, 6}, {10, 10, 10}, {1, 1, 2}, {4, 4, 5}, {4, 2, 4}};
  for (auto c : cases) {
    prefs.SetInt("TotalLevelsUnlock_1", c.unlocked);
    Constant::SelectedLevel = c.completed;
    Constant::SetTotalLevelsUnlock();
    EXPECT_EQ(prefs.GetInt("TotalLevelsUnlock_1"), c.after) << c.unlocked << " / " << c.completed;
  }
}

TEST_F(ConstantTest, DamagedUnlockCountsAreClamped) {
  for (auto [stored, read] : {std::pair{0, 1}, {-5, 1}, {11, 10}, {1000000, 10}, {7, 7}}) {
    prefs.SetInt("TotalLevelsUnlock_1", stored);
    EXPECT_EQ(Constant::GetTotalLevelsUnlock(), read) << stored;
  }
  // Completing level 10 with a damaged 11 stored does not push it further.
  prefs.SetInt("TotalLevelsUnlock_1", 11);
  Constant::SelectedLevel = 10;
  Constant::SetTotalLevelsUnlock();
  EXPECT_EQ(Constant::GetTotalLevelsUnlock(), 10);
}

TEST_F(ConstantTest, ANegativeStoredBalanceReadsAsZero) {
  prefs.SetInt("TotalCash", -500);
  EXPECT_EQ(Constant::GetTotalCash(), 0);
  Constant::SetTotalCash(100);
  EXPECT_EQ(prefs.GetInt("TotalCash"), 100) << "a reward starts from 0, not from the damaged balance";
}

TEST_F(ConstantTest, CashAddsConsumesFloorsAndSaturates) {
  prefs.SetInt("TotalCash", 300);
  Constant::ConsumeCash(500);
  EXPECT_EQ(Constant::GetTotalCash(), 0);
  prefs.SetInt("TotalCash", 300);
  Constant::SetTotalCash(150);
  EXPECT_EQ(Constant::GetTotalCash(), 450);
  // Adding 299 here would pass the 32-bit maximum by 199, so the balance has to stop at the
  // maximum instead of wrapping negative.
  prefs.SetInt("TotalCash", std::numeric_limits<int32_t>::max() - 100);
  Constant::SetTotalCash(299);
  EXPECT_EQ(Constant::GetTotalCash(), std::numeric_limits<int32_t>::max());
}

TEST_F(ConstantTest, SwitchesReadZeroAsOn) {
  EXPECT_TRUE(Constant::IsSoundOn());
  EXPECT_TRUE(Constant::IsMusicOn());
  prefs.SetInt("IsSoundOn", 2);
  EXPECT_FALSE(Constant::IsSoundOn());
  prefs.SetInt("IsMusicOn", 1);
  EXPECT_FALSE(Constant::IsMusicOn());
  prefs.SetFloat("IsSoundOn", 0.0f);  // another type reads as the default 0: on
  EXPECT_TRUE(Constant::IsSoundOn());
}

}  // namespace
