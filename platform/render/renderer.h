// Renderer: the base of every component that draws (MeshRenderer, ParticleSystem, LineRenderer,
// TrailRenderer, Decal, Terrain).
//
// Contract:
// - A renderer draws while it is enabled on an active object, on its object's layer, every frame
//   from the render system's OnRender; disabling it (SetEnabled(false)) or deactivating the object
//   hides it at once. Without a render system in the engine it keeps its state and draws nothing.
// - `material` names the shared material of the scene (an Asset<Material>; empty draws with
//   "Default"). SharedMaterial() is that material: editing it changes every renderer that shares
//   it. MaterialInstance() gives this renderer its own copy on first call, which it then draws
//   with; editing the copy changes only this renderer ("_Color" fades of one decal). SetMaterial
//   replaces the shared material and drops the copy.
// - isVisible() is true while the last frame the render system drew showed this renderer in some
//   camera's view (frustum and culling mask) or drew it as a shadow caster of the sun; false when
//   it was culled by every camera, when it is disabled, when that frame had no camera, and
//   before its first drawn frame. It is set as a frame is drawn, so during a frame's steps it
//   tells what the previous frame showed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/render/material.h"
#include "platform/render/render_scene.h"

namespace fl {

class RenderSystem;

class Renderer : public Component {
 public:
  Asset<Material> material;

  Material* SharedMaterial() const;
  Material& MaterialInstance();
  void SetMaterial(Asset<Material> m);
  void SetMaterial(std::shared_ptr<Material> m);
  bool hasMaterialInstance() const { return instance_ != nullptr; }

  // Drawn by a camera in the last frame drawn (see the contract above).
  bool isVisible() const;
  // Puts the renderer in `group`, unless it is in another watched group already (then false).
  bool JoinVisibilityGroup(const std::shared_ptr<VisibilityGroup>& group);

  // Adds what this renderer draws this frame to `out`.
  virtual void Submit(RenderSystem& system, FrameScene& out) = 0;
  // Asks the memory for what Submit reads first (the renderer's own fields and the first fields
  // of the derived type) without waiting for it; the gather calls it a few renderers ahead.
  // Always inlined: a call to a function that only prefetches counts as free of effects to the
  // optimiser, which drops it. The addresses are worked out as integers, since the derived type's
  // fields may end before the last of them.
  [[gnu::always_inline]] void PrefetchForSubmit() const {
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    __builtin_prefetch(reinterpret_cast<const void*>(self));       // the type
    __builtin_prefetch(reinterpret_cast<const void*>(self + 24));  // the link to the object
    __builtin_prefetch(&material.ptr);
    __builtin_prefetch(&instance_);
    // The derived type's first fields: for a mesh renderer (most of them) its mesh link and shadow
    // flags, 32 to 50 bytes in; asking for exactly those lines wastes no fill on a line it skips.
    __builtin_prefetch(reinterpret_cast<const void*>(self + sizeof(Renderer) + 32));
    __builtin_prefetch(reinterpret_cast<const void*>(self + sizeof(Renderer) + 50));
  }

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<Renderer>& t);

 protected:
  // The material to draw with: the own copy, else the shared one, else the library's "Default".
  const Material* DrawMaterial(RenderSystem& system) const {
    if (instance_) return instance_.get();
    if (material.ptr) return material.ptr.get();
    return DefaultMaterial(system);
  }
  RenderSystem* renderSystem() const;

 private:
  friend class RenderSystem;
  const Material* DefaultMaterial(RenderSystem& system) const;  // looked up once, then kept
  std::shared_ptr<Material> instance_;
  mutable std::shared_ptr<Material> fallback_;
  int renderSlot_ = -1;  // index in the render system's list while registered
  RenderSystem* system_ = nullptr;  // the render system it registered with
  uint64_t drawnFrame_ = 0;         // the render system's frame that last drew it
  std::shared_ptr<VisibilityGroup> group_;
};

}  // namespace fl
