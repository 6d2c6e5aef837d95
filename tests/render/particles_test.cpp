// Particle simulation: counts from rate and bursts, lifetimes, gravity, simulation space, the
// playing state, reading and writing particles, and the ParticleSystem component on a headless
// engine with the null renderer.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/registry.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "tests/render/render_fixture.h"

namespace fl {
namespace {

// Steps particles through known amounts of time and compares counts, positions and lifetimes with
// values worked out by hand. The first tests drive a ParticleEmitter directly: it keeps the live
// particles and its playing state, while settings, time step and pose are handed in with each
// call. Rate and bursts need Play first, whereas Emit adds particles at once and Simulate ages
// them without it. The later tests use the ParticleSystem component, where the engine's steps and
// the object's active state take over those calls.
constexpr float kDt = 1.0f / 64.0f;  // exact in binary, so rates times steps are whole numbers
const Matrix4x4 kOrigin = Matrix4x4::Identity();

// A baseline that emits nothing by itself and whose particles stand still at one point for a
// second. Each test then switches on just the setting it measures.
ParticleSettings Quiet() {
  ParticleSettings s;
  s.emissionRate = 0;
  s.startSpeed = 0;
  s.startLifetime = 1;
  s.shape = ParticleShape::Point;
  return s;
}

TEST(ParticleEmitter, EmissionRateSpawnsThatManyPerSecond) {
  ParticleSettings s = Quiet();
  // At 1/64 s per step this is half a particle per step, so the emitter must carry the fraction
  // over; rounding every step would give 0 or 64 instead of 32. The long lifetime keeps deaths out
  // of the count.
  s.emissionRate = 32;
  s.startLifetime = 10;
  ParticleEmitter e;
  e.Play();
  for (int i = 0; i < 64; ++i) e.Simulate(s, kDt, kOrigin);
  EXPECT_EQ(e.particleCount(), 32);
  for (int i = 0; i < 32; ++i) e.Simulate(s, kDt, kOrigin);
  EXPECT_EQ(e.particleCount(), 48);
}

TEST(ParticleEmitter, BurstsFireOncePerCycle) {
  ParticleSettings s = Quiet();
  s.duration = 1;
  s.looping = true;
  s.startLifetime = 10;
  // Each entry is a time within the cycle and a count: 30 particles at the start and 5 at half a
  // second.
  s.bursts = {{0, 30}, {0.5f, 5}};
  ParticleEmitter e;
  e.Play();
  e.Simulate(s, kDt, kOrigin);
  EXPECT_EQ(e.particleCount(), 30);
  // Starts at 1 because one step has already run. The clock ends on exactly 1.0 s, and the next
  // cycle's burst must not have fired yet.
  for (int i = 1; i < 64; ++i) e.Simulate(s, kDt, kOrigin);  // to 1.0 s
  EXPECT_EQ(e.particleCount(), 35);
  e.Simulate(s, kDt, kOrigin);  // the second cycle starts
  // 35 from the first cycle plus the 30 of the burst at time 0; the burst of 5 is not due again
  // for half a second.
  EXPECT_EQ(e.particleCount(), 65);
}

TEST(ParticleEmitter, OneShotStopsEmittingAfterItsDurationAndEndsWithItsLastParticle) {
  ParticleSettings s = Quiet();
  s.looping = false;
  s.duration = 0.5f;
  s.emissionRate = 64;
  s.startLifetime = 0.25f;
  ParticleEmitter e;
  e.Play();
  for (int i = 0; i < 32; ++i) e.Simulate(s, kDt, kOrigin);  // 0.5 s
  // Emission ends with the duration, but the system counts as playing until its last particle is
  // gone.
  EXPECT_FALSE(e.isEmitting());
  EXPECT_TRUE(e.isPlaying()) << "particles are still alive";
  int alive = e.particleCount();
  EXPECT_GT(alive, 0);
  // Sixteen steps are exactly 0.25 s, so one more makes sure that the youngest particle has passed
  // its end.
  for (int i = 0; i < 17; ++i) e.Simulate(s, kDt, kOrigin);  // past their 0.25 s of life
  EXPECT_EQ(e.particleCount(), 0);
  EXPECT_FALSE(e.isPlaying());
}

TEST(ParticleEmitter, ParticlesDieAtTheEndOfTheirLifetimeOldestFirst) {
  ParticleSettings s = Quiet();
  s.startLifetime = 0.5f;
  ParticleEmitter e;
  e.Emit(s, 3, kOrigin);
  for (int i = 0; i < 16; ++i) e.Simulate(s, kDt, kOrigin);  // 0.25 s
  e.Emit(s, 2, kOrigin);
  EXPECT_EQ(e.particleCount(), 5);
  // Emit gives a particle its full lifetime and does not age it; only Simulate does that.
  EXPECT_NEAR(e.particles().back().remainingLifetime, 0.5f, 1e-6) << "the newest particles come last";
  // The first three have now lived 16 + 17 = 33 steps, about 0.516 s. The last two have lived 17
  // steps and have about 0.234 s left.
  for (int i = 0; i < 17; ++i) e.Simulate(s, kDt, kOrigin);  // just past 0.5 s for the first three
  EXPECT_EQ(e.particleCount(), 2);
  for (const Particle& p : e.particles()) EXPECT_NEAR(p.remainingLifetime, 0.5f - 17 * kDt, 1e-5);
}

TEST(ParticleEmitter, GravityPullsParticlesDownAtTheModifiedRate) {
  ParticleSettings s = Quiet();
  s.startLifetime = 5;
  s.gravityModifier = 0.5f;
  ParticleEmitter e;
  e.Emit(s, 1, kOrigin);
  int steps = 64;
  for (int i = 0; i < steps; ++i) e.Simulate(s, kDt, kOrigin);
  const Particle& p = e.particles()[0];
  float g = 9.81f * 0.5f, t = steps * kDt;
  EXPECT_NEAR(p.velocity.y, -g * t, 1e-3);
  // After one second the exact fall is 0.5 * 4.905, about 2.45 m. Moving in 64 discrete steps
  // misses that slightly, and the tolerance of g * kDt * t allows about 0.077 m.
  EXPECT_NEAR(p.position.y, -0.5f * g * t * t, g * kDt * t);  // within one step's error
  EXPECT_NEAR(p.position.x, 0, 1e-6);
}

TEST(ParticleEmitter, MaxParticlesCapsTheLiveCount) {
  ParticleSettings s = Quiet();
  s.maxParticles = 10;
  ParticleEmitter e;
  e.Emit(s, 7, kOrigin);
  e.Emit(s, 7, kOrigin);
  // The cap holds across separate Emit calls: 7 + 7 would make 14.
  EXPECT_EQ(e.particleCount(), 10);
}

TEST(ParticleEmitter, WorldParticlesStayBehindAMovingEmitterLocalOnesFollowIt) {
  for (SimulationSpace space : {SimulationSpace::World, SimulationSpace::Local}) {
    ParticleSettings s = Quiet();
    s.simulationSpace = space;
    ParticleEmitter e;
    Matrix4x4 at = Matrix4x4::TRS({5, 0, 0}, Quaternion::Identity(), Vector3::One());
    e.Emit(s, 1, at);
    Matrix4x4 moved = Matrix4x4::TRS({9, 0, 0}, Quaternion::Identity(), Vector3::One());
    e.Simulate(s, kDt, moved);
    // Positions are stored in the simulation space. A local particle is stored at 0 and shows at x
    // = 9 through the moved pose, while a world particle was stored at x = 5 and needs no
    // conversion.
    Matrix4x4 toWorld = space == SimulationSpace::Local ? moved : Matrix4x4::Identity();
    float x = toWorld.MultiplyPoint3x4(e.particles()[0].position).x;
    EXPECT_NEAR(x, space == SimulationSpace::World ? 5 : 9, 1e-5);
  }
}

TEST(ParticleEmitter, ConeEmitsAlongTheEmittersForwardAxis) {
  ParticleSettings s = Quiet();
  s.shape = ParticleShape::Cone;
  s.shapeAngle = 10;
  s.shapeRadius = 0;
  s.startSpeed = 4;
  ParticleEmitter e;
  // A yaw of 90 degrees turns the forward axis from +Z to +X, which is why the angles are measured
  // against Right.
  Matrix4x4 facingRight = Matrix4x4::TRS({}, Quaternion::Euler(0, 90, 0), Vector3::One());
  e.Emit(s, 50, facingRight);
  for (const Particle& p : e.particles()) {
    EXPECT_NEAR(p.velocity.Magnitude(), 4, 1e-4);
    // The extra hundredth of a degree is room for float rounding at the rim of the cone.
    EXPECT_LE(Vector3::Angle(p.velocity, Vector3::Right()), 10.01f);
  }
}

TEST(ParticleEmitter, StopEndsEmissionAndKeepsOrClearsTheParticles) {
  ParticleSettings s = Quiet();
  s.emissionRate = 64;
  ParticleEmitter e;
  e.Play();
  // Eight steps take 0.125 s, far less than the one second of life, so no particle dies of age
  // before the counts are compared.
  for (int i = 0; i < 8; ++i) e.Simulate(s, kDt, kOrigin);
  e.Stop();
  EXPECT_FALSE(e.isPlaying());
  int n = e.particleCount();
  e.Simulate(s, kDt, kOrigin);
  EXPECT_EQ(e.particleCount(), n) << "no new particles, the old ones live on";
  e.Stop(true);
  EXPECT_EQ(e.particleCount(), 0);
}

TEST(ParticleEmitter, ParticlesReadOutAndWrittenBackKeepTheChanges) {
  ParticleSettings s = Quiet();
  ParticleEmitter e;
  e.Emit(s, 5, kOrigin);
  std::vector<Particle> buffer(3);
  // The result is the smaller of buffer size and live count: 3 with this buffer, then 5 once it
  // has 16 slots.
  ASSERT_EQ(e.GetParticles(buffer), 3) << "as many as the buffer holds";
  buffer.resize(16);
  int n = e.GetParticles(buffer);
  ASSERT_EQ(n, 5);
  // Re-aim the newest two along a surface normal, as impact effects do.
  for (int i = n - 1; i > n - 3; --i) buffer[i].velocity = Vector3{0, 1, 0} * 6.0f;
  // Only the first n entries are particles; the rest of the 16 slots are unused, so the count has
  // to be passed along.
  e.SetParticles(buffer, n);
  e.Simulate(s, kDt, kOrigin);
  // One step at 6 m/s moves the re-aimed particle 6 / 64 = 0.094 m, while the oldest one keeps its
  // zero speed and stays put.
  EXPECT_NEAR(e.particles()[4].position.y, 6 * kDt, 1e-5);
  EXPECT_NEAR(e.particles()[0].position.y, 0, 1e-6);
}

TEST(ParticleEmitter, TheSameSeedGivesTheSameParticles) {
  ParticleSettings s;
  s.shape = ParticleShape::Sphere;
  s.startSpeedRandom = 0.5f;
  ParticleEmitter a, b;
  a.Emit(s, 20, kOrigin);
  b.Emit(s, 20, kOrigin);
  // Neither emitter was given a seed, so both start from the same default one. Both run the same
  // operations in the same order, so exact equality is a fair test.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a.particles()[i].velocity, b.particles()[i].velocity);
}

// --- The component ------------------------------------------------------------------------------

class ParticleSystemComponent : public test::RenderEngineTest {
 protected:
  // The object is switched off before the component is added, so the fields can be set before it
  // starts playing. Callers set what else they need and then activate it.
  ParticleSystem* NewSystem(Vector3 at) {
    SceneObject* o = engine.CreateObject("Sparks");
    o->SetActive(false);
    o->transform().SetPosition(at);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->emissionRate = 0;
    ps->startSpeed = 0;
    ps->shape = ParticleShape::Point;
    ps->startLifetime = 1;
    return ps;
  }
};

TEST_F(ParticleSystemComponent, PlaysOnEnableAndAgesWithGameTime) {
  ParticleSystem* ps = NewSystem({1, 2, 3});
  ps->bursts = {{0, 12}};
  ps->object().SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  Step();
  EXPECT_EQ(ps->particleCount(), 12);
  EXPECT_NEAR(ps->particles()[0].position.y, 2, 1e-5) << "born at the object";
  engine.time().timeScale = 0;
  // Two seconds of steps would outlast the one-second lifetime if the particles ignored the time
  // scale.
  StepSeconds(2);
  EXPECT_EQ(ps->particleCount(), 12) << "a paused game freezes the particles";
  engine.time().timeScale = 1;
  StepSeconds(1.1f);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleSystemComponent, EmitSpawnsAtTheCurrentPoseAndDeactivationClears) {
  ParticleSystem* ps = NewSystem({});
  // Has to be set before activation, since activation is what starts a system playing.
  ps->playOnAwake = false;
  ps->object().SetActive(true);
  EXPECT_FALSE(ps->isPlaying());
  ps->transform().SetPosition({0, 0, 7});
  // There is no step between the move and the emission, so Emit must read the transform itself and
  // not a pose saved in an earlier frame.
  ps->Emit(4);
  EXPECT_EQ(ps->particleCount(), 4);
  EXPECT_NEAR(ps->particles()[3].position.z, 7, 1e-5);
  ps->object().SetActive(false);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleSystemComponent, LiveParticlesAreDrawnOnlyWhileEnabled) {
  SceneObject* camObj = engine.CreateObject("Cam");
  camObj->transform().SetPosition({0, 0, -5});
  camObj->AddComponent<Camera>();
  ParticleSystem* ps = NewSystem({});
  ps->object().SetActive(true);
  ps->Emit(9);
  Step();
  // The emission rate is zero, so the nine emitted by hand are all there is to draw.
  EXPECT_EQ(render->stats().particles, 9);
  ps->SetEnabled(false);
  Step();
  EXPECT_EQ(render->stats().particles, 0);
}

TEST_F(ParticleSystemComponent, SceneFieldsReadByName) {
  const TypeInfo* type = TypeRegistry::Get().Find("ParticleSystem");
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->IsA("Renderer"));
  ParticleSystem* ps = NewSystem({});
  FieldContext ctx;
  ctx.engine = &engine;
  struct Case {
    const char* field;
    Value value;
  };
  Value bursts = Value::Array{Value::Object{{"time", 0.25}, {"count", 40}}};
  // The values cover fractions, whole numbers going into float fields, enum names, hex colours, a
  // colour given as an array, and a colour string in place of a material.
  const Case cases[] = {{"startSpeed", 7.5},        {"emissionRate", 20},        {"bursts", bursts},
                        {"shape", "Sphere"},         {"simulationSpace", "Local"}, {"gravityModifier", 1},
                        {"startColor", "#ff8000"},   {"renderMode", "Stretched"},  {"material", "#ffffff"},
                        {"colorOverLifeEnd", Value::Array{1, 1, 1, 0}}};
  for (const Case& c : cases) {
    const FieldInfo* f = type->FindField(c.field);
    ASSERT_NE(f, nullptr) << c.field;
    // A reader that turns a value down returns false and leaves the reason in ctx.error, which is
    // printed on failure.
    EXPECT_TRUE(f->read(ps, c.value, ctx)) << c.field << ": " << ctx.error;
  }
  EXPECT_FLOAT_EQ(ps->startSpeed, 7.5f);
  ASSERT_EQ(ps->bursts.size(), 1u);
  EXPECT_EQ(ps->bursts[0].count, 40);
  EXPECT_EQ(ps->shape, ParticleShape::Sphere);
  EXPECT_EQ(ps->simulationSpace, SimulationSpace::Local);
  EXPECT_EQ(ps->renderMode, ParticleRenderMode::Stretched);
  // The middle pair of hex digits, 80, is 128 of 255, or about 0.502.
  EXPECT_NEAR(ps->startColor.g, 128 / 255.0f, 1e-3);
  EXPECT_FLOAT_EQ(ps->colorOverLifeEnd.a, 0);
}

}  // namespace
}  // namespace fl
