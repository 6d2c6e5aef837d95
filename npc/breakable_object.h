#pragma once
// `BreakableObject`: a crate, a window, anything that shatters once it has taken `hitPoints` of
// damage. Shots and blasts reach it by the one-argument "ApplyDamage" message or a typed call.
//
// Contract:
// - The fatal hit, once: the object's particle system (if any) bursts as many particles as its
//   emission rate, its audio source (if any) plays at a pitch of 0.95..1 × the time scale, its mesh
//   is hidden and its box collider switched off. While particles are still alive it waits (0.1 s
//   steps); then it frees the marks and arrows stuck to it and destroys itself.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"

namespace fl {
class MeshRenderer;
class ParticleSystem;
}  // namespace fl

class BreakableObject : public fl::Component {
 public:
  static constexpr float kParticleWait = 0.1f;

  float hitPoints = 150;
  fl::Ref<fl::ParticleSystem> breakParticles;
  bool broken = false;
  fl::Transform* myTransform = nullptr;

  void ApplyDamage(float damage);

  static void Describe(fl::TypeBuilder<BreakableObject>& t);
  void OnStart() override;

 private:
  void FindParts();
  fl::Routine RemoveWhenSettled();

  std::vector<fl::Ref<fl::MeshRenderer>> meshes_;
  bool found_ = false;
};
