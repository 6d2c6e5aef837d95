/*
 * Turns a mesh, a material and the object's transform into one DrawItem per Submit, and keeps the
 * two shadow flags in step with the single ShadowCasting mode.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/render/render.h"
#include "platform/render/view_math.h"

namespace fl {

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
  t.Base<Renderer>().AlsoKnownAs("Renderer");
  t.Field("mesh", &MeshRenderer::mesh);
  t.Field("castShadows", &MeshRenderer::castShadows);
  t.Field("shadowsOnly", &MeshRenderer::shadowsOnly);
  t.Field("receiveShadows", &MeshRenderer::receiveShadows);
}

ShadowCasting MeshRenderer::shadowCasting() const {
  // castShadows wins: with it off, shadowsOnly has no effect and the mode is Off.
  if (!castShadows) return ShadowCasting::Off;
  return shadowsOnly ? ShadowCasting::ShadowsOnly : ShadowCasting::On;
}

void MeshRenderer::SetShadowCasting(ShadowCasting mode) {
  castShadows = mode != ShadowCasting::Off;
  shadowsOnly = mode == ShadowCasting::ShadowsOnly;
}

void MeshRenderer::SetMesh(std::shared_ptr<Mesh> m) {
  // The name has to be read before m is moved from on the next line. A null mesh clears both name
  // and pointer.
  mesh.name = m ? m->name() : std::string();
  mesh.ptr = std::move(m);
}

Bounds MeshRenderer::worldBounds() const {
  if (!mesh.ptr) return {transform().position(), transform().position()};
  return TransformBounds(mesh.ptr->bounds(), transform().localToWorld());
}

void MeshRenderer::Submit(RenderSystem& system, FrameScene& out) {
  if (!mesh.ptr) return;
  DrawItem& d = out.draws.emplace_back();
  d.renderer = this;
  // A plain pointer that shares no ownership, so the mesh must outlive the use of this draw item.
  d.mesh = mesh.ptr.get();
  d.material = DrawMaterial(system);
  d.localToWorld = transform().localToWorld();
  d.layer = object().layer();
  d.shadows = shadowCasting();
  d.receiveShadows = receiveShadows;
}

FL_REGISTER_COMPONENT(MeshRenderer)

}  // namespace fl
