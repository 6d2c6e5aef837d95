// Impacts and bullet marks chosen by the surface that a real ray hit.
#include <cmath>

#include "tests/effects/effects_fixture.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace fl::test {
namespace {

// Turns a surface tag into an impact object, a sound, a volume and a bullet mark, and checks the
// outcome of each choice. A typical test builds a tagged wall, shoots a real ray at it, passes the
// hit to ImpactEffects or BulletMarks, and then reads what the effects component kept: impactObj,
// hitSound, hitVolumeAmt or markObjID. SetUp fills the seven impact slots before the first step.
// Marks are pool copies handed out in rotation, so a test that fires several shots also depends on
// what its earlier shots left active.
class ImpactTest : public EffectsTest {
 protected:
  void SetUp() override {
    MakePool();
    MakeEffects();
    for (auto [field, name] : {std::pair{&effects->dirtImpact, "DirtImpact"}, {&effects->metalImpact, "MetalImpact"},
                               {&effects->stoneImpact, "StoneImpact"}, {&effects->waterImpact, "WaterImpact"},
                               {&effects->fleshImpact, "FleshImpact"}, {&effects->woodImpact, "WoodImpact"},
                               {&effects->glassImpact, "GlassImpact"}})
      *field = ImpactObject(name);
    Steps(1);
  }
  // An impact object: a parent with one burst emitter of 12 particles at speed 4.
  SceneObject* ImpactObject(const std::string& name) {
    // The emitter sits on a child because Particles() reads child 0 of the impact object.
    SceneObject* impact = engine.CreateObject(name);
    SceneObject* sparks = engine.CreateObject(name + "Sparks");
    sparks->transform().SetParent(&impact->transform(), false);
    auto* ps = sparks->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = false;
    ps->emissionRate = 12;
    ps->startSpeed = 4;
    ps->startLifetime = 1;
    // Starts switched off, so a later activeSelf() check proves that ImpactEffects switched it on.
    impact->SetActive(false);
    return impact;
  }
  ParticleSystem* Particles(const Ref<SceneObject>& impact) {
    return impact->transform().GetChild(0)->object().GetComponent<ParticleSystem>();
  }
  // Shoots a new wall, named "Wall" plus the tag, and returns the first active mark in the order
  // stone, dirt, dirt melee, metal. That can be a mark from an earlier call in the same test;
  // markObjID tells which entry the latest call chose. Null means that none of the four entries
  // has an active copy.
  SceneObject* MarkAfterShot(const std::string& tag, bool melee, int layer = 0) {
    Wall(tag, layer);
    RaycastHit hit = Shoot();
    effects->BulletMarks(hit, melee);
    for (int entry : {kStoneMark, kDirtMark, kDirtMeleeMark, kMetalMark})
      for (SceneObject* copy : Copies(entry))
        if (copy->activeSelf()) return copy;
    return nullptr;
  }
};

struct SurfaceCase {
  const char* tag;
  const char* impact;  // the impact object that fires
  bool reaimed;
  const char* bulletSound;
  const char* meleeSound;
};

TEST_F(ImpactTest, SurfaceTagPicksImpactObjectParticlesAndSound) {
  const SurfaceCase cases[] = {
      {"Dirt", "DirtImpact", true, "impact_dirt_1", "melee_hit_default"},
      {"Metal", "MetalImpact", true, "impact_metal_1", "melee_hit_metal"},
      {"Stone", "StoneImpact", true, "impact_stone_1", "melee_hit_stone"},
      {"Wood", "WoodImpact", true, "impact_wood_1", "melee_hit_wood"},
      {"Water", "WaterImpact", false, "impact_water_1", "impact_water_1"},
      {"Glass", "GlassImpact", false, "impact_glass_1", "impact_glass_1"},
      {"Flesh", "FleshImpact", false, "impact_flesh_1", "melee_hit_flesh_1"},
      {"Untagged", "MetalImpact", false, "impact_dirt_1", "melee_hit_default"},  // any other tag
  };
  // One wall is retagged for every case, so the geometry stays the same and only the tag can
  // change the result.
  SceneObject* wall = Wall("Dirt");
  for (const SurfaceCase& c : cases) {
    SCOPED_TRACE(c.tag);
    wall->SetTag(c.tag);
    RaycastHit hit = Shoot();
    ASSERT_TRUE(effects->ImpactEffects(hit.collider, hit.point, false, false, hit.normal));
    ASSERT_TRUE(effects->impactObj);
    EXPECT_EQ(effects->impactObj->name(), c.impact);
    EXPECT_TRUE(effects->impactObj->activeSelf());
    EXPECT_EQ(effects->impactObj->transform().position(), hit.point);
    EXPECT_EQ(effects->rotateParticle, c.reaimed);
    EXPECT_EQ(LastClip(), c.bulletSound);
    // The same hit again as a melee strike: the fourth argument switches the sound list, while
    // Water and Glass keep their bullet sound.
    effects->ImpactEffects(hit.collider, hit.point, false, true, hit.normal);
    EXPECT_EQ(LastClip(), c.meleeSound);
  }
}

TEST_F(ImpactTest, ReaimedBurstFliesAlongTheNormalWithASpreadOfSpeeds) {
  Wall("Stone");
  RaycastHit hit = Shoot();
  ParticleSystem* ps = Particles(effects->stoneImpact);
  effects->ImpactEffects(hit.collider, hit.point, false, false, hit.normal);
  ASSERT_EQ(ps->particleCount(), 12);
  // With a start speed of 4, re-aimed particles must fly at 0.4 to 7. At least one must reach 5
  // and at least one must stay at 4 or below, so a burst of a single speed fails.
  bool fast = false, slow = false;
  for (const Particle& p : ps->particles()) {
    float speed = p.velocity.Magnitude();
    EXPECT_NEAR(Vector3::Dot(p.velocity / speed, hit.normal), 1, 1e-4f);
    EXPECT_GE(speed, 0.1f * 4 - 1e-4f);
    EXPECT_LE(speed, 1.75f * 4 + 1e-4f);
    fast |= speed >= 1.25f * 4 - 1e-4f;
    slow |= speed <= 4 + 1e-4f;
  }
  EXPECT_TRUE(fast && slow);

  // A second hit re-aims only the new burst; particles already flying keep their course.
  std::vector<Particle> before = ps->particles();
  // The normal given here is not the wall's, so old and new directions can be told apart. No time
  // passes between the bursts: the first 12 particles are still alive at the front of the list and
  // the new 12 follow them.
  effects->ImpactEffects(hit.collider, hit.point, false, false, Vector3(1, 0, 0));
  ASSERT_EQ(ps->particleCount(), 24);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(ps->particles()[i].velocity, before[i].velocity);
  EXPECT_NEAR(ps->particles().back().velocity.Normalized().x, 1, 1e-4f);
}

TEST_F(ImpactTest, AnEmptySoundListKeepsTheLastSoundAndNoneBeforeIt) {
  Wall("Metal");
  RaycastHit hit = Shoot();
  // With no metal sound to choose, hitSound stays as it was: empty on the first hit, the stone
  // clip once a stone hit has set it. The last metal hit therefore plays the stone clip a second
  // time.
  effects->metalImpactSounds.clear();
  effects->ImpactEffects(hit.collider, hit.point, false, false, hit.normal);
  EXPECT_FALSE(effects->hitSound);  // nothing chosen yet: silence
  EXPECT_EQ(LastClip(), "");
  // Retagging through the old hit is enough, because the hit refers to the collider and the tag is
  // looked up on its object.
  hit.collider->object().SetTag("Stone");
  effects->ImpactEffects(hit.collider, hit.point, false, false, hit.normal);
  hit.collider->object().SetTag("Metal");
  effects->ImpactEffects(hit.collider, hit.point, false, false, hit.normal);
  EXPECT_EQ(StartsOf("impact_stone_1"), 2);
}

TEST_F(ImpactTest, NpcShotsAndMeleeStrikesHitAtFullVolume) {
  SceneObject* root = &effects->object();
  SceneObject* inventoryObj = engine.CreateObject("Inventory");
  inventoryObj->transform().SetParent(&root->transform(), false);
  auto* inventory = inventoryObj->AddComponent<PlayerWeapons>();
  auto* weapon = inventoryObj->AddComponent<WeaponBehavior>();
  // The inventory is wired by hand and the test never sets the effects' own
  // WeaponBehaviorComponent, so the last check shows that it was taken from the inventory's
  // current weapon.
  inventory->CurrentWeaponBehaviorComponent = weapon;
  effects->PlayerWeaponsComponent = inventory;
  Wall("Wood");
  RaycastHit hit = Shoot();
  effects->ImpactEffects(hit.collider, hit.point, true, false, hit.normal);
  EXPECT_FLOAT_EQ(effects->hitVolumeAmt, 1);
  // The weapon must be in its melee state too: ImpactVolume takes the weapon and an NPC flag, and
  // has no melee argument.
  weapon->meleeActive = true;
  effects->ImpactEffects(hit.collider, hit.point, false, true, hit.normal);
  EXPECT_FLOAT_EQ(effects->hitVolumeAmt, 1);
  EXPECT_EQ(effects->WeaponBehaviorComponent.get(), weapon);
}

// Covers the volume rule alone, without a scene. An NPC shot or a melee strike gives 1 even with 8
// pellets; otherwise several pellets give 0.2 whether or not the weapon is semi-automatic, and
// only a single projectile is split into 0.8 for automatic and 1 for semi-automatic.
TEST(ImpactVolumeTest, ShotgunPelletsAreQuietAutomaticsSofterSingleShotsAndNpcsFull) {
  struct Case {
    const char* what;
    bool melee;
    int pellets;
    bool semiAuto;
    bool npc;
    float volume;
  } cases[] = {
      {"shotgun pellet", false, 8, true, false, 0.2f},
      {"automatic rifle", false, 1, false, false, 0.8f},
      {"automatic shotgun", false, 6, false, false, 0.2f},
      {"semi-automatic pistol", false, 1, true, false, 1.0f},
      {"melee strike", true, 8, false, false, 1.0f},
      {"NPC shot", false, 8, false, true, 1.0f},
  };
  for (const Case& c : cases) {
    WeaponBehavior weapon;
    weapon.meleeActive = c.melee;
    weapon.projectileCount = c.pellets;
    weapon.semiAuto = c.semiAuto;
    EXPECT_FLOAT_EQ(ImpactVolume(&weapon, c.npc), c.volume) << c.what;
  }
  // Without a weapon the volume is full.
  EXPECT_FLOAT_EQ(ImpactVolume(nullptr, false), 1.0f);
}

// ---- Marks ---------------------------------------------------------------------------------------

TEST_F(ImpactTest, StoneTakesAStoneBulletMarkAndADirtMeleeMark) {
  SceneObject* bullet = MarkAfterShot("Stone", false);
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(effects->markObjID, kStoneMark);
  // rfind with start position 0 is a prefix test: it returns 0 only if the name begins with
  // "StoneMark".
  EXPECT_EQ(bullet->name().rfind("StoneMark", 0), 0u);
  SceneObject* melee = MarkAfterShot("Stone", true);
  EXPECT_EQ(effects->markObjID, kDirtMeleeMark);
  ASSERT_NE(melee, nullptr);
}

TEST_F(ImpactTest, AMarkSitsOnTheSurfaceFacingOutAndRidesWithItsHost) {
  SceneObject* mark = MarkAfterShot("Metal", false);
  ASSERT_NE(mark, nullptr);
  SceneObject* wall = engine.Find("WallMetal");
  EXPECT_EQ(mark->transform().parent(), &wall->transform());
  // The pooled root is what gets parented to the wall; the visible decal is its child, so facing
  // and distance are measured there.
  Transform* decal = mark->transform().GetChild(0);
  EXPECT_NEAR(Vector3::Dot(decal->up(), Vector3(0, 0, -1)), 1, 1e-4f);
  // The wall's front face is at z = 5 and the shot comes from lower z, so the decal sits 0.025 in
  // front of it, at 4.975.
  EXPECT_NEAR(decal->position().z, 5.0f - 0.025f, 1e-3f);
  Vector3 offset = decal->position() - wall->transform().position();
  wall->transform().SetPosition(wall->transform().position() + Vector3(2, 0, 0));
  EXPECT_NEAR((decal->position() - wall->transform().position() - offset).Magnitude(), 0, 1e-4f);
}

TEST_F(ImpactTest, SurfacesThatTakeNoMarksGetNone) {
  struct Case {
    const char* tag;
    // Stone on layer 0 does take a mark, so the two Stone cases here show that layers 9 and 13
    // alone prevent one.
    int layer;
  } cases[] = {{"Water", 0}, {"Flesh", 0}, {"NoHitMark", 0}, {"PickUp", 0}, {"Usable", 0}, {"Stone", 9}, {"Stone", 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " on layer " + std::to_string(c.layer));
    EXPECT_EQ(MarkAfterShot(c.tag, false, c.layer), nullptr);
    // The wall must go before the next case: both Stone cases use the name "WallStone", and a
    // leftover wall could take the next shot.
    engine.Destroy(engine.Find(std::string("Wall") + c.tag));
    Steps(1);
  }
}

TEST_F(ImpactTest, AnEmptyMarkListOrAMissingColliderLeavesNoMark) {
  effects->stoneMarksID.clear();
  EXPECT_EQ(MarkAfterShot("Stone", false), nullptr);
  // A default hit has no collider. Returning from the call is the whole check.
  effects->BulletMarks(RaycastHit{}, false);
  SUCCEED();
}

struct ScaleCase {
  Vector3 hostScale;
  Vector3 parentScale;  // of the host's parent
  Vector3 markScale;    // expected local scale of the mark under the host
};

// The mark's local scale must cancel the scales above it, axis by axis. A host stretched to 2 in x
// needs 0.5, and a parent stretched to 4 in y needs 0.25, so the decal's world scale comes out as
// 1 on each axis.
TEST_F(ImpactTest, AMarkOnAStretchedHostKeepsItsShape) {
  const ScaleCase cases[] = {
      {{2, 1, 1}, {1, 1, 1}, {0.5f, 1, 1}},
      {{1, 1, 1}, {1, 4, 1}, {1, 0.25f, 1}},
      {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.hostScale.x * 100 + c.parentScale.y);
    SceneObject* holder = engine.CreateObject("Holder");
    holder->transform().SetLocalScale(c.parentScale);
    // The height is divided by the parent's scale because parenting below keeps local values:
    // 0.375 under a parent scale of 4 is again 1.5, where the shot passes. The depth of 0.5 around
    // z = 5.25 puts the front face at 5.
    SceneObject* host = StaticBox("Host", {0, 1.5f / c.parentScale.y, 5.25f}, {2, 1, 0.5f});
    host->SetTag("Metal");
    host->transform().SetParent(&holder->transform(), false);
    host->transform().SetLocalScale(c.hostScale);
    Steps(1);
    RaycastHit hit = Shoot();
    ASSERT_EQ(&hit.collider->object(), host);
    effects->BulletMarks(hit, true);  // melee: no random size change
    SceneObject* mark = nullptr;
    // The parent check singles out the mark of this case from copies that are active elsewhere.
    for (SceneObject* copy : Copies(kMetalMark))
      if (copy->activeSelf() && copy->transform().parent() == &host->transform()) mark = copy;
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->transform().localScale(), c.markScale);
    Vector3 world = mark->transform().GetChild(0)->lossyScale();
    EXPECT_NEAR(world.x, 1, 1e-4f);
    EXPECT_NEAR(world.y, 1, 1e-4f);
    EXPECT_NEAR(world.z, 1, 1e-4f);
    engine.Destroy(holder);
    Steps(1);
  }
}

TEST_F(ImpactTest, AMarkStaysTenSecondsFadesInOneAndReturnsAtTwenty) {
  SceneObject* mark = MarkAfterShot("Stone", false);
  ASSERT_NE(mark, nullptr);
  auto* fade = mark->transform().GetChild(0)->object().GetComponent<FadeOutDecals>();
  ASSERT_NE(fade, nullptr);
  auto alpha = [&] { return fade->RendererComponent->MaterialInstance().color.a; };
  // The waits add up to 9.8, 10.5, 11.5 and 20.1 seconds: before the fade, in the middle of it,
  // after it, and just after the return to the pool.
  Seconds(9.8f);
  EXPECT_FLOAT_EQ(alpha(), 1);
  Seconds(0.7f);
  EXPECT_GT(alpha(), 0);
  EXPECT_LT(alpha(), 1);
  Seconds(1.0f);
  EXPECT_EQ(alpha(), 0);  // clamped: never below invisible
  EXPECT_TRUE(mark->activeSelf());
  Seconds(8.6f);
  EXPECT_FALSE(mark->activeSelf());
  EXPECT_EQ(mark->transform().parent(), &pool->transform());
  // Its next use starts fully visible again.
  SceneObject* again = nullptr;
  // The stone entry rotates through three copies, so the returned mark comes round again within
  // three shots.
  for (int i = 0; i < 3 && again != mark; ++i) {
    effects->BulletMarks(Shoot(), false);
    again = nullptr;
    for (SceneObject* copy : Copies(kStoneMark))
      if (copy == mark && copy->activeSelf()) again = copy;
  }
  ASSERT_EQ(again, mark);
  EXPECT_FLOAT_EQ(alpha(), 1);
}

// ---- Tracers and explosions ------------------------------------------------------------------------

TEST_F(ImpactTest, TracerStartsAlongTheShotAndExplosionFiresEveryEmitter) {
  SceneObject* tracerObj = engine.CreateObject("Tracer");
  auto* tracer = tracerObj->AddComponent<ParticleSystem>();
  tracer->playOnAwake = false;
  tracer->emissionRate = 1;
  tracer->startSpeed = 300;
  effects->npcTracerParticles = tracer;
  effects->playerTracerParticles = nullptr;  // a missing emitter falls back to nothing, no crash
  effects->BulletTracers({0, 0, 1}, {0, 1, 0}, 2, 1, true);
  EXPECT_EQ(tracer->particleCount(), 0);
  // The start point is the origin plus the third argument along the direction: (0, 1, 0) + 2 * (0,
  // 0, 1) = (0, 1, 2).
  effects->BulletTracers({0, 0, 1}, {0, 1, 0}, 2, 1, false);
  ASSERT_EQ(tracer->particleCount(), 1);
  EXPECT_EQ(tracerObj->transform().position(), Vector3(0, 1, 2));
  EXPECT_EQ(tracer->particles().back().velocity, Vector3(0, 0, 300));

  effects->explosion = ImpactObject("Explosion");
  effects->ExplosionEffect({3, 0, 3});
  EXPECT_EQ(effects->explosionObj.get(), effects->explosion.get());
  EXPECT_EQ(effects->explosion->transform().position(), Vector3(3, 0, 3));
  EXPECT_EQ(Particles(effects->explosion)->particleCount(), 12);
}

}  // namespace
}  // namespace fl::test
