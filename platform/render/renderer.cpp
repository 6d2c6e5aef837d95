/*
 * Picks the material a renderer draws with and keeps the renderer on the render system's list
 * while it is enabled. An assigned material comes before the cached "Default" one. Both setters
 * drop the private copy, so the new material takes effect at once.
 */
#include "platform/render/renderer.h"

#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace fl {

void Renderer::Describe(TypeBuilder<Renderer>& t) { t.Field("material", &Renderer::material); }

Material* Renderer::SharedMaterial() const {
  if (material.ptr) return material.ptr.get();
  // A lookup that gave null is tried again on the next call, so asking before a render system
  // exists does no lasting harm.
  if (!fallback_) {
    if (RenderSystem* rs = renderSystem()) fallback_ = rs->FindMaterial("Default");
  }
  return fallback_.get();
}

Material& Renderer::MaterialInstance() {
  if (!instance_) {
    const Material* shared = SharedMaterial();
    instance_ = std::make_shared<Material>(shared ? *shared : Material("Default"));
    instance_->name += " (instance)";
  }
  return *instance_;
}

void Renderer::SetMaterial(Asset<Material> m) {
  material = std::move(m);
  instance_.reset();
}

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
  material.name = m ? m->name : std::string();
  material.ptr = std::move(m);
  instance_.reset();
}

const Material* Renderer::DefaultMaterial(RenderSystem& system) const {
  if (!fallback_) fallback_ = system.FindMaterial("Default");
  return fallback_.get();
}

RenderSystem* Renderer::renderSystem() const { return engine().Find<RenderSystem>(); }

void Renderer::OnEnable() {
  if (RenderSystem* rs = renderSystem()) rs->Register(this);
}

void Renderer::OnDisable() {
  if (RenderSystem* rs = renderSystem()) rs->Unregister(this);
}

FL_REGISTER_COMPONENT(Renderer)

}  // namespace fl
