// The destructibles of the ten levels in the real gameplay scene: nothing goes off by itself when a
// level starts, mines lie on the ground, one barrel of a group sets off the whole group.
#include <string>
#include <vector>

#include "npc/breakable_object.h"
#include "npc/death_zone.h"
#include "npc/explosive_object.h"
#include "npc/mine_explosion.h"
#include "tests/game/gameplay_fixture.h"

namespace explosives_levels_test {
namespace {

using LevelDestructiblesTest = gameplay_test::GameplaySceneTest;

template <class T>
std::vector<T*> Found(fl::SceneObject& root) {
  return root.GetComponentsInChildren<T>();
}

TEST_F(LevelDestructiblesTest, LevelsStartWithEveryDestructibleIntactAndMinesOnTheGround) {
  struct Expect {
    int level;
    size_t barrels, mines, breakables;
  };
  // Barrels stand in groups in levels 1, 3 and 5 and in pairs inside every warehouse.
  const Expect cases[] = {{1, 3, 0, 1}, {2, 0, 0, 2}, {3, 3, 0, 1}, {4, 4, 3, 0}, {5, 3, 0, 0},
                          {6, 0, 2, 0}, {7, 2, 0, 0}, {8, 0, 0, 5}, {9, 2, 0, 0}, {10, 4, 0, 0}};
  for (const Expect& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    LoadLevel(c.level);
    fl::SceneObject& root = level().object();
    Step(180);  // 3 s: the level-start freeze, bodies settling, civilians standing
    std::vector<ExplosiveObject*> barrels = Found<ExplosiveObject>(root);
    EXPECT_EQ(barrels.size(), c.barrels);
    for (ExplosiveObject* b : barrels) EXPECT_FALSE(b->detonated) << b->object().Path();
    size_t mines = 0;
    for (MineExplosion* m : Found<MineExplosion>(root)) {
      if (m->isRadiusCollider) continue;
      ++mines;
      EXPECT_FALSE(m->detonated) << m->object().Path();
      EXPECT_TRUE(m->hitInit) << m->object().Path() << " found no ground";
      EXPECT_NEAR(m->transform().position().y, 0, 0.05f) << m->object().Path();
    }
    EXPECT_EQ(mines, c.mines);
    std::vector<BreakableObject*> breakables = Found<BreakableObject>(root);
    EXPECT_EQ(breakables.size(), c.breakables);
    for (BreakableObject* b : breakables) EXPECT_FALSE(b->broken) << b->object().Path();
    EXPECT_EQ(Found<InstantDeathCollider>(root).size(), c.level == 9 ? 1u : 0u);
    engine.DestroyAllObjects();
  }
}

TEST_F(LevelDestructiblesTest, OneBarrelOfAGroupSetsOffTheGroup) {
  for (int n : {1, 3, 5}) {
    SCOPED_TRACE("level " + std::to_string(n));
    LoadLevel(n);
    Step(30);
    std::vector<ExplosiveObject*> barrels = Found<ExplosiveObject>(level().object());
    ASSERT_EQ(barrels.size(), 3u);
    barrels[0]->object().SendMessage("ApplyDamage", 100.0);
    Step(40);
    for (ExplosiveObject* b : barrels) EXPECT_TRUE(b->audioPlayed) << b->object().Path();
    engine.DestroyAllObjects();
  }
}

}  // namespace
}  // namespace explosives_levels_test
