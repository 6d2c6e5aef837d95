// The block of a weapon that blocks while aiming: each condition that lets a hit through, alone.
#include "player/vitals/block_rule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BlockRule, EveryConditionMustHoldForTheBlock) {
  // A knife that blocks melee hits, last swung at t = 1 with a 0.5 s swing, cone dot above 0.5.
  BlockRule::Guard knife{.zoomIsBlock = true,
                         .defense = 0.75f,
                         .onlyBlockMelee = true,
                         .coverage = 0.5f,
                         .shootStartTime = 1,
                         .fireRate = 0.5f};
  struct Case {
    const char* what;
    BlockRule::Guard guard;
    bool aiming, melee;
    float now, facing;
    bool want;
  };
  BlockRule::Guard noBlock = knife;
  noBlock.zoomIsBlock = false;
  BlockRule::Guard noDefense = knife;
  noDefense.defense = 0;
  BlockRule::Guard everyHit = knife;
  everyHit.onlyBlockMelee = false;
  for (const Case& c : std::vector<Case>{
           {"aimed block of a melee hit from ahead", knife, true, true, 2, 1, true},
           {"not aiming", knife, false, true, 2, 1, false},
           {"a weapon that does not block", noBlock, true, true, 2, 1, false},
           {"no defense", noDefense, true, true, 2, 1, false},
           {"a shot at a melee-only block", knife, true, false, 2, 1, false},
           {"a shot at a block of every hit", everyHit, true, false, 2, 1, true},
           {"in the middle of a swing", knife, true, true, 1.4f, 1, false},
           {"the swing just over", knife, true, true, 1.5f, 1, true},
           {"from the side, outside the cone", knife, true, true, 2, 0.5f, false},
           {"just inside the cone", knife, true, true, 2, 0.51f, true},
           {"from behind", knife, true, true, 2, -1, false},
       }) {
    EXPECT_EQ(BlockRule::Blocks(c.guard, c.aiming, c.melee, c.now, c.facing), c.want) << c.what;
  }
  EXPECT_FLOAT_EQ(BlockRule::Remaining(40, 0.75f), 10);
}

}  // namespace
