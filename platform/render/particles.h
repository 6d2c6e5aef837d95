// Particle simulation: one emitter with its settings and its live particles.
//
// Contract:
// - ParticleSettings say how an emitter behaves; ParticleEmitter is its live state. The
//   ParticleSystem component carries the settings as its fields and steps its emitter every frame
//   with game time, so particles stand still while the game is paused and
//   behave the same with or without a window (the null renderer simulates exactly like the GL one).
// - Particles live in simulation space: world space (default) or the emitter's local space. The
//   caller passes the emitter's local-to-world matrix to every call that spawns or draws.
// - The live particles are kept oldest first: the newest particles are the last ones, and a
//   particle that dies leaves the order of the others unchanged. GetParticles/SetParticles copy
//   them out and back (at most maxParticles); gameplay may change positions, velocities, colours
//   and lifetimes in between.
// - Play starts emission (rate and bursts) from the start of the duration; Stop ends emission and
//   lets the live particles finish unless `clear`; Emit(n) spawns n particles at once whether or
//   not the emitter is playing. isPlaying is true from Play until Stop, or for a one-shot emitter
//   until its duration has passed and its last particle has died.
// - Randomness comes from the emitter's own generator (seed below), never from the game's one, so
//   visual effects do not change the game's random sequence.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace fl {

struct Particle {
  Vector3 position;
  Vector3 velocity;
  float startLifetime = 1;
  float remainingLifetime = 1;
  float startSize = 1;
  float size = 1;               // current size, after size over life
  Color startColor = Color::White();
  Color color = Color::White(); // current colour, after colour over life
  float rotation = 0;           // degrees about the view axis
  float angularVelocity = 0;    // degrees per second
};

enum class ParticleShape { Point, Sphere, Hemisphere, Cone, Box };
enum class SimulationSpace { World, Local };
enum class ParticleRenderMode { Billboard, Stretched, Horizontal };

struct ParticleBurst {
  float time = 0;   // seconds after the start of each cycle
  int count = 10;
  static void Describe(TypeBuilder<ParticleBurst>& t);  // scene fields "time", "count"
};

struct ParticleSettings {
  float duration = 5;
  bool looping = true;
  bool playOnAwake = true;
  int maxParticles = 1000;
  SimulationSpace simulationSpace = SimulationSpace::World;

  // Start values. The *Random fields pick each new particle's value uniformly between
  // value x (1 - random) and value; 0 keeps the value constant.
  float startLifetime = 5;
  float startLifetimeRandom = 0;
  float startSpeed = 5;
  float startSpeedRandom = 0;
  float startSize = 1;
  float startSizeRandom = 0;
  Color startColor = Color::White();
  bool randomRotation = false;
  float angularVelocity = 0;

  float gravityModifier = 0;  // times 9.81 m/s^2 downwards
  float drag = 0;             // fraction of speed lost per second
  Vector3 constantForce;      // extra acceleration in simulation space (wind)

  float emissionRate = 10;    // particles per second while playing
  std::vector<ParticleBurst> bursts;

  ParticleShape shape = ParticleShape::Cone;
  float shapeRadius = 1;      // sphere, hemisphere, cone base
  float shapeAngle = 25;      // cone half angle in degrees; cones emit along +Z of the emitter
  Vector3 shapeBox{1, 1, 1};

  // Over the particle's life (0 at birth, 1 at death): colour and size multipliers, linearly.
  Color colorOverLifeStart = Color::White();
  Color colorOverLifeEnd = Color::White();
  float sizeOverLifeStart = 1;
  float sizeOverLifeEnd = 1;

  ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
  float lengthScale = 2;      // stretched: length = size x lengthScale + speed x velocityScale
  float velocityScale = 0;

  uint32_t seed = 0x2545F491u;
};

// The live state of one emitter. The settings are passed to every call, so that a component can
// keep them as its own fields (and a test as a plain struct).
class ParticleEmitter {
 public:
  void Play();
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  // Spawns n particles now at the emitter pose (no more than maxParticles live at once).
  void Emit(const ParticleSettings& s, int n, const Matrix4x4& emitterToWorld);
  // Advances time by dt: emission, bursts, motion, ageing and death.
  void Simulate(const ParticleSettings& s, float dt, const Matrix4x4& emitterToWorld);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  float time() const { return time_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  // Copies up to out.size() live particles, oldest first; returns how many.
  int GetParticles(std::span<Particle> out) const;
  // Replaces the live particles by the first `count` of `in`.
  void SetParticles(std::span<const Particle> in, int count);

 private:
  void SpawnOne(const ParticleSettings& s, const Matrix4x4& emitterToWorld);
  void FireBursts(const ParticleSettings& s, float from, float to, const Matrix4x4& emitterToWorld);
  float Random01(const ParticleSettings& s);
  Vector3 RandomInSphere(const ParticleSettings& s);

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  float time_ = 0;
  float emitAccumulator_ = 0;
  uint32_t rng_ = 0;
  bool seeded_ = false;
};

}  // namespace fl

FL_ENUM_NAMES(fl::ParticleShape, {fl::ParticleShape::Point, "Point"}, {fl::ParticleShape::Sphere, "Sphere"},
              {fl::ParticleShape::Hemisphere, "Hemisphere"}, {fl::ParticleShape::Cone, "Cone"},
              {fl::ParticleShape::Box, "Box"})
FL_ENUM_NAMES(fl::SimulationSpace, {fl::SimulationSpace::World, "World"}, {fl::SimulationSpace::Local, "Local"})
FL_ENUM_NAMES(fl::ParticleRenderMode, {fl::ParticleRenderMode::Billboard, "Billboard"},
              {fl::ParticleRenderMode::Stretched, "Stretched"}, {fl::ParticleRenderMode::Horizontal, "Horizontal"})
