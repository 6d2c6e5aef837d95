// Bullet time's easing of the time scale and its sound cues, frame by frame at 60 frames per
// second.
#include "player/vitals/bullet_time.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Rig {
  bool active = false;
  bool cuePlayed = false;
  BulletTime bulletTime{active, cuePlayed};
  float timeScale = 1;
  BulletTime::Cue Frame() {
    BulletTime::Eased e = bulletTime.Ease(timeScale, 0.35f, kFrame);
    timeScale = e.timeScale;
    return e.cue;
  }
};

TEST(BulletTime, EasesDownToTheSlowScaleInAboutAFifthOfASecondAndHoldsThere) {
  Rig rig;
  rig.bulletTime.Toggle(2);
  int frames = 0;
  while (rig.timeScale > 0.35f && frames < 100) {
    rig.Frame();
    ++frames;
  }
  // 0.65 to cover at 3 per second of frame time: 13 frames.
  EXPECT_EQ(frames, 13);
  rig.Frame();
  EXPECT_FLOAT_EQ(rig.timeScale, 0.35f);
}

TEST(BulletTime, EasesBackAndSnapsToExactlyOneWithinFiveHundredths) {
  struct Case {
    float from;
    float want;
  };
  for (Case c : std::vector<Case>{{0.35f, 0.4f}, {0.9f, 0.95f}, {0.951f, 1.0f}, {1.04f, 1.0f}, {1.2f, 1.15f}}) {
    Rig rig;
    rig.timeScale = c.from;
    rig.Frame();
    EXPECT_FLOAT_EQ(rig.timeScale, c.want) << "from " << c.from;
  }
}

TEST(BulletTime, EachSlowPhasePlaysOneEnterAndOneExitCue) {
  using Cue = BulletTime::Cue;
  Rig rig;
  EXPECT_EQ(rig.Frame(), Cue::none);  // no exit cue without a slow phase before it
  rig.bulletTime.Toggle(2);
  EXPECT_EQ(rig.Frame(), Cue::entered);
  EXPECT_EQ(rig.Frame(), Cue::none);
  rig.bulletTime.Toggle(2);
  EXPECT_EQ(rig.Frame(), Cue::left);
  EXPECT_EQ(rig.Frame(), Cue::none);
  // Switched on and off between two frames: neither cue.
  rig.bulletTime.Toggle(2);
  rig.bulletTime.Toggle(2);
  EXPECT_EQ(rig.Frame(), Cue::none);
  // The helper keeps its state in the owner's fields.
  rig.bulletTime.Toggle(2);
  rig.Frame();
  EXPECT_TRUE(rig.active);
  EXPECT_TRUE(rig.cuePlayed);
}

TEST(BulletTime, ToggleGivesTheWalkingFactorOfTheNewState) {
  struct Case {
    float sloMo;
    float whenOn;
  };
  for (Case c : std::vector<Case>{{2, 2}, {1, 1}, {0.5f, 1}, {-3, 1}}) {
    Rig rig;
    EXPECT_FLOAT_EQ(rig.bulletTime.Toggle(c.sloMo), c.whenOn) << c.sloMo;
    EXPECT_FLOAT_EQ(rig.bulletTime.Toggle(c.sloMo), 1) << c.sloMo;
  }
  EXPECT_FLOAT_EQ(BulletTime::FixedStep(0.02f, 0.35f), 0.007f);
}

}  // namespace
