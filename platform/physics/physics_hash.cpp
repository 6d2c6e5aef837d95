// The physics bodies' motion joins the world-state hash: poses are hashed with the objects, but a
// body's velocities and sleep state live in the physics world, and they decide the next frames.
#include "platform/app/world_hash.h"
#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"

namespace fl {
namespace {

void HashVector(Vector3 v, StateHash& h) {
  h.Number(v.x);
  h.Number(v.y);
  h.Number(v.z);
}

// Bodies of active objects in scene order (the order the objects hash in, too).
const bool kPhysicsHashPart = (RegisterWorldHashPart("physics",
                                                     [](Engine& engine, StateHash& h) {
                                                       std::vector<Rigidbody*> bodies = engine.FindObjectsOfType<Rigidbody>();
                                                       h.Unsigned(bodies.size());
                                                       for (const Rigidbody* body : bodies) {
                                                         HashVector(body->velocity(), h);
                                                         HashVector(body->angularVelocity(), h);
                                                         h.Bool(body->IsSleeping());
                                                       }
                                                     }),
                               true);

}  // namespace
}  // namespace fl
