/*
 * Builds triangle meshes on the CPU: the primitive shapes are put together from a few helpers that
 * append vertices and indices to a MeshData. Winding is settled in AddTriangle, so the shape
 * helpers pass it an outward direction along with the corners. MeshData can also merge in another
 * mesh under a matrix and derive normals and bounds from its arrays. Mesh::SetData ties these
 * together: it rebuilds normals whose count does not fit the positions, then refreshes the bounds
 * and the version.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace fl {
namespace {

// Appends a triangle wound clockwise as seen from the side `outward` points to.
void AddTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c, Vector3 outward) {
  Vector3 pa = m.positions[a], pb = m.positions[b], pc = m.positions[c];
  Vector3 n = Vector3::Cross(pb - pa, pc - pa);
  // The corners must already be in the mesh, since the winding is worked out from their positions.
  // A triangle without area gives a zero dot product and keeps the order it came in.
  if (Vector3::Dot(n, outward) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

uint32_t AddVertex(MeshData& m, Vector3 p, Vector3 n, Vector2 uv) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
  return static_cast<uint32_t>(m.positions.size() - 1);
}

// A flat rectangle with centre c, outward normal n, half axes `right` and `up` as seen from outside.
void AddFace(MeshData& m, Vector3 c, Vector3 n, Vector3 right, Vector3 up, Vector2 uvScale = {1, 1}) {
  uint32_t v0 = AddVertex(m, c - right - up, n, {0, 0});
  uint32_t v1 = AddVertex(m, c + right - up, n, {uvScale.x, 0});
  uint32_t v2 = AddVertex(m, c + right + up, n, {uvScale.x, uvScale.y});
  uint32_t v3 = AddVertex(m, c - right + up, n, {0, uvScale.y});
  AddTriangle(m, v0, v2, v1, n);
  AddTriangle(m, v0, v3, v2, n);
}

// Latitude-longitude band of a sphere of `radius` around `center`, from polar angle theta0 to
// theta1 (0 = +Y pole), with `rings` rings; v runs from vTop to vBottom.
void AddSphereBand(MeshData& m, Vector3 center, float radius, float theta0, float theta1, int segments,
                   int rings, float vTop, float vBottom) {
  // Taken before the first push, so the band's indices start after whatever the mesh already
  // holds.
  uint32_t base = static_cast<uint32_t>(m.positions.size());
  for (int r = 0; r <= rings; ++r) {
    float t = static_cast<float>(r) / rings;
    float theta = theta0 + (theta1 - theta0) * t;
    float y = std::cos(theta), s = std::sin(theta);
    // One vertex more than there are segments: the last column repeats the first one's place but
    // carries u = 1, so the texture does not run backwards across the last strip. With 24 segments
    // and 16 rings that makes 17 * 25 = 425 vertices.
    for (int i = 0; i <= segments; ++i) {
      float u = static_cast<float>(i) / segments;
      float phi = u * 2 * kPi;
      Vector3 n{s * std::sin(phi), y, s * std::cos(phi)};
      AddVertex(m, center + n * radius, n, {u, vTop + (vBottom - vTop) * t});
    }
  }
  uint32_t stride = segments + 1;
  for (int r = 0; r < rings; ++r)
    for (int i = 0; i < segments; ++i) {
      uint32_t a = base + r * stride + i, b = a + 1, c = a + stride, d = c + 1;
      Vector3 mid = (m.normals[a] + m.normals[b] + m.normals[c] + m.normals[d]).Normalized();
      // At theta 0 the ring shrinks to the pole, where a and b share a position. The triangle on
      // that edge would have no area, so it is left out and the other half of the cell closes the
      // cap.
      if (m.positions[a] != m.positions[b]) AddTriangle(m, a, c, b, mid);
      if (m.positions[c] != m.positions[d]) AddTriangle(m, b, c, d, mid);
    }
}

// Leaves both ends open: Capsule closes them with sphere bands, Cylinder with discs.
void AddTube(MeshData& m, float radius, float y0, float y1, int segments, float v0, float v1) {
  uint32_t base = static_cast<uint32_t>(m.positions.size());
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i <= segments; ++i) {
      float u = static_cast<float>(i) / segments;
      float phi = u * 2 * kPi;
      Vector3 n{std::sin(phi), 0, std::cos(phi)};
      AddVertex(m, {n.x * radius, k == 0 ? y0 : y1, n.z * radius}, n, {u, k == 0 ? v0 : v1});
    }
  uint32_t stride = segments + 1;
  for (int i = 0; i < segments; ++i) {
    uint32_t a = base + i, b = a + 1, c = a + stride, d = c + 1;
    Vector3 out = (m.normals[a] + m.normals[b]).Normalized();
    AddTriangle(m, a, c, b, out);
    AddTriangle(m, b, c, d, out);
  }
}

// A fan around a centre vertex. The rim has its own vertices even where a tube ends at the same
// place, because the normals differ there and sharing them would smooth the edge away.
void AddDisc(MeshData& m, float radius, float y, int segments, Vector3 n) {
  uint32_t center = AddVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
  uint32_t first = static_cast<uint32_t>(m.positions.size());
  for (int i = 0; i <= segments; ++i) {
    float phi = static_cast<float>(i) / segments * 2 * kPi;
    float s = std::sin(phi), c = std::cos(phi);
    AddVertex(m, {s * radius, y, c * radius}, n, {0.5f + 0.5f * s, 0.5f + 0.5f * c});
  }
  for (int i = 0; i < segments; ++i) AddTriangle(m, center, first + i, first + i + 1, n);
}

}  // namespace

Bounds MeshData::ComputeBounds() const {
  if (positions.empty()) return {};
  // Starting from a real vertex keeps the origin out of the box of a mesh that lies away from it.
  Bounds b{positions[0], positions[0]};
  for (const Vector3& p : positions) {
    b.min = Vector3::Min(b.min, p);
    b.max = Vector3::Max(b.max, p);
  }
  return b;
}

void MeshData::RecalculateNormals() {
  normals.assign(positions.size(), Vector3{});
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // The cross product's length is twice the triangle's area, so large faces weigh more in the
    // sum. Vertices at one position under different indices are not merged, which keeps hard edges
    // hard.
    Vector3 n = Vector3::Cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vector3& n : normals) {
    n = n.Normalized();
    if (n.SqrMagnitude() == 0) n = Vector3::Up();
  }
}

void MeshData::Append(const MeshData& o, const Matrix4x4& m) {
  size_t base = positions.size();
  bool wantNormals = !normals.empty() || !o.normals.empty();
  bool wantUvs = !uvs.empty() || !o.uvs.empty();
  bool wantColors = !colors.empty() || !o.colors.empty();
  // The optional arrays are first brought to one entry per existing vertex; otherwise the entries
  // pushed below would line up with the wrong positions.
  if (wantNormals) normals.resize(base, Vector3::Up());
  if (wantUvs) uvs.resize(base);
  if (wantColors) colors.resize(base, Color::White());
  // Normals go through the inverse transpose, which for rotation and scale is the matrix with the
  // squared scale of each axis divided out.
  auto axis2 = [&](int c) { return std::max(1e-12f, m.m[c][0] * m.m[c][0] + m.m[c][1] * m.m[c][1] + m.m[c][2] * m.m[c][2]); };
  // The floor of 1e-12 keeps the divisions below finite when the matrix flattens an axis.
  Vector3 s2{axis2(0), axis2(1), axis2(2)};
  for (size_t i = 0; i < o.positions.size(); ++i) {
    positions.push_back(m.MultiplyPoint3x4(o.positions[i]));
    if (wantNormals) {
      Vector3 n = i < o.normals.size() ? o.normals[i] : Vector3::Up();
      // For scale (2, 1, 1) the normal (0.707, 0.707, 0) is divided to (0.177, 0.707, 0),
      // multiplied to (0.354, 0.707, 0) and normalised to about (0.447, 0.894, 0).
      normals.push_back(m.MultiplyVector({n.x / s2.x, n.y / s2.y, n.z / s2.z}).Normalized());
    }
    if (wantUvs) uvs.push_back(i < o.uvs.size() ? o.uvs[i] : Vector2{});
    if (wantColors) colors.push_back(i < o.colors.size() ? o.colors[i] : Color::White());
  }
  for (uint32_t idx : o.indices) indices.push_back(static_cast<uint32_t>(base) + idx);
}

Mesh::Mesh(std::string name, MeshData data) : name_(std::move(name)) { SetData(std::move(data)); }

void Mesh::SetData(MeshData data) {
  data_ = std::move(data);
  if (data_.normals.size() != data_.positions.size()) data_.RecalculateNormals();
  bounds_ = data_.ComputeBounds();
  // The constructor comes through here too, so a new mesh has version 2 while gpuVersion is still
  // 0.
  ++version_;
}

namespace Primitives {

MeshData Box(Vector3 size, Vector3 c) {
  MeshData m;
  Vector3 h = size * 0.5f;
  // hn, hr and hu are the half extents along n, right and up. For size (2, 4, 6) the +X face sits
  // at x = 1 from the centre and reaches 3 along Z and 2 along Y.
  struct F { Vector3 n, right, up; float hn, hr, hu; };
  const F faces[] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, h.x, h.z, h.y},
      {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, h.x, h.z, h.y},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, h.y, h.x, h.z},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}, h.y, h.x, h.z},
      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, h.z, h.x, h.y},
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, h.z, h.x, h.y},
  };
  for (const F& f : faces) AddFace(m, c + f.n * f.hn, f.n, f.right * f.hr, f.up * f.hu);
  return m;
}

MeshData Cube() { return Box({1, 1, 1}); }

MeshData Sphere(int segments, int rings) {
  MeshData m;
  AddSphereBand(m, {}, 0.5f, 0, kPi, std::max(3, segments), std::max(2, rings), 1, 0);
  return m;
}

MeshData Capsule(int segments, int capRings) {
  MeshData m;
  segments = std::max(3, segments);
  capRings = std::max(1, capRings);
  // Radius 0.5, total height 2: hemispheres centred at y = +-0.5 and a tube between them.
  AddSphereBand(m, {0, 0.5f, 0}, 0.5f, 0, kPi * 0.5f, segments, capRings, 1, 0.75f);
  // The v range meets the caps at 0.25 and 0.75, so the texture carries on across the joints.
  AddTube(m, 0.5f, -0.5f, 0.5f, segments, 0.25f, 0.75f);
  AddSphereBand(m, {0, -0.5f, 0}, 0.5f, kPi * 0.5f, kPi, segments, capRings, 0.25f, 0);
  return m;
}

MeshData Cylinder(int segments) {
  MeshData m;
  segments = std::max(3, segments);
  AddTube(m, 0.5f, -1, 1, segments, 0, 1);
  AddDisc(m, 0.5f, 1, segments, {0, 1, 0});
  AddDisc(m, 0.5f, -1, segments, {0, -1, 0});
  return m;
}

MeshData Plane(int subdivisions) {
  MeshData m;
  int n = std::max(1, subdivisions);
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) {
      float u = static_cast<float>(x) / n, v = static_cast<float>(z) / n;
      AddVertex(m, {-5 + 10 * u, 0, -5 + 10 * v}, {0, 1, 0}, {u, v});
    }
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // Rows along x are n + 1 vertices long, so c lies one step in z beyond a. Ten subdivisions
      // give 121 vertices and 200 triangles.
      uint32_t a = z * (n + 1) + x, b = a + 1, c = a + (n + 1), d = c + 1;
      AddTriangle(m, a, c, d, {0, 1, 0});
      AddTriangle(m, a, d, b, {0, 1, 0});
    }
  return m;
}

MeshData Quad() {
  MeshData m;
  AddFace(m, {}, {0, 0, -1}, {0.5f, 0, 0}, {0, 0.5f, 0});
  return m;
}

}  // namespace Primitives
}  // namespace fl
