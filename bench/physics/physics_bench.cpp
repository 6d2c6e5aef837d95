// Physics costs: casts through the world's query API against the same casts made straight
// through Bullet on the same world (the _Raw twins), and step times with many kinematic
// capsules, soldiers' kinematic body parts or awake dynamic boxes.
#include <benchmark/benchmark.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/bullet/native.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/world.h"

namespace {

using namespace fl;
using namespace fl::phys;

// Small deterministic generator so every run builds the same level.
struct Lcg {
  uint32_t state = 12345;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1 << 24);
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

Shape BoxShape(Vector3 size) {
  Shape s;
  s.type = ShapeType::Box;
  s.size = size;
  return s;
}

void AddStatic(World& w, Shape shape, Vector3 at, Quaternion rot = Quaternion::Identity()) {
  ColliderDesc d;
  d.shape = shape;
  d.pose = {at, rot};
  w.CreateCollider(d);
}

// 200 m × 200 m: a floor and 199 boxes, spheres and capsules of 0.5 to 6 m scattered over it.
std::unique_ptr<World> MakeLevel200() {
  auto w = std::make_unique<World>();
  AddStatic(*w, BoxShape({200, 1, 200}), {0, -0.5f, 0});
  Lcg rng;
  for (int i = 0; i < 199; ++i) {
    Vector3 at{rng.Range(-95, 95), 0, rng.Range(-95, 95)};
    Quaternion yaw = Quaternion::AngleAxis(rng.Range(0, 360), Vector3::Up());
    Shape s;
    switch (i % 3) {
      case 0:
        s = BoxShape({rng.Range(0.5f, 6), rng.Range(0.5f, 6), rng.Range(0.5f, 6)});
        at.y = 0.5f * s.size.y;
        break;
      case 1:
        s.type = ShapeType::Sphere;
        s.radius = rng.Range(0.3f, 2);
        at.y = s.radius;
        break;
      default:
        s.type = ShapeType::Capsule;
        s.radius = rng.Range(0.3f, 1);
        s.height = rng.Range(2 * s.radius, 5);
        at.y = 0.5f * s.height;
        break;
    }
    AddStatic(*w, s, at, yaw);
  }
  return w;
}

struct Ray {
  Vector3 origin, direction;
  float length;
};

std::vector<Ray> MakeRays(int count) {
  Lcg rng;
  rng.state = 777;
  std::vector<Ray> rays;
  for (int i = 0; i < count; ++i) {
    float yaw = rng.Range(0, 2 * kPi);
    float pitch = rng.Range(-0.3f, 0.1f);
    Vector3 dir{std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch)};
    rays.push_back({{rng.Range(-90, 90), rng.Range(0.5f, 2.5f), rng.Range(-90, 90)}, dir, rng.Range(5, 60)});
  }
  return rays;
}

constexpr unsigned kRayFlags =
    btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

void BM_Raycast(benchmark::State& state) {
  auto world = MakeLevel200();
  auto rays = MakeRays(1024);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 1023];
    auto hit = world->Raycast({.origin = r.origin, .direction = r.direction, .maxDistance = r.length});
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["hit%"] = 100.0 * double(hits) / double(std::max<size_t>(i, 1));
}
BENCHMARK(BM_Raycast);

void BM_Raycast_Raw(benchmark::State& state) {
  auto world = MakeLevel200();
  btDiscreteDynamicsWorld& native = bullet::NativeWorld(*world);
  auto rays = MakeRays(1024);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 1023];
    Vector3 d = r.direction.Normalized();
    btVector3 from(r.origin.x, r.origin.y, r.origin.z);
    btVector3 to = from + btVector3(d.x, d.y, d.z) * r.length;
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_flags = kRayFlags;
    cb.m_collisionFilterGroup = -1;
    cb.m_collisionFilterMask = -1;
    native.rayTest(from, to, cb);
    hits += cb.hasHit();
    benchmark::DoNotOptimize(cb.m_hitPointWorld);
    benchmark::DoNotOptimize(cb.m_hitNormalWorld);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["hit%"] = 100.0 * double(hits) / double(std::max<size_t>(i, 1));
}
BENCHMARK(BM_Raycast_Raw);

// The player's two capsule casts, alternating: the obstacle check (radius 0.2 between the feet
// and the waist, 1 m along the walk direction) and the ground check (radius 0.4, 1.08 m down
// from the body's middle), from places where the player can stand (not inside an obstacle).
struct Sweep {
  Vector3 p1, p2, direction;
  float radius, length;
};

std::vector<Sweep> MakeSweeps(const World& world, int count) {
  std::vector<Sweep> sweeps;
  std::vector<Ray> rays = MakeRays(4 * count);
  for (size_t i = 0; i < rays.size() && int(sweeps.size()) < count; ++i) {
    const Ray& r = rays[i];
    Sweep s;
    if (sweeps.size() % 2 == 0) {
      Vector3 base{r.origin.x, 0.5f, r.origin.z};
      s = {base, base + Vector3{0, 0.6f, 0}, Vector3{r.direction.x, 0, r.direction.z}.Normalized(), 0.2f, 1.0f};
    } else {
      Vector3 middle{r.origin.x, 1.0f, r.origin.z};
      s = {middle, middle + Vector3{0, 0.36f, 0}, {0, -1, 0}, 0.405f, 1.08f};
    }
    if (world.CheckCapsule({.point1 = s.p1, .point2 = s.p2, .radius = s.radius})) continue;
    sweeps.push_back(s);
  }
  return sweeps;
}

void BM_CapsuleCast(benchmark::State& state) {
  auto world = MakeLevel200();
  auto sweeps = MakeSweeps(*world, 1024);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Sweep& s = sweeps[i++ & 1023];
    auto hit = world->CapsuleCast({.point1 = s.p1, .point2 = s.p2, .radius = s.radius, .direction = s.direction,
                                   .maxDistance = s.length});
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["hit%"] = 100.0 * double(hits) / double(std::max<size_t>(i, 1));
}
BENCHMARK(BM_CapsuleCast);

void BM_CapsuleCast_Raw(benchmark::State& state) {
  auto world = MakeLevel200();
  btDiscreteDynamicsWorld& native = bullet::NativeWorld(*world);
  auto sweeps = MakeSweeps(*world, 1024);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Sweep& s = sweeps[i++ & 1023];
    // Vertical segment: Bullet's capsule axis already points along it.
    btCapsuleShape capsule(s.radius, (s.p2 - s.p1).Magnitude());
    Vector3 c = (s.p1 + s.p2) * 0.5f;
    btVector3 from(c.x, c.y, c.z);
    btVector3 to = from + btVector3(s.direction.x, s.direction.y, s.direction.z) * s.length;
    btCollisionWorld::ClosestConvexResultCallback cb(from, to);
    cb.m_collisionFilterGroup = -1;
    cb.m_collisionFilterMask = -1;
    native.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), from),
                           btTransform(btQuaternion::getIdentity(), to), cb, 0.0f);
    hits += cb.hasHit();
    benchmark::DoNotOptimize(cb.m_hitPointWorld);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["hit%"] = 100.0 * double(hits) / double(std::max<size_t>(i, 1));
}
BENCHMARK(BM_CapsuleCast_Raw);

// 300 static 2 m boxes on a 20 × 15 grid of 10 m cells over a floor.
std::unique_ptr<World> MakeBoxField() {
  auto w = std::make_unique<World>();
  AddStatic(*w, BoxShape({220, 1, 170}), {95, -0.5f, 70});
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 15; ++j) AddStatic(*w, BoxShape({2, 2, 2}), {10.0f * float(i), 1, 10.0f * float(j)});
  return w;
}

// Where a walker circling `centre` (2.5 m round) stands at angle `a` (radians).
Vector3 OnWalkCircle(Vector3 centre, float a) { return centre + Vector3{std::cos(a) * 2.5f, 0, std::sin(a) * 2.5f}; }

// N kinematic NPC capsules walking in circles between the boxes, moved every step.
void BM_StepKinematicCapsules(benchmark::State& state) {
  auto world = MakeBoxField();
  const int n = int(state.range(0));
  std::vector<BodyId> bodies;
  std::vector<Vector3> centres;
  for (int k = 0; k < n; ++k) {
    BodyDesc bd;
    bd.isKinematic = true;
    Vector3 centre{10.0f * float(k % 20) + 5, 0, 10.0f * float((k / 20) % 15) + 5};
    bd.pose = {centre, Quaternion::Identity()};
    BodyId b = world->CreateBody(bd);
    ColliderDesc cd;
    cd.shape.type = ShapeType::Capsule;
    cd.shape.radius = 0.4f;
    cd.shape.height = 1.8f;
    cd.shape.center = {0, 0.9f, 0};
    cd.layer = 13;
    ColliderId c = world->CreateCollider(cd);
    world->AttachCollider(c, b, {{}, Quaternion::Identity()});
    bodies.push_back(b);
    centres.push_back(centre);
  }
  const float dt = 1.0f / 60.0f;
  float t = 0;
  for (auto _ : state) {
    t += dt;
    for (int k = 0; k < n; ++k) {
      float a = t * 0.5f + float(k);
      Vector3 p = OnWalkCircle(centres[size_t(k)], a);
      world->SetBodyPose(bodies[size_t(k)], {p, Quaternion::AngleAxis(a * kRad2Deg, Vector3::Up())});
    }
    world->Step(dt);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_StepKinematicCapsules)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// N soldiers' body parts: seven kinematic parts each (hips, torso, head, two arms, two legs, as
// the soldier template lays them out), every part posed every step as the animator does, the
// soldiers walking circles between the boxes. Second argument: 1 poses all parts with one
// SetBodyPoses call (as the engine's transform sync does), 0 with one SetBodyPose call a part.
// Third argument: 1 puts each soldier's parts into one group (one shared broadphase entry, as
// living soldiers have), 0 gives every part its own entry.
void BM_StepSoldierParts(benchmark::State& state) {
  auto world = MakeBoxField();
  const int n = int(state.range(0));
  const bool batched = state.range(1) != 0;
  const bool grouped = state.range(2) != 0;
  struct Part {
    Shape shape;
    Vector3 offset;  // from the soldier's feet
  };
  auto capsule = [](float radius, float height) {
    Shape s;
    s.type = ShapeType::Capsule;
    s.radius = radius;
    s.height = height;
    return s;
  };
  Shape head;
  head.type = ShapeType::Sphere;
  head.radius = 0.13f;
  const Part parts[7] = {{BoxShape({0.34f, 0.2f, 0.22f}), {0, 0.95f, 0}},   {BoxShape({0.42f, 0.5f, 0.26f}), {0, 1.33f, 0}},
                         {head, {0, 1.72f, 0}},                             {capsule(0.06f, 0.6f), {-0.27f, 1.3f, 0}},
                         {capsule(0.06f, 0.6f), {0.27f, 1.3f, 0}},          {capsule(0.08f, 0.85f), {-0.1f, 0.5f, 0}},
                         {capsule(0.08f, 0.85f), {0.1f, 0.5f, 0}}};
  std::vector<BodyId> bodies;
  std::vector<Vector3> centres;
  for (int k = 0; k < n; ++k) {
    Vector3 centre{10.0f * float(k % 20) + 5, 0, 10.0f * float((k / 20) % 15) + 5};
    centres.push_back(centre);
    for (const Part& part : parts) {
      BodyDesc bd;
      bd.isKinematic = true;
      bd.pose = {centre + part.offset, Quaternion::Identity()};
      BodyId b = world->CreateBody(bd);
      ColliderDesc cd;
      cd.shape = part.shape;
      cd.layer = 13;
      world->AttachCollider(world->CreateCollider(cd), b, {{}, Quaternion::Identity()});
      if (grouped) world->SetBodyGroup(b, uint64_t(k) + 1);
      bodies.push_back(b);
    }
  }
  std::vector<BodyTeleport> poses(bodies.size());
  const float dt = 1.0f / 60.0f;
  float t = 0;
  for (auto _ : state) {
    t += dt;
    for (int k = 0; k < n; ++k) {
      float a = t * 0.5f + float(k);
      Quaternion facing = Quaternion::AngleAxis(a * kRad2Deg, Vector3::Up());
      Vector3 feet = OnWalkCircle(centres[size_t(k)], a);
      for (int j = 0; j < 7; ++j) {
        float swing = 20.0f * std::sin(t * 8.0f + float(j));  // limbs swing, the trunk sways
        size_t index = size_t(k) * 7 + size_t(j);
        poses[index] = {bodies[index], {feet + facing * parts[j].offset, facing * Quaternion::Euler(swing, 0, 0)}};
      }
    }
    if (batched) {
      world->SetBodyPoses(poses);
    } else {
      for (const BodyTeleport& p : poses) world->SetBodyPose(p.body, p.pose);
    }
    world->Step(dt);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_StepSoldierParts)
    ->Args({100, 1, 0})
    ->Args({1000, 0, 0})
    ->Args({1000, 1, 0})
    ->Args({100, 1, 1})
    ->Args({1000, 1, 1})
    ->Unit(benchmark::kMicrosecond);

// A dynamic 0.5 m box at `position`.
BodyId AddDynamicBox(World& world, Vector3 position) {
  BodyDesc bd;
  bd.pose = {position, Quaternion::Identity()};
  BodyId b = world.CreateBody(bd);
  ColliderDesc cd;
  cd.shape = BoxShape({0.5f, 0.5f, 0.5f});
  ColliderId c = world.CreateCollider(cd);
  world.AttachCollider(c, b, {{}, Quaternion::Identity()});
  return b;
}

// N 0.5 m dynamic boxes resting on the floor between the static boxes, kept awake.
void BM_StepDynamicBoxes(benchmark::State& state) {
  auto world = MakeBoxField();
  const int n = int(state.range(0));
  std::vector<BodyId> bodies;
  for (int k = 0; k < n; ++k) {
    int cell = k / 4, corner = k % 4;
    bodies.push_back(AddDynamicBox(*world, {10.0f * float(cell % 20) + 5 + ((corner & 1) ? 0.75f : -0.75f), 0.26f,
                                            10.0f * float((cell / 20) % 15) + 5 + ((corner & 2) ? 0.75f : -0.75f)}));
  }
  const float dt = 1.0f / 60.0f;
  for (int k = 0; k < 30; ++k) world->Step(dt);  // settle
  for (auto _ : state) {
    for (BodyId b : bodies) world->WakeUp(b);
    world->Step(dt);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["contacts"] = double(world->EventPoints().size());
}
BENCHMARK(BM_StepDynamicBoxes)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// 996 0.5 m boxes in 166 stacks of 6 on the floor between the static boxes, at the game's 50 Hz
// step, settled, then stepped awake; top_y is the mean height of the top boxes (2.75 when standing).
void BM_StepBoxStacks(benchmark::State& state) {
  auto world = MakeBoxField();
  std::vector<BodyId> bodies;
  for (int k = 0; k < 996; ++k) {
    int stack = k / 6, level = k % 6;
    bodies.push_back(
        AddDynamicBox(*world, {10.0f * float(stack % 20) + 5, 0.25f + 0.5f * float(level), 10.0f * float(stack / 20) + 5}));
  }
  const float dt = 0.02f;
  for (int k = 0; k < 100; ++k) world->Step(dt);
  for (auto _ : state) {
    for (BodyId b : bodies) world->WakeUp(b);
    world->Step(dt);
  }
  float top = 0;
  for (int s = 0; s < 166; ++s) top += world->BodyPose(bodies[static_cast<size_t>(s * 6 + 5)]).position.y;
  state.counters["top_y"] = top / 166.0f;
}
BENCHMARK(BM_StepBoxStacks)->Unit(benchmark::kMicrosecond);

// The same crowd through the engine: NPC objects with a kinematic Rigidbody and a
// CapsuleCollider whose transforms are moved every frame (as navigation agents do), one physics
// step per frame. Includes the engine frame, the transform sync and the world step.
void BM_EngineKinematicCapsules(benchmark::State& state) {
  SetLogToStderr(false);
  EngineLoop engine;
  PhysicsWorld::Install(engine);
  const float dt = 1.0f / 60.0f;
  engine.time().fixedDeltaTime = dt;
  SceneObject* floor = engine.CreateObject("Floor");
  floor->transform().SetPosition({95, -0.5f, 70});
  floor->AddComponent<BoxCollider>()->size = {220, 1, 170};
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 15; ++j) {
      SceneObject* box = engine.CreateObject("Box");
      box->transform().SetPosition({10.0f * float(i), 1, 10.0f * float(j)});
      box->AddComponent<BoxCollider>()->size = {2, 2, 2};
    }
  const int n = int(state.range(0));
  std::vector<SceneObject*> npcs;
  std::vector<Vector3> centres;
  for (int k = 0; k < n; ++k) {
    SceneObject* npc = engine.CreateObject("Npc");
    npc->SetLayer(13);
    Vector3 centre{10.0f * float(k % 20) + 5, 0, 10.0f * float((k / 20) % 15) + 5};
    npc->transform().SetPosition(centre);
    npc->AddComponent<Rigidbody>()->isKinematic = true;
    auto* capsule = npc->AddComponent<CapsuleCollider>();
    capsule->radius = 0.4f;
    capsule->height = 1.8f;
    capsule->center = {0, 0.9f, 0};
    npcs.push_back(npc);
    centres.push_back(centre);
  }
  engine.Frame(dt);
  float t = 0;
  for (auto _ : state) {
    t += dt;
    for (int k = 0; k < n; ++k) {
      float a = t * 0.5f + float(k);
      npcs[size_t(k)]->transform().SetPositionAndRotation(
          OnWalkCircle(centres[size_t(k)], a),
          Quaternion::AngleAxis(a * kRad2Deg, Vector3::Up()));
    }
    engine.Frame(dt);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  engine.DestroyAllObjects();
}
BENCHMARK(BM_EngineKinematicCapsules)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
