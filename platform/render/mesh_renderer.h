// MeshRenderer: draws a mesh asset with a material at its object's transform.
//
// Contract:
// - `mesh` names a mesh of the render system's library (the primitives "Cube", "Sphere",
//   "Capsule", "Cylinder", "Plane", "Quad", or a registered generated mesh); with no mesh nothing
//   is drawn.
// - Shadows: `castShadows` throws the sun's shadow; `shadowsOnly` (with castShadows) throws it
//   without being seen, as a first-person body does; `receiveShadows` darkens it where shadowed.
//   shadowCasting()/SetShadowCasting read and set the two flags as one mode.
// - Identical mesh and material pairs are drawn together (instanced), so many copies of one
//   prop cost one draw call; a renderer with its own material copy is drawn on its own.
#pragma once

#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace fl {

class MeshRenderer : public Renderer {
 public:
  Asset<Mesh> mesh;
  bool castShadows = true;
  bool shadowsOnly = false;
  bool receiveShadows = true;

  ShadowCasting shadowCasting() const;
  void SetShadowCasting(ShadowCasting mode);
  void SetMesh(std::shared_ptr<Mesh> m);
  // World-space bounds of the mesh as placed now (empty bounds at the position without a mesh).
  Bounds worldBounds() const;

  void Submit(RenderSystem& system, FrameScene& out) override;
  static void Describe(TypeBuilder<MeshRenderer>& t);
};

}  // namespace fl
