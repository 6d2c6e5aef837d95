// A body's motion is part of the world-state hash even where its pose is not yet different.
#include <gtest/gtest.h>

#include "platform/app/world_hash.h"
#include "tests/physics/physics_fixture.h"

namespace fl::test {
namespace {

class PhysicsHashTest : public PhysicsTest {};

TEST_F(PhysicsHashTest, VelocitiesEnterTheHashBeforeTheyMoveAnything) {
  Floor();
  Rigidbody* body = DynamicBox("Crate", {0, 0.5f, 0})->GetComponent<Rigidbody>();
  Steps(1);
  uint64_t resting = WorldHash(engine);
  body->SetVelocity({0, 0, 1});
  uint64_t moving = WorldHash(engine);
  EXPECT_NE(moving, resting);
  body->SetVelocity({});
  body->SetAngularVelocity({0, 0, 1});
  uint64_t spinning = WorldHash(engine);
  EXPECT_NE(spinning, resting);
  EXPECT_NE(spinning, moving);
}

}  // namespace
}  // namespace fl::test
