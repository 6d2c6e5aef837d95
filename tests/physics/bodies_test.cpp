// Rigidbodies and colliders as components: resting, sliding, forces, teleports, platforms,
// switches and determinism, stepping the engine explicitly.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/loop/engine_loop.h"
#include "platform/physics/character_joint.h"
#include "platform/physics/fixed_joint.h"
#include "platform/physics/spring_joint.h"
#include "tests/physics/physics_fixture.h"

namespace fl::test {
namespace {

// Compares each axis by itself, so a failure names the axis that is off.
void ExpectNear(Vector3 actual, Vector3 expected, float tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

using BodiesTest = PhysicsTest;

// The capsule is 2 m tall and centred on its object, so at rest the object is 1 m above the floor.
// Velocity, collider bounds and rotation are checked as well, to tell a real rest from a capsule
// that merely passes that height.
TEST_F(BodiesTest, CapsuleComesToRestOnTheFloor) {
  Floor();
  SceneObject* player = engine.CreateObject("Player");
  player->transform().SetPosition({0, 3, 0});
  auto* rb = player->AddComponent<Rigidbody>();
  // Keeps the capsule upright; standing on a round end it could otherwise topple over.
  rb->freezeRotation = true;
  auto* capsule = player->AddComponent<CapsuleCollider>();
  capsule->height = 2;
  capsule->radius = 0.5f;
  // The 2 m drop takes about 0.64 s, and the remaining time lets the capsule settle.
  StepSeconds(2.0f, kStep);
  EXPECT_NEAR(player->transform().position().y, 1.0f, 0.03f);
  EXPECT_LT(rb->velocity().Magnitude(), 0.05f);
  EXPECT_NEAR(capsule->bounds().min.y, 0.0f, 0.03f);
  EXPECT_NEAR(Quaternion::Angle(player->transform().rotation(), Quaternion::Identity()), 0.0f, 0.01f);
}

// A stack of six boxes stands at the game's step: the solver's iterations are enough for stacked
// crates (with 4 iterations stacks of five or more fall).
TEST_F(BodiesTest, SixBoxStackStaysUp) {
  const int kLevels = 6;
  Floor();
  std::vector<SceneObject*> boxes;
  for (int level = 0; level < kLevels; ++level) {
    SceneObject* box = engine.CreateObject("Box" + std::to_string(level));
    // Half-metre boxes with centres at 0.25, 0.75 and so on up to 2.75: neighbours touch without
    // overlap, so the solver starts with no gap to close and no penetration to push out.
    box->transform().SetPosition({0, 0.25f + 0.5f * static_cast<float>(level), 0});
    box->AddComponent<Rigidbody>();
    box->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    boxes.push_back(box);
  }
  StepSeconds(5.0f, kStep);
  for (int level = 0; level < kLevels; ++level) {
    Vector3 p = boxes[static_cast<size_t>(level)]->transform().position();
    EXPECT_NEAR(p.y, 0.25f + 0.5f * static_cast<float>(level), 0.06f) << "box " << level;
    // Sideways drift is checked apart from height, since a stack can lean well before a box drops.
    EXPECT_NEAR(std::hypot(p.x, p.z), 0.0f, 0.05f) << "box " << level;
  }
}

// A box placed on a static slope: does it stay or slide, for each way of combining frictions?
struct SlopeCase {
  // Printed on failure and also turned into the test's name, so it must stay unique among the
  // cases.
  const char* name;
  // Degrees; the box holds when the combined friction exceeds the tangent of this angle.
  float angle;
  // Each value is used for both static and dynamic friction.
  float boxFriction, slopeFriction;
  // Set on the box only. The slope keeps its default mode, and the expected results need the box's
  // mode to decide.
  PhysicMaterialCombine combine;
  bool slides;
};

class SlopeTest : public PhysicsTest, public ::testing::WithParamInterface<SlopeCase> {};

// Lays a box flush on a tilted slab and measures how far it gets in 1.5 s. The friction values are
// set before the first step, so the box never touches the slope with other ones.
TEST_P(SlopeTest, BoxSlidesOnlyWhenTheCombinedFrictionIsTooLow) {
  const SlopeCase& c = GetParam();
  Quaternion tilt = Quaternion::AngleAxis(c.angle, Vector3::Forward());
  SceneObject* slope = StaticBox("Slope", {0, 0, 0}, {20, 1, 6}, tilt);
  // A reference, so the writes below reach the collider's own material and not a copy.
  auto& slopeMat = slope->GetComponent<BoxCollider>()->material;
  slopeMat.staticFriction = slopeMat.dynamicFriction = c.slopeFriction;
  // The slope's surface normal; moving along it from the slab's centre gives a start position that
  // touches the top face at any angle.
  Vector3 up = tilt * Vector3::Up();
  // A flat box (it cannot tip over) resting on the top face: slope half thickness 0.5 + 0.2.
  Vector3 start = up * 0.7f;
  SceneObject* box = DynamicBox("Box", start, {1, 0.4f, 1});
  // Turned to match the slope before the first step; left level it would land on an edge and
  // tumble.
  box->transform().SetRotation(tilt);
  auto* boxCol = box->GetComponent<BoxCollider>();
  boxCol->material.staticFriction = boxCol->material.dynamicFriction = c.boxFriction;
  boxCol->material.frictionCombine = c.combine;
  StepSeconds(1.5f, kStep);
  float travelled = Vector3::Distance(box->transform().position(), start);
  // The two bounds lie far apart on purpose. The slowest sliding case, 0.85 at 50 degrees,
  // accelerates at 9.81 × (0.766 − 0.85 × 0.643) = 2.15 m/s² and covers about 2.4 m in 1.5 s.
  if (c.slides)
    EXPECT_GT(travelled, 1.0f) << c.name;
  else
    EXPECT_LT(travelled, 0.05f) << c.name;
}

// tan 30° = 0.577, tan 50° = 1.192. Box friction 0.2 on a slope of 1.5:
// Average 0.85, Minimum 0.2, Multiply 0.3, Maximum 1.5.
INSTANTIATE_TEST_SUITE_P(
    FrictionCombine, SlopeTest,
    ::testing::Values(SlopeCase{"average holds at 30", 30, 0.2f, 1.5f, PhysicMaterialCombine::Average, false},
                      SlopeCase{"average slides at 50", 50, 0.2f, 1.5f, PhysicMaterialCombine::Average, true},
                      SlopeCase{"minimum slides at 30", 30, 0.2f, 1.5f, PhysicMaterialCombine::Minimum, true},
                      SlopeCase{"multiply slides at 30", 30, 0.2f, 1.5f, PhysicMaterialCombine::Multiply, true},
                      SlopeCase{"maximum holds at 30", 30, 0.2f, 1.5f, PhysicMaterialCombine::Maximum, false},
                      SlopeCase{"maximum holds at 50", 50, 0.2f, 1.5f, PhysicMaterialCombine::Maximum, false},
                      SlopeCase{"default 0.6 holds at 30", 30, 0.6f, 0.6f, PhysicMaterialCombine::Average, false},
                      SlopeCase{"default 0.6 slides at 50", 50, 0.6f, 0.6f, PhysicMaterialCombine::Average, true}),
    [](const ::testing::TestParamInfo<SlopeCase>& param) {
      // Test names may hold only letters, digits and underscores, so "default 0.6 holds at 30"
      // becomes "default_0_6_holds_at_30".
      std::string n = param.param.name;
      for (char& ch : n)
        if (ch == ' ' || ch == '.') ch = '_';
      return n;
    });

// The same capsule first stands and then slides on a 30 degree slope, with only its material
// changed between steps. This shows that a new material reaches a collider that is already in
// contact.
TEST_F(BodiesTest, SwitchingTheCapsuleMaterialAtRunTimeLetsItSlide) {
  // The walker's trick: friction 1 / Maximum while standing, 0.01 / Minimum while moving.
  Quaternion tilt = Quaternion::AngleAxis(30, Vector3::Forward());
  StaticBox("Slope", {0, 0, 0}, {30, 1, 6}, tilt);
  Vector3 up = tilt * Vector3::Up();
  SceneObject* player = engine.CreateObject("Player");
  // Upright on the slope, the capsule's lower end clears the surface by 1.5 − 0.5 − 0.5 × 0.866 −
  // 0.5 = 0.07 m, so it starts free of overlap and drops only a little.
  Vector3 start = up * 1.5f;
  player->transform().SetPosition(start);
  player->AddComponent<Rigidbody>()->freezeRotation = true;
  auto* capsule = player->AddComponent<CapsuleCollider>();
  capsule->radius = 0.5f;
  capsule->height = 2;
  // Maximum makes the friction at least 1 whatever the slope has, above the 0.577 needed at 30
  // degrees.
  capsule->material = {1, 1, 0, PhysicMaterialCombine::Maximum, PhysicMaterialCombine::Average};
  StepSeconds(1.0f, kStep);
  // Taken after a second of settling, so the small drop at the start does not count as sliding.
  Vector3 rested = player->transform().position();
  StepSeconds(1.0f, kStep);
  EXPECT_LT(Vector3::Distance(player->transform().position(), rested), 0.02f);
  // Minimum caps the friction at 0.01 however rough the slope is, so almost the full pull of
  // gravity moves the capsule.
  capsule->material = {0.01f, 0.01f, 0, PhysicMaterialCombine::Minimum, PhysicMaterialCombine::Average};
  StepSeconds(1.0f, kStep);
  EXPECT_GT(Vector3::Distance(player->transform().position(), rested), 1.0f);
}

// Drops two balls from 3 m and compares the highest point each reaches after landing. One keeps
// the default material, the other has bounciness 1.
TEST_F(BodiesTest, BouncinessDecidesTheRebound) {
  Floor();
  SceneObject* dead = DynamicSphere("Dead", {-2, 3, 0});
  SceneObject* lively = DynamicSphere("Lively", {2, 3, 0});
  // Maximum lets the ball's bounciness of 1 win over whatever the floor has.
  lively->GetComponent<SphereCollider>()->material = {0.6f, 0.6f, 1, PhysicMaterialCombine::Average,
                                                      PhysicMaterialCombine::Maximum};
  float deadPeak = 0, livelyPeak = 0;
  bool livelyLanded = false;
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    float y = lively->transform().position().y;
    // Marks the first touchdown (the centre rests at 0.5). Without it the starting height of 3
    // would count as the rebound peak.
    if (y < 0.6f) livelyLanded = true;
    if (livelyLanded) livelyPeak = std::max(livelyPeak, y);
    // The fall of 2.5 m takes about 36 steps, so after step 50 only what follows the landing is
    // measured.
    if (i > 50) deadPeak = std::max(deadPeak, dead->transform().position().y);
  }
  EXPECT_LT(deadPeak, 0.55f);
  EXPECT_GT(livelyPeak, 2.0f);
}

// The fall-off uses the distance from the explosion to the ball's centre: at 1 m the push is 10 ×
// (1 − 1/4) = 7.5. The upwards value changes the direction alone; the lifted case is still 3 m
// away and gets 2.5.
TEST_F(BodiesTest, ExplosionPushesAwayWithLinearFallOff) {
  struct Case {
    Vector3 at;
    float upwards;
    Vector3 expected;  // velocity after the push: 10 × (1 − d / 4) along the push direction
  } cases[] = {
      {{1, 0, 0}, 0, {7.5f, 0, 0}},
      {{0, 0, -2}, 0, {0, 0, -5}},
      {{3, 0, 0}, 0, {2.5f, 0, 0}},
      {{5, 0, 0}, 0, {0, 0, 0}},  // beyond the radius
      {{0, 0, 3}, 2, Vector3{0, 2, 3}.Normalized() * 2.5f},  // lifted: pushed from 2 m below
  };
  std::vector<Rigidbody*> bodies;
  for (const Case& c : cases) {
    SceneObject* o = DynamicSphere("Ball", c.at, 0.25f);
    auto* rb = o->GetComponent<Rigidbody>();
    // One step of gravity would add about 0.2 m/s downwards and spoil the comparison.
    rb->useGravity = false;
    bodies.push_back(rb);
  }
  // All pushes are queued before the single step, so every ball is still at its listed position
  // when its distance is taken.
  for (size_t i = 0; i < bodies.size(); ++i)
    bodies[i]->AddExplosionForce(10, {0, 0, 0}, 4, cases[i].upwards, ForceMode::Impulse);
  Steps(1);
  for (size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectNear(bodies[i]->velocity(), cases[i].expected, 1e-3f);
  }
}

// Added forces are stored until the next step, while a set velocity can be read at once. The 4 kg
// and 0.5 kg boxes tell the modes that divide by mass from those that do not.
TEST_F(BodiesTest, ForcesWaitForTheStepAndVelocityChangesIgnoreMass) {
  SceneObject* heavy = DynamicBox("Heavy", {0, 10, 0}, {1, 1, 1}, 4);
  SceneObject* light = DynamicBox("Light", {3, 10, 0}, {1, 1, 1}, 0.5f);
  auto* h = heavy->GetComponent<Rigidbody>();
  auto* l = light->GetComponent<Rigidbody>();
  h->useGravity = l->useGravity = false;
  // Both boxes must end at 2 m/s along Z although one is eight times as heavy.
  h->AddForce({0, 0, 2}, ForceMode::VelocityChange);
  l->AddForce({0, 0, 2}, ForceMode::VelocityChange);
  // An impulse is divided by mass: 8 / 4 kg gives the 2 m/s along X expected below.
  h->AddForce({8, 0, 0}, ForceMode::Impulse);
  // Setting the velocity does not cancel what was added this step.
  h->SetVelocity({});
  // Reads zero although two pushes are pending; they show up only after the step.
  EXPECT_EQ(h->velocity(), Vector3{});
  Steps(1);
  ExpectNear(h->velocity(), {2, 0, 2}, 1e-4f);
  ExpectNear(l->velocity(), {0, 0, 2}, 1e-4f);
  // A force acts over one step: 10 N on 4 kg for 0.02 s.
  h->SetVelocity({});
  h->AddForce({10, 0, 0});
  Steps(1);
  // 10 / 4 × 0.02 = 0.05 m/s. No mode was passed, so this is the default one, which scales with
  // both mass and step time.
  EXPECT_NEAR(h->velocity().x, 10.0f / 4 * kStep, 1e-5f);
}

// Writing the transform between steps must move the body without the jump being taken for speed,
// and must leave nothing behind at the old place.
TEST_F(BodiesTest, MovingTheTransformTeleportsTheBodyAndKeepsItsVelocity) {
  Floor();
  SceneObject* box = DynamicBox("Box", {0, 3, 0});
  auto* rb = box->GetComponent<Rigidbody>();
  rb->useGravity = false;
  rb->SetVelocity({0, 0, 1});
  // Ten steps at 1 m/s carry the box to z = 0.2, which is where the ray below looks for a
  // leftover.
  Steps(10);
  box->transform().SetPositionAndRotation({6, 3, 2}, Quaternion::AngleAxis(45, Vector3::Up()));
  Steps(1);
  // The new pose is taken over before the step moves the body, hence one step of travel (0.02 m)
  // beyond the position set.
  ExpectNear(box->transform().position(), {6, 3, 2 + kStep}, 1e-4f);
  ExpectNear(rb->velocity(), {0, 0, 1}, 1e-4f);
  EXPECT_NEAR(Quaternion::Angle(box->transform().rotation(), Quaternion::AngleAxis(45, Vector3::Up())), 0, 0.01f);
  Physics& p = engine.Get<Physics>();
  // The ray reads its result without a check, so it relies on the floor being there to hit; a body
  // left at the old place would report its rigidbody instead.
  EXPECT_EQ(p.Raycast({.origin = {0, 5, 0.2f}, .direction = {0, -1, 0}})->rigidbody, nullptr);
  auto hit = p.Raycast({.origin = {6, 5, 2}, .direction = {0, -1, 0}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rigidbody, rb);
  // From y = 5 down to the box's top at 3.5.
  EXPECT_NEAR(hit->distance, 1.5f, 0.01f);
}

TEST_F(BodiesTest, QueriesSeeKinematicMovesAfterSyncTransforms) {
  SceneObject* target = engine.CreateObject("Target");
  target->AddComponent<Rigidbody>()->isKinematic = true;
  target->AddComponent<SphereCollider>();
  Physics& p = engine.Get<Physics>();
  target->transform().SetPosition({0, 0, 10});
  // No step has run since the move, so the query does not find the target at its new place yet.
  EXPECT_FALSE(p.Raycast({.origin = {}, .direction = {0, 0, 1}}));
  p.SyncTransforms();
  auto hit = p.Raycast({.origin = {}, .direction = {0, 0, 1}});
  ASSERT_TRUE(hit);
  // 10 m to the centre less the sphere's radius of 0.5.
  EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
}

// Moves a kinematic body along +X at `speed` every physics step.
class Mover : public Component {
 public:
  float speed = 1;
  void OnPhysicsStep() override {
    // MovePosition gives the body a velocity for the step, which is what carries objects riding on
    // it; writing the transform would be a teleport. At speed 2 each step advances 0.04 m.
    GetComponent<Rigidbody>()->MovePosition(transform().position() + Vector3{speed * time().deltaTime, 0, 0});
  }
};

// Friction alone carries the box: nothing connects it to the platform, so it follows only if the
// platform's motion counts as velocity in the contact.
TEST_F(BodiesTest, BoxRidesAMovingKinematicPlatform) {
  SceneObject* platform = engine.CreateObject("Platform");
  platform->transform().SetPosition({0, 0, 0});
  platform->AddComponent<Rigidbody>()->isKinematic = true;
  platform->AddComponent<BoxCollider>()->size = {6, 0.4f, 6};
  // The platform's top is at 0.2 and the box's half height is 0.5, so it starts in contact.
  SceneObject* box = DynamicBox("Box", {0, 0.7f, 0});
  StepSeconds(0.5f, kStep);
  Vector3 boxStart = box->transform().position();
  // Added only after the box has settled, so its start position is measured at rest.
  platform->AddComponent<Mover>();
  StepSeconds(2.0f, kStep);
  EXPECT_NEAR(platform->transform().position().x, 2.0f, 0.03f);
  // Wider than the platform's tolerance, because the box slips until friction has brought it to 1
  // m/s: about 1 / (2 × 0.6 × 9.81) = 0.085 m at friction 0.6.
  EXPECT_NEAR(box->transform().position().x - boxStart.x, 2.0f, 0.15f);
  EXPECT_NEAR(box->transform().position().y, 0.7f, 0.03f);
}

// Kinematic bodies posed by their transform are teleports: the world keeps them at rest, yet
// they must stay where queries and other bodies find them, step after step.
TEST_F(BodiesTest, KinematicBodiesAreAtRestUnlessMovedAndStayFoundWhereTheyWereTeleported) {
  Floor();
  SceneObject* platform = engine.CreateObject("Platform");
  auto* rb = platform->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  platform->AddComponent<BoxCollider>()->size = {2, 0.4f, 2};
  auto* mover = platform->AddComponent<Mover>();
  mover->speed = 2;
  Steps(5);
  ExpectNear(rb->velocity(), {2, 0, 0}, 1e-3f);
  // Stopped: the step after the last move brings it to rest, exactly.
  mover->SetEnabled(false);
  // One step is needed for this: the velocity belongs to the last move and is replaced only when a
  // step passes without one.
  Steps(1);
  EXPECT_EQ(rb->velocity(), Vector3{});
  EXPECT_EQ(rb->angularVelocity(), Vector3{});

  // Teleported far away and turned: no velocity, and after several steps a ray and a falling box
  // still find it at its new pose, not at the old one.
  platform->transform().SetPositionAndRotation({10, 1, 5}, Quaternion::Euler(0, 30, 0));
  // Several steps rather than one, so a pose that holds for the first step and then slips back
  // would be noticed.
  Steps(3);
  EXPECT_EQ(rb->velocity(), Vector3{});
  EXPECT_EQ(rb->angularVelocity(), Vector3{});
  Physics& p = engine.Get<Physics>();
  auto hit = p.Raycast({.origin = {10, 5, 5}, .direction = {0, -1, 0}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rigidbody, rb);
  // From y = 5 to the platform's top at 1 + 0.2.
  EXPECT_NEAR(hit->distance, 3.8f, 1e-3f);
  // The platform had moved only 0.2 m before the teleport, so x = 0.1 lies well within its old
  // footprint; now the floor must be hit there.
  auto old = p.Raycast({.origin = {0.1f, 5, 0}, .direction = {0, -1, 0}});
  ASSERT_TRUE(old);
  EXPECT_NE(old->rigidbody, rb);
  SceneObject* box = DynamicBox("Box", {10, 2.5f, 5}, {0.5f, 0.5f, 0.5f});
  StepSeconds(1.0f, kStep);
  // Platform top at 1.2 plus the box's half height of 0.25. This checks contacts as well as
  // queries.
  EXPECT_NEAR(box->transform().position().y, 1.45f, 0.03f);
}

TEST_F(BodiesTest, LayerPairSwitchLetsBodiesPassThrough) {
  SceneObject* floor = Floor();
  floor->SetLayer(9);
  SceneObject* ghost = DynamicBox("Ghost", {-2, 1, 0});
  ghost->SetLayer(8);
  SceneObject* solid = DynamicBox("Solid", {2, 1, 0});
  physics.IgnoreLayerCollision(8, 9);
  // Asked in the opposite order: the switch belongs to the pair, not to a direction.
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(9, 8));
  Listen(ghost);
  StepSeconds(1.0f, kStep);
  EXPECT_LT(ghost->transform().position().y, -1.0f);
  EXPECT_NEAR(solid->transform().position().y, 0.5f, 0.02f);
  // An ignored pair must raise no events either, not merely fail to push apart.
  EXPECT_TRUE(TakeEvents().empty());
  // Switched back on, a new box on layer 8 lands.
  physics.IgnoreLayerCollision(8, 9, false);
  // A fresh box is needed, since the ghost is already far below the floor.
  SceneObject* second = DynamicBox("Second", {0, 1, 3});
  second->SetLayer(8);
  StepSeconds(1.0f, kStep);
  EXPECT_NEAR(second->transform().position().y, 0.5f, 0.02f);
}

// The layer is changed on a body that is already simulated, with the ignore rule set beforehand,
// so the new layer has to be applied to the existing collider.
TEST_F(BodiesTest, LayerChangeOfAnObjectIsPickedUp) {
  SceneObject* floor = Floor();
  floor->SetLayer(9);
  physics.IgnoreLayerCollision(8, 9);
  SceneObject* box = DynamicBox("Box", {0, 1, 0});
  // The box has fallen about 0.45 m of the 0.5 m to the floor, so the change comes just before it
  // would land.
  StepSeconds(0.3f, kStep);
  box->SetLayer(8);  // falls through from now on
  StepSeconds(1.0f, kStep);
  EXPECT_LT(box->transform().position().y, -0.5f);
}

// Ignoring one pair of colliders must leave each of them colliding with others, and must outlast
// switching the object off and on again.
TEST_F(BodiesTest, IgnoredColliderPairPassesThroughAndStaysIgnoredWhileInactive) {
  SceneObject* floor = Floor();
  SceneObject* shell = DynamicBox("Shell", {0, 1, 0}, {0.2f, 0.2f, 0.2f});
  SceneObject* other = DynamicBox("Other", {2, 1, 0});
  auto* floorCol = floor->GetComponent<BoxCollider>();
  auto* shellCol = shell->GetComponent<BoxCollider>();
  physics.IgnoreCollision(*shellCol, *floorCol);
  EXPECT_TRUE(physics.GetIgnoreCollision(*floorCol, *shellCol));
  // Switching off and on is the point of the test: the pair must still be ignored when the
  // collider takes part again.
  shell->SetActive(false);
  shell->transform().SetPosition({0, 1, 0});
  shell->SetActive(true);
  StepSeconds(1.0f, kStep);
  EXPECT_LT(shell->transform().position().y, -1.0f);
  // Shows that the floor still holds objects outside the ignored pair.
  EXPECT_NEAR(other->transform().position().y, 0.5f, 0.02f);
}

// Two boxes on child objects share the parent's rigidbody. The crate must land level as one piece,
// and a hit must name both the body and the part that was struck.
TEST_F(BodiesTest, ChildCollidersFormOneCompoundBody) {
  Floor();
  SceneObject* crate = engine.CreateObject("Crate");
  crate->transform().SetPosition({0, 2, 0});
  auto* rb = crate->AddComponent<Rigidbody>();
  for (float x : {-1.0f, 1.0f}) {
    SceneObject* part = engine.CreateObject("Part");
    part->transform().SetParent(&crate->transform(), false);
    part->transform().SetLocalPosition({x, 0, 0});
    part->AddComponent<BoxCollider>();
  }
  StepSeconds(2.0f, kStep);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(Quaternion::Angle(crate->transform().rotation(), Quaternion::Identity()), 0, 1.0f);
  auto hit = physics.Raycast({.origin = {1, 5, 0}, .direction = {0, -1, 0}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rigidbody, rb);
  // With a rigidbody the hit reports the body's transform; the part itself is reached through the
  // collider.
  EXPECT_EQ(hit->transform, &crate->transform());
  EXPECT_EQ(hit->collider->attachedRigidbody(), rb);
  // The ray at x = 1 strikes the part made second, which is child 1.
  EXPECT_EQ(&hit->collider->object(), &crate->transform().GetChild(1)->object());
  // Without its rigidbody the parts are static geometry.
  rb->SetEnabled(false);
  auto after = physics.Raycast({.origin = {1, 5, 0}, .direction = {0, -1, 0}});
  ASSERT_TRUE(after);
  EXPECT_EQ(after->rigidbody, nullptr);
  EXPECT_EQ(after->collider->attachedRigidbody(), nullptr);
  // Without a body the hit falls back to the transform of the collider's own object.
  EXPECT_EQ(after->transform, &after->collider->transform());
}

// Layers are judged for each collider and not for the whole body: the left part is on the ignored
// layer while the plank and the right part keep the default one.
TEST_F(BodiesTest, LayerSwitchActsOnEachChildOfACompound) {
  SceneObject* floor = Floor();
  floor->SetLayer(9);
  physics.IgnoreLayerCollision(8, 9);
  SceneObject* plank = engine.CreateObject("Plank");
  plank->transform().SetPosition({0, 1, 0});
  plank->AddComponent<Rigidbody>();
  SceneObject* left = engine.CreateObject("Left");
  left->SetLayer(8);
  SceneObject* right = engine.CreateObject("Right");
  for (auto [part, x] : {std::pair{left, -1.0f}, std::pair{right, 1.0f}}) {
    part->transform().SetParent(&plank->transform(), false);
    part->transform().SetLocalPosition({x, 0, 0});
    part->AddComponent<BoxCollider>();
  }
  StepSeconds(1.0f, kStep);
  // The right half rests on the floor, the left half sinks through it.
  EXPECT_GT(right->transform().position().y, -0.6f);
  // The parts are 2 m apart, so half a metre of difference means a tilt of at least 14 degrees,
  // far more than settling noise.
  EXPECT_LT(left->transform().position().y, right->transform().position().y - 0.5f);
}

// Edits made while the simulation runs, to a collider's size and centre and to a child's position,
// must change the shapes already in use.
TEST_F(BodiesTest, ChangedShapesAndChildPosesReachTheWorld) {
  Floor();
  SceneObject* player = engine.CreateObject("Player");
  player->transform().SetPosition({0, 1, 0});
  player->AddComponent<Rigidbody>()->freezeRotation = true;
  auto* capsule = player->AddComponent<CapsuleCollider>();
  SceneObject* lean = engine.CreateObject("Lean");
  lean->transform().SetParent(&player->transform(), false);
  lean->transform().SetLocalPosition({0, 0.5f, 0});
  auto* head = lean->AddComponent<SphereCollider>();
  // The head lies inside the capsule at first, so it changes neither the resting height nor the
  // outline.
  head->radius = 0.2f;
  StepSeconds(1.0f, kStep);
  EXPECT_NEAR(player->transform().position().y, 1.0f, 0.03f);
  // Crouch: a shorter capsule centred lower keeps its bottom on the floor.
  capsule->height = 1.25f;
  // The bottom stays where it was, at −0.375 − 0.625 = −1 from the object, so the capsule neither
  // drops nor is pushed out of the floor.
  capsule->center = {0, -0.375f, 0};
  StepSeconds(1.0f, kStep);
  EXPECT_NEAR(capsule->bounds().max.y - capsule->bounds().min.y, 1.25f, 0.01f);
  EXPECT_NEAR(capsule->bounds().min.y, 0.0f, 0.03f);
  // Lean right: the head moves with its object, relative to the body.
  lean->transform().SetLocalPosition({0.8f, 0.5f, 0});
  Steps(1);
  // Passes at x = 0.8 and y = 1.5, clear of the capsule in both directions, so only a head that
  // really moved can be hit.
  auto hit = physics.Raycast({.origin = {0.8f, 1.5f, -5}, .direction = {0, 0, 1}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, head);
  EXPECT_EQ(hit->rigidbody, player->GetComponent<Rigidbody>());
}

// A sleeping body is not simulated. Unless taking the shelf away wakes it, the box would hang in
// the air at 1.6.
TEST_F(BodiesTest, MovingStaticGeometryWakesWhatRestsOnIt) {
  SceneObject* shelf = StaticBox("Shelf", {0, 1, 0}, {2, 0.2f, 2});
  SceneObject* box = DynamicBox("Box", {0, 1.6f, 0});
  StepSeconds(4.0f, kStep);
  // Fatal if it fails, since with a box still awake the rest would prove nothing about waking.
  ASSERT_TRUE(box->GetComponent<Rigidbody>()->IsSleeping());
  shelf->transform().SetPosition({10, 1, 0});
  StepSeconds(0.5f, kStep);
  EXPECT_LT(box->transform().position().y, 1.0f);
}

TEST_F(BodiesTest, SpringJointHoldsABodyBelowItsAnchor) {
  SceneObject* holder = engine.CreateObject("Rigidbody dragger");
  holder->transform().SetPosition({0, 5, 0});
  holder->AddComponent<Rigidbody>()->isKinematic = true;
  auto* spring = holder->AddComponent<SpringJoint>();
  SceneObject* box = DynamicBox("Box", {0, 5, 0});
  auto* rb = box->GetComponent<Rigidbody>();
  // Drag damps the bouncing on the spring, so that 3 s are enough to come to rest.
  rb->drag = 10;
  rb->angularDrag = 5;
  spring->spring = 75;
  spring->damper = 1;
  spring->connectedBody = rb;
  StepSeconds(3.0f, kStep);
  // Weight balanced by the spring: 9.81 / 75 = 0.13 m of stretch.
  EXPECT_NEAR(box->transform().position().y, 5 - 9.81f / 75, 0.03f);
  // Only the holder is moved; the box must be drawn after it by the spring.
  holder->transform().SetPosition({3, 5, 0});
  StepSeconds(3.0f, kStep);
  EXPECT_NEAR(box->transform().position().x, 3.0f, 0.05f);
  // Disconnected, the joint ties only the holder to the world: the box falls.
  spring->connectedBody = nullptr;
  // With drag 10 the box would sink at no more than about 1 m/s and fall only 0.4 m in the half
  // second, staying above 4. Freely it falls 1.2 m.
  rb->drag = 0;
  StepSeconds(0.5f, kStep);
  EXPECT_LT(box->transform().position().y, 4.0f);
}

TEST_F(BodiesTest, FixedJointHoldsAgainstGravity) {
  SceneObject* box = DynamicBox("Box", {0, 5, 0});
  // No connected body is set, so the joint fixes the box to the world at its current place.
  box->AddComponent<FixedJoint>();
  StepSeconds(1.0f, kStep);
  EXPECT_NEAR(box->transform().position().y, 5.0f, 0.01f);
}

TEST_F(BodiesTest, CharacterJointStopsTheSwingAtItsLimit) {
  // A 2 m rod along +X hinged at its left end; gravity swings it about Z (swing2).
  SceneObject* rod = DynamicBox("Rod", {0, 5, 0}, {2, 0.2f, 0.2f});
  auto* joint = rod->AddComponent<CharacterJoint>();
  // The rod's left end in its own space, at (-1, 5, 0) in the world.
  joint->anchor = {-1, 0, 0};
  joint->axis = {1, 0, 0};
  joint->swingAxis = {0, 1, 0};
  // The two limits differ, so a mix-up of the swing directions would stop the rod at 10 degrees
  // instead of 30.
  joint->swing1Limit = 10;
  joint->swing2Limit = 30;
  StepSeconds(3.0f, kStep);
  Vector3 along = rod->transform().rotation() * Vector3::Right();
  // The angle of the rod below the horizontal: with its direction at y = −0.5 this gives 30
  // degrees.
  float below = std::asin(-along.y) * kRad2Deg;
  EXPECT_NEAR(below, 30.0f, 3.0f);
  // The hinged end must not have moved; without this a rod drifting off its hinge could still show
  // the right angle.
  ExpectNear(rod->transform().TransformPoint({-1, 0, 0}), {-1, 5, 0}, 0.02f);
}

// Runs a small pile-up and returns every body's final pose.
std::vector<float> PileUp() {
  // A new engine for each call, so no state of an earlier run can leak into the next.
  EngineLoop e;
  PhysicsWorld::Install(e);
  // Equal to the frame time used below, so that frames and physics steps keep the same pace.
  e.time().fixedDeltaTime = kStep;
  SceneObject* floor = e.CreateObject("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->size = {20, 1, 20};
  std::vector<SceneObject*> boxes;
  for (int i = 0; i < 12; ++i) {
    SceneObject* o = e.CreateObject("Box");
    // Offsets and turns vary with the index so that the boxes hit off centre and tumble, which
    // gives many contacts. Box 5, for example, starts at (0.6, 6.1, 0.2) turned by 85 degrees.
    o->transform().SetPositionAndRotation({0.3f * float(i % 3), 0.6f + 1.1f * float(i), 0.2f * float(i % 2)},
                                          Quaternion::Euler(0, 17.0f * float(i), 5));
    o->AddComponent<Rigidbody>();
    o->AddComponent<BoxCollider>();
    boxes.push_back(o);
  }
  for (int f = 0; f < 150; ++f) e.Frame(kStep);
  std::vector<float> out;
  for (SceneObject* o : boxes) {
    Vector3 p = o->transform().position();
    Quaternion q = o->transform().rotation();
    // Seven numbers per box, 84 in all, in the order of creation, so the same index means the same
    // value in both runs.
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return out;
}

TEST(PhysicsDeterminism, SameSceneGivesBitIdenticalPoses) {
  // Silences the log on stderr during the two runs; it is switched back on before the checks, so
  // that an early exit cannot leave it off for later tests.
  SetLogToStderr(false);
  std::vector<float> first = PileUp();
  std::vector<float> second = PileUp();
  SetLogToStderr(true);
  ASSERT_EQ(first.size(), second.size());
  // Compared without tolerance, since determinism means equal values and even a tiny difference
  // would grow over further contacts.
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << i;
}

}  // namespace
}  // namespace fl::test
