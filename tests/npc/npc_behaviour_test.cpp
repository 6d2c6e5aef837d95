// How a soldier moves and fights: patrol routes back and forth or once, chasing a target beyond
// shooting range and firing only within it and within 3 degrees of its facing, bursts that end
// with the target, and walls that stop its shots.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/npc/npc_fixture.h"

namespace fl::test {
namespace {

class BehaviourTest : public NpcTest {
 protected:
  // A route of three waypoints 6 m apart along +X.
  WaypointGroup* Route() {
    SceneObject* group = engine.CreateObject("Route");
    for (int i = 0; i < 3; ++i) {
      SceneObject* p = engine.CreateObject("Point" + std::to_string(i + 1));
      p->transform().SetParent(&group->transform(), false);
      p->transform().SetPosition({-6.0f + 6.0f * static_cast<float>(i), 0, 20});
    }
    return group->AddComponent<WaypointGroup>();
  }
  // The waypoint numbers (1-based) the soldier heads for, in order, over `seconds`.
  std::vector<int> Walk(AI* ai, WaypointGroup* route, float seconds) {
    std::vector<int> order;
    for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) {
      Steps(1);
      int n = route->IndexOf(ai->curWayPoint.get()) + 1;
      if (n > 0 && (order.empty() || order.back() != n)) order.push_back(n);
    }
    return order;
  }
};

TEST_F(BehaviourTest, APatrolWalksItsRouteBackAndForth) {
  SpawnArmedPlayer({0, 0, -25});
  WaypointGroup* route = Route();
  AI* ai = SpawnSoldier({-6, 0, 10}, 0, 1);  // 10 m short of the first waypoint
  ai->waypointGroup = route;
  ai->walkOnPatrol = false;  // run: the route takes seconds, not minutes
  std::vector<int> order = Walk(ai, route, 12);
  ASSERT_GE(order.size(), 6u);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6), (std::vector<int>{1, 2, 3, 2, 1, 2}));
}

TEST_F(BehaviourTest, APatrolOnceStopsAtTheLastWaypointAndGuardsIt) {
  SpawnArmedPlayer({0, 0, -25});
  WaypointGroup* route = Route();
  AI* ai = SpawnSoldier({-6, 0, 10}, 0, 1);  // 10 m short of the first waypoint
  ai->waypointGroup = route;
  ai->walkOnPatrol = false;
  ai->patrolOnce = true;
  std::vector<int> order = Walk(ai, route, 8);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(ai->IsRoutineRunning("StandWatch"));
  EXPECT_FALSE(ai->IsRoutineRunning("Patrol"));
  EXPECT_NEAR(Vector3::Distance(ai->startPosition, {6, 0, 20}), 0, 0.3f);
  EXPECT_LT(Vector3::Distance(ai->transform().position(), {6, 0.06f, 20}), 2.5f);
}

TEST_F(BehaviourTest, ChasesATargetBeyondShootingRangeAndFiresOnlyWithinItAndFacingIt) {
  SpawnArmedPlayer({0, 0, 24});
  AI* ai = SpawnSoldier({0, 0, 0}, 90);  // faces +X, the player is on its left
  ai->attackRange = 30;
  NPCAttack* attack = Attack(ai);
  float firstShotDistance = -1, firstShotAngle = -1;
  float lastShot = attack->shootStartTime;
  for (int i = 0; i < 600 && firstShotDistance < 0; ++i) {
    Steps(1);
    if (attack->shootStartTime != lastShot) {
      Vector3 to = body->transform().position() - ai->transform().position();
      to.y = 0;
      firstShotDistance = Vector3::Distance(ai->transform().position(), body->transform().position());
      firstShotAngle = Vector3::Angle(to, ai->transform().forward());
    }
  }
  ASSERT_GT(firstShotDistance, 0) << "never fired";
  EXPECT_LT(firstShotDistance, ai->shootRange);
  EXPECT_GT(firstShotDistance, 10.0f) << "it stopped to shoot as soon as it was in range";
  EXPECT_LT(firstShotAngle, AI::kShootAngle + 0.5f);
}

// A hostile soldier fires a burst at a friendly one; the burst is cut short when the target dies.
TEST_F(BehaviourTest, ABurstStopsWhenTheTargetDies) {
  struct Case {
    bool killTarget;
    int randomShots;
    int expectedShots;
  } cases[] = {{false, 0, 6}, {true, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.killTarget ? "target killed by the first shot" : "target alive");
    AI* shooter = SpawnSoldier({0, 0, 0}, 0, 2, "Shooter");
    AI* friendly = SpawnSoldier({0, 0, 8}, 180, 1, "Friendly");
    PastGrace();
    NPCAttack* attack = Attack(shooter);
    attack->burstShots = 6;
    attack->randomShots = c.randomShots;
    attack->fireRate = 0.1f;
    attack->damage = 0.001f;
    shooter->StopAllRoutines();
    shooter->target = &friendly->object();
    shooter->TargetAIComponent = friendly;
    shooter->lastVisibleTargetPosition = friendly->EyePosition();
    int shots = 0;
    attack->Fire();
    ++shots;
    if (c.killTarget) Damage(friendly)->ApplyDamage(1000, {}, {}, nullptr, false, false, nullptr, 0);
    float last = attack->shootStartTime;
    for (int i = 0; i < 100; ++i) {
      Steps(1);
      if (attack->shootStartTime != last) {
        ++shots;
        last = attack->shootStartTime;
      }
    }
    EXPECT_EQ(shots, c.expectedShots);
    engine.Destroy(&shooter->object());
    engine.Destroy(&friendly->object());
    Steps(1);
  }
}

TEST_F(BehaviourTest, AWallBetweenSoldierAndPlayerTakesTheShot) {
  SpawnArmedPlayer({0, 0, 10});
  player->invulnerable = false;
  AI* ai = SpawnSoldier({0, 0, 0});
  PastGrace();
  ai->StopAllRoutines();
  NPCAttack* attack = Attack(ai);
  attack->inaccuracy = 0;
  ai->target = ai->playerTransform;
  ai->TargetAIComponent = nullptr;
  ai->targetEyeHeight = 0;
  ai->lastVisibleTargetPosition = body->transform().position();

  float before = player->hitPoints;
  attack->FireOneShot();
  ASSERT_TRUE(attack->hitObject);
  EXPECT_EQ(&attack->hit.collider->object(), body);
  EXPECT_LT(player->hitPoints, before);

  SceneObject* wall = Wall({0, 1.5f, 5}, {4, 3, 0.4f});
  physics->SyncTransforms();
  before = player->hitPoints;
  attack->FireOneShot();
  ASSERT_TRUE(attack->hitObject);
  EXPECT_EQ(&attack->hit.collider->object(), wall);
  EXPECT_EQ(player->hitPoints, before);
}

TEST_F(BehaviourTest, ShotsLandBetweenOnceAndTwiceTheDamageAndMissNothingAtCloseRange) {
  SpawnArmedPlayer({0, 0, 2});
  player->invulnerable = false;
  player->maximumHitPoints = 1e6f;
  player->hitPoints = 1e6f;
  AI* ai = SpawnSoldier({0, 0, 0});
  PastGrace();
  ai->StopAllRoutines();
  NPCAttack* attack = Attack(ai);
  attack->inaccuracy = 3;  // would miss at any range beyond 2.5 m
  ai->target = ai->playerTransform;
  ai->lastVisibleTargetPosition = body->transform().position();
  for (int i = 0; i < 20; ++i) {
    float before = player->hitPoints;
    attack->FireOneShot();
    float taken = before - player->hitPoints;
    EXPECT_GE(taken, attack->damage * 0.999f);
    EXPECT_LE(taken, attack->damage * 2.001f);
  }
}

// The facing check before a shot compares cosines; it must decide as the angle itself does, also
// at the floats right around 3 degrees, at any length and with no direction at all.
TEST(ShootAngle, DecidesAsTheAngleDoesAroundTheLimit) {
  const Vector3 forward = Vector3{0.3f, 0, 0.9f}.Normalized();
  const Vector3 side = Vector3::Cross(Vector3::Up(), forward).Normalized();
  int near = 0;
  for (float length : {0.01f, 1.0f, 37.5f}) {
    for (float degrees : {0.0f, 1.0f, 2.9f, 2.999f, 3.0f, 3.001f, 3.1f, 45.0f, 179.0f}) {
      float radians = degrees * kDeg2Rad;
      for (int k = -200; k <= 200; ++k) {
        float r = radians + static_cast<float>(k) * 1e-7f;
        Vector3 to = (forward * std::cos(r) + side * std::sin(r)) * length;
        bool byAngle = Vector3::Angle(to, forward) < AI::kShootAngle;
        EXPECT_EQ(AI::WithinShootAngle(to, forward), byAngle) << degrees << " deg + " << k << "e-7 rad, length " << length;
        if (std::fabs(Vector3::Angle(to, forward) - AI::kShootAngle) < 1e-3f) ++near;
      }
    }
  }
  EXPECT_GT(near, 100) << "the sweep missed the limit";
  EXPECT_TRUE(AI::WithinShootAngle(Vector3::Zero(), forward));
  EXPECT_FALSE(AI::WithinShootAngle(-forward, forward));
}

// A frame of turning works on the yaw alone; it must turn as slerping the rotation to the look
// rotation and keeping the result's yaw does: the same side of the shortest arc, the same share
// of it (the fraction clamped), from a quaternion of either sign, and frame after frame as the
// transform stores it (normalized).
TEST(TurnYawTowards, TurnsAsTheSlerpOfTheLookRotationDoes) {
  auto oldTurn = [](Quaternion current, Vector3 direction, float fraction) {
    Quaternion turned = Quaternion::Slerp(current, Quaternion::LookRotation(direction), fraction);
    return Quaternion::Euler(0, turned.EulerAngles().y, 0);
  };
  auto yawOf = [](Quaternion q) {
    Vector3 f = q * Vector3::Forward();
    return std::atan2(f.x, f.z) * kRad2Deg;
  };
  auto yawGap = [&](Quaternion a, Quaternion b) {
    float d = std::fmod(std::fabs(yawOf(a) - yawOf(b)), 360.0f);
    return std::min(d, 360.0f - d);
  };
  for (float startYaw : {0.0f, 10.0f, 90.0f, 179.0f, 181.0f, 270.0f, 359.5f}) {
    for (float sign : {1.0f, -1.0f}) {
      for (float offset : {0.3f, 2.0f, 30.0f, 90.0f, 150.0f, 179.0f, -0.3f, -2.0f, -30.0f, -90.0f, -150.0f, -179.0f}) {
        for (float fraction : {-0.2f, 0.0f, 0.05f, 0.333f, 1.0f, 1.5f}) {
          for (float length : {0.2f, 25.0f}) {
            Quaternion q0 = Quaternion::Euler(0, startYaw, 0);
            Quaternion current{0, sign * q0.y, 0, sign * q0.w};
            Quaternion reference = current;
            float goal = (startYaw + offset) * kDeg2Rad;
            Vector3 direction{std::sin(goal) * length, 0, std::cos(goal) * length};
            for (int frame = 0; frame < 20; ++frame) {
              Quaternion turned = AI::TurnYawTowards(current, direction, fraction);
              reference = Quaternion::Normalize(oldTurn(reference, direction, fraction));
              ASSERT_EQ(turned.x, 0.0f);
              ASSERT_EQ(turned.z, 0.0f);
              ASSERT_NEAR(turned.y * turned.y + turned.w * turned.w, 1.0f, 1e-5f);
              current = Quaternion::Normalize(turned);
              ASSERT_LT(yawGap(current, reference), 2e-3f)
                  << "start " << startYaw << " (sign " << sign << "), offset " << offset << ", fraction " << fraction
                  << ", length " << length << ", frame " << frame;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace fl::test
