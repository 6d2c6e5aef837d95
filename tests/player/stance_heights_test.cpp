// The capsule and camera heights per stance: the helper alone as a table, then the rig on real
// physics taking the heights its stance flags ask for.
#include "player/walker/stance_heights.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/player/player_fixture.h"

namespace fl::test {
namespace {

using Stance = StanceHeights::Stance;

TEST(StanceHeights, TheStanceFollowsTheFlagsAndDeathLaysTheBodyDown) {
  struct Case {
    bool crouched, prone;
    float hitPoints;
    Stance want;
  };
  // A body counts as dead below 1 hit point, not at 0: 1 still stands and 0.9 lies, whatever the
  // flags say.
  for (Case c : std::vector<Case>{
           {false, false, 100, Stance::standing},
           {true, false, 100, Stance::crouching},
           {false, true, 100, Stance::lying},
           {true, true, 100, Stance::lying},  // prone wins over crouched
           {false, false, 1, Stance::standing},
           {false, false, 0.9f, Stance::lying},  // dead
           {true, false, 0, Stance::lying},
       }) {
    EXPECT_EQ(StanceHeights::Of(c.crouched, c.prone, c.hitPoints), c.want)
        << c.crouched << c.prone << " at " << c.hitPoints;
  }
}

TEST(StanceHeights, OneStepMovesTheCapsuleAtItsRateAndSetsTheCameraAtOnce) {
  // The rates per second show in the rows at 0.02 s a step: rising 3.6 (0.072) in first person and
  // 8 (0.16) in third person, shrinking 4 (0.08).
  StanceHeights::Settings stock;  // 2 m standing, 1.25 m crouching, heightMod 0 (f = 1)
  StanceHeights::Settings tall = stock;
  tall.standingCapsule = 3.36f;
  // The factor scales the rising rate, 0.072 x 1.5 = 0.108, but leaves the camera height at 0.89.
  tall.heightMod = 1.12f;  // f = 1.5
  struct Case {
    const char* what;
    Stance stance;
    StanceHeights::Settings s;
    float capsule;
    bool thirdPerson;
    float wantCapsule, wantCamera;
  };
  // A step never passes its target: 1.98 + 0.072 would be 2.052 and ends at 2, and 1.3 - 0.08
  // would be 1.22 and ends at 1.25. Lying has no rate and jumps straight to 1.25 / 1.15, about
  // 1.087.
  for (Case c : std::vector<Case>{
           {"rising in first person", Stance::standing, stock, 1.5f, false, 1.5f + 0.072f, 0.89f},
           {"rising in third person", Stance::standing, stock, 1.5f, true, 1.5f + 0.16f, 0.89f},
           {"rising stops at the standing height", Stance::standing, stock, 1.98f, false, 2, 0.89f},
           {"a taller capsule rises faster", Stance::standing, tall, 2, false, 2 + 0.108f, 0.89f},
           {"crouching shrinks", Stance::crouching, stock, 2, false, 2 - 0.08f, 0.45f},
           {"crouching stops at the crouching height", Stance::crouching, stock, 1.3f, false, 1.25f, 0.45f},
           {"lying is at once", Stance::lying, stock, 2, false, 1.25f / 1.15f, -0.2f},
       }) {
    StanceHeights::Heights h = StanceHeights::Step(c.stance, c.s, c.capsule, c.thirdPerson, kStep);
    EXPECT_NEAR(h.capsule, c.wantCapsule, 1e-5f) << c.what;
    EXPECT_FLOAT_EQ(h.camera, c.wantCamera) << c.what;
  }
}

class StanceRigTest : public PlayerTest {
 protected:
  void SetUp() override {
    Floor();
    SpawnRig();
    Settle();
  }
};

TEST_F(StanceRigTest, CrouchedBodyShrinksToTheCrouchingCapsuleAndStandsBackUp) {
  ASSERT_FLOAT_EQ(walker->capsule->height, 2);
  walker->crouched = true;
  Steps(1);
  // After one step the camera target is already at the crouching height while the capsule has only
  // begun to shrink.
  EXPECT_FLOAT_EQ(walker->midPos, walker->crouchingCamHeight);
  EXPECT_LT(walker->capsule->height, 2);
  // At the table's rates the 0.75 between the two heights takes 10 steps down and 11 up, well
  // within these 25.
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(walker->capsule->height, walker->crouchingCapsuleHeight);

  walker->crouched = false;
  Steps(1);
  EXPECT_FLOAT_EQ(walker->midPos, walker->standingCamHeight);
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(walker->capsule->height, walker->standingCapsuleheight);
  // Growing back must not leave the body off the ground.
  EXPECT_TRUE(walker->grounded);
}

TEST_F(StanceRigTest, DeadPlayerDropsToTheLyingHeights) {
  // Neither stance flag is set, so the lying heights can only come from the hit points.
  player->ApplyDamage(150, nullptr, false);
  Steps(2);
  EXPECT_FLOAT_EQ(walker->midPos, walker->proneCamHeight);
  EXPECT_FLOAT_EQ(walker->capsule->height, walker->crouchingCapsuleHeight / 1.15f);
}

}  // namespace
}  // namespace fl::test
