// The scripted headless run of "GamePlay" (tests/projectiles/data/grenade_and_arrow.script): a
// grenade thrown offhand from the rifle lands among the guards of level 1 and the rifle comes
// back; a fully drawn arrow from the bow takes 70 hit points from a guard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/core/log.h"

namespace {

TEST(ProjectileLevelRun, AGrenadeAmongTheGuardsAndAnArrowIntoOne) {
  std::vector<std::string> args = {"--headless", "--no-ads", "--scene", "GamePlay", "--script",
                                   std::string(FL_PROJECTILE_DATA) + "/grenade_and_arrow.script"};
  fl::SetLogToStderr(false);
  testing::internal::CaptureStdout();
  int status = fl::RunFrontline(args);
  std::string out = testing::internal::GetCapturedStdout();
  fl::SetLogToStderr(true);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Soldier1:CharacterDamage.hitPoints = 30"), std::string::npos) << out;
}

}  // namespace
