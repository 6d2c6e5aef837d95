// The player's typed links to the rest of the shooter core: found once at start, and a rig without
// a component it requires says so at load time instead of running on defaults.
#include <string>

#include "tests/player/player_fixture.h"
#include "weapons/cam_and_weap_anims.h"
#include "weapons/ironsights.h"
#include "weapons/player_weapons.h"

namespace fl::test {
namespace {

// Spawns the player rig on a floor and checks the links its components look up in each other,
// first in the complete rig and then with one required component removed before start. Failures
// are recognised by the text of the log line, so these tests depend on its wording.
class LinksTest : public PlayerTest {
 protected:
  void SetUp() override { Floor(); }
};

TEST_F(LinksTest, TheRigsComponentsFindEachOtherWithoutErrors) {
  SpawnRig();
  EXPECT_FALSE(Logged("needs")) << "a rig component reported a missing link";
  EXPECT_NE(player->IronsightsComponent.get(), nullptr);
  EXPECT_NE(player->PlayerWeaponsComponent.get(), nullptr);
  // Camera and player must share the same Ironsights object, not merely have one each.
  EXPECT_EQ(camera->IronsightsComponent.get(), player->IronsightsComponent.get());
  EXPECT_NE(camera->CamAndWeapAnimsComponent.get(), nullptr);
  EXPECT_NE(walker->FootstepsComponent.get(), nullptr);
}

TEST_F(LinksTest, AMissingRequiredComponentIsALoadTimeErrorNamingTheObject) {
  struct Case {
    const char* object;
    std::string component;
    const char* expected;
  };
  // The component that complains may sit on a different object from the missing one: PlayerWeapons
  // is removed from the weapons object, but the player reports it.
  for (const Case& c : {Case{"/PlayerRig/Player", "Ironsights", "FPSPlayer on \"/Player\" needs an Ironsights"},
                        Case{"/PlayerRig/Look", "CamAndWeapAnims", "CameraControl on \"/Look/Main Camera\" needs a CamAndWeapAnims"},
                        Case{"/PlayerRig/Look/Weapons", "PlayerWeapons", "FPSPlayer on \"/Player\" needs a PlayerWeapons"}}) {
    SCOPED_TRACE(c.component);
    engine.DestroyAllObjects();
    // The log is cleared for each case so that a message from an earlier one cannot satisfy the
    // check.
    logLines.clear();
    Floor();
    std::string error;
    SceneObject* root = engine.scenes().InstantiateTemplate("PlayerRig", nullptr, &error);
    ASSERT_NE(root, nullptr) << error;
    SceneObject* holder = engine.FindByPath(c.object);
    ASSERT_NE(holder, nullptr);
    Component* gone = holder->GetComponentByName(c.component);
    ASSERT_NE(gone, nullptr);
    // Removed before the first step, so the lookup at start no longer finds it.
    engine.Destroy(gone);
    Steps(2);
    EXPECT_TRUE(Logged(c.expected)) << "log did not name the missing " << c.component;
  }
}

}  // namespace
}  // namespace fl::test
