// Arrows: the bow's launch, damage by the layer of what is hit, what an arrow flies through,
// sticking (in walls, in moving bodies, in soldiers), the pickup that gives the arrow back, the
// drop when the host goes, and the return to the pool.
#include <cmath>

#include "platform/physics/capsule_collider.h"
#include "platform/render/renderer.h"
#include "projectile_fixture.h"

namespace fl::test {
FL_REGISTER_COMPONENT(DamageReceiver)

namespace {

using ArrowTest = ProjectileTest;

TEST_F(ArrowTest, TheBowLoosesAPooledArrowWhoseDrawSetsDamageAndLookAhead) {
  Select(kBowSlot);
  WeaponBehavior& bow = *Weapon(kBowSlot);
  SceneObject* wall = Box("Wall", {0, 1.5f, 12}, {6, 3, 0.4f});
  DamageReceiver* receiver = wall->AddComponent<DamageReceiver>();
  int ammo = bow.ammo;

  ArrowObject* arrow = Loose(2.0f);  // longer than maxHoldTime: a full draw
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(bow.ammo, ammo - 1);
  EXPECT_EQ(arrow->objectPoolIndex, kArrowPool);
  EXPECT_FLOAT_EQ(arrow->velFactor, 1);
  EXPECT_FLOAT_EQ(arrow->LookAheadLength(), 1.6f);
  EXPECT_FLOAT_EQ(bow.projectileForceAmt, bow.projectileForce + bow.minimumProjForce);
  EXPECT_EQ(bow.fireHoldMult, 0) << "the shot uses the draw up";
  ASSERT_TRUE(UntilHit(arrow));
  ASSERT_EQ(receiver->hits.size(), 1u);
  EXPECT_FLOAT_EQ(receiver->hits[0], 70) << "50 + the full 20 of a full draw";
  EXPECT_EQ(arrow->hitCol.get(), wall->GetComponent<Collider>());
  EXPECT_NEAR(arrow->transform().position().z, 11.8f, 0.05f) << "stuck in the wall's face";

  // The shortest pull gives a third of the draw and a slower arrow.
  Seconds(1.0f);
  ArrowObject* second = Loose(0.55f);
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(second->velFactor, 0.55f / bow.maxHoldTime, 0.03f);
  EXPECT_NEAR(bow.projectileForceAmt, bow.projectileForce * second->velFactor + bow.minimumProjForce, 1e-4f);
}

// One arrow per layer, quick (no draw) and fully drawn.
TEST_F(ArrowTest, DamageGoesByTheLayerOfWhatIsHit) {
  struct Case {
    int layer;
    float draw;
    bool damaged;
    float expected;
  };
  const Case cases[] = {{0, 0, true, 50}, {0, 1, true, 70}, {1, 0, true, 50}, {1, 1, true, 70},
                        {9, 1, false, 0}, {5, 0, false, 0}};
  float x = -12;
  for (const Case& c : cases) {
    SCOPED_TRACE("layer " + std::to_string(c.layer) + ", draw " + std::to_string(c.draw));
    SceneObject* target = Box("Target", {x, 1.5f, 8}, {1, 2, 0.4f}, c.layer);
    DamageReceiver* receiver = target->AddComponent<DamageReceiver>();
    ArrowObject* arrow = Shoot({x, 1.5f, 4}, {0, 0, 1}, c.draw);
    ASSERT_TRUE(UntilHit(arrow));
    EXPECT_EQ(arrow->hitCol.get(), target->GetComponent<Collider>()) << arrow->hitCol->object().Path();
    if (c.damaged) {
      ASSERT_EQ(receiver->hits.size(), 1u);
      EXPECT_FLOAT_EQ(receiver->hits[0], c.expected);
    } else {
      EXPECT_TRUE(receiver->hits.empty());
    }
    x += 4;
  }
}

TEST_F(ArrowTest, AnArrowInASoldiersBodyPartHurtsItAndSitsNearThePartsOrigin) {
  AI* soldier = SpawnSoldier({0, 0, 10}, 180);
  PastGrace();
  CharacterDamage* damage = Damage(soldier);
  LocationDamage* torso = Part(soldier, "Hips/Torso");
  ASSERT_NE(torso, nullptr);
  float before = damage->hitPoints;
  Vector3 aim = torso->transform().position();
  ArrowObject* arrow = Shoot({aim.x, aim.y, aim.z - 4}, {0, 0, 1}, 1);
  ASSERT_TRUE(UntilHit(arrow));
  ASSERT_EQ(arrow->hitCol->object().layer(), 13);
  LocationDamage* part = arrow->hitCol->GetComponent<LocationDamage>();
  ASSERT_NE(part, nullptr);
  EXPECT_FLOAT_EQ(before - damage->hitPoints, 70 * part->damageMultiplier);
  EXPECT_NEAR(Vector3::Distance(arrow->transform().position(), part->transform().position()),
              ArrowObject::kPullInDistance, 1e-3f);
  EXPECT_EQ(arrow->emptyObject->transform().parent(), &part->transform()) << "rides on the part";
  EXPECT_GT(player->hitTime, 0) << "the hit marker's clock";

  // A soldier that is already dead takes nothing more, but the arrow still sticks.
  damage->ApplyDamage(1000, {0, 0, 1}, {}, nullptr, true, false, nullptr, 0);
  Steps(2);
  float dead = damage->hitPoints;
  ArrowObject* late = Shoot({aim.x + 0.05f, aim.y + 0.3f, aim.z - 4}, {0, 0, 1}, 1);
  ASSERT_TRUE(UntilHit(late));
  EXPECT_EQ(damage->hitPoints, dead);
}

// The body part's origin on the very face the arrow hits: there is no direction to pull along.
TEST_F(ArrowTest, AnArrowOnABodyPartsOriginStaysWhereItHit) {
  SceneObject* part = engine.CreateObject("Part");
  part->SetLayer(13);
  part->transform().SetPosition({0, 1.5f, 8});
  auto* box = part->AddComponent<BoxCollider>();
  box->size = {1, 1, 1};
  box->center = {0, 0, 0.5f};  // the front face passes through the origin
  physics->SyncTransforms();
  ArrowObject* arrow = Shoot({0, 1.5f, 4}, {0, 0, 1});
  arrow->myRigidbody->useGravity = false;  // straight at the origin
  ASSERT_TRUE(UntilHit(arrow));
  Vector3 p = arrow->transform().position();
  ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_NEAR(Vector3::Distance(p, {0, 1.5f, 8}), 0, 1e-3f);
}

TEST_F(ArrowTest, TheThrowersCapsuleAndOtherArrowsDoNotStopAnArrow) {
  SceneObject* wall = Box("Wall", {0, 1.2f, 6}, {4, 3, 0.4f});
  // Another arrow, solid, lying across the path (as a released one does).
  ArrowObject* lying = Shoot({0, 1.2f, 3}, {1, 0, 0}, 0, 0);
  lying->myRigidbody->isKinematic = true;
  lying->myRigidbody->useGravity = false;
  lying->myBoxCol->isTrigger = false;
  lying->myBoxCol->size = {0.3f, 0.3f, 0.7f};
  // An arrow from behind the player, through the capsule and the lying arrow, into the wall.
  Vector3 through = BodyPosition();
  Steps(1);
  ArrowObject* arrow = Shoot({through.x, 1.2f, through.z - 1.5f}, {0, 0, 1}, 1);
  arrow->rayMask = LayerMask();  // every layer, the player's too: the capsule itself is passed by
  ASSERT_TRUE(UntilHit(arrow));
  EXPECT_EQ(arrow->hitCol.get(), wall->GetComponent<Collider>()) << arrow->hitCol->object().Path();
  EXPECT_FALSE(lying->hit);
}

TEST_F(ArrowTest, AStuckArrowIsAPickupThatGivesTheArrowBack) {
  Select(kBowSlot);
  WeaponBehavior& bow = *Weapon(kBowSlot);
  Box("Wall", {0, 1.5f, 8}, {6, 3, 0.4f});
  ArrowObject* arrow = Loose(1.0f);
  ASSERT_TRUE(UntilHit(arrow));
  int ammo = bow.ammo;
  Steps(2);  // the pickup starts once enabled
  EXPECT_EQ(arrow->object().tag(), "Usable");
  EXPECT_TRUE(arrow->myRigidbody->isKinematic);
  EXPECT_TRUE(arrow->AmmoPickupComponent->enabled());
  EXPECT_FLOAT_EQ(arrow->myBoxCol->size.x, 2 * arrow->initialColSize.x) << "wider, to be easier to pick up";
  Vector3 stuckAt = arrow->transform().position();
  Seconds(1);
  EXPECT_NEAR(Vector3::Distance(arrow->transform().position(), stuckAt), 0, 1e-4f) << "a wall holds it still";

  arrow->object().SendMessage("PickUpItem");
  EXPECT_EQ(bow.ammo, ammo + 1);
  EXPECT_TRUE(InPool(arrow->object())) << "the copy goes back to the pool, not destroyed";
  Steps(1);
  EXPECT_FALSE(arrow->object().IsDestroyed());
}

TEST_F(ArrowTest, AnArrowInAMovingBodyMovesWithItAndPushesIt) {
  SceneObject* crate = Box("Crate", {0, 0.5f, 6}, {1, 1, 1}, 0, 2);
  ArrowObject* arrow = Shoot({0, 0.5f, 3}, {0, 0, 1});
  ASSERT_TRUE(UntilHit(arrow));
  ASSERT_NE(arrow->emptyObject.get(), nullptr);
  Vector3 offset = crate->transform().InverseTransformPoint(arrow->transform().position());
  Seconds(0.5f);
  EXPECT_GT(crate->transform().position().z, 6.02f) << "pushed along the arrow";
  crate->transform().SetPosition({3, 0.5f, 2});
  Seconds(0.5f);
  Vector3 now = crate->transform().InverseTransformPoint(arrow->transform().position());
  EXPECT_NEAR(Vector3::Distance(now, offset), 0, 0.01f);
}

TEST_F(ArrowTest, AnArrowFallsWhenItsHostIsSwitchedOffAndCanStillBePickedUp) {
  Select(kBowSlot);
  WeaponBehavior& bow = *Weapon(kBowSlot);
  SceneObject* crate = Box("Crate", {0, 1.5f, 6}, {1, 1, 1}, 0, 50);
  crate->GetComponent<Rigidbody>()->useGravity = false;
  crate->GetComponent<Rigidbody>()->isKinematic = true;
  ArrowObject* arrow = Shoot({0, 1.5f, 3}, {0, 0, 1});
  ASSERT_TRUE(UntilHit(arrow));
  crate->GetComponent<Collider>()->SetEnabled(false);  // broken, dead: its collider goes off
  Steps(1);
  EXPECT_TRUE(arrow->falling);
  EXPECT_FALSE(arrow->myRigidbody->isKinematic);
  EXPECT_FALSE(arrow->myBoxCol->isTrigger);
  EXPECT_EQ(arrow->transform().parent(), pool->myTransform) << "off its carrier";
  Seconds(1.5f);
  EXPECT_LT(arrow->transform().position().y, 0.3f) << "on the floor";

  // The host may go now; the arrow is no longer part of it.
  engine.Destroy(crate);
  Steps(2);
  ASSERT_FALSE(arrow->object().IsDestroyed());
  int ammo = bow.ammo = 10;
  arrow->object().SendMessage("PickUpItem");
  EXPECT_EQ(bow.ammo, ammo + 1);
}

TEST_F(ArrowTest, ArrowsStuckInAnAmmoBoxDropWhenTheBoxIsUsed) {
  std::string error;
  SceneObject* box = engine.scenes().InstantiateTemplate("AmmoPickup", nullptr, &error);
  ASSERT_NE(box, nullptr) << error;
  box->transform().SetPosition({0, 0, 6});
  box->AddComponent<Rigidbody>()->isKinematic = true;
  Steps(2);
  Weapon(kRifleSlot)->ammo = 0;
  ArrowObject* arrow = Shoot({0, 0.2f, 3}, {0, 0, 1});
  ASSERT_TRUE(UntilHit(arrow));
  ASSERT_TRUE(arrow->transform().IsChildOf(box->transform()));
  box->SendMessage("PickUpItem");
  EXPECT_TRUE(arrow->falling);
  Steps(2);
  EXPECT_FALSE(arrow->object().IsDestroyed()) << "the arrow did not go with the box";
}

TEST_F(ArrowTest, AStuckArrowReturnsToThePoolThirtySecondsAfterTheHit) {
  Box("Wall", {0, 1.5f, 6}, {6, 3, 0.4f});
  ArrowObject* arrow = Shoot({0, 1.5f, 3}, {0, 0, 1});
  ASSERT_TRUE(UntilHit(arrow));
  EXPECT_FLOAT_EQ(arrow->waitDuration, 30);
  Seconds(29.8f);
  EXPECT_TRUE(arrow->object().activeSelf());
  Seconds(0.4f);
  EXPECT_TRUE(InPool(arrow->object()));
}

TEST_F(ArrowTest, TheNextTurnOfThePoolTakesAStuckArrowOverCleanly) {
  SceneObject* crate = Box("Crate", {0, 0.5f, 6}, {1, 1, 1}, 0, 5);
  ArrowObject* arrow = Shoot({0, 0.5f, 3}, {0, 0, 1});
  ASSERT_TRUE(UntilHit(arrow));
  Ref<SceneObject> carrier = arrow->emptyObject;
  // Eleven more shots into the sky bring the rotation round to the same copy.
  for (int i = 0; i < 11; ++i) Shoot({0, 5, 0}, {0, 1, 0});
  ArrowObject* again = Shoot({0, 5, 0}, {0, 1, 0});
  ASSERT_EQ(again, arrow);
  EXPECT_FALSE(again->hit);
  EXPECT_EQ(again->object().tag(), "Untagged");
  EXPECT_TRUE(again->myBoxCol->isTrigger);
  EXPECT_FALSE(again->AmmoPickupComponent->enabled());
  EXPECT_EQ(again->transform().parent(), pool->myTransform);
  Steps(1);
  EXPECT_EQ(carrier.get(), nullptr) << "the old carrier is gone";
  EXPECT_FALSE(crate->IsDestroyed());
}

}  // namespace
}  // namespace fl::test

namespace fl::test {
namespace {

// Frames of a tenth of a second (five physics steps each) carry a full-draw arrow 6.5 m a frame,
// four times its look-ahead; the way flown is cast too, so the wall still stops it.
TEST_F(ArrowTest, ALongFrameDoesNotCarryAFastArrowThroughAWall) {
  SceneObject* wall = Box("Wall", {0, 1.5f, 5}, {6, 3, 0.2f});  // passed within the first frame
  ArrowObject* arrow = Shoot({0, 1.5f, 1}, {0, 0, 1}, 1);
  for (int i = 0; i < 10 && !arrow->hit; ++i) Step(1, 0.1f);
  ASSERT_TRUE(arrow->hit);
  EXPECT_EQ(arrow->hitCol.get(), wall->GetComponent<Collider>());
  EXPECT_NEAR(arrow->transform().position().z, 4.9f, 0.05f);
}

// An arrow is hidden for its `visibleDelay` after launch (so it does not fill the view at the
// bow); one that sticks sooner is shown once the delay has passed.
TEST_F(ArrowTest, AnArrowThatSticksWithinItsVisibleDelayIsShownAfterIt) {
  Box("Wall", {0, 1.5f, 2.5f}, {6, 3, 0.2f});
  ArrowObject* arrow = Shoot({0, 1.5f, 1.5f}, {0, 0, 1}, 1);
  arrow->visibleDelay = 0.2f;
  auto drawn = [&] {
    for (Renderer* r : arrow->object().GetComponentsInChildren<Renderer>(true))
      if (!r->enabled()) return false;
    return true;
  };
  ASSERT_TRUE(UntilHit(arrow, 0.1f));
  EXPECT_FALSE(drawn());
  Seconds(0.25f);
  EXPECT_TRUE(drawn());
}

}  // namespace
}  // namespace fl::test
