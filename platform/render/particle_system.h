// ParticleSystem: an emitter of camera-facing particles (sparks, smoke, blood, tracers, bubbles).
//
// Contract:
// - The settings of ParticleSettings are this component's scene fields, by the same names
//   ("startSpeed", "emissionRate", "bursts", "gravityModifier", ...), plus the Renderer's
//   "material" (no texture: a soft round spot; "_TintColor" tints it).
// - The particles advance in the late frame step by the frame's game time (still while paused);
//   they are drawn while the component is enabled on an active object. Disabling it clears them;
//   enabling it plays from the start when `playOnAwake`.
// - Play, Stop, Emit, isPlaying, GetParticles and SetParticles behave as ParticleEmitter's, at
//   this object's current pose. World-space particles stay where they were emitted when the
//   object moves; local-space ones move with it.
#pragma once

#include <span>

#include "platform/render/particles.h"
#include "platform/render/renderer.h"

namespace fl {

class ParticleSystem : public Renderer, public ParticleSettings {
 public:
  void Play();
  void Stop(bool clear = false);
  void Clear() { emitter_.Clear(); }
  void Emit(int count);
  // Advances the particles by dt seconds at once (the frame step does this by itself).
  void Simulate(float dt);

  bool isPlaying() const { return emitter_.isPlaying(); }
  bool isEmitting() const { return emitter_.isEmitting(); }
  int particleCount() const { return emitter_.particleCount(); }
  int GetParticles(std::span<Particle> out) const { return emitter_.GetParticles(out); }
  void SetParticles(std::span<const Particle> in, int count) { emitter_.SetParticles(in, count); }
  const std::vector<Particle>& particles() const { return emitter_.particles(); }
  // The emitter's pose: simulation space to world (identity for world-space particles).
  Matrix4x4 simulationToWorld() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnLateFrame() override;
  void Submit(RenderSystem& system, FrameScene& out) override;
  static void Describe(TypeBuilder<ParticleSystem>& t);

 private:
  ParticleEmitter emitter_;
};

}  // namespace fl
