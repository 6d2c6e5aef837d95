// Land mines, breakable and falling objects, damage zones and death zones.
#include "npc/mine_content_check.h"
#include "tests/explosives/explosives_fixture.h"

namespace fl::test {
namespace {

// Checks land mines first, then breakable crates, a hanging object, damage zones and death zones.
// A mine is built from two objects that both carry MineExplosion: the body, which explodes, and a
// child trigger sphere marked with isRadiusCollider, which notices who comes near. Something
// entering the sphere makes the mine beep and blow a moment later, while damage makes it explode
// at once, with the harm following after damageDelay. The tests take one of these two routes and
// then read the started sounds, the hit points and whether the object still exists.
class MineTest : public ExplosivesTest {
 protected:
  // A mine lying on the floor at `at` with a proximity sphere of radius 1.
  MineExplosion* Mine(Vector3 at, int layer = 0) {
    SceneObject* o = engine.CreateObject("Mine");
    o->SetLayer(layer);
    // It starts half a unit above the floor, so finding it at height 0 later shows that the mine
    // moved itself down.
    o->transform().SetPosition(at + Vector3{0, 0.5f, 0});
    o->AddComponent<BoxCollider>()->size = {0.4f, 0.1f, 0.4f};
    o->AddComponent<MeshRenderer>();
    auto* mine = o->AddComponent<MineExplosion>();
    mine->explosionFX = Clip("explosion");
    mine->beepFx = Clip("mine_beep");
    mine->blastMask = LayerMask::Of({0, 5, 11, 13});
    // The search for the ground looks at layer 0 alone, so bodies on other layers are not taken
    // for ground.
    mine->initPosMask = LayerMask::Of({0});
    SceneObject* sphere = engine.CreateObject("Radius");
    sphere->transform().SetParent(&o->transform(), false);
    auto* trigger = sphere->AddComponent<SphereCollider>();
    trigger->radius = 1;
    trigger->isTrigger = true;
    sphere->AddComponent<MineExplosion>()->isRadiusCollider = true;
    // The component of the body, not the one on the sphere; flags such as triggered and detonated
    // are read from it.
    return mine;
  }
};

TEST_F(MineTest, SettlesOnTheGroundAndReadsItsSphere) {
  MineExplosion* mine = Mine({3, 0, 3});
  Steps(1);
  EXPECT_TRUE(mine->hitInit);
  EXPECT_NEAR(mine->transform().position().y, 0, 1e-3f);
  // The radius is never set on the mine here; it comes from the collider of the child sphere.
  EXPECT_FLOAT_EQ(mine->radius, 1);
}

TEST_F(MineTest, SteppedOnItBeepsThenBlowsFullDamageOnEverythingInReachWithLineOfSight) {
  MineExplosion* mine = Mine({0, 0, 0});
  BreakableObject* near = Target("Near", {1.2f, 0.5f, 0});
  // 1.3 units away is within the reach of 1.5, so the wall is what keeps the damage at zero. The
  // far target's centre, 2 units away, lies outside it.
  BreakableObject* shielded = Target("Shielded", {0, 0.5f, -1.3f});
  StaticBox("Wall", {0, 0.5f, -0.8f}, {2, 1, 0.1f});
  BreakableObject* outOfReach = Target("Far", {-2, 0.5f, 0});
  // The mine settles before the stone is added, so it is the stone that sets it off.
  Steps(2);
  LooseBox("Stone", {0, 0.6f, 0.7f}, 2);  // drops onto the sphere's edge
  Seconds(0.1f);
  EXPECT_TRUE(mine->triggered);
  EXPECT_EQ(StartsOf("mine_beep"), 1);
  EXPECT_EQ(StartsOf("explosion"), 0);
  Seconds(0.2f);
  EXPECT_EQ(StartsOf("explosion"), 1);
  EXPECT_FLOAT_EQ(Dealt(near), 200) << "no fall-off within 1.5 × the sphere";
  EXPECT_FLOAT_EQ(Dealt(shielded), 0);
  EXPECT_FLOAT_EQ(Dealt(outOfReach), 0);
  EXPECT_FALSE(mine->GetComponent<BoxCollider>()->enabled());
  Seconds(5);
  EXPECT_FALSE(mine->IsDestroyed()) << "a stepped-on mine stays, hidden";
}

TEST_F(MineTest, PlayerWalkingInSetsItOffAndTakesTheFullBlast) {
  SpawnRig({0, 0, -3});
  Settle();
  player->hitPoints = 500;
  MineExplosion* mine = Mine({0, 0, 0});
  Steps(2);
  // Placed 0.8 to the side of the mine, inside the sphere's radius of 1. The full 200 comes off
  // whatever the distance, so 500 becomes 300.
  body->transform().SetPosition({0, 1, -0.8f});
  Seconds(0.5f);
  EXPECT_TRUE(mine->triggered);
  EXPECT_FLOAT_EQ(player->hitPoints, 300);
}

TEST_F(MineTest, NpcWalkingInSetsItOff) {
  MineExplosion* mine = Mine({0, 0, 0});
  DamageProbe* npc = Npc("Npc", {3, 0.9f, 0});
  Steps(2);
  auto* body = npc->GetComponent<Rigidbody>();
  // 60 steps of 0.05 cover the whole 3 units to the mine. The box, 0.3 from centre to side,
  // touches the sphere after about 1.7 units, or 34 steps, so the limit is reached only if the
  // trigger fails.
  for (int i = 0; i < 60 && !mine->triggered; ++i) {
    body->MovePosition(npc->transform().position() + Vector3{-0.05f, 0, 0});
    Steps(1);
  }
  EXPECT_TRUE(mine->triggered);
  Seconds(0.3f);
  ASSERT_EQ(npc->hits.size(), 1u);
  EXPECT_FLOAT_EQ(npc->hits[0], 200);
}

TEST_F(MineTest, ShotMineBlowsAtOnceAndRemovesItselfAfterItsSound) {
  MineExplosion* mine = Mine({0, 0, 0});
  DamageProbe* npc = Npc("Npc", {1.35f, 0.9f, 0});  // outside the sphere, inside the reach
  Steps(2);
  // The mine destroys itself during the test, so a Ref is needed to ask about it afterwards.
  Ref<SceneObject> mineObj = &mine->object();
  mine->object().SendMessage("ApplyDamage", 1.0);
  EXPECT_TRUE(mine->detonated);
  EXPECT_FALSE(mine->triggered);
  EXPECT_EQ(StartsOf("explosion"), 1) << "a shot mine explodes at once";
  EXPECT_EQ(StartsOf("mine_beep"), 0);
  EXPECT_TRUE(npc->hits.empty()) << "damage follows damageDelay later";
  Seconds(0.25f);
  ASSERT_EQ(npc->hits.size(), 1u);
  EXPECT_FLOAT_EQ(npc->hits[0], 200);
  // The mine object still exists here because it waits for its sound to finish, so it can be hit
  // again; the detonated state must keep a second explosion from starting.
  mine->ApplyDamage(1);  // later hits change nothing
  EXPECT_EQ(StartsOf("explosion"), 1);
  Seconds(5);
  EXPECT_FALSE(mineObj);
}

TEST_F(MineTest, ShotMineWithALongDelayAndNoSoundStillDealsItsBlastBeforeGoing) {
  MineExplosion* mine = Mine({0, 0, 0});
  // With no clip there is no sound to wait for, so the pending damage alone must keep the mine
  // alive. It is looked for at 1.0 s, before the blast at 1.2 s, and again at 2.0 s, when it
  // should be gone.
  mine->explosionFX = {};
  mine->damageDelay = 1.2f;  // longer than the clean-up's first looks
  DamageProbe* npc = Npc("Npc", {1.35f, 0.9f, 0});
  Steps(2);
  Ref<SceneObject> mineObj = &mine->object();
  mine->ApplyDamage(1);
  Seconds(1.0f);
  EXPECT_TRUE(mineObj);
  Seconds(0.4f);
  EXPECT_EQ(npc->hits.size(), 1u);
  Seconds(0.6f);
  EXPECT_FALSE(mineObj);
}

TEST_F(MineTest, ContentCheckReportsAMineThatSetsItselfOff) {
  struct Case {
    int layer;
    bool body;
    bool reported;
  };
  // The mine's own box lies inside its own sphere. On layers 11 and 13, or with a rigid body, that
  // box would itself count as something stepping in; a plain box on layer 0 does not.
  for (Case c : {Case{0, false, false}, Case{11, false, true}, Case{13, false, true}, Case{0, true, true}}) {
    MineExplosion* mine = Mine({0, 0, 0}, c.layer);
    if (c.body) mine->object().AddComponent<Rigidbody>()->isKinematic = true;
    std::vector<std::string> problems;
    CheckMineTriggerMasks("Level.json", {&mine->object()}, problems);
    EXPECT_EQ(problems.size(), c.reported ? 1u : 0u) << "layer " << c.layer << " body " << c.body;
    if (!problems.empty()) {
      EXPECT_NE(problems[0].find("Level.json: /Mine"), std::string::npos) << problems[0];
    }
    engine.Destroy(&mine->object());
    Steps(1);
  }
}

TEST_F(ExplosivesTest, BreakableShattersOnceHidesAndGoesWhenItsShardsHaveLanded) {
  BreakableObject* crate = Target("Crate", {0, 0.5f, 3}, 150);
  crate->object().AddComponent<MeshRenderer>();
  auto* shards = crate->object().AddComponent<ParticleSystem>();
  shards->emissionRate = 12;
  shards->startLifetime = 0.5f;
  shards->playOnAwake = false;
  shards->Stop(true);  // a burst only, as the content's emitters are
  Ref<SceneObject> crateObj = &crate->object();
  Steps(1);
  crate->ApplyDamage(100);
  EXPECT_FALSE(crate->broken);
  // 150 less 100 leaves 50, so this second hit brings the crate to exactly zero, which is enough
  // to break it.
  crate->ApplyDamage(50);
  EXPECT_TRUE(crate->broken);
  EXPECT_EQ(shards->particleCount(), 12);
  EXPECT_FALSE(crateObj->GetComponent<MeshRenderer>()->enabled());
  EXPECT_FALSE(crateObj->GetComponent<BoxCollider>()->enabled());
  crate->ApplyDamage(50);
  EXPECT_EQ(shards->particleCount(), 12) << "breaks once";
  // The shards live 0.5 s: at 0.3 s they are still in the air, and at 0.9 s they are gone and the
  // crate may go too.
  Seconds(0.3f);
  EXPECT_TRUE(crateObj) << "waits while shards fly";
  Seconds(0.6f);
  EXPECT_FALSE(crateObj);
}

TEST_F(ExplosivesTest, HangingObjectDropsWhenShot) {
  SceneObject* apple = StaticBox("Apple", {0, 3, 0}, {0.2f, 0.2f, 0.2f});
  auto* bodyOfApple = apple->AddComponent<Rigidbody>();
  bodyOfApple->useGravity = false;
  auto* fall = apple->AddComponent<AppleFall>();
  Seconds(0.5f);
  EXPECT_NEAR(apple->transform().position().y, 3, 1e-3f);
  // The amount does not matter, the message alone releases the object. Half a second of free fall
  // is about 1.2 units, well past the limit of 2.5 checked below.
  apple->SendMessage("ApplyDamage", 0.0);
  EXPECT_TRUE(bodyOfApple->useGravity);
  Seconds(0.5f);
  EXPECT_LT(apple->transform().position().y, 2.5f);
  (void)fall;
}

TEST_F(ExplosivesTest, DamageZoneTicksOnceForEveryoneInsideSharingItsTimer) {
  SceneObject* zone = engine.CreateObject("Zone");
  zone->transform().SetPosition({0, 1, 0});
  auto* box = zone->AddComponent<BoxCollider>();
  box->size = {6, 2, 6};
  box->isTrigger = true;
  auto* damageZone = zone->AddComponent<DamageZone>();
  damageZone->damage = 5;
  DamageProbe* first = Npc("First", {-1, 0.9f, 0});
  DamageProbe* second = Npc("Second", {1, 0.9f, 0});
  DamageProbe* outside = Npc("Outside", {10, 0.9f, 0});
  Seconds(0.2f);
  // The zone may pick either of the two, so their hits are added together. With a timer for each
  // of them there would already be two.
  EXPECT_EQ(first->hits.size() + second->hits.size(), 1u) << "one tick, one victim";
  Seconds(1.75f);
  EXPECT_EQ(first->hits.size() + second->hits.size(), 2u) << "the next tick after delay";
  EXPECT_TRUE(outside->hits.empty());
  for (float h : first->hits) EXPECT_FLOAT_EQ(h, 5);
}

TEST_F(ExplosivesTest, DamageZoneHurtsThePlayerEveryDelay) {
  // The player is already standing there when the zone appears, so being inside is enough and no
  // walk across the edge is needed.
  SpawnRig({0, 0, 0});
  Settle();
  SceneObject* zone = engine.CreateObject("Zone");
  zone->transform().SetPosition({0, 1, 0});
  auto* box = zone->AddComponent<BoxCollider>();
  box->size = {4, 2, 4};
  box->isTrigger = true;
  zone->AddComponent<DamageZone>()->damage = 10;
  Seconds(0.1f);
  EXPECT_FLOAT_EQ(player->hitPoints, 90);
  // 1.6 s after the zone appeared the delay has not yet run out; at 2.0 s it has, and the second
  // 10 points are gone.
  Seconds(1.5f);
  EXPECT_FLOAT_EQ(player->hitPoints, 90);
  Seconds(0.4f);
  EXPECT_FLOAT_EQ(player->hitPoints, 80);
}

TEST_F(ExplosivesTest, DeathZoneKillsEvenAnInvulnerablePlayerAndRemovesBodies) {
  struct Case {
    bool killInvulnerable;
    bool dies;
  };
  for (Case c : {Case{true, true}, Case{false, false}}) {
    SpawnRig({0, 0, -10});
    Settle();
    player->invulnerable = true;
    SceneObject* pit = engine.CreateObject("Pit");
    pit->transform().SetPosition({0, 1, 0});
    auto* box = pit->AddComponent<BoxCollider>();
    box->size = {4, 2, 4};
    box->isTrigger = true;
    pit->AddComponent<InstantDeathCollider>()->killInvulnerable = c.killInvulnerable;
    Rigidbody* crate = LooseBox("Crate", {1, 0.25f, 1}, 1);
    Steps(2);
    // The invulnerable player is put inside after the zone has run for two steps. The crate was in
    // the zone from the start and is switched off in both cases, whatever killInvulnerable says.
    body->transform().SetPosition({0, 1, 0});
    Seconds(0.1f);
    EXPECT_EQ(player->hitPoints < 1, c.dies) << "killInvulnerable " << c.killInvulnerable;
    EXPECT_FALSE(crate->object().activeSelf());
    // This also removes the floor, the pool and the effects made by the fixture's constructor, so
    // they are built again before the next case spawns its rig.
    engine.DestroyAllObjects();
    Floor();
    MakePool();
    MakeEffects();
  }
}

}  // namespace
}  // namespace fl::test
