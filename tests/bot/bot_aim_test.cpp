// The bot's aim steering: view angles of directions and the turn of one frame, limited to a rate.
#include <gtest/gtest.h>

#include "app/bot/bot_aim.h"
#include "app/bot/bot_skill.h"

namespace fl::bot {
namespace {

TEST(BotAimTest, ViewAnglesFollowTheEngineAxes) {
  struct Case {
    Vector3 direction;
    float yaw, pitch;
  } cases[] = {
      {{0, 0, 1}, 0, 0},     {{1, 0, 0}, 90, 0},      {{-1, 0, 0}, -90, 0},
      {{0, 0, -1}, 180, 0},  {{0, 1, 1}, 0, 45},      {{3, -3, 0}, 90, -45},
  };
  for (const Case& c : cases) {
    ViewAngles a = AnglesOf(c.direction);
    EXPECT_NEAR(a.yaw, c.yaw, 1e-3f) << c.direction.x << "," << c.direction.y << "," << c.direction.z;
    EXPECT_NEAR(a.pitch, c.pitch, 1e-3f);
  }
}

TEST(BotAimTest, ATurnTakesTheShortWayAndNeverExceedsTheRate) {
  struct Case {
    ViewAngles from, to;
    float limit;
    float yaw, pitch;
  } cases[] = {
      {{0, 0}, {10, 5}, 30, 10, 5},          // within the limit: all the way
      {{0, 0}, {90, 0}, 30, 30, 0},          // limited
      {{170, 0}, {-170, 0}, 30, 20, 0},      // across the back: right, not 340 degrees left
      {{-170, 0}, {170, 0}, 5, -5, 0},
      {{0, 0}, {60, 30}, 20, 20, 10},        // both axes scaled together: a straight sweep
      {{0, 10}, {0, -50}, 6, 0, -6},
      {{0, 0}, {45, 0}, 0, 0, 0},            // no rate, no turn
  };
  for (const Case& c : cases) {
    ViewAngles t = LimitedTurn(c.from, c.to, c.limit);
    EXPECT_NEAR(t.yaw, c.yaw, 1e-3f) << c.from.yaw << " -> " << c.to.yaw;
    EXPECT_NEAR(t.pitch, c.pitch, 1e-3f) << c.from.pitch << " -> " << c.to.pitch;
  }
}

TEST(BotSkillTest, PresetsGrowFromEasyToHard) {
  auto easy = BotSkillByName("easy"), normal = BotSkillByName("normal"), hard = BotSkillByName("hard");
  ASSERT_TRUE(easy && normal && hard);
  EXPECT_GT(easy->reactionTime, normal->reactionTime);
  EXPECT_GT(normal->reactionTime, hard->reactionTime);
  EXPECT_GT(easy->aimError, normal->aimError);
  EXPECT_GT(normal->aimError, hard->aimError);
  EXPECT_LT(easy->turnRate, normal->turnRate);
  EXPECT_LT(normal->turnRate, hard->turnRate);
  auto idle = BotSkillByName("idle");
  ASSERT_TRUE(idle);
  EXPECT_FALSE(idle->plays);
  EXPECT_FALSE(BotSkillByName("Hard"));
  EXPECT_FALSE(BotSkillByName(""));
}

}  // namespace
}  // namespace fl::bot
