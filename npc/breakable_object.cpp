/*
 * Counts damage down and, on the hit that uses up the hit points, swaps the intact look for a
 * burst of particles. ApplyDamage hides the meshes and starts RemoveWhenSettled, which polls the
 * burst and only then clears up and destroys the object.
 */
#include "npc/breakable_object.h"

#include <cmath>

#include "npc/breakable_remains.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/physics/box_collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"

void BreakableObject::Describe(fl::TypeBuilder<BreakableObject>& t) {
  t.Field("hitPoints", &BreakableObject::hitPoints);
  t.Field("broken", &BreakableObject::broken);
  t.Message("ApplyDamage", &BreakableObject::ApplyDamage);
}
FL_REGISTER_COMPONENT(BreakableObject)

void BreakableObject::OnStart() { FindParts(); }

void BreakableObject::FindParts() {
  // OnStart and ApplyDamage both call this, so a hit that comes before OnStart still finds the
  // parts, and the mesh list is taken once.
  if (found_) return;
  found_ = true;
  myTransform = &transform();
  breakParticles = GetComponentInChildren<fl::ParticleSystem>(true);
  // The shards keep flying once the object is gone from view: the mesh is hidden, not the burst.
  meshes_ = OwnRenderers(object());
}

void BreakableObject::ApplyDamage(float damage) {
  hitPoints -= damage;
  // Hit points go on falling after the break, so it is `broken` that keeps the burst and the
  // removal routine from starting twice.
  if (hitPoints > 0 || broken) return;
  FindParts();
  if (fl::ParticleSystem* particles = breakParticles.get()) {
    particles->object().SetActive(true);
    particles->Emit(static_cast<int>(std::lround(particles->emissionRate)));
  }
  if (auto* source = GetComponent<fl::AudioSource>(); source && source->clip) {
    source->pitch = engine().random().Range(0.95f, 1.0f) * time().timeScale;
    source->Play();
  }
  ShowRenderers(meshes_, false);
  if (auto* box = GetComponent<fl::BoxCollider>()) box->SetEnabled(false);
  broken = true;
  StartRoutine(RemoveWhenSettled(), "RemoveWhenSettled");
}

fl::Routine BreakableObject::RemoveWhenSettled() {
  while (breakParticles && breakParticles->particleCount() > 0) co_await fl::WaitSeconds{kParticleWait};
  FreeStuckDecals(object());
  ReleaseStuckArrows(object());
  engine().Destroy(&object());
}
