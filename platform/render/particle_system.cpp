/*
 * Connects a ParticleEmitter to the component life cycle. The settings are inherited, so the
 * component passes itself as the ParticleSettings when it emits or simulates. Enabling may start
 * the emitter, the late frame step advances it, and Submit hands its live particles to the frame's
 * scene.
 */
#include "platform/render/particle_system.h"

#include "platform/render/render.h"

namespace fl {
namespace {

// ParticleSettings' members seen as ParticleSystem's, for the field registrations.
template <class F>
constexpr F ParticleSystem::*Own(F ParticleSettings::*m) {
  // Even when written through ParticleSystem, a pointer to an inherited member has the type of the
  // base class that declares it. The cast to the derived class gives the registrations below a
  // member pointer of ParticleSystem itself.
  return static_cast<F ParticleSystem::*>(m);
}

}  // namespace

void ParticleBurst::Describe(TypeBuilder<ParticleBurst>& t) {
  t.Field("time", &ParticleBurst::time);
  t.Field("count", &ParticleBurst::count);
}

void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& t) {
  t.Base<Renderer>().AlsoKnownAs("Renderer");
  t.Field("duration", Own(&ParticleSettings::duration));
  t.Field("looping", Own(&ParticleSettings::looping));
  t.Field("playOnAwake", Own(&ParticleSettings::playOnAwake));
  t.Field("maxParticles", Own(&ParticleSettings::maxParticles));
  t.Field("simulationSpace", Own(&ParticleSettings::simulationSpace));
  t.Field("startLifetime", Own(&ParticleSettings::startLifetime));
  t.Field("startLifetimeRandom", Own(&ParticleSettings::startLifetimeRandom));
  t.Field("startSpeed", Own(&ParticleSettings::startSpeed));
  t.Field("startSpeedRandom", Own(&ParticleSettings::startSpeedRandom));
  t.Field("startSize", Own(&ParticleSettings::startSize));
  t.Field("startSizeRandom", Own(&ParticleSettings::startSizeRandom));
  t.Field("startColor", Own(&ParticleSettings::startColor));
  t.Field("randomRotation", Own(&ParticleSettings::randomRotation));
  t.Field("angularVelocity", Own(&ParticleSettings::angularVelocity));
  t.Field("gravityModifier", Own(&ParticleSettings::gravityModifier));
  t.Field("drag", Own(&ParticleSettings::drag));
  t.Field("constantForce", Own(&ParticleSettings::constantForce));
  t.Field("emissionRate", Own(&ParticleSettings::emissionRate));
  t.Field("bursts", Own(&ParticleSettings::bursts));
  t.Field("shape", Own(&ParticleSettings::shape));
  t.Field("shapeRadius", Own(&ParticleSettings::shapeRadius));
  t.Field("shapeAngle", Own(&ParticleSettings::shapeAngle));
  t.Field("shapeBox", Own(&ParticleSettings::shapeBox));
  t.Field("colorOverLifeStart", Own(&ParticleSettings::colorOverLifeStart));
  t.Field("colorOverLifeEnd", Own(&ParticleSettings::colorOverLifeEnd));
  t.Field("sizeOverLifeStart", Own(&ParticleSettings::sizeOverLifeStart));
  t.Field("sizeOverLifeEnd", Own(&ParticleSettings::sizeOverLifeEnd));
  t.Field("renderMode", Own(&ParticleSettings::renderMode));
  t.Field("lengthScale", Own(&ParticleSettings::lengthScale));
  t.Field("velocityScale", Own(&ParticleSettings::velocityScale));
  t.Field("seed", Own(&ParticleSettings::seed));
}

Matrix4x4 ParticleSystem::simulationToWorld() const {
  // World-space particles already hold world positions, so applying the object's transform would
  // move them a second time.
  return simulationSpace == SimulationSpace::Local ? transform().localToWorld() : Matrix4x4::Identity();
}

void ParticleSystem::Play() { emitter_.Play(); }
void ParticleSystem::Stop(bool clear) { emitter_.Stop(clear); }
// The object's own matrix goes in for both simulation spaces, not simulationToWorld(): the emitter
// needs the real pose to place world-space particles, and ignores it when placing local ones.
void ParticleSystem::Emit(int count) { emitter_.Emit(*this, count, transform().localToWorld()); }
void ParticleSystem::Simulate(float dt) { emitter_.Simulate(*this, dt, transform().localToWorld()); }

void ParticleSystem::OnEnable() {
  Renderer::OnEnable();
  // Play resets the emitter's clock, so bursts at time 0 fire again after each enable that gets
  // here with playOnAwake set.
  if (playOnAwake) emitter_.Play();
}

void ParticleSystem::OnDisable() {
  Renderer::OnDisable();
  // Clearing here means that no old particles reappear when the component is enabled again.
  emitter_.Stop(true);
}

void ParticleSystem::OnLateFrame() { Simulate(time().deltaTime); }

void ParticleSystem::Submit(RenderSystem& system, FrameScene& out) {
  if (emitter_.particles().empty()) return;
  ParticleDraw d;
  d.renderer = this;
  // Points at the emitter's live vector instead of copying it, so the draw must be used before the
  // particles are next changed or the component goes away.
  d.particles = &emitter_.particles();
  d.material = DrawMaterial(system);
  d.simulationToWorld = simulationToWorld();
  d.renderMode = renderMode;
  d.lengthScale = lengthScale;
  d.velocityScale = velocityScale;
  d.layer = object().layer();
  out.particles.push_back(d);
}

FL_REGISTER_COMPONENT(ParticleSystem)

}  // namespace fl
