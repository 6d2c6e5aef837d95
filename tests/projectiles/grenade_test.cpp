// Grenades: the offhand throw from the rifle and its return, the fuse by the time the throw was
// held, the real charge on every pooled grenade (its blast on the soldiers, its return to the pool
// and the next throw of the same copy), a grenade without a charge, and the grenade-type display.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "npc/explosive_object.h"
#include "platform/core/log.h"
#include "platform/render/mesh_renderer.h"
#include "projectile_fixture.h"

namespace fl::test {

// Counts each pooled grenade's blasts (its charge going off) and notes when the last one came.
class BlastCounter : public Component {
 public:
  std::vector<Ref<SceneObject>> copies;
  std::vector<int> blasts;
  std::vector<float> lastBlastTime;

  void Watch(const std::vector<Ref<SceneObject>>& pooled) {
    copies = pooled;
    blasts.assign(copies.size(), 0);
    lastBlastTime.assign(copies.size(), -1);
    detonated_.assign(copies.size(), false);
  }
  int Total() const {
    int sum = 0;
    for (int b : blasts) sum += b;
    return sum;
  }
  void OnLateFrame() override {
    for (size_t i = 0; i < copies.size(); ++i) {
      auto* charge = copies[i] ? copies[i]->GetComponent<ExplosiveObject>() : nullptr;
      bool now = charge && charge->detonated;
      if (now && !detonated_[i]) {
        ++blasts[i];
        lastBlastTime[i] = engine().time().time;
      }
      detonated_[i] = now;
    }
  }

 private:
  std::vector<bool> detonated_;
};
FL_REGISTER_COMPONENT(BlastCounter)

namespace {

class GrenadeTest : public ProjectileTest {
 protected:
  void SetUp() override {
    ProjectileTest::SetUp();
    ASSERT_EQ(inventory->currentWeapon, kRifleSlot);
    ASSERT_EQ(inventory->grenadeWeapon, kGrenadeSlot);
    counter = engine.CreateObject("Blasts")->AddComponent<BlastCounter>();
    counter->Watch(Copies());
  }

  const std::vector<Ref<SceneObject>>& Copies() const { return pool->objRegistry[kGrenadePool].pooledObjs; }

  // Holds "Throw Grenade" for `hold` seconds, lets go, and waits until the grenade is out.
  GrenadeObject* Throw(float hold) {
    WeaponBehavior& grenades = *Weapon(kGrenadeSlot);
    int before = grenades.projectilesLaunched;
    input->Hold("Throw Grenade");
    Seconds(hold);
    input->Release("Throw Grenade");
    for (int i = 0; i < 100 && grenades.projectilesLaunched == before; ++i) Steps(1);
    EXPECT_EQ(grenades.projectilesLaunched, before + 1);
    return grenades.projectile ? grenades.projectile->GetComponent<GrenadeObject>() : nullptr;
  }

  void UntilTime(float t) {
    while (engine.time().time < t) Steps(1);
  }

  // Whether any part of the grenade's model is drawn (the blast hides it, the pool's reset shows it).
  static bool Shown(SceneObject& copy) {
    std::vector<MeshRenderer*> renderers = copy.GetComponentsInChildren<MeshRenderer>(true);
    return std::any_of(renderers.begin(), renderers.end(), [](MeshRenderer* r) { return r->enabled(); });
  }

  BlastCounter* counter = nullptr;
};

TEST_F(GrenadeTest, TheOffhandThrowLeavesTheRifleAndComesBackWithAQuickDraw) {
  WeaponBehavior& rifle = *Weapon(kRifleSlot);
  WeaponBehavior& grenades = *Weapon(kGrenadeSlot);
  int count = grenades.ammo;
  input->Hold("Throw Grenade");
  Seconds(0.5f);
  EXPECT_EQ(inventory->currentWeapon, kGrenadeSlot) << "the grenade comes up at once";
  EXPECT_TRUE(inventory->offhandThrowActive);
  EXPECT_GT(grenades.fireHoldTimer, 0) << "it pulls while the command is held";
  input->Release("Throw Grenade");
  Seconds(1.0f);
  EXPECT_EQ(grenades.ammo, count - 1);
  EXPECT_EQ(grenades.projectilesLaunched, 1);
  EXPECT_EQ(inventory->currentWeapon, kRifleSlot);
  EXPECT_FALSE(inventory->offhandThrowActive);
  EXPECT_FALSE(inventory->pullGrenadeState);
  EXPECT_FLOAT_EQ(rifle.readyTimeAmt, 0.4f * rifle.readyTime) << "the return draws quickly";
  EXPECT_TRUE(inventory->weaponOrder[kRifleSlot]->activeSelf());
  EXPECT_FALSE(inventory->weaponOrder[kGrenadeSlot]->activeSelf());

  // The grenade flew off ahead of the player.
  SceneObject* thrown = grenades.projectile.get();
  ASSERT_NE(thrown, nullptr);
  EXPECT_GT(thrown->transform().position().z, BodyPosition().z + 1.5f);
}

// The fuse counts from the moment the copy leaves the pool: fuseTime x (1 - hold) + 0.2; the charge
// blasts as the fuse ends, not a frame before.
TEST_F(GrenadeTest, AHeldThrowLeavesAShortFuseAQuickThrowALongOne) {
  WeaponBehavior& grenades = *Weapon(kGrenadeSlot);
  struct Case {
    const char* name;
    float hold;
  };
  for (const Case& c : {Case{"held for the whole maxHoldTime", 3.6f}, Case{"thrown at once", 0.05f}}) {
    SCOPED_TRACE(c.name);
    Seconds(1.5f);  // back on the rifle
    int blastsBefore = counter->Total();
    GrenadeObject* grenade = Throw(c.hold);
    ASSERT_NE(grenade, nullptr);
    if (c.hold > grenades.maxHoldTime) {
      EXPECT_FLOAT_EQ(grenade->fuseTimeAmt, 0.2f);
    } else {
      // The pull lasts at least pullTime, so a quick throw keeps nearly the whole fuse.
      float most = grenades.fuseTime * (1 - grenades.pullTime / grenades.maxHoldTime) + 0.2f;
      EXPECT_GT(grenade->fuseTimeAmt, most - 0.1f);
      EXPECT_LE(grenade->fuseTimeAmt, grenades.fuseTime + 0.2f);
    }
    ExplosiveObject* charge = grenade->ExplosiveObjectComponent.get();
    ASSERT_NE(charge, nullptr) << "the grenade took the charge beside it";
    ASSERT_EQ(&charge->object(), &grenade->object());
    float fuseEnds = grenade->startTime + grenade->fuseTimeAmt;

    UntilTime(fuseEnds - 0.03f);
    EXPECT_FALSE(charge->detonated) << "not before the fuse ends";
    EXPECT_TRUE(Shown(grenade->object()));
    UntilTime(fuseEnds + 0.03f);
    EXPECT_TRUE(charge->detonated) << "just after it";
    EXPECT_FALSE(Shown(grenade->object())) << "the blast comes with the fuse's end";
    Seconds(1.0f);
    EXPECT_EQ(counter->Total(), blastsBefore + 1) << "once per throw";
  }
}

// The pool hands its six grenades out in strict rotation: the seventh throw takes the first copy
// again, which must be back in the pool with its charge reset and start a fresh fuse.
TEST_F(GrenadeTest, EveryThrowOfTheSameCopyBlastsOnceOnAFreshFuse) {
  WeaponBehavior& grenades = *Weapon(kGrenadeSlot);
  const size_t copies = Copies().size();
  ASSERT_GE(copies, 2u);
  std::vector<SceneObject*> thrown;
  GrenadeObject* last = nullptr;
  float launched = 0;
  for (size_t i = 0; i <= copies; ++i) {
    grenades.ammo = grenades.maxAmmo;  // a fresh supply before every throw
    last = Throw(0.05f);
    ASSERT_NE(last, nullptr);
    launched = engine.time().time;
    thrown.push_back(&last->object());
    Seconds(1.5f);  // back on the rifle
  }
  ASSERT_EQ(thrown.back(), thrown.front()) << "the rotation came round to the first copy";
  EXPECT_NEAR(last->startTime, launched, 0.03f) << "the fuse counts from the second throw";
  float fuseEnds = last->startTime + last->fuseTimeAmt;
  Seconds(10.0f);

  std::vector<int> expected(copies, 1);
  expected[0] = 2;
  EXPECT_EQ(counter->blasts, expected) << "each throw blasts once, the first copy twice";
  EXPECT_NEAR(counter->lastBlastTime[0], fuseEnds, 0.03f);
  for (size_t i = 0; i < copies; ++i) {
    SCOPED_TRACE(i);
    SceneObject& copy = *Copies()[i];
    EXPECT_TRUE(InPool(copy)) << "handed back once its sound had ended";
    auto* charge = copy.GetComponent<ExplosiveObject>();
    EXPECT_FALSE(charge->detonated);
    EXPECT_FLOAT_EQ(charge->hitPoints, charge->initialHitPoints);
    EXPECT_TRUE(Shown(copy));
  }
}

// A grenade's charge kills the soldiers close to it and leaves the one beyond its radius alone.
TEST_F(GrenadeTest, ABlastKillsTheSoldiersNearItAndSparesTheOneAway) {
  Vector3 landing{0, 0.1f, 12};
  struct Placed {
    AI* ai;
    Vector3 feet;
  };
  std::vector<Placed> soldiers;
  for (auto [name, offset] : {std::pair{"Close", Vector3{1.2f, 0, 0}}, std::pair{"Near", Vector3{-3, 0, 1}},
                              std::pair{"Away", Vector3{0, 0, 10}}}) {
    Vector3 feet{landing.x + offset.x, 0, landing.z + offset.z};
    soldiers.push_back({SpawnSoldier(feet, 180, 2, name), feet});
    ASSERT_NE(soldiers.back().ai, nullptr);
  }
  PastGrace();
  // They have started to move on the player: back to their places, as the grenade comes down.
  for (const Placed& s : soldiers) s.ai->transform().SetPosition(s.feet);
  physics->SyncTransforms();
  SceneObject* copy = pool->SpawnPooledObj(kGrenadePool, landing, Quaternion::Identity());
  ASSERT_NE(copy, nullptr);
  auto* charge = copy->GetComponent<ExplosiveObject>();
  ASSERT_LT(charge->radius, 10) << "the spared soldier stands beyond the radius";
  copy->GetComponent<GrenadeObject>()->fuseTimeAmt = 0.2f;
  Seconds(0.3f);
  ASSERT_TRUE(charge->detonated);
  EXPECT_LE(Damage(soldiers[0].ai)->hitPoints, 0) << "1.2 m away";
  EXPECT_LE(Damage(soldiers[1].ai)->hitPoints, 0) << "3.2 m away";
  EXPECT_FLOAT_EQ(Damage(soldiers[2].ai)->hitPoints, Damage(soldiers[2].ai)->initialHitPoints) << "10 m away";
  EXPECT_EQ(watcher->killed, 2);
}

TEST_F(GrenadeTest, AGrenadeWithoutAChargeSaysSoOnce) {
  std::vector<std::string> lines;
  int sink = AddLogSink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
  SceneObject* dud = engine.CreateObject("Dud");
  auto* grenade = dud->AddComponent<GrenadeObject>();
  grenade->fuseTimeAmt = 0.1f;
  Seconds(0.3f);
  EXPECT_TRUE(grenade->FuseDone()) << "the fuse runs without a charge";
  dud->SetActive(false);
  dud->SetActive(true);  // thrown once more
  Seconds(0.3f);
  RemoveLogSink(sink);
  long reports = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Dud has no ExplosiveObject") != std::string::npos;
  });
  EXPECT_EQ(reports, 1) << testing::PrintToString(lines);
}

TEST_F(GrenadeTest, SelectingTheGrenadeTypeShowsItForASecondThenReturns) {
  input->Press("Select Next Grenade");
  Seconds(0.5f);
  EXPECT_TRUE(inventory->displayingGrenade);
  EXPECT_EQ(inventory->currentWeapon, kGrenadeSlot);
  EXPECT_EQ(inventory->prevWepToGrenIndex, kRifleSlot);
  Seconds(1.0f);
  EXPECT_EQ(inventory->currentWeapon, kRifleSlot);
  Seconds(0.7f);
  EXPECT_FALSE(inventory->displayingGrenade);
  EXPECT_EQ(Weapon(kGrenadeSlot)->projectilesLaunched, 0) << "showing is not throwing";

  // Without grenades neither the display nor the throw happens.
  Weapon(kGrenadeSlot)->ammo = 0;
  input->Press("Select Next Grenade");
  Seconds(0.5f);
  input->Hold("Throw Grenade");
  Seconds(0.5f);
  input->Release("Throw Grenade");
  Seconds(0.5f);
  EXPECT_EQ(inventory->currentWeapon, kRifleSlot);
  EXPECT_FALSE(inventory->displayingGrenade);
}

}  // namespace
}  // namespace fl::test
