// A soldier's body parts in the physics world: a shot resolves to the part's own collider, body
// and layer (and so to its damage multiplier) while the soldier is animated and after it has
// fallen as a ragdoll; the animated parts are hit where they are drawn.
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "player/layers.h"
#include "tests/npc/npc_fixture.h"

namespace fl::test {
namespace {

class BodyPartsTest : public NpcTest {
 protected:
  void SetUp() override { SpawnArmedPlayer({0, 0, -20}); }

  // The first thing a shot from `from` towards the part's collider meets on the NPC layer.
  std::optional<RaycastHit> ShootAt(Collider& part, Vector3 from) {
    physics->SyncTransforms();
    Vector3 target = part.bounds().Center();
    return physics->Raycast({.origin = from, .direction = target - from, .maxDistance = 50,
                             .layerMask = LayerBit(shooter::kNpcLayer)});
  }
  // Every part is hit as itself by a shot at it along `side`, with whatever lies in front of it
  // hit as itself too: each hit names a part's collider with that part's own rigid body and
  // transform, on the NPC layer. `first`: the part is the first thing the shot meets.
  void EveryPartIsHitAsItself(AI* ai, Vector3 side, bool first) {
    physics->SyncTransforms();
    for (LocationDamage* part : ai->object().GetComponentsInChildren<LocationDamage>()) {
      SCOPED_TRACE(part->object().name());
      Collider* collider = part->GetComponent<Collider>();
      ASSERT_NE(collider, nullptr);
      Bounds box = collider->bounds();
      Vector3 from = box.Center() + side.Normalized() * (0.5f * box.Size().Magnitude() + (first ? 0.01f : 2.0f));
      std::vector<RaycastHit> hits = physics->RaycastAll({.origin = from, .direction = box.Center() - from,
                                                          .maxDistance = 5, .layerMask = LayerBit(shooter::kNpcLayer)});
      ASSERT_FALSE(hits.empty());
      if (first) {
        EXPECT_EQ(hits[0].collider, collider) << hits[0].collider->object().name();
      }
      bool found = false;
      for (const RaycastHit& h : hits) {
        found |= h.collider == collider;
        EXPECT_EQ(h.rigidbody, h.collider->GetComponent<Rigidbody>()) << h.collider->object().name();
        EXPECT_EQ(h.transform, &h.collider->transform());
        EXPECT_EQ(h.collider->object().layer(), shooter::kNpcLayer);
      }
      EXPECT_TRUE(found);
    }
  }
};

TEST_F(BodyPartsTest, EachPartIsHitAsItselfWhileAliveAndAfterFallingAsARagdoll) {
  AI* ai = SpawnSoldier({0, 0, 0});
  PastGrace();
  ai->StopAllRoutines();
  // Alive, the parts share the soldier's entry in the physics world.
  for (Rigidbody* b : ai->object().GetComponentsInChildren<Rigidbody>()) EXPECT_EQ(b->kinematicGroup(), &ai->object());
  {
    SCOPED_TRACE("alive");
    EveryPartIsHitAsItself(ai, {0, 0, -1}, true);  // from the front, close in
  }
  // A head shot from the player's side goes through the hit's own part: four times the damage.
  Collider* head = ai->transform().Find("Hips/Torso/Head")->object().GetComponent<Collider>();
  auto hit = ShootAt(*head, {0, 1.7f, -20});
  ASSERT_TRUE(hit);
  ASSERT_EQ(hit->collider, head);
  hit->collider->object().GetComponent<LocationDamage>()->ApplyDamage(10, {0, 0, 1}, {0, 1.7f, -20}, nullptr, true,
                                                                       false);
  EXPECT_FLOAT_EQ(Damage(ai)->hitPoints, 60);

  Damage(ai)->ApplyDamageFromPlayer(500);
  Seconds(3);
  ASSERT_TRUE(Damage(ai)->ragdollActive);
  SCOPED_TRACE("a ragdoll");
  EveryPartIsHitAsItself(ai, {0, 1, 0}, false);  // lying on the floor, from above
}

// The walk swings the arms: the right arm is hit where its sleeve is drawn, frame after frame,
// not where the arm hung at the start.
TEST_F(BodyPartsTest, AnAnimatedArmIsHitWhereItIsDrawn) {
  AI* ai = SpawnSoldier({0, 0, 0});
  PastGrace();
  ai->StopAllRoutines();
  ai->AnimatorComponent->SetInteger("AnimState", 1);
  Transform& armPart = ai->transform().Find("Hips/Torso/RightArm")->object().transform();
  Collider* arm = armPart.object().GetComponent<Collider>();
  // The sleeve is drawn as part of the arm's merged mesh, centred 0.18 m down the arm.
  const Vector3 sleeveInArm{0, -0.18f, 0};
  auto sleeve = [&] { return armPart.TransformPoint(sleeveInArm); };
  Vector3 start = sleeve();
  float farthest = 0;
  for (int frame = 0; frame < 60; ++frame) {
    Steps(1);
    physics->SyncTransforms();
    farthest = std::max(farthest, Vector3::Distance(sleeve(), start));
    Vector3 drawn = sleeve();
    auto hit = physics->Raycast({.origin = drawn + Vector3{2, 0, 0}, .direction = {-1, 0, 0}, .maxDistance = 5,
                                 .layerMask = LayerBit(shooter::kNpcLayer)});
    ASSERT_TRUE(hit) << "frame " << frame;
    EXPECT_EQ(hit->collider, arm) << "frame " << frame;
  }
  EXPECT_GT(farthest, 0.05f);  // the arm did swing
}

}  // namespace
}  // namespace fl::test
