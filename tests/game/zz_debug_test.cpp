/*
 * Loads level 3, or the level number in the LV environment variable, sets the Vertical axis to 0.6
 * and prints the player's position and the level time after each of 30 one-second steps.
 */
#include "gameplay_fixture.h"
#include "platform/input/input.h"
#include <cstdio>
namespace gameplay_test {
TEST_F(GameplaySceneTest, DebugWalk) {
  int lv = std::getenv("LV") ? atoi(std::getenv("LV")) : 3;
  LoadLevel(lv);
  engine.Get<fl::Input>().SetAxis("Vertical", 0.6f);
  for (int s = 0; s < 30; ++s) {
    StepSeconds(1);
    fl::SceneObject* p = Object("/Player");
    auto pos = p->transform().position();
    std::printf("t=%d pos=%.2f %.2f %.2f time=%.1f\n", s + 1, pos.x, pos.y, pos.z, level().time);
  }
  for (auto& l : logLines) if (l.find("Timing") == std::string::npos) std::printf("LOG %s\n", l.c_str());
}
}
