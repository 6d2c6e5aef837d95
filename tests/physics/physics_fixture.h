// A headless engine with a physics world, objects built in code, one physics step per frame.
#pragma once

#include <string>
#include <vector>

#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "tests/core/engine_fixture.h"

namespace fl::test {

inline constexpr float kStep = 0.02f;

// Writes every contact and trigger event its object hears as "<hook> <this> <other>".
class EventLog : public Component {
 public:
  std::vector<std::string>* lines = nullptr;
  std::vector<Contact> begins;  // copies of begin contacts (points not kept)
  std::vector<Vector3> beginNormals;
  void OnContactBegin(const Contact& c) override {
    Add("ContactBegin", c);
    begins.push_back(c);
    begins.back().points = {};  // the span is only valid during the call
    if (!c.points.empty()) beginNormals.push_back(c.points[0].normal);
  }
  void OnContactStay(const Contact& c) override { Add("ContactStay", c); }
  void OnContactEnd(const Contact& c) override { Add("ContactEnd", c); }
  void OnTriggerEnter(Collider& other) override { Add("TriggerEnter", other); }
  void OnTriggerStay(Collider& other) override { Add("TriggerStay", other); }
  void OnTriggerExit(Collider& other) override { Add("TriggerExit", other); }

 private:
  void Add(const char* hook, const Contact& c) {
    if (lines) lines->push_back(std::string(hook) + " " + object().name() + " " + c.otherObject().name());
  }
  void Add(const char* hook, Collider& other) {
    if (lines) lines->push_back(std::string(hook) + " " + object().name() + " " + other.object().name());
  }
};

class PhysicsTest : public EngineTest {
 protected:
  PhysicsTest() : physics(PhysicsWorld::Install(engine)) { engine.time().fixedDeltaTime = kStep; }
  // Objects go first: their last events (exits while being destroyed) still land in `events`.
  ~PhysicsTest() override { engine.DestroyAllObjects(); }

  // Frames of exactly one physics step each.
  void Steps(int n) { Step(n, kStep); }

  SceneObject* StaticBox(const std::string& name, Vector3 position, Vector3 size,
                         Quaternion rotation = Quaternion::Identity()) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetPositionAndRotation(position, rotation);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  // The floor: a 40 m slab whose top is at y = 0.
  SceneObject* Floor() { return StaticBox("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

  SceneObject* DynamicBox(const std::string& name, Vector3 position, Vector3 size = {1, 1, 1}, float mass = 1) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetPosition(position);
    auto* rb = o->AddComponent<Rigidbody>();
    rb->mass = mass;
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  SceneObject* DynamicSphere(const std::string& name, Vector3 position, float radius = 0.5f) {
    SceneObject* o = engine.CreateObject(name);
    o->transform().SetPosition(position);
    o->AddComponent<Rigidbody>();
    o->AddComponent<SphereCollider>()->radius = radius;
    return o;
  }
  EventLog* Listen(SceneObject* o) {
    auto* log = o->AddComponent<EventLog>();
    log->lines = &events;
    return log;
  }
  // Events heard since the last call.
  std::vector<std::string> TakeEvents() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }

  PhysicsWorld& physics;
  std::vector<std::string> events;
};

}  // namespace fl::test
