// The scripted headless run of "GamePlay" (tests/projectiles/data/grenade_and_arrow.script): a
// grenade thrown offhand from the rifle blows up among the guards of level 1, kills the two near it
// and lowers the enemies left to one, and the rifle comes back; a fully drawn arrow from the bow
// takes 70 hit points from the third guard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/core/log.h"

namespace {

TEST(ProjectileLevelRun, AGrenadeKillsTheGuardsNearItAndAnArrowHitsTheThird) {
  std::vector<std::string> args = {"--headless", "--no-ads", "--scene", "GamePlay", "--script",
                                   std::string(FL_PROJECTILE_DATA) + "/grenade_and_arrow.script"};
  fl::SetLogToStderr(false);
  testing::internal::CaptureStdout();
  int status = fl::RunFrontline(args);
  std::string out = testing::internal::GetCapturedStdout();
  fl::SetLogToStderr(true);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Level1:Level.enemyleft = 1"), std::string::npos) << out;
  EXPECT_NE(out.find("Soldier2:CharacterDamage.hitPoints = 30"), std::string::npos) << out;
}

}  // namespace
