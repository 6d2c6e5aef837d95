// Meshes: triangle lists with positions, normals, texture coordinates and vertex colours.
//
// Contract:
// - MeshData is plain CPU data. A Mesh is a named asset made from it and owned by the render
//   system's asset library (RenderSystem::RegisterMesh / FindMesh); renderers hold shared
//   pointers, so a mesh lives while anything draws it.
// - Triangles are indices into the vertex arrays, three per triangle, wound clockwise when seen
//   from the front (the outside), as in the engine's left-handed space. normals, uvs and colours
//   are optional: when empty the renderer uses flat-ish defaults (normals from the faces, uv 0,
//   white).
// - Changing a Mesh's data goes through SetData, which recomputes the bounds and bumps version();
//   the GPU backend re-uploads on the next draw. Changing MeshData inside a Mesh any other way is
//   undefined.
// - The primitives use the usual unit sizes: Cube 1 m on each side, Sphere 1 m across, Capsule and
//   Cylinder 2 m tall and 1 m across (along Y), Plane 10 m x 10 m in XZ facing up, Quad 1 m x 1 m in
//   XY facing -Z (towards a camera that looks along +Z at it). All are centred on the origin.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace fl {

struct MeshData {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;
  std::vector<uint32_t> indices;

  int vertexCount() const { return static_cast<int>(positions.size()); }
  int triangleCount() const { return static_cast<int>(indices.size() / 3); }
  Bounds ComputeBounds() const;
  // Fills normals by averaging the face normals around each vertex.
  void RecalculateNormals();
  // Appends `other` transformed by `m` (normals by its rotation and scale).
  void Append(const MeshData& other, const Matrix4x4& m);
};

// Opaque per-backend data attached to an asset (GPU buffers, textures). Backends derive from it.
struct GpuResource {
  virtual ~GpuResource() = default;
};

class Mesh {
 public:
  static constexpr const char* kAssetKind = "mesh";
  Mesh(std::string name, MeshData data);
  const std::string& name() const { return name_; }
  const MeshData& data() const { return data_; }
  void SetData(MeshData data);
  const Bounds& bounds() const { return bounds_; }
  uint64_t version() const { return version_; }

  // Backend slot; the render device owns what it puts here.
  mutable std::unique_ptr<GpuResource> gpu;
  mutable uint64_t gpuVersion = 0;

 private:
  std::string name_;
  MeshData data_;
  Bounds bounds_;
  uint64_t version_ = 1;
};

namespace Primitives {
MeshData Cube();
MeshData Sphere(int longitudeSegments = 24, int latitudeRings = 16);
MeshData Capsule(int longitudeSegments = 24, int capRings = 8);
MeshData Cylinder(int segments = 24);
MeshData Plane(int subdivisions = 10);
MeshData Quad();
// A box of the given size centred on `center`; handy for generated meshes.
MeshData Box(Vector3 size, Vector3 center = {});
}  // namespace Primitives

}  // namespace fl
