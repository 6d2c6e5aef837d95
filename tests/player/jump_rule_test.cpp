// When a jump may start, lands and is armed again: each condition that stops a jump, alone.
#include "player/walker/jump_rule.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Situation = JumpRule::Situation;

TEST(JumpRule, AJumpStartsOnlyWhenEveryConditionHolds) {
  Situation ready;  // standing on open ground long after the last landing
  ready.jumpPress = true;
  // If the starting situation already refused the jump, every case that expects false would pass
  // without proving anything.
  ASSERT_TRUE(JumpRule::MayJump(ready));

  struct Case {
    const char* what;
    std::function<void(Situation&)> change;
    bool want;
  };
  for (const Case& c : std::vector<Case>{
           {"in the air", [](Situation& s) { s.grounded = false; }, false},
           {"already jumping", [](Situation& s) { s.jumping = true; }, false},
           {"jumping switched off", [](Situation& s) { s.allowJumping = false; }, false},
           {"not pressed this frame", [](Situation& s) { s.jumpPress = false; }, false},
           {"button held since the last jump", [](Situation& s) { s.jumpArmed = false; }, false},
           {"the weapon forbids it", [](Situation& s) { s.weaponAllows = false; }, false},
           {"crouched", [](Situation& s) { s.crouched = true; }, false},
           {"prone", [](Situation& s) { s.prone = true; }, false},
           {"below the water", [](Situation& s) { s.belowWater = true; }, false},
           {"no water jump", [](Situation& s) { s.canWaterJump = false; }, false},
           {"on a ladder", [](Situation& s) { s.climbing = true; }, false},
           {"just landed", [](Situation& s) { s.sinceLanding = 0.35f; }, false},
           {"landed a moment ago", [](Situation& s) { s.sinceLanding = 0.36f; }, true},
           {"too steep", [](Situation& s) { s.tooSteep = true; }, false},
           {"too steep but in water", [](Situation& s) { s.tooSteep = s.inWater = true; }, true},
       }) {
    // A fresh copy for each case keeps one change from carrying over into the next.
    Situation s = ready;
    c.change(s);
    EXPECT_EQ(JumpRule::MayJump(s), c.want) << c.what;
  }
}

// A landing needs both flags and enough time: 0.1 is too early, 0.12 is enough. Rearming needs the
// first flag set, the next two clear, and the elapsed time in the fourth argument past the wait in
// the fifth, so 0.4 against 0.35 passes and 0.3 does not.
TEST(JumpRule, LandingAndRearmingWaitForTheirTimes) {
  EXPECT_FALSE(JumpRule::Lands(true, true, 0.1f));  // the take-off step still touches the ground
  EXPECT_TRUE(JumpRule::Lands(true, true, 0.12f));
  EXPECT_FALSE(JumpRule::Lands(false, true, 1));
  EXPECT_FALSE(JumpRule::Lands(true, false, 1));

  EXPECT_TRUE(JumpRule::Rearms(true, false, false, 0.4f, 0.35f));
  EXPECT_FALSE(JumpRule::Rearms(true, false, true, 0.4f, 0.35f));  // held button: no hopping on
  EXPECT_FALSE(JumpRule::Rearms(true, false, false, 0.3f, 0.35f));
  EXPECT_FALSE(JumpRule::Rearms(false, false, false, 0.4f, 0.35f));
  EXPECT_FALSE(JumpRule::Rearms(true, true, false, 0.4f, 0.35f));
}

}  // namespace
