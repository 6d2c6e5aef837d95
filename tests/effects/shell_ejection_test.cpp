// Shell cases on the real player rig: riding with the weapon, falling free, taking over the
// player's velocity, the bounce sound and the return to the pool.
#include "platform/physics/box_collider.h"
#include "tests/effects/effects_fixture.h"
#include "weapons/shell_ejection.h"

namespace fl::test {
namespace {

class ShellTest : public EffectsTest {
 protected:
  void SetUp() override {
    Floor();
    SpawnRig();
    Settle();
    gun = engine.CreateObject("Gun");
    gun->transform().SetParent(&camera->transform(), false);
    // High above the head, so that a case falls for a while before it lands.
    gun->transform().SetLocalPosition({0.2f, 3.0f, 0.5f});
  }
  // A case as the weapon's shell step leaves it: parented to the gun, linked, then armed.
  ShellEjection* Throw() {
    SceneObject* c = engine.CreateObject("Case");
    c->transform().SetParent(&gun->transform(), false);
    c->AddComponent<BoxCollider>()->size = {0.01f, 0.01f, 0.04f};
    auto* body = c->AddComponent<Rigidbody>();
    body->mass = 0.01f;
    physics->IgnoreCollision(*c->GetComponent<Collider>(), *walker->capsule);
    auto* shell = c->AddComponent<ShellEjection>();
    shell->shellSounds = {Clip("shell_drop_1")};
    shell->playerObj = body->object().engine().FindWithTag("Player");
    shell->gunObj = gun;
    shell->PlayerRigidbodyComponent = rigidbody;
    shell->RigidbodyComponent = body;
    shell->InitializeShell();
    return shell;
  }
  Vector3 Horizontal(Vector3 v) { return {v.x, 0, v.z}; }

  SceneObject* gun = nullptr;
};

TEST_F(ShellTest, ThrownWhileSprintingItFallsFreeAtOnceWithoutThePlayersVelocity) {
  input->SetAxis("Vertical", 1);
  Seconds(1.0f);
  walker->sprintActive = true;
  walker->cancelSprint = false;
  ShellEjection* shell = Throw();
  EXPECT_FALSE(shell->parentState);
  EXPECT_EQ(shell->transform().parent(), nullptr);
  Steps(1);
  EXPECT_LT(Horizontal(shell->RigidbodyComponent->velocity()).Magnitude(), 0.5f);
}

TEST_F(ShellTest, ThrownWhileWalkingItRidesHalfASecondThenTakesTheHorizontalVelocity) {
  input->SetAxis("Vertical", 1);
  Seconds(1.0f);
  ASSERT_TRUE(walker->moving);
  ASSERT_FALSE(walker->sprintActive);
  ShellEjection* shell = Throw();
  Seconds(0.4f);
  EXPECT_TRUE(shell->parentState);
  EXPECT_EQ(shell->transform().parent(), &gun->transform());
  Seconds(0.2f);
  ASSERT_FALSE(shell->parentState);
  EXPECT_EQ(shell->transform().parent(), nullptr);
  Steps(1);
  Vector3 player = Horizontal(rigidbody->velocity());
  ASSERT_GT(player.Magnitude(), 1.0f);
  EXPECT_NEAR((Horizontal(shell->RigidbodyComponent->velocity()) - player).Magnitude(), 0, 0.6f);
}

TEST_F(ShellTest, FirstBounceSoundsOnceAndTheCaseReturnsToThePoolAfterItsTime) {
  MakePool();
  MultiDimensionalPool cases;
  SceneObject* prefab = engine.CreateObject("CaseTemplate");
  prefab->SetActive(false);
  cases.prefab = prefab;
  cases.poolSize = 1;
  pool->objRegistry.push_back(cases);
  int caseEntry = static_cast<int>(pool->objRegistry.size()) - 1;

  ShellEjection* shell = Throw();
  shell->RBPoolIndex = caseEntry;
  // Recycling only takes back the entry's own copies: hand it the thrown case.
  pool->objRegistry.back().pooledObjs = {&shell->object()};
  Seconds(2.0f);  // falls to the floor and bounces
  EXPECT_EQ(StartsOf("shell_drop_1"), 1);
  EXPECT_FALSE(shell->soundState);
  EXPECT_TRUE(shell->object().activeSelf());
  Seconds(3.2f);
  EXPECT_FALSE(shell->object().activeSelf());
  EXPECT_EQ(shell->transform().parent(), &pool->transform());
  EXPECT_EQ(StartsOf("shell_drop_1"), 1);
}

}  // namespace
}  // namespace fl::test

namespace fl::test {
namespace {

// The under-water test looks at the player, for the player's and NPCs' shots alike.
TEST_F(ShellTest, WithThePlayersHeadUnderWaterShotsTrailBubblesInsteadOfTracers) {
  SceneObject* fx = engine.CreateObject("Effects");
  auto* effects = fx->AddComponent<WeaponEffects>();
  auto emitter = [&](const char* name) {
    auto* ps = engine.CreateObject(name)->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->emissionRate = 3;
    return ps;
  };
  ParticleSystem* tracer = emitter("Tracer");
  ParticleSystem* bubbles = emitter("Bubbles");
  effects->playerTracerParticles = tracer;
  effects->npcTracerParticles = tracer;
  effects->bubbleParticles = bubbles;
  Steps(1);
  ASSERT_EQ(effects->FPSWalkerComponent.get(), walker);
  for (bool isPlayer : {true, false}) {
    walker->holdingBreath = true;
    effects->BulletTracers({1, 0, 0}, {0, 1, 0}, 2, 0.5f, isPlayer);
  }
  EXPECT_EQ(tracer->particleCount(), 0);
  EXPECT_EQ(bubbles->particleCount(), 6);
  EXPECT_EQ(bubbles->transform().position(), Vector3(-0.5f, 1, 0));
  EXPECT_NEAR(Vector3::Dot(bubbles->transform().forward(), {1, 0, 0}), 1, 1e-4f);
}

}  // namespace
}  // namespace fl::test
