/*
 * Simulates one emitter's particles on the CPU. Simulate first ages and moves the live particles,
 * then fires the bursts and the steady emission that fall within the step, so new particles are
 * not aged in the step that creates them. Bursts, steady emission and direct calls all spawn
 * through Emit, which enforces maxParticles, and SpawnOne, which draws start values from the
 * emitter's own generator.
 */
#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>

namespace fl {
namespace {

constexpr float kGravity = 9.81f;

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

float Vary(float value, float randomness, float r) {
  // With r in [0, 1) the result runs from value down towards value * (1 - randomness): value 5,
  // randomness 0.4 and r 0.5 give 4.
  return value * (1.0f - Mathf::Clamp01(randomness) * r);
}

}  // namespace

float ParticleEmitter::Random01(const ParticleSettings& s) {
  // The seed is read at the first draw and Play does not reset it, so a later change of seed has
  // no effect. Zero is replaced because xorshift would stay at zero for ever.
  if (!seeded_) {
    rng_ = s.seed ? s.seed : 0x2545F491u;
    seeded_ = true;
  }
  // xorshift32
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result stays below 1.
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

Vector3 ParticleEmitter::RandomInSphere(const ParticleSettings& s) {
  // Draws points in the cube until one falls inside the unit sphere, about a 52% chance per try.
  // After 16 misses the centre is returned, which bounds the loop.
  for (int i = 0; i < 16; ++i) {
    Vector3 p{Random01(s) * 2 - 1, Random01(s) * 2 - 1, Random01(s) * 2 - 1};
    if (p.SqrMagnitude() <= 1) return p;
  }
  return {0, 0, 0};
}

void ParticleEmitter::Play() {
  playing_ = true;
  emitting_ = true;
  time_ = 0;
  emitAccumulator_ = 0;
}

void ParticleEmitter::Stop(bool clear) {
  playing_ = false;
  emitting_ = false;
  if (clear) particles_.clear();
}

void ParticleEmitter::Emit(const ParticleSettings& s, int n, const Matrix4x4& emitterToWorld) {
  // With 995 of 1000 particles live, a request for 10 spawns 5. A negative n, or a limit below the
  // live count, spawns none.
  n = std::min(n, s.maxParticles - particleCount());
  for (int i = 0; i < n; ++i) SpawnOne(s, emitterToWorld);
}

void ParticleEmitter::SpawnOne(const ParticleSettings& s, const Matrix4x4& m) {
  Vector3 pos, dir;
  switch (s.shape) {
    case ParticleShape::Point:
      dir = RandomInSphere(s).Normalized();
      break;
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere: {
      Vector3 p = RandomInSphere(s);
      if (s.shape == ParticleShape::Hemisphere) p.z = std::fabs(p.z);
      pos = p * s.shapeRadius;
      dir = p.Normalized();
      if (dir.SqrMagnitude() == 0) dir = Vector3::Forward();
      break;
    }
    case ParticleShape::Cone: {
      // A point on the base disc; the direction leans outwards in proportion to its distance
      // from the centre, reaching the cone angle at the rim.
      float a = Random01(s) * 2 * kPi, r = std::sqrt(Random01(s));
      Vector2 disc{std::cos(a) * r, std::sin(a) * r};
      pos = {disc.x * s.shapeRadius, disc.y * s.shapeRadius, 0};
      // Stopping at 89 degrees keeps the tangent bounded. At 25 degrees it is about 0.466, so a
      // point halfway to the rim leans about 13 degrees.
      float spread = std::tan(Mathf::Clamp(s.shapeAngle, 0.0f, 89.0f) * kDeg2Rad);
      if (s.shapeRadius <= 0) {
        float b = Random01(s) * 2 * kPi, t = std::sqrt(Random01(s));
        disc = {std::cos(b) * t, std::sin(b) * t};
      }
      dir = Vector3{disc.x * spread, disc.y * spread, 1}.Normalized();
      break;
    }
    case ParticleShape::Box:
      pos = {(Random01(s) - 0.5f) * s.shapeBox.x, (Random01(s) - 0.5f) * s.shapeBox.y,
             (Random01(s) - 0.5f) * s.shapeBox.z};
      dir = Vector3::Forward();
      break;
  }
  Particle p;
  // The minimum keeps the lifetime above zero, since Simulate divides by it.
  p.startLifetime = std::max(0.001f, Vary(s.startLifetime, s.startLifetimeRandom, Random01(s)));
  p.remainingLifetime = p.startLifetime;
  float speed = Vary(s.startSpeed, s.startSpeedRandom, Random01(s));
  p.startSize = Vary(s.startSize, s.startSizeRandom, Random01(s));
  p.size = p.startSize * s.sizeOverLifeStart;
  p.startColor = s.startColor;
  p.color = Multiply(s.startColor, s.colorOverLifeStart);
  p.rotation = s.randomRotation ? Random01(s) * 360.0f : 0.0f;
  p.angularVelocity = s.angularVelocity;
  if (s.simulationSpace == SimulationSpace::World) {
    p.position = m.MultiplyPoint3x4(pos);
    // Normalising after the transform keeps the emitter's scale out of the speed.
    p.velocity = m.MultiplyVector(dir).Normalized() * speed;
  } else {
    p.position = pos;
    p.velocity = dir * speed;
  }
  particles_.push_back(p);
}

void ParticleEmitter::FireBursts(const ParticleSettings& s, float from, float to, const Matrix4x4& m) {
  for (const ParticleBurst& b : s.bursts)
    if (b.time >= from && b.time < to) Emit(s, b.count, m);
}

void ParticleEmitter::Simulate(const ParticleSettings& s, float dt, const Matrix4x4& m) {
  if (dt < 0) dt = 0;

  // Age and move the live particles; the dead ones leave without reordering the others.
  Vector3 gravity{0, -kGravity * s.gravityModifier, 0};
  if (s.simulationSpace == SimulationSpace::Local && s.gravityModifier != 0) {
    // World down is turned into the emitter's space, so particles still fall downwards when the
    // emitter is tilted.
    Vector3 localDown = m.Inverse().MultiplyVector({0, -1, 0}).Normalized();
    gravity = localDown * (kGravity * s.gravityModifier);
  }
  Vector3 accel = gravity + s.constantForce;
  // Without the floor a long step would reverse the motion: drag 2 and dt 0.6 would give -0.2.
  float dragFactor = std::max(0.0f, 1.0f - s.drag * dt);
  std::erase_if(particles_, [&](Particle& p) {
    p.remainingLifetime -= dt;
    if (p.remainingLifetime <= 0) return true;
    p.velocity = (p.velocity + accel * dt) * dragFactor;
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
    float t = 1.0f - p.remainingLifetime / p.startLifetime;
    p.color = Multiply(p.startColor, Color::Lerp(s.colorOverLifeStart, s.colorOverLifeEnd, t));
    p.size = p.startSize * Mathf::Lerp(s.sizeOverLifeStart, s.sizeOverLifeEnd, t);
    return false;
  });

  if (playing_ && emitting_ && dt > 0) {
    // The minimum prevents a division by zero and lets the cycle loop below advance.
    float duration = std::max(0.0001f, s.duration);
    float from = time_, to = time_ + dt;
    if (s.looping) {
      // Bursts of every cycle the step runs through.
      float cycleStart = std::floor(from / duration) * duration;
      while (cycleStart < to) {
        // With duration 5, a step from 4.9 to 5.1 checks [4.9, 5) in the first cycle and [0, 0.1)
        // in the next.
        FireBursts(s, std::max(0.0f, from - cycleStart), std::min(duration, to - cycleStart), m);
        cycleStart += duration;
      }
    } else {
      FireBursts(s, from, std::min(to, duration), m);
    }
    float emitTime = s.looping ? dt : std::max(0.0f, std::min(to, duration) - from);
    emitAccumulator_ += s.emissionRate * emitTime;
    int n = static_cast<int>(emitAccumulator_);
    // The fraction carries over: at 10 per second and 60 steps per second, about every sixth step
    // spawns one. Particles refused by maxParticles are not made up later.
    emitAccumulator_ -= static_cast<float>(n);
    Emit(s, n, m);
    time_ = to;
    if (!s.looping && time_ >= duration) emitting_ = false;
  }
  // Runs even when emission is over, so a one-shot emitter counts as playing until its last
  // particle dies.
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

int ParticleEmitter::GetParticles(std::span<Particle> out) const {
  int n = std::min(static_cast<int>(out.size()), particleCount());
  std::copy_n(particles_.begin(), n, out.begin());
  return n;
}

void ParticleEmitter::SetParticles(std::span<const Particle> in, int count) {
  // count is held to the span's size, but maxParticles is not applied here. The span must not view
  // this emitter's own vector, which assign does not allow.
  count = std::clamp(count, 0, static_cast<int>(in.size()));
  particles_.assign(in.begin(), in.begin() + count);
}

}  // namespace fl
