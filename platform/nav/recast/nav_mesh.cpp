// NavMesh on Detour: the mesh object, connected components and the path, sample and ray queries.
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/nav/recast/nav_mesh_impl.h"

namespace fl {

namespace {

// Longest polygon corridor findPath may return. CalculatePath compares the corridor's last polygon
// with the goal, so a route cut off at this limit is reported as partial.
constexpr int kMaxPathPolys = 2048;
constexpr int kMaxCorners = 256;
constexpr int kMinQueryNodes = 2048;
// Detour keeps node indices in 16 bits and reserves 0xffff as its null index, so query init
// refuses a larger pool.
constexpr int kMaxQueryNodes = 65535;

const float* Ptr(const Vector3& v) { return &v.x; }
Vector3 Vec(const float* p) { return {p[0], p[1], p[2]}; }

// Collects the nearest point on polygons of one component during queryPolygons.
class ComponentNearestQuery : public dtPolyQuery {
 public:
  // Keeps the point as a raw pointer, so the caller's array must outlive the query.
  ComponentNearestQuery(const NavMesh::Impl& mesh, uint32_t component, const float* point)
      : mesh_(mesh), component_(component), point_(point) {}

  // queryPolygons may deliver its polygons in several batches, so the best candidate is carried in
  // the members from call to call. The strict comparison keeps the first polygon on a tie.
  void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      if (mesh_.Component(refs[i]) != component_) continue;
      float closest[3];
      if (dtStatusFailed(mesh_.query->closestPointOnPoly(refs[i], point_, closest, nullptr))) continue;
      float d2 = dtVdistSqr(closest, point_);
      if (d2 < bestDistanceSqr) {
        bestDistanceSqr = d2;
        best = refs[i];
        dtVcopy(bestPoint, closest);
      }
    }
  }

  dtPolyRef best = 0;
  float bestDistanceSqr = FLT_MAX;
  float bestPoint[3] = {0, 0, 0};

 private:
  const NavMesh::Impl& mesh_;
  uint32_t component_;
  const float* point_;
};

Vector3 PolygonNormal(const dtMeshTile* tile, const dtPoly* poly) {
  // Newell's method over the polygon outline, turned to face up.
  Vector3 n;
  // Each edge adds its share of twice the projected area. A flat unit square in the xz plane sums
  // to a y of 2 or -2 depending on winding, with x and z at 0.
  for (int i = 0; i < poly->vertCount; ++i) {
    const float* a = &tile->verts[poly->verts[i] * 3];
    const float* b = &tile->verts[poly->verts[(i + 1) % poly->vertCount] * 3];
    n.x += (a[1] - b[1]) * (a[2] + b[2]);
    n.y += (a[2] - b[2]) * (a[0] + b[0]);
    n.z += (a[0] - b[0]) * (a[1] + b[1]);
  }
  if (n.y < 0) n = -n;
  Vector3 unit = n.Normalized();
  // A degenerate outline has no usable direction, so it gets the up vector and not a zero normal.
  return unit.SqrMagnitude() > 0 ? unit : Vector3::Up();
}

}  // namespace

// ---- hashing -------------------------------------------------------------------------------------

namespace {
// r must stay within 1 to 63, since a shift by 64 is undefined. The callers use 27 and 31.
inline uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
// Multiplication carries only towards higher bits, so the shifts between the rounds fold the high
// half back into the low one. Each step is reversible, so different inputs never merge here.
inline uint64_t Avalanche(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}
}  // namespace

// Mixes eight bytes at a time, using memcpy so that data needs no alignment. Each call pads its
// own tail with zeros, so the split matters: adding 3 and then 5 bytes mixes two padded words,
// while adding the same 8 bytes at once mixes one.
void NavHasher::Add(const void* data, size_t bytes) {
  constexpr uint64_t k1 = 0x87c37b91114253d5ull, k2 = 0x4cf5ad432745937full;
  const auto* p = static_cast<const unsigned char*>(data);
  size_t words = bytes / 8;
  for (size_t i = 0; i < words; ++i) {
    uint64_t w;
    std::memcpy(&w, p + i * 8, 8);
    h_ = Rotl(h_ ^ (Rotl(w * k1, 31) * k2), 27) * 5 + 0x52dce729;
  }
  uint64_t tail = 0;
  size_t rest = bytes - words * 8;
  if (rest) {
    std::memcpy(&tail, p + words * 8, rest);
    h_ = Rotl(h_ ^ (Rotl(tail * k1, 31) * k2), 27) * 5 + 0x52dce729;
  }
  length_ += bytes;
}

// The length separates inputs that differ only in trailing zero bytes, which look identical after
// padding. The state is left unchanged, so more data can be added afterwards.
uint64_t NavHasher::Finish() const { return Avalanche(h_ ^ length_); }

// ---- mesh object ---------------------------------------------------------------------------------

NavMesh::Impl::~Impl() {
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(nav);
}

// Takes ownership of data on every path: it is freed here or handed to the nav mesh. After a false
// return, whatever was allocated stays in nav and query for the destructor to release.
bool NavMesh::Impl::Init(const NavMeshSettings& s, unsigned char* data, int size, std::string* why) {
  settings = s;
  // With radius 0.5 and cell size 0.2 this gives 0.7. With radius 0.1 the second term wins and
  // gives 0.4, so the tolerance never drops below two cells.
  float h = std::max(s.agentRadius + s.cellSize, 2 * s.cellSize);
  onMeshExtents[0] = onMeshExtents[2] = h;
  onMeshExtents[1] = s.agentHeight;
  float p = std::max(2 * s.agentRadius, 1.0f);
  projectExtents[0] = projectExtents[2] = p;
  projectExtents[1] = s.agentHeight;
  // Detour's default filter test needs at least one included flag bit, so a polygon whose flags
  // are 0 is still skipped by the queries.
  filter.setIncludeFlags(0xffff);
  filter.setExcludeFlags(0);
  // No data is a valid, empty mesh. nav stays null, and the queries test for that to return their
  // empty results.
  if (!data || size <= 0) {
    if (data) dtFree(data);
    polyCount = 0;
    componentCount = 0;
    return true;
  }
  nav = dtAllocNavMesh();
  query = dtAllocNavMeshQuery();
  if (!nav || !query) {
    dtFree(data);
    if (why) *why = "out of memory";
    return false;
  }
  dtStatus st = nav->init(data, size, DT_TILE_FREE_DATA);
  if (dtStatusFailed(st)) {
    dtFree(data);  // Detour frees the data only once the tile is in
    if (why) *why = "Detour rejected the mesh data";
    return false;
  }
  // The cast selects the const overload of getTile. This form of init creates a single-tile mesh,
  // so index 0 is the whole mesh.
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(nav)->getTile(0);
  polyCount = tile->header->polyCount;
  // One node per polygon plus one, within the limits: 500 polygons get 2048 nodes and 100000 get
  // 65535.
  int nodes = std::clamp(polyCount + 1, kMinQueryNodes, kMaxQueryNodes);
  if (dtStatusFailed(query->init(nav, nodes))) {
    if (why) *why = "could not create the mesh query";
    return false;
  }
  // The header holds the bake's grid bounds; the mesh's own extent is that of its vertices.
  bounds.min = bounds.max = Vec(tile->verts);
  for (int i = 1; i < tile->header->vertCount; ++i) {
    bounds.min = Vector3::Min(bounds.min, Vec(&tile->verts[i * 3]));
    bounds.max = Vector3::Max(bounds.max, Vec(&tile->verts[i * 3]));
  }
  // Detail vertices can lie above or below the polygon corners. They must be included because
  // NearestInComponent stops growing its box once it covers these bounds.
  for (int i = 0; i < tile->header->detailVertCount; ++i) {
    bounds.min = Vector3::Min(bounds.min, Vec(&tile->detailVerts[i * 3]));
    bounds.max = Vector3::Max(bounds.max, Vec(&tile->detailVerts[i * 3]));
  }
  ComputeComponents();
  return true;
}

const unsigned char* NavMesh::Impl::TileData(int* size) const {
  *size = 0;
  if (!nav) return nullptr;
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(nav)->getTile(0);
  *size = tile->dataSize;
  return tile->data;
}

// Flood fill over the polygon links. Ids are dense and follow the lowest polygon index of each
// component: with links 0-1 and 2-3-4 the ids are 0, 0, 1, 1, 1 and the count is 2. nav and
// polyCount must be set first.
void NavMesh::Impl::ComputeComponents() {
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(nav)->getTile(0);
  componentOfPoly.assign(polyCount, kNoNavComponent);
  componentCount = 0;
  std::vector<int> stack;
  for (int seed = 0; seed < polyCount; ++seed) {
    if (componentOfPoly[seed] != kNoNavComponent) continue;
    if (tile->polys[seed].getType() != DT_POLYTYPE_GROUND) continue;
    uint32_t id = static_cast<uint32_t>(componentCount++);
    componentOfPoly[seed] = id;
    stack.push_back(seed);
    // The explicit stack keeps long polygon chains from exhausting the call stack. Polygons are
    // marked when pushed, so none is pushed twice.
    while (!stack.empty()) {
      int i = stack.back();
      stack.pop_back();
      for (unsigned int l = tile->polys[i].firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
        dtPolyRef ref = tile->links[l].ref;
        if (!ref) continue;
        unsigned int j = nav->decodePolyIdPoly(ref);
        if (j < componentOfPoly.size() && componentOfPoly[j] == kNoNavComponent) {
          componentOfPoly[j] = id;
          stack.push_back(static_cast<int>(j));
        }
      }
    }
  }
}

uint32_t NavMesh::Impl::Component(dtPolyRef ref) const {
  if (!ref || !nav) return kNoNavComponent;
  unsigned int i = nav->decodePolyIdPoly(ref);
  return i < componentOfPoly.size() ? componentOfPoly[i] : kNoNavComponent;
}

// Returns 0 when the search fails or the box holds no polygon. nearest is then not to be relied
// on, so callers test the reference before reading it.
dtPolyRef NavMesh::Impl::Nearest(const float* p, const float* halfExtents, float* nearest) const {
  if (!nav) return 0;
  dtPolyRef ref = 0;
  if (dtStatusFailed(query->findNearestPoly(p, halfExtents, &filter, &ref, nearest))) return 0;
  return ref;
}

// Searches a box around p and enlarges it until the best hit is proven nearest or the box covers
// the whole mesh. Returns 0 and leaves nearest untouched if no polygon of the component is found.
dtPolyRef NavMesh::Impl::NearestInComponent(const float* p, uint32_t component, const float* startExtents,
                                            float* nearest) const {
  if (!nav || component == kNoNavComponent) return 0;
  ComponentNearestQuery q(*this, component, p);
  float ext[3] = {startExtents[0], startExtents[1], startExtents[2]};
  // Reading the corners as arrays relies on x, y and z being consecutive floats, as Ptr does.
  const float* bmin = &bounds.min.x;
  const float* bmax = &bounds.max.x;
  for (;;) {
    q.best = 0;
    q.bestDistanceSqr = FLT_MAX;
    query->queryPolygons(p, ext, &filter, &q);
    // Every polygon nearer than the smallest half extent intersects the box, so a hit that close is
    // the true nearest.
    float inner = std::min(ext[0], std::min(ext[1], ext[2]));
    if (q.best && q.bestDistanceSqr <= inner * inner) break;
    bool coversMesh = true;
    // Once the box encloses the mesh bounds on all three axes, a larger one can find nothing new.
    // This also ends the loop when there is no candidate at all.
    for (int a = 0; a < 3; ++a) {
      if (p[a] - ext[a] > bmin[a] || p[a] + ext[a] < bmax[a]) coversMesh = false;
    }
    if (coversMesh) break;
    // Suppose extents of 1, 2, 1 yield a hit at distance 3. Since 9 exceeds 1 the hit is not
    // proven, so the box doubles to 2, 4, 2 and is then raised to 3, 4, 3. The next pass has an
    // inner extent of 3 and accepts anything up to that distance.
    for (float& e : ext) e *= 2;
    // Jump straight to the distance of the best candidate when that is further out.
    if (q.best) {
      float d = std::sqrt(q.bestDistanceSqr);
      for (float& e : ext) e = std::max(e, d);
    }
  }
  if (q.best) dtVcopy(nearest, q.bestPoint);
  return q.best;
}

// The horizontal test is a circle, although the search extents form a box. With a tolerance of
// 0.7, an offset of 0.6 on both x and z passes the box but fails here, as 0.72 is more than 0.49.
// Height is compared separately.
bool NavMesh::Impl::WithinOnMeshTolerance(const float* p, const float* nearest) const {
  float dx = p[0] - nearest[0], dz = p[2] - nearest[2];
  return dx * dx + dz * dz <= onMeshExtents[0] * onMeshExtents[0] &&
         std::fabs(p[1] - nearest[1]) <= onMeshExtents[1];
}

// ---- public NavMesh ------------------------------------------------------------------------------

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, as unique_ptr needs that to delete it.
NavMesh::~NavMesh() = default;

const NavMeshSettings& NavMesh::settings() const { return impl_->settings; }
int NavMesh::polygonCount() const { return impl_->polyCount; }
int NavMesh::componentCount() const { return impl_->componentCount; }
Bounds NavMesh::bounds() const { return impl_->bounds; }

std::optional<NavMeshHit> NavMesh::SamplePosition(Vector3 point, float maxDistance) const {
  const Impl& m = *impl_;
  // Written as a negated comparison so that NaN is rejected along with negative distances.
  if (!m.nav || !(maxDistance >= 0)) return std::nullopt;
  float ext[3] = {maxDistance, maxDistance, maxDistance};
  float nearest[3];
  dtPolyRef ref = m.Nearest(Ptr(point), ext, nearest);
  if (!ref) return std::nullopt;
  float d = std::sqrt(dtVdistSqr(nearest, Ptr(point)));
  // The search volume is a cube, so its corners reach beyond maxDistance. For a distance of 2, a
  // hit offset by 1.5 on x and z is about 2.12 away and is dropped.
  if (d > maxDistance) return std::nullopt;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  // The unchecked lookup is enough because the reference has just come from a query on this same
  // mesh.
  m.nav->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
  return NavMeshHit{Vec(nearest), PolygonNormal(tile, poly), d};
}

// Snaps both ends to the mesh, finds a polygon corridor between them and pulls it tight into
// corners. Each early return hands back the path without corners.
NavMeshPath NavMesh::CalculatePath(Vector3 from, Vector3 to) const {
  const Impl& m = *impl_;
  NavMeshPath path;
  if (!m.nav) return path;
  float startPos[3], endPos[3];
  dtPolyRef startRef = m.Nearest(Ptr(from), m.projectExtents, startPos);
  if (!startRef) return path;
  // The end is looked for only among polygons connected to the start: an unreachable destination
  // turns into the nearest reachable point without searching anything else.
  dtPolyRef endRef = m.NearestInComponent(Ptr(to), m.Component(startRef), m.onMeshExtents, endPos);
  if (!endRef) return path;
  bool partial = !m.WithinOnMeshTolerance(Ptr(to), endPos);

  // One buffer per thread, reused between calls to avoid allocating each time. Its contents mean
  // nothing once the call returns, and the corners are copied out below.
  static thread_local std::vector<dtPolyRef> polys(kMaxPathPolys);
  int npolys = 0;
  dtStatus st = m.query->findPath(startRef, endRef, startPos, endPos, &m.filter, polys.data(), &npolys,
                                  kMaxPathPolys);
  if (dtStatusFailed(st) || npolys == 0) return path;
  // The corridor stops short of the goal when the search gives up early or the buffer fills. The
  // end point is then moved onto the last polygon reached, so the straight path ends inside the
  // corridor.
  if (dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[npolys - 1] != endRef) {
    partial = true;
    float clamped[3];
    if (dtStatusSucceed(m.query->closestPointOnPoly(polys[npolys - 1], endPos, clamped, nullptr))) {
      dtVcopy(endPos, clamped);
    }
  }
  static thread_local std::vector<float> straight(kMaxCorners * 3);
  int ncorners = 0;
  st = m.query->findStraightPath(startPos, endPos, polys.data(), npolys, straight.data(), nullptr, nullptr,
                                 &ncorners, kMaxCorners);
  if (dtStatusFailed(st) || ncorners == 0) return path;
  path.corners.reserve(ncorners);
  for (int i = 0; i < ncorners; ++i) path.corners.push_back(Vec(&straight[i * 3]));
  path.status = partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
  return path;
}

// An empty optional means the way is clear. Without a mesh, or with no polygon near the start, the
// ray counts as blocked at distance 0.
std::optional<NavMeshHit> NavMesh::Raycast(Vector3 from, Vector3 to) const {
  const Impl& m = *impl_;
  if (!m.nav) return NavMeshHit{from, Vector3::Up(), 0};
  float startPos[3];
  dtPolyRef startRef = m.Nearest(Ptr(from), m.projectExtents, startPos);
  if (!startRef) return NavMeshHit{from, Vector3::Up(), 0};
  float t = 0, normal[3] = {0, 0, 0};
  dtPolyRef visited[kMaxPathPolys / 8];
  int nvisited = 0;
  dtStatus st = m.query->raycast(startRef, startPos, Ptr(to), &m.filter, &t, normal, visited, &nvisited,
                                 kMaxPathPolys / 8);
  if (dtStatusFailed(st)) return NavMeshHit{Vec(startPos), Vector3::Up(), 0};
  // Detour reports FLT_MAX when the ray reaches its end without meeting a wall. Otherwise t is the
  // fraction of the way from start to the target.
  if (t == FLT_MAX) return std::nullopt;
  Vector3 start = Vec(startPos);
  Vector3 hit = start + (to - start) * t;
  // The ray ignores height while crossing polygons, so the interpolated y can be off the ground.
  // The last polygon visited supplies the surface height instead.
  if (nvisited > 0) {
    float hy = 0;
    if (dtStatusSucceed(m.query->getPolyHeight(visited[nvisited - 1], Ptr(hit), &hy))) hit.y = hy;
  }
  Vector3 flat = to - start;
  flat.y = 0;
  // The distance is horizontal only: for an offset of 3, 5, 4 the flat length is 5, and t of 0.5
  // gives 2.5.
  return NavMeshHit{hit, Vec(normal), flat.Magnitude() * t};
}

// Both points must lie on the mesh within tolerance, not merely near it. The references are tested
// first, so pa and pb are read only after a successful search; on an empty mesh the result is
// false.
bool NavMesh::AreConnected(Vector3 a, Vector3 b) const {
  const Impl& m = *impl_;
  float pa[3], pb[3];
  dtPolyRef ra = m.Nearest(Ptr(a), m.onMeshExtents, pa);
  dtPolyRef rb = m.Nearest(Ptr(b), m.onMeshExtents, pb);
  return ra && rb && m.WithinOnMeshTolerance(Ptr(a), pa) && m.WithinOnMeshTolerance(Ptr(b), pb) &&
         m.Component(ra) == m.Component(rb);
}

// Emits three fresh vertices per triangle without sharing, so indices simply count up and areas
// holds one entry for every three indices.
NavMeshTriangulation NavMesh::Triangulate() const {
  NavMeshTriangulation out;
  const Impl& m = *impl_;
  if (!m.nav) return out;
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(m.nav)->getTile(0);
  for (int i = 0; i < tile->header->polyCount; ++i) {
    const dtPoly& poly = tile->polys[i];
    if (poly.getType() != DT_POLYTYPE_GROUND) continue;
    const dtPolyDetail& pd = tile->detailMeshes[i];
    for (int j = 0; j < pd.triCount; ++j) {
      const unsigned char* t = &tile->detailTris[(pd.triBase + j) * 4];
      for (int k = 0; k < 3; ++k) {
        // Indices below the polygon's vertex count name its own corners and the rest name detail
        // vertices. With 5 corners and a vertBase of 10, index 6 reads detail vertex 11.
        const float* v = t[k] < poly.vertCount ? &tile->verts[poly.verts[t[k]] * 3]
                                               : &tile->detailVerts[(pd.vertBase + t[k] - poly.vertCount) * 3];
        out.indices.push_back(static_cast<uint32_t>(out.vertices.size()));
        out.vertices.push_back(Vec(v));
      }
      out.areas.push_back(poly.getArea());
    }
  }
  return out;
}

// ---- tile validation -----------------------------------------------------------------------------

bool ValidateDetourTile(const unsigned char* data, int size, std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (!data || size < static_cast<int>(sizeof(dtMeshHeader))) return fail("truncated mesh data");
  dtMeshHeader h;
  // Copying the header avoids any alignment demand on data at this point.
  std::memcpy(&h, data, sizeof(h));
  if (h.magic != DT_NAVMESH_MAGIC) return fail("bad mesh magic");
  if (h.version != DT_NAVMESH_VERSION) return fail("unsupported mesh version");
  // The cap also keeps each section's byte size within int, which dtAlign4 works in.
  const int limit = 1 << 22;
  for (int c : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                h.bvNodeCount, h.offMeshConCount}) {
    if (c < 0 || c > limit) return fail("bad section count");
  }
  // Without off-mesh connections every polygon is a ground polygon, which the type check further
  // down enforces one by one.
  if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount) return fail("unexpected off-mesh links");
  if (h.detailMeshCount != h.polyCount) return fail("detail mesh count differs from polygon count");
  // The terms follow the order of the sections in memory and are summed in 64 bits. Requiring an
  // exact match keeps all the section pointers below inside the buffer.
  int64_t expected = dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(sizeof(float) * 3 * int64_t(h.vertCount)) +
                     dtAlign4(sizeof(dtPoly) * int64_t(h.polyCount)) +
                     dtAlign4(sizeof(dtLink) * int64_t(h.maxLinkCount)) +
                     dtAlign4(sizeof(dtPolyDetail) * int64_t(h.detailMeshCount)) +
                     dtAlign4(sizeof(float) * 3 * int64_t(h.detailVertCount)) +
                     dtAlign4(4 * int64_t(h.detailTriCount)) + dtAlign4(sizeof(dtBVNode) * int64_t(h.bvNodeCount));
  if (expected != size) return fail("mesh data size does not match its header");

  const unsigned char* p = data + dtAlign4(sizeof(dtMeshHeader));
  // Returns the current section and steps past it, so the calls must follow the layout order.
  auto section = [&p](size_t bytes) {
    const unsigned char* s = p;
    p += dtAlign4(static_cast<int>(bytes));
    return s;
  };
  // Sections are 4-byte aligned inside a dtAlloc'd buffer, so reading them in place is safe.
  const float* verts = reinterpret_cast<const float*>(section(sizeof(float) * 3 * h.vertCount));
  const dtPoly* polys = reinterpret_cast<const dtPoly*>(section(sizeof(dtPoly) * h.polyCount));
  // The links are not inspected; the call only moves on to the next section.
  section(sizeof(dtLink) * h.maxLinkCount);
  const dtPolyDetail* details = reinterpret_cast<const dtPolyDetail*>(section(sizeof(dtPolyDetail) * h.detailMeshCount));
  const float* dverts = reinterpret_cast<const float*>(section(sizeof(float) * 3 * h.detailVertCount));
  const unsigned char* dtris = section(4 * h.detailTriCount);
  const dtBVNode* nodes = reinterpret_cast<const dtBVNode*>(section(sizeof(dtBVNode) * h.bvNodeCount));

  for (int i = 0; i < 3 * h.vertCount; ++i) {
    if (!std::isfinite(verts[i])) return fail("non-finite vertex");
  }
  for (int i = 0; i < 3 * h.detailVertCount; ++i) {
    if (!std::isfinite(dverts[i])) return fail("non-finite detail vertex");
  }
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(h.bmin[a]) || !std::isfinite(h.bmax[a]) || h.bmin[a] > h.bmax[a]) return fail("bad bounds");
  }
  // The negated comparison catches NaN as well as zero and negative values.
  if (!(h.bvQuantFactor > 0) || !std::isfinite(h.bvQuantFactor)) return fail("bad bounding-volume scale");
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& poly = polys[i];
    if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON) return fail("bad polygon vertex count");
    if (poly.getType() != DT_POLYTYPE_GROUND) return fail("bad polygon type");
    for (int j = 0; j < poly.vertCount; ++j) {
      if (poly.verts[j] >= h.vertCount) return fail("polygon vertex out of range");
      unsigned short nei = poly.neis[j];
      // Neighbours are stored as index plus one, with 0 for a border edge. With 10 polygons, 10 is
      // accepted and 11 is refused. Values flagged as external links are not indices, so they are
      // left out.
      if (!(nei & DT_EXT_LINK) && nei != 0 && nei - 1 >= h.polyCount) return fail("polygon neighbour out of range");
    }
    const dtPolyDetail& pd = details[i];
    // The bases are unsigned 32-bit values, so the sum is widened to keep it from wrapping back
    // into range.
    if (int64_t(pd.vertBase) + pd.vertCount > h.detailVertCount) return fail("detail vertices out of range");
    if (int64_t(pd.triBase) + pd.triCount > h.detailTriCount) return fail("detail triangles out of range");
    for (int j = 0; j < pd.triCount; ++j) {
      const unsigned char* t = &dtris[(pd.triBase + j) * 4];
      for (int k = 0; k < 3; ++k) {
        if (t[k] >= poly.vertCount + pd.vertCount) return fail("detail triangle index out of range");
      }
    }
  }
  for (int i = 0; i < h.bvNodeCount; ++i) {
    int idx = nodes[i].i;
    // A leaf holds a polygon index, while a negative value is how many nodes to skip. At node 7 of
    // 10, -3 lands exactly on the end and is allowed, but -4 would pass it.
    if (idx >= 0 ? idx >= h.polyCount : -idx > h.bvNodeCount - i) return fail("bounding-volume node out of range");
  }
  return true;
}

}  // namespace fl
