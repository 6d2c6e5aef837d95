// MeshCollider: static triangle geometry, from a mesh asset by name (`mesh`) or from the
// triangle list given in `vertices` and `triangles` (three vertex indices per triangle), or set
// from code with SetMesh. Front faces are the sides Cross(v1 - v0, v2 - v0) points to; rays only
// hit front faces.
//
// Contract:
// - Meant for static geometry and kinematic bodies. On a dynamic rigidbody the mesh moves with
//   the body but adds no mass and does not collide with other static geometry.
// - The triangle-list fields are read when the collider is enabled; later changes need SetMesh
//   (or a disable and enable). An asset named in `mesh` wins over the triangle list. Mesh assets are loaded through the
//   engine's assets (engine.assets().SetLoader<fl::TriangleMesh>); the physics service installs a
//   loader for the built-in names "Cube" (1 m, centred), "Plane" (10 m × 10 m in XZ, facing up)
//   and "Quad" (1 m × 1 m in XY, facing −Z) which the render service may replace.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/registry.h"
#include "platform/physics/collider.h"

namespace fl {

class MeshCollider : public Collider {
 public:
  Asset<TriangleMesh> mesh;
  std::vector<Vector3> vertices;
  std::vector<int> triangles;

  // Replaces the geometry (takes precedence over the fields until cleared with nullptr).
  void SetMesh(std::shared_ptr<const TriangleMesh> m);

  static void Describe(TypeBuilder<MeshCollider>& t);

 protected:
  phys::Shape MakeShape() const override;

 private:
  friend class PhysicsWorld;
  std::shared_ptr<const TriangleMesh> shared_;
  // The triangle list built from the fields when the collider was enabled.
  mutable std::shared_ptr<const TriangleMesh> fromFields_;
};

}  // namespace fl
