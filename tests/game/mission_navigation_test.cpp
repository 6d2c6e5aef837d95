// The chosen level's geometry makes the navigation mesh the soldiers will walk on.
#include <gtest/gtest.h>

#include "gameplay_fixture.h"
#include "platform/nav/navigation_system.h"

namespace gameplay_test {
namespace {

TEST_F(GameplaySceneTest, TheActivatedLevelIsBakedIntoTheNavigationMesh) {
  for (int n : {1, 6}) {
    LoadLevel(n);
    const fl::NavMeshPtr& mesh = engine.Get<fl::NavigationSystem>().navMesh();
    ASSERT_TRUE(mesh) << "level " << n;
    fl::SceneObject* start = level().PlayerPOS.get();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(mesh->SamplePosition(start->transform().position(), 2.0f).has_value()) << "level " << n;
  }
}

}  // namespace
}  // namespace gameplay_test
