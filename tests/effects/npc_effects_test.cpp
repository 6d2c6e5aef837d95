// A soldier's shot through the scene's impact effects (the game's own template): blood where it
// hits another soldier, the surface's impact where it meets a wall, none on the player, and a
// tracer from its muzzle every time.
#include <gtest/gtest.h>

#include "platform/render/particle_system.h"
#include "tests/npc/npc_fixture.h"
#include "weapons/weapon_effects.h"

namespace fl::test {
namespace {

// Fires single soldier shots on command and follows them from NPCAttack into the shared
// WeaponEffects, which chooses the impact and emits the tracer. SetUp instantiates the effects
// template before a test spawns soldiers, so a soldier's attack already holds the component when
// Shooter() checks it; the last test reverses that order. Results are read from impactObj and from
// particle counts, which start at zero in each test.
class NpcEffectsTest : public NpcTest {
 protected:
  void SetUp() override {
    std::string error;
    SceneObject* o = engine.scenes().InstantiateTemplate("ImpactEffects", nullptr, &error);
    ASSERT_NE(o, nullptr) << error;
    effects = o->GetComponent<WeaponEffects>();
  }

  // Adds up the emitters on direct children only; children without a ParticleSystem are skipped.
  static int Particles(SceneObject* impact) {
    int n = 0;
    for (Transform* child : impact->transform().children())
      if (auto* ps = child->object().GetComponent<ParticleSystem>()) n += ps->particleCount();
    return n;
  }
  int Tracers() const { return effects->npcTracerParticles->particleCount(); }

  // A soldier that stands and shoots only when told to.
  NPCAttack* Shooter(AI* ai, SceneObject* target, Vector3 aim) {
    // The soldier's routines must stop first, or they could change the target or fire in between.
    // With no inaccuracy the shot goes exactly to the given aim point.
    ai->StopAllRoutines();
    NPCAttack* attack = Attack(ai);
    attack->inaccuracy = 0;
    ai->target = target;
    ai->lastVisibleTargetPosition = aim;
    EXPECT_EQ(attack->WeaponEffectsComponent.get(), effects);
    return attack;
  }

  WeaponEffects* effects = nullptr;
};

TEST_F(NpcEffectsTest, AShotIntoAnotherSoldierShowsBloodAndATracer) {
  AI* shooter = SpawnSoldier({0, 0, 0}, 0, 2, "Shooter");
  AI* other = SpawnSoldier({0, 0, 6}, 180, 1, "Other");
  PastGrace();
  // Aims 0.4 below the other soldier's eyes, so that the ray meets its body.
  NPCAttack* attack = Shooter(shooter, &other->object(), other->EyePosition() - Vector3{0, 0.4f, 0});
  shooter->TargetAIComponent = other;
  other->StopAllRoutines();
  float before = Damage(other)->hitPoints;
  attack->FireOneShot();
  ASSERT_TRUE(attack->hitObject);
  ASSERT_EQ(attack->hit.collider->object().tag(), "Flesh");
  EXPECT_LT(Damage(other)->hitPoints, before);
  EXPECT_EQ(effects->impactObj.get(), effects->fleshImpact.get());
  EXPECT_GT(Particles(effects->fleshImpact.get()), 0) << "blood";
  EXPECT_GT(Tracers(), 0);
}

TEST_F(NpcEffectsTest, AShotAtThePlayerHurtsWithoutAnImpactAndAWallInBetweenTakesTheImpact) {
  SpawnArmedPlayer({0, 0, 10});
  // The hit-point check below needs a player who can be hurt.
  player->invulnerable = false;
  AI* ai = SpawnSoldier({0, 0, 0});
  PastGrace();
  NPCAttack* attack = Shooter(ai, ai->playerTransform.get(), body->transform().position());
  ai->TargetAIComponent = nullptr;
  ai->targetEyeHeight = 0;
  float hp = player->hitPoints;
  attack->FireOneShot();
  ASSERT_TRUE(attack->hitObject);
  EXPECT_LT(player->hitPoints, hp);
  // No impact has happened yet in this test, so impactObj is still null after the shot that hit
  // the player.
  EXPECT_EQ(effects->impactObj.get(), nullptr) << "no impact on the player";
  EXPECT_GT(Tracers(), 0);

  SceneObject* wall = Wall({0, 1.5f, 5}, {4, 3, 0.4f});
  wall->SetTag("Stone");
  // Brings the new wall into the physics world at once; no step runs between its creation and the
  // next shot.
  physics->SyncTransforms();
  attack->FireOneShot();
  ASSERT_TRUE(attack->hitObject);
  EXPECT_EQ(&attack->hit.collider->object(), wall);
  EXPECT_EQ(effects->impactObj.get(), effects->stoneImpact.get());
  EXPECT_GT(Particles(effects->stoneImpact.get()), 0);
}

TEST_F(NpcEffectsTest, ASoldierEnabledBeforeTheEffectsFindsThemAtItsFirstShot) {
  // With the effects inactive the soldier finds none when it spawns, so its reference starts out
  // null and FireOneShot has to look again.
  effects->object().SetActive(false);
  AI* ai = SpawnSoldier({0, 0, 0});
  NPCAttack* attack = Attack(ai);
  ASSERT_EQ(attack->WeaponEffectsComponent.get(), nullptr);
  effects->object().SetActive(true);
  PastGrace();
  ai->StopAllRoutines();
  // Aims at a point 20 ahead rather than at a target; the tracer does not depend on an impact.
  ai->lastVisibleTargetPosition = ai->EyePosition() + Vector3{0, 0, 20};
  attack->FireOneShot();
  EXPECT_EQ(attack->WeaponEffectsComponent.get(), effects);
  EXPECT_GT(Tracers(), 0);
}

}  // namespace
}  // namespace fl::test
