// Barrels: blast timing, fall-off with distance, the line test, chains, pushes, the victims' layers
// and what a barrel leaves when it has gone off.
#include "tests/explosives/explosives_fixture.h"

namespace fl::test {

// Sets off barrels on a flat floor and checks who is hurt, by how much and when. The tests place
// barrels and victims with the fixture's helpers, run a step, bring a barrel to zero hit points
// and wait past its 0.2 s delay before reading hit points, probe hits or velocities. The expected
// damage is 200 × (1 − distance / 15) where nothing blocks the line. The registration stands in
// this source file, not in the shared header, so it is made once although several files include
// DamageProbe.
FL_REGISTER_COMPONENT(DamageProbe)

namespace {

using BarrelTest = ExplosivesTest;

TEST_F(BarrelTest, BarrelAtHalfTheRadiusTakesHalfTheBlastAndGoesOffTooOneDelayLater) {
  ExplosiveObject* first = Barrel("First", {0, 0, 0});
  // Half the radius of 15 gives 100 damage, exactly the hit points of a fresh barrel, so the
  // neighbour is brought to zero with nothing to spare.
  ExplosiveObject* second = Barrel("Second", {7.5f, 0, 0});
  Steps(1);
  first->ApplyDamage(100);
  EXPECT_TRUE(first->detonated);
  Seconds(0.1f);
  EXPECT_FLOAT_EQ(second->hitPoints, 100) << "nothing happens before damageDelay";
  // 0.22 s after the hit the first blast has landed. The neighbour is already marked as detonated,
  // but its own sound and blast wait for its own delay, so there is still one explosion.
  Seconds(0.12f);
  EXPECT_FLOAT_EQ(second->hitPoints, 0) << "200 × (1 − 7.5 / 15)";
  EXPECT_TRUE(second->detonated);
  EXPECT_EQ(StartsOf("explosion"), 1);
  Seconds(0.2f);
  EXPECT_EQ(StartsOf("explosion"), 2) << "the neighbour blows 0.2 s after the first";
}

TEST_F(BarrelTest, DamageFallsOffWithDistanceAndNothingAtTheRim) {
  struct Case {
    float distance;
    float damage;
  };
  // 3 units give 200 × (1 − 0.2) = 160 and 12 units give 40. At 14.96 the plain formula would
  // still yield about 0.53, yet nothing is expected, so the last sliver before the rim counts as
  // no damage.
  const Case cases[] = {{3, 160}, {7.5f, 100}, {12, 40}, {14.96f, 0}, {15, 0}};
  std::vector<BreakableObject*> targets;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Spread round the barrel so that no target shields another.
    float angle = static_cast<float>(i) * 72.0f * kDeg2Rad;
    // Height 1 is also the height of the barrel's centre, so the distance between the two is just
    // the horizontal one from the table.
    Vector3 at{std::cos(angle) * cases[i].distance, 1, std::sin(angle) * cases[i].distance};
    targets.push_back(Target("Target" + std::to_string(i), at));
  }
  ExplosiveObject* barrel = Barrel("Barrel", {0, 0, 0});
  Steps(1);
  barrel->ApplyDamage(1000);
  Seconds(0.3f);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_NEAR(Dealt(targets[i]), cases[i].damage, 0.05f) << "at " << cases[i].distance;
}

TEST_F(BarrelTest, WallShieldsWhatIsBehindIt) {
  // The two targets stand equally far away on opposite sides, so the wall alone accounts for the
  // difference between them.
  BreakableObject* behind = Target("Behind", {5, 1, 0});
  BreakableObject* open = Target("Open", {-5, 1, 0});
  StaticBox("Wall", {2.5f, 1.5f, 0}, {0.3f, 3, 4});
  ExplosiveObject* neighbour = Barrel("Neighbour", {0, 0, 5});
  ExplosiveObject* shielded = Barrel("Shielded", {0, 0, -5});
  StaticBox("Wall2", {0, 1.5f, -2.5f}, {4, 3, 0.3f});
  ExplosiveObject* barrel = Barrel("Barrel", {0, 0, 0});
  Steps(1);
  barrel->ApplyDamage(100);
  // The neighbour goes off as well, but its own blast would come at about 0.4 s. Reading at 0.3 s
  // keeps it out of the targets' totals.
  Seconds(0.3f);
  EXPECT_FLOAT_EQ(Dealt(behind), 0);
  // Near one million floats are 0.0625 apart, so the amount read back may be about 0.03 off the
  // exact 133.33; the tolerance allows for that.
  EXPECT_NEAR(Dealt(open), 200 * (1 - 5 / 15.0f), 0.05f);
  EXPECT_TRUE(neighbour->detonated);
  EXPECT_FALSE(shielded->detonated) << "a wall stops a chain too";
}

TEST_F(BarrelTest, VictimsByLayerPlayerNpcAndOthers) {
  SpawnRig({0, 0, -6});
  Settle();
  player->hitPoints = 1000;
  DamageProbe* npc = Npc("Npc", {6, 0.9f, 0});
  SceneObject* elsewhere = StaticBox("OtherLayer", {-6, 1, 0}, {1, 1, 1});
  elsewhere->SetLayer(7);
  auto* untouched = elsewhere->AddComponent<DamageProbe>();
  ExplosiveObject* barrel = Barrel("Barrel", {0, 0, 0});
  // Layer 7 is put into the mask on purpose: the probe there is within what the blast looks for,
  // so its lack of hits comes from the choice of victims and not from the mask.
  barrel->blastMask = LayerMask::Of({0, 7, 11, 13});
  Steps(1);
  float before = player->hitPoints;
  // Measured before the blast, because the push may move the body afterwards. At about 6 units the
  // damage is about 120, which the 1000 hit points easily cover.
  float distance = (body->transform().position() - barrel->transform().position()).Magnitude();
  barrel->ApplyDamage(100);
  Seconds(0.3f);
  EXPECT_NEAR(before - player->hitPoints, 200 * (1 - distance / 15), 0.5f);
  ASSERT_EQ(npc->hits.size(), 1u);
  float npcDistance = (npc->transform().position() - barrel->transform().position()).Magnitude();
  EXPECT_NEAR(npc->hits[0], 200 * (1 - npcDistance / 15), 0.05f);
  EXPECT_TRUE(untouched->hits.empty()) << "layer 7 takes no damage";
}

TEST_F(BarrelTest, BlastMaskChoosesWhatIsFound) {
  BreakableObject* target = Target("Target", {4, 1, 0});
  ExplosiveObject* barrel = Barrel("Barrel", {0, 0, 0});
  // At about 4 units the target would lose some 147 points; it stands on layer 0, which this mask
  // leaves out.
  barrel->blastMask = LayerMask::Of({5});
  Steps(1);
  barrel->ApplyDamage(100);
  Seconds(0.3f);
  EXPECT_FLOAT_EQ(Dealt(target), 0);
}

TEST_F(BarrelTest, PushIsScaledByMassAndLifts) {
  Rigidbody* light = LooseBox("Light", {4, 0.25f, 0}, 1);
  Rigidbody* heavy = LooseBox("Heavy", {-4, 0.25f, 0}, 20);
  Seconds(0.5f);  // both at rest on the floor
  ExplosiveObject* barrel = Barrel("Barrel", {0, 0, 0});
  Steps(1);
  barrel->ApplyDamage(100);
  // The blast comes at 0.2 s, and one more step lets the push show up as velocity. Waiting longer
  // would let gravity and the floor change the speeds.
  Seconds(0.2f);
  Steps(1);
  Vector3 vl = light->velocity(), vh = heavy->velocity();
  EXPECT_GT(vl.x, 0.5f) << "away from the blast";
  EXPECT_LT(vh.x, -0.5f);
  EXPECT_GT(vl.y, 0.5f) << "the upward modifier lifts";
  EXPECT_NEAR(vl.Magnitude(), vh.Magnitude(), 0.15f * vl.Magnitude()) << "force × mass: same speed";
}

TEST_F(BarrelTest, PlacedBarrelHidesStopsCollidingAndGoesAwayAfterItsSoundFreeingItsMarks) {
  ExplosiveObject* barrel = Barrel("Barrel", {0, 0, 0});
  // The object is destroyed during the test, so it is held by a Ref, which turns false then, and
  // not by a raw pointer.
  Ref<SceneObject> barrelObj = &barrel->object();
  Steps(1);
  // A bullet mark stuck to the barrel.
  StaticBox("Backstop", {0, 1, 8}, {4, 4, 0.5f});
  Steps(1);
  auto hit = engine.Get<Physics>().Raycast({.origin = {0, 1, -5}, .direction = {0, 0, 1}, .maxDistance = 20});
  // The ray has to meet the barrel and not the backstop behind it, or the mark would hang on
  // something that survives.
  ASSERT_TRUE(hit && &hit->collider->object() == barrelObj.get());
  effects->BulletMarks(*hit, false);
  std::vector<SceneObject*> marks = Copies(kDirtMark);
  ASSERT_FALSE(marks.empty());
  barrel->ApplyDamage(100);
  Seconds(0.3f);
  ASSERT_TRUE(barrelObj);
  // Hidden but still alive: the audio source sits on the barrel, so destroying it now would cut
  // the sound off.
  EXPECT_FALSE(barrelObj->GetComponent<MeshRenderer>()->enabled());
  EXPECT_FALSE(barrelObj->GetComponent<BoxCollider>()->enabled());
  Seconds(5);  // the explosion clip is 3.5 s
  EXPECT_FALSE(barrelObj) << "destroyed once the sound has ended";
  EXPECT_EQ(Copies(kDirtMark).size(), marks.size()) << "its marks went back to the pool, not with it";
}

TEST_F(BarrelTest, ArrowStuckInABarrelOutlivesItAndFalls) {
  ExplosiveObject* barrel = Barrel("Barrel", {0, 0, 0});
  // A stuck arrow as the bow leaves it: a child tagged "Usable", kinematic, with a trigger box.
  SceneObject* arrow = engine.CreateObject("Arrow");
  arrow->SetTag("Usable");
  arrow->transform().SetParent(&barrel->transform(), false);
  // The front face of the barrel is at z -0.5, so the arrow's centre is just outside it, at a
  // world height of 1.5. That is why a final height below 1.2 shows a fall.
  arrow->transform().SetLocalPosition({0, 0.5f, -0.55f});
  auto* box = arrow->AddComponent<BoxCollider>();
  box->size = {0.05f, 0.05f, 0.6f};
  box->isTrigger = true;
  arrow->AddComponent<Rigidbody>()->isKinematic = true;
  Ref<SceneObject> arrowRef = arrow;
  Steps(1);
  barrel->ApplyDamage(100);
  Seconds(5);
  ASSERT_TRUE(arrowRef) << "destroyed with its host";
  EXPECT_EQ(arrowRef->transform().parent(), nullptr);
  EXPECT_FALSE(arrowRef->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_FALSE(arrowRef->GetComponent<BoxCollider>()->isTrigger);
  EXPECT_LT(arrowRef->transform().position().y, 1.2f) << "it fell";
}

TEST_F(BarrelTest, PooledExplosiveIsResetAndHandedBackToItsEntry) {
  SceneObject* grenade = engine.CreateObject("Grenade");
  grenade->AddComponent<SphereCollider>()->radius = 0.1f;
  grenade->AddComponent<MeshRenderer>();
  auto* charge = grenade->AddComponent<ExplosiveObject>();
  charge->hitPoints = 50;
  // The original serves as the inactive prefab; the copy made below is the one that is thrown and
  // returned.
  grenade->SetActive(false);
  MultiDimensionalPool entry;
  entry.prefab = grenade;
  entry.poolSize = 1;
  pool->objRegistry.push_back(entry);
  int index = static_cast<int>(pool->objRegistry.size()) - 1;
  SceneObject* copy = engine.Instantiate(*grenade);
  pool->objRegistry.back().pooledObjs.push_back(copy);
  copy->transform().SetParent(pool->myTransform);
  copy->SetActive(true);
  copy->transform().SetPosition({0, 1, 0});
  Steps(1);
  auto* live = copy->GetComponent<ExplosiveObject>();
  // The index marks this copy as belonging to the pool, which makes it go back to that entry where
  // a placed barrel would be destroyed.
  live->objectPoolIndex = index;
  live->ApplyDamage(live->hitPoints + 1);  // a grenade's fuse
  EXPECT_TRUE(live->detonated);
  Seconds(0.3f);
  EXPECT_FALSE(copy->GetComponent<MeshRenderer>()->enabled());
  Seconds(1);
  EXPECT_FALSE(copy->activeSelf()) << "back in the pool";
  EXPECT_EQ(copy->transform().parent(), pool->myTransform);
  // The copy will be used again, so hit points, the detonated flag and the renderer must be as
  // they were before the blast; a flag left set would keep it from going off next time.
  EXPECT_FLOAT_EQ(live->hitPoints, 50);
  EXPECT_FALSE(live->detonated);
  EXPECT_TRUE(copy->GetComponent<MeshRenderer>()->enabled());
}

TEST_F(BarrelTest, ScenesReachItByTheOneArgumentMessage) {
  ExplosiveObject* barrel = Barrel("Barrel", {0, 0, 0});
  Steps(1);
  barrel->object().SendMessage("ApplyDamage", 60.0);
  EXPECT_FLOAT_EQ(barrel->hitPoints, 40);
  EXPECT_FALSE(barrel->detonated);
  // 40 points take the remaining 40 to exactly zero, and zero is enough to set it off.
  barrel->object().SendMessage("ApplyDamage", 40.0);
  EXPECT_TRUE(barrel->detonated);
}

}  // namespace
}  // namespace fl::test
