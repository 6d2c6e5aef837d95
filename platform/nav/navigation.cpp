// Backend-independent parts of the navigation interface: building bake input and path lengths.
#include "platform/nav/navigation.h"

namespace fl {

void NavMeshBuildInput::AddTriangle(Vector3 a, Vector3 b, Vector3 c, NavArea area) {
  // The list may be shorter than the triangle count, so the gap is filled first; with two
  // triangles and no areas, the new entry lands at index 2, its own triangle, instead of 0.
  areas.resize(static_cast<size_t>(triangleCount()), NavArea::Walkable);
  uint32_t base = static_cast<uint32_t>(vertices.size());
  vertices.insert(vertices.end(), {a, b, c});
  indices.insert(indices.end(), {base, base + 1, base + 2});
  areas.push_back(area);
}

void NavMeshBuildInput::AddMesh(const std::vector<Vector3>& localVertices,
                                const std::vector<uint32_t>& localIndices, const Matrix4x4& localToWorld,
                                NavArea area, bool solid) {
  // Padding first keeps the later resize from giving this mesh's area to earlier triangles that
  // had none listed.
  areas.resize(static_cast<size_t>(triangleCount()), NavArea::Walkable);
  uint32_t firstTriangle = static_cast<uint32_t>(triangleCount());
  uint32_t base = static_cast<uint32_t>(vertices.size());
  vertices.reserve(vertices.size() + localVertices.size());
  for (const Vector3& v : localVertices) vertices.push_back(localToWorld.MultiplyPoint3x4(v));
  // Leftover indices are dropped, 8 become 6, so that later triangles still start at a multiple of
  // three.
  size_t whole = localIndices.size() / 3 * 3;
  for (size_t i = 0; i < whole; ++i) indices.push_back(base + localIndices[i]);
  areas.resize(static_cast<size_t>(triangleCount()), area);
  uint32_t added = static_cast<uint32_t>(triangleCount()) - firstTriangle;
  if (solid && added > 0) solids.push_back({firstTriangle, added});
}

void NavMeshBuildInput::AddBox(Vector3 center, Vector3 size, Quaternion rotation, NavArea area) {
  Vector3 h = size * 0.5f;
  std::vector<Vector3> corners;
  corners.reserve(8);
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i pick the sign of x, y and z: corner 5 is (+x, -y, +z). The face table
    // relies on this numbering.
    Vector3 local((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    corners.push_back(center + rotation * local);
  }
  // Two triangles per face; winding is irrelevant to the bake.
  static const uint32_t kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  std::vector<uint32_t> local;
  local.reserve(36);
  // Each quad splits along its first-to-third diagonal: {0, 1, 3, 2} gives 0, 1, 3 and 0, 3, 2.
  for (const auto& f : kFaces) local.insert(local.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
  // The corners are already in world space, hence the identity matrix.
  AddMesh(corners, local, Matrix4x4::Identity(), area, true);
}

float NavMeshPath::Length() const {
  float total = 0;
  // Starting at 1 makes an empty or single-corner path 0 long.
  for (size_t i = 1; i < corners.size(); ++i) total += Vector3::Distance(corners[i - 1], corners[i]);
  return total;
}

}  // namespace fl
