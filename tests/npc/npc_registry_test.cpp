// The registry's choice of a target by faction and distance, the sneak factors for a crouching or
// prone player, and removal that leaves no entry of the dead NPC behind.
#include "tests/npc/npc_fixture.h"

namespace fl::test {
namespace {

class RegistryTest : public NpcTest {
 protected:
  // An NPC that only takes part in the registry: no start-up, no routines.
  AI* Npc(Vector3 at, int faction, const std::string& name) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetPosition(at);
    AI* ai = o->AddComponent<AI>();
    ai->spawned = true;
    ai->factionNum = faction;
    return ai;
  }
};

TEST_F(RegistryTest, FactionsDecideWhoMayBeTargeted) {
  struct Case {
    int searcher, other;
    bool may;
  } cases[] = {{1, 1, false}, {1, 2, true}, {1, 3, true}, {2, 1, true}, {2, 2, false}, {2, 3, true},
               {3, 1, true},  {3, 2, true}, {3, 3, false}, {4, 1, false}, {4, 2, false}};
  for (const Case& c : cases)
    EXPECT_EQ(NPCRegistry::MayTarget(c.searcher, c.other), c.may) << c.searcher << " -> " << c.other;
}

TEST_F(RegistryTest, TheNearestEnemyOrThePlayerWhenNearerIsChosen) {
  SpawnArmedPlayer({20, 0, 0});
  Steps(1);
  AI* searcher = Npc({0, 0, 0}, 2, "Searcher");
  AI* friendlyFar = Npc({25, 0, 0}, 1, "FriendlyFar");
  AI* friendlyNear = Npc({0, 0, 10}, 1, "FriendlyNear");
  AI* sameSide = Npc({2, 0, 0}, 2, "SameSide");
  Steps(1);  // all register at start
  ASSERT_EQ(registry->Npcs.size(), 4u);

  // The player at 20 is nearer than the friendly at 25, but the friendly at 10 is nearest.
  registry->FindClosestTarget(&searcher->object(), searcher, {0, 0, 0}, 30, 2);
  EXPECT_EQ(searcher->TargetAIComponent.get(), friendlyNear);
  EXPECT_EQ(searcher->target.get(), &friendlyNear->object());

  engine.Destroy(&friendlyNear->object());
  Steps(1);
  registry->FindClosestTarget(&searcher->object(), searcher, {0, 0, 0}, 30, 2);
  EXPECT_EQ(searcher->target.get(), body);
  EXPECT_EQ(searcher->TargetAIComponent.get(), nullptr);

  // A friendly searcher never picks the player, however near: the nearer of the two hostiles.
  friendlyFar->transform().SetPosition({22, 0, 0});
  registry->FindClosestTarget(&friendlyFar->object(), friendlyFar, {22, 0, 0}, 30, 1);
  EXPECT_EQ(friendlyFar->TargetAIComponent.get(), sameSide);
}

TEST_F(RegistryTest, ASneakingPlayerIsNoticedOnlyCloser) {
  struct Case {
    const char* stance;
    bool crouched, prone, heard;
    float playerDistance;
    bool noticed;
  } cases[] = {
      {"standing at 20", false, false, false, 20, true},
      {"crouching at 20 (noticed within 12)", true, false, false, 20, false},
      {"crouching at 11", true, false, false, 11, true},
      {"prone at 10 (noticed within 9)", false, true, false, 10, false},
      {"prone at 8", false, true, false, 8, true},
      {"crouching at 20, heard", true, false, true, 20, true},
  };
  SpawnArmedPlayer({0, 0, 20});
  Steps(1);
  AI* searcher = Npc({0, 0, 0}, 2, "Searcher");
  Steps(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stance);
    walker->crouched = c.crouched;
    walker->prone = c.prone;
    searcher->heardPlayer = c.heard;
    searcher->target = nullptr;
    body->transform().SetPosition({0, 0, c.playerDistance});
    registry->FindClosestTarget(&searcher->object(), searcher, {0, 0, 0}, 30, 2);
    EXPECT_EQ(searcher->target.get() == body, c.noticed);
  }
}

TEST_F(RegistryTest, UnregisteringRemovesEveryEntryOfTheNpcAndKeepsTheOthers) {
  AI* a = Npc({0, 0, 0}, 2, "A");
  AI* b = Npc({1, 0, 0}, 2, "B");
  Steps(1);
  registry->Npcs = {a, a, b, a};
  registry->UnregisterNPC(a);
  ASSERT_EQ(registry->Npcs.size(), 1u);
  EXPECT_EQ(registry->Npcs[0].get(), b);
}

}  // namespace
}  // namespace fl::test
