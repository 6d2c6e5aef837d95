// Health, food and drink pickups used through the "PickUpItem" message on the real player rig.
#include "player/drink_pickup.h"
#include "player/food_pickup.h"
#include "player/health_pickup.h"
#include "tests/effects/effects_fixture.h"

namespace fl::test {
namespace {

// Places a pickup in front of the settled player rig, uses it by sending "PickUpItem" to its
// object, and checks the player's health or need, the sound, and whether the pickup is gone.
// Pickup() gives the two outcomes different clips, so counting starts tells them apart: "jump" for
// a successful use and "landing_dirt" for a refused one. The pool is there for the marks that can
// be stuck to a pickup.
class PickupTest : public EffectsTest {
 protected:
  void SetUp() override {
    Floor();
    MakePool();
    SpawnRig();
    Settle();
  }
  template <class P>
  P* Pickup(const std::string& name) {
    // A box 0.5 high centred at 0.25 rests on the floor, 2 in front of the origin.
    SceneObject* o = StaticBox(name, {0, 0.25f, 2}, {0.5f, 0.5f, 0.5f});
    o->SetTag("Usable");
    auto* p = o->AddComponent<P>();
    p->pickupSound = Clip("jump");
    p->fullSound = Clip("landing_dirt");
    Steps(1);
    return p;
  }
  // Steps once before looking, because a destroyed object is removed only as the engine runs.
  bool Gone(const std::string& name) {
    Steps(1);
    return engine.Find(name) == nullptr;
  }
};

TEST_F(PickupTest, HealthPickupAtFullHealthStaysAndSaysSo) {
  player->hitPoints = player->maximumHitPoints;
  Pickup<HealthPickup>("Medkit");
  engine.Find("Medkit")->SendMessage("PickUpItem", Value(body->Path()));
  EXPECT_FALSE(Gone("Medkit"));
  EXPECT_EQ(StartsOf("landing_dirt"), 1);
  EXPECT_EQ(StartsOf("jump"), 0);
  EXPECT_FLOAT_EQ(player->hitPoints, player->maximumHitPoints);
}

TEST_F(PickupTest, HealthPickupHealsAndIsUsedUp) {
  // Taking 40 off leaves room for the full 25 that the pickup restores by default, so the limit
  // plays no part here.
  player->ApplyDamage(40, nullptr, false);
  float before = player->hitPoints;
  Pickup<HealthPickup>("Medkit");
  engine.Find("Medkit")->SendMessage("PickUpItem", Value(body->Path()));
  EXPECT_FLOAT_EQ(player->hitPoints, before + 25);
  EXPECT_TRUE(Gone("Medkit"));
  EXPECT_EQ(StartsOf("jump"), 1);
}

TEST_F(PickupTest, HealthPickupWithoutASenderHealsThePlayerItFoundAndCanStay) {
  player->ApplyDamage(40, nullptr, false);
  auto* kit = Pickup<HealthPickup>("Medkit");
  kit->removeOnUse = false;
  // Far more than is missing, so the result shows the cap at maximumHitPoints.
  kit->healthToAdd = 500;
  engine.Find("Medkit")->SendMessage("PickUpItem");
  EXPECT_FLOAT_EQ(player->hitPoints, player->maximumHitPoints);
  EXPECT_FALSE(Gone("Medkit"));
}

TEST_F(PickupTest, UsingAPickupFreesTheMarksStuckToIt) {
  player->ApplyDamage(40, nullptr, false);
  Pickup<HealthPickup>("Medkit");
  SceneObject* kit = engine.Find("Medkit");
  SceneObject* mark = pool->SpawnPooledObj(kStoneMark, kit->transform().position(), Quaternion::Identity());
  // The mark becomes a child of the pickup and would be destroyed with it unless the pickup hands
  // it back to the pool first.
  mark->transform().SetParent(&kit->transform(), true);
  kit->SendMessage("PickUpItem");
  ASSERT_TRUE(Gone("Medkit"));
  ASSERT_EQ(Copies(kStoneMark).size(), 3u);  // the mark survived its host
  EXPECT_FALSE(mark->activeSelf());
  EXPECT_EQ(mark->transform().parent(), &pool->transform());
}

struct NeedCase {
  const char* what;
  bool featureOn;
  float points;
  float hitPoints;
  float pointsAfter;
  float hitPointsAfter;
  bool used;
};

// For example, a need of 40 drops to 25 and health rises from 100 to 105. A need of 10 stops at 0,
// and health of 198 stops at 200. With no need left, or with the feature off, nothing changes and
// the pickup stays.
TEST_F(PickupTest, FoodAndDrinkLowerTheNeedAndHealALittle) {
  // Pickups take 15 off the need and give back 5 health, within the limits.
  const NeedCase cases[] = {
      {"hungry", true, 40, 100, 25, 105, true},
      {"worth more than the need", true, 10, 100, 0, 105, true},
      {"nearly full health", true, 40, 198, 25, 200, true},
      {"no need left", true, 0, 100, 0, 100, false},
      {"feature off", false, 40, 100, 40, 100, false},
  };
  for (const NeedCase& c : cases) {
    for (bool food : {true, false}) {
      SCOPED_TRACE(std::string(food ? "food, " : "drink, ") + c.what);
      player->hitPoints = c.hitPoints;
      (food ? player->usePlayerHunger : player->usePlayerThirst) = c.featureOn;
      // A reference to the chosen field lets one body of checks serve both food and drink.
      float& points = food ? player->hungerPoints : player->thirstPoints;
      points = c.points;
      // Starts add up over the whole test, so each case compares with the count before it.
      int fullBefore = StartsOf("landing_dirt");
      if (food) Pickup<FoodPickup>("Ration");
      else Pickup<DrinkPickup>("Ration");
      engine.Find("Ration")->SendMessage("PickUpItem");
      EXPECT_FLOAT_EQ(points, c.pointsAfter);
      EXPECT_FLOAT_EQ(player->hitPoints, c.hitPointsAfter);
      EXPECT_EQ(Gone("Ration"), c.used);
      EXPECT_EQ(StartsOf("landing_dirt") - fullBefore, c.used ? 0 : 1);
      // A refused pickup stays in the scene under the same name, and the next Find("Ration") could
      // return it instead of the new one.
      if (!c.used) {
        engine.Destroy(engine.Find("Ration"));
        Steps(1);
      }
    }
  }
}

TEST_F(PickupTest, ThePlayerWalksThroughAPickup) {
  Pickup<HealthPickup>("Medkit");
  auto* kit = engine.Find("Medkit")->GetComponent<Collider>();
  // The pair is ignored in both senses that matter here: the pickup's collider and the player's
  // capsule do not block each other.
  EXPECT_TRUE(engine.Get<Physics>().GetIgnoreCollision(*kit, *walker->capsule));
}

}  // namespace
}  // namespace fl::test
