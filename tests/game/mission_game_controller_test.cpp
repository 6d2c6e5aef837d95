// GameController's look sensitivity: seeded once, applied at creation and when changed.
#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "game/gameplay/game_controller.h"
#include "mission_fixture.h"
#include "player/smooth_mouse_look.h"

namespace mission_test {
namespace {

class GameControllerTest : public MissionTest {
 protected:
  GameControllerTest() { look = Make("Look")->AddComponent<SmoothMouseLook>(); }
  GameController* MakeController(bool linked = true) {
    fl::SceneObject* o = Make("GameController", nullptr, false);
    auto* c = o->AddComponent<GameController>();
    if (linked) c->smoothMouseLookComponent = look;
    o->SetActive(true);
    return c;
  }
  SmoothMouseLook* look = nullptr;
};

TEST_F(GameControllerTest, TheFirstGameplaySceneSeedsPointNine) {
  EXPECT_FALSE(prefs().HasKey("Sensitivity"));
  MakeController();
  EXPECT_FLOAT_EQ(prefs().GetFloat("Sensitivity", -1), 0.9f);
  EXPECT_FLOAT_EQ(look->sensitivity, 0.9f);
  EXPECT_FLOAT_EQ(look->sensitivityAmt, 0.9f);
}

TEST_F(GameControllerTest, AStoredValueIsUsedAsItIsZeroIncluded) {
  for (float stored : {0.0f, 2.5f, 10.0f}) {
    prefs().SetFloat("Sensitivity", stored);
    MakeController();
    EXPECT_FLOAT_EQ(look->sensitivity, stored);
    EXPECT_FLOAT_EQ(prefs().GetFloat("Sensitivity", -7), stored) << "not re-seeded";
  }
}

TEST_F(GameControllerTest, ADamagedStoredValueIsReadWithinRangeAndLogged) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, float> cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0.9f}, {inf, 0.9f}, {-inf, 0.9f},
                                           {1e30f, 10.0f}, {-1.0f, 0.0f}};
  for (auto [stored, read] : cases) {
    prefs().SetFloat("Sensitivity", stored);
    MakeController();
    EXPECT_FLOAT_EQ(look->sensitivity, read) << stored;
    EXPECT_TRUE(Logged("Stored Sensitivity")) << stored;
  }
}

TEST_F(GameControllerTest, ChangingTheSensitivityStoresAndAppliesItAtOnce) {
  GameController* c = MakeController();
  c->object().SendMessage("CHANGESensitivity", 3.25);
  EXPECT_FLOAT_EQ(prefs().GetFloat("Sensitivity"), 3.25f);
  EXPECT_FLOAT_EQ(look->sensitivity, 3.25f);
  EXPECT_FLOAT_EQ(look->sensitivityAmt, 3.25f);
  c->CHANGESensitivity(40);  // no range check
  EXPECT_FLOAT_EQ(look->sensitivity, 40);
}

TEST_F(GameControllerTest, AnUnlinkedControllerFindsTheSceneLookComponent) {
  prefs().SetFloat("Sensitivity", 1.75f);
  GameController* c = MakeController(false);
  EXPECT_EQ(c->smoothMouseLookComponent.get(), look);
  EXPECT_FLOAT_EQ(look->sensitivity, 1.75f);
}

TEST_F(GameControllerTest, WithoutWeaponsThereIsNothingToCycle) {
  GameController* c = MakeController();
  EXPECT_TRUE(c->UnlockedWeapons.empty());
  c->NextWeapon();
  EXPECT_EQ(c->currentWeaponIndex, 0);
  c->UnlockedWeaponsIndex = {2, 4, 6};
  const int expected[] = {1, 2, 0, 1};
  for (int e : expected) {
    c->NextWeapon();
    EXPECT_EQ(c->currentWeaponIndex, e);
  }
}

}  // namespace
}  // namespace mission_test
