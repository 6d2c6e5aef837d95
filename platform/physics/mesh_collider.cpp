/*
 * Picks the triangles of a mesh shape from the first source present: the mesh set from code, the
 * named asset, then a list built from the vertex and index fields. That list is cached, so
 * repeated calls hand out the same mesh until the world clears the cache on enabling.
 */
#include "platform/physics/mesh_collider.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace fl {

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) {
  t.Base<Collider>();
  t.Field("mesh", &MeshCollider::mesh);
  t.Field("vertices", &MeshCollider::vertices);
  t.Field("triangles", &MeshCollider::triangles);
}

void MeshCollider::SetMesh(std::shared_ptr<const TriangleMesh> m) { shared_ = std::move(m); }

phys::Shape MeshCollider::MakeShape() const {
  phys::Shape s;
  s.type = phys::ShapeType::Mesh;
  if (shared_) {
    s.mesh = shared_;
  } else if (mesh) {
    s.mesh = mesh.ptr;
  } else {
    if (!fromFields_ && !triangles.empty()) {
      auto m = std::make_shared<TriangleMesh>();
      m->vertices = vertices;
      // Takes whole triples only: seven indices give two triangles and the last index is ignored.
      for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        int n = static_cast<int>(vertices.size());
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
          LogError("MeshCollider on \"" + object().name() + "\": triangle " + std::to_string(i / 3) +
                   " names a vertex that does not exist");
          // Drops this triangle alone; the valid ones still form the mesh.
          continue;
        }
        m->indices.insert(m->indices.end(), {uint32_t(a), uint32_t(b), uint32_t(c)});
      }
      fromFields_ = std::move(m);
    }
    s.mesh = fromFields_;
  }
  return s;
}

FL_REGISTER_COMPONENT(MeshCollider)

}  // namespace fl
