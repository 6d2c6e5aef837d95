// Bake: triangle soup -> Recast voxel pipeline -> one Detour tile; and the cache key of an input.
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/log.h"
#include "platform/nav/recast/nav_mesh_impl.h"

namespace fl {

namespace {

// BakeDetourTile passes the vertex array to Recast as a flat run of floats and CacheKey hashes its
// bytes, so padding would shift the coordinates and put stray bytes into the key.
static_assert(sizeof(Vector3) == 3 * sizeof(float), "Vector3 must be three packed floats");

// Format of the bake output; part of the cache key so that a change of the pipeline rebakes.
constexpr uint32_t kBakeFormatVersion = 1;
// Divided by the cell size before use: 12 m at 0.25 m cells is 48 cells.
constexpr float kMaxEdgeLength = 12.0f;        // metres
constexpr float kMaxSimplificationError = 1.3f;  // cells
constexpr float kMergeRegionArea = 36.0f;      // m^2: regions smaller than this merge into neighbours
// Detour accepts at most DT_VERTS_PER_POLYGON, which is 6, so a larger value makes
// dtCreateNavMeshData fail.
constexpr int kVertsPerPoly = 6;
constexpr float kDetailSampleDistance = 6.0f;  // cells
constexpr float kDetailSampleMaxError = 1.0f;  // cell heights
// A single-tile bake keeps vertex coordinates in 16 bits and memory in check.
constexpr int kMaxGridCells = 4096;

// Keeps the text of Recast's latest error, so that a failing step can report the cause along with
// its own name.
class BakeContext : public rcContext {
 public:
  // Logging has to be switched on in the base class; otherwise doLog is not called and lastError
  // stays empty.
  BakeContext() : rcContext(true) {}
  std::string lastError;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<size_t>(len));
  }
};

// Owners of the intermediate Recast structures.
struct BakeScratch {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  // Runs on every return from the bake, early failures included. The Recast free functions accept
  // null, so steps that were not reached need no check.
  ~BakeScratch() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

// Walkable when its area says so and its slope is within the limit with either winding.
unsigned char TriangleArea(const Vector3& a, const Vector3& b, const Vector3& c, NavArea area, float cosSlope) {
  if (area == NavArea::NotWalkable) return RC_NULL_AREA;
  Vector3 n = Vector3::Cross(b - a, c - a);
  // The length of the cross product is twice the triangle's area; zero means a degenerate triangle
  // without a normal, which must leave before the division below.
  float len = n.Magnitude();
  if (len <= 0) return RC_NULL_AREA;
  // The ratio is the cosine of the slope, and the absolute value makes the winding irrelevant.
  // With a limit of 45 degrees (cosine 0.707), a 60 degree face gives 0.5 and is refused, while a
  // flat one gives 1 and passes.
  if (std::fabs(n.y) / len < cosSlope) return RC_NULL_AREA;
  return static_cast<unsigned char>(std::min<int>(static_cast<int>(area), RC_WALKABLE_AREA));
}

// Rasterises one closed convex shape as a filled volume: in every cell it covers, one span from its
// lowest to its highest surface, carrying the area of the top. Rasterising its faces as surfaces
// would leave the space between bottom and top open, and the inside would bake as floor.
bool FillSolid(rcContext* ctx, const float* verts, int nverts, const std::vector<int>& tris,
               const std::vector<unsigned char>& areas, const rcConfig& cfg, rcHeightfield& target) {
  // The bounds start inverted so that the first vertex replaces both. They cover only the vertices
  // this shape's triangles use, since verts holds those of the whole input.
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (int i : tris) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], verts[i * 3 + a]);
      hi[a] = std::max(hi[a], verts[i * 3 + a]);
    }
  }
  const float ics = 1.0f / cfg.cs;
  // Cells are inclusive: with an origin of 0 and 0.5 m cells, a shape from 1.2 to 3.2 covers cells
  // 2 to 6. The clamp matters at the far border, where an extent of 10 m gives index 20 in a grid
  // whose last cell is 19.
  int x0 = std::clamp(static_cast<int>(std::floor((lo[0] - cfg.bmin[0]) * ics)), 0, cfg.width - 1);
  int x1 = std::clamp(static_cast<int>(std::floor((hi[0] - cfg.bmin[0]) * ics)), 0, cfg.width - 1);
  int z0 = std::clamp(static_cast<int>(std::floor((lo[2] - cfg.bmin[2]) * ics)), 0, cfg.height - 1);
  int z1 = std::clamp(static_cast<int>(std::floor((hi[2] - cfg.bmin[2]) * ics)), 0, cfg.height - 1);
  // Same cell grid and vertical origin as the target, offset to the shape's cells.
  float bmin[3] = {cfg.bmin[0] + x0 * cfg.cs, cfg.bmin[1], cfg.bmin[2] + z0 * cfg.cs};
  // The last cell is covered too, hence the + 1: cells 2 to 6 end at 7 * 0.5 = 3.5. The vertical
  // origin is that of the target, so span heights carry over without conversion.
  float bmax[3] = {cfg.bmin[0] + (x1 + 1) * cfg.cs, cfg.bmax[1], cfg.bmin[2] + (z1 + 1) * cfg.cs};
  int w = x1 - x0 + 1, h = z1 - z0 + 1;
  rcHeightfield* local = rcAllocHeightfield();
  if (!local) return false;
  bool ok = rcCreateHeightfield(ctx, *local, w, h, bmin, bmax, cfg.cs, cfg.ch) &&
            rcRasterizeTriangles(ctx, verts, nverts, tris.data(), areas.data(), static_cast<int>(areas.size()),
                                 *local, cfg.walkableClimb);
  for (int z = 0; ok && z < h; ++z) {
    for (int x = 0; ok && x < w; ++x) {
      const rcSpan* span = local->spans[x + z * w];
      // No triangle touches this column, so the shape adds nothing to it.
      if (!span) continue;
      unsigned int bottom = span->smin, top = span->smax;
      unsigned char topArea = static_cast<unsigned char>(span->area);
      // Joins the whole column into one span: with a bottom face at 0..1 and a top face at 9..10,
      // the result is 0..10 with the area of the upper one.
      for (; span; span = span->next) {
        bottom = std::min<unsigned int>(bottom, span->smin);
        if (span->smax >= top) {
          top = span->smax;
          topArea = static_cast<unsigned char>(span->area);
        }
      }
      // Only here does the shape meet the rest of the level, shifted from local to target cells. A
      // failure ends both loops through ok, and the local field is still freed below.
      ok = rcAddSpan(ctx, target, x0 + x, z0 + z, static_cast<unsigned short>(bottom),
                     static_cast<unsigned short>(top), topArea, cfg.walkableClimb);
    }
  }
  rcFreeHeightField(local);
  return ok;
}

}  // namespace

// Returns false with a reason in why on failure. An input without any walkable result is a success
// that leaves data null and size 0, so callers must accept both. A non-null buffer comes from
// Detour's allocator and belongs to the caller.
bool BakeDetourTile(const NavMeshBuildInput& input, const NavMeshSettings& s, unsigned char** data, int* size,
                    std::string* why) {
  *data = nullptr;
  *size = 0;
  auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  // The comparisons are negated so that NaN fails as well: NaN > 0 is false, and so is NaN < 90.
  if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0) || !(s.agentRadius >= 0) ||
      !(s.maxClimb >= 0) || !(s.maxSlope >= 0 && s.maxSlope < 90)) {
    return fail("invalid settings");
  }
  const int nverts = static_cast<int>(input.vertices.size());
  const int ntris = input.triangleCount();
  if (nverts == 0 || ntris == 0) return true;

  // Triangles with an index out of range are dropped rather than read out of bounds.
  std::vector<unsigned char> triArea(ntris, RC_NULL_AREA);
  // Validity is kept apart from the area, because a steep or unwalkable triangle also has
  // RC_NULL_AREA but must still be rasterised as an obstacle.
  std::vector<bool> triValid(ntris, false), triInSolid(ntris, false);
  const float cosSlope = std::cos(s.maxSlope * kDeg2Rad);
  bool anyWalkable = false;
  for (int t = 0; t < ntris; ++t) {
    uint32_t i0 = input.indices[t * 3], i1 = input.indices[t * 3 + 1], i2 = input.indices[t * 3 + 2];
    if (i0 >= static_cast<uint32_t>(nverts) || i1 >= static_cast<uint32_t>(nverts) ||
        i2 >= static_cast<uint32_t>(nverts)) {
      continue;
    }
    for (uint32_t i : {i0, i1, i2}) {
      const Vector3& v = input.vertices[i];
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return fail("non-finite vertex");
    }
    // An area list shorter than the triangle list means Walkable for the rest; CacheKey follows
    // the same rule and has to change with it.
    NavArea area = t < static_cast<int>(input.areas.size()) ? input.areas[t] : NavArea::Walkable;
    triArea[t] = TriangleArea(input.vertices[i0], input.vertices[i1], input.vertices[i2], area, cosSlope);
    triValid[t] = true;
    anyWalkable |= triArea[t] != RC_NULL_AREA;
  }
  if (!anyWalkable) return true;
  for (const NavSolid& solid : input.solids) {
    // Summed in 64 bits so that a large count cannot wrap round, then cut to the triangles that
    // exist. A range that starts past the end marks nothing.
    uint64_t end = std::min<uint64_t>(uint64_t(solid.firstTriangle) + solid.triangleCount, uint64_t(ntris));
    for (uint64_t t = solid.firstTriangle; t < end; ++t) triInSolid[t] = true;
  }
  // Surfaces are rasterised in one go; solids one by one (FillSolid).
  std::vector<int> tris;
  // Runs parallel to tris: one area for every three indices.
  std::vector<unsigned char> areas;
  for (int t = 0; t < ntris; ++t) {
    if (!triValid[t] || triInSolid[t]) continue;
    for (int k = 0; k < 3; ++k) tris.push_back(static_cast<int>(input.indices[t * 3 + k]));
    areas.push_back(triArea[t]);
  }

  const float* verts = &input.vertices[0].x;
  rcConfig cfg;
  // Fields not set below stay zero, among them the border size, which agrees with the border of 0
  // given to rcBuildRegions.
  std::memset(&cfg, 0, sizeof(cfg));
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  // Height and radius round up and climb rounds down, so the voxel grid never allows more than the
  // settings do. With cells 0.25 high, a height of 1.8 is 7.2 and becomes 8, while a climb of 0.4
  // is 1.6 and becomes 1.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(kMaxEdgeLength / cfg.cs);
  cfg.maxSimplificationError = kMaxSimplificationError;
  // Square metres become a number of cells: with 0.25 m cells, an area of 2 is 2 / 0.0625 = 32
  // cells.
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
  cfg.mergeRegionArea = static_cast<int>(kMergeRegionArea / (cfg.cs * cfg.cs));
  cfg.maxVertsPerPoly = kVertsPerPoly;
  // Unlike the edge length and the simplification error, the two detail values are passed in world
  // units, so they are multiplied by the cell size: 6 cells of 0.25 m are 1.5 m.
  cfg.detailSampleDist = kDetailSampleDistance * cfg.cs;
  cfg.detailSampleMaxError = kDetailSampleMaxError * cfg.ch;
  rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
  for (int a = 0; a < 3; ++a) {
    // The bounds take in every vertex, also those no valid triangle uses and the loop above did
    // not check, so an infinite one shows up only here.
    if (!std::isfinite(cfg.bmin[a]) || !std::isfinite(cfg.bmax[a])) return fail("non-finite vertex");
  }
  // The grid size is checked in floating point first: a huge extent would overflow the integer
  // width and height (and pass the check as a negative number).
  double cellsX = (static_cast<double>(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs;
  double cellsZ = (static_cast<double>(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs;
  // Negated so that a NaN extent is refused too. The limit is exclusive: 2048 m at 0.5 m cells is
  // exactly 4096 and fails.
  if (!(cellsX < kMaxGridCells && cellsZ < kMaxGridCells)) {
    char msg[200];
    std::snprintf(msg, sizeof(msg), "level too large for one tile (%.6g x %.6g cells; at most %d): raise cellSize",
                  cellsX, cellsZ, kMaxGridCells);
    return fail(msg);
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  BakeContext ctx;
  BakeScratch b;
  // Appends Recast's own message when there is one; a failed allocation may leave none, and then
  // the step name stands alone.
  auto recastFail = [&](const char* step) {
    return fail(std::string(step) + (ctx.lastError.empty() ? "" : ": " + ctx.lastError));
  };

  b.solid = rcAllocHeightfield();
  if (!b.solid || !rcCreateHeightfield(&ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    return recastFail("could not create the height field");
  }
  // Nothing is left to rasterise here when every usable triangle belongs to a solid.
  if (!areas.empty() && !rcRasterizeTriangles(&ctx, verts, nverts, tris.data(), areas.data(),
                                              static_cast<int>(areas.size()), *b.solid, cfg.walkableClimb)) {
    return recastFail("could not rasterise the triangles");
  }
  for (const NavSolid& solid : input.solids) {
    tris.clear();
    areas.clear();
    uint64_t end = std::min<uint64_t>(uint64_t(solid.firstTriangle) + solid.triangleCount, uint64_t(ntris));
    for (uint64_t t = solid.firstTriangle; t < end; ++t) {
      if (!triValid[t]) continue;
      for (int k = 0; k < 3; ++k) tris.push_back(static_cast<int>(input.indices[t * 3 + k]));
      areas.push_back(triArea[t]);
    }
    // A solid whose triangles were all dropped is skipped, as FillSolid would have no vertex to
    // take its bounds from.
    if (!areas.empty() && !FillSolid(&ctx, verts, nverts, tris, areas, cfg, *b.solid)) {
      return recastFail("could not rasterise a solid");
    }
  }
  // This filter can make spans walkable again, such as a kerb beside a floor, so it runs before
  // the two that take walkability away; run last, it could undo their work.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.solid);

  b.chf = rcAllocCompactHeightfield();
  if (!b.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.chf)) {
    return recastFail("could not build the compact height field");
  }
  rcFreeHeightField(b.solid);
  // Cleared because the destructor of BakeScratch would otherwise free the field a second time.
  b.solid = nullptr;
  // Erosion comes before regions and contours, so the final polygons bound where an agent's centre
  // may be, not its edge.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.chf)) return recastFail("could not erode the walkable area");
  // rcBuildRegions grows its regions from this field, so it must be built first and after the
  // erosion.
  if (!rcBuildDistanceField(&ctx, *b.chf)) return recastFail("could not build the distance field");
  if (!rcBuildRegions(&ctx, *b.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    return recastFail("could not build regions");
  }
  b.cset = rcAllocContourSet();
  if (!b.cset || !rcBuildContours(&ctx, *b.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.cset)) {
    return recastFail("could not build contours");
  }
  b.pmesh = rcAllocPolyMesh();
  if (!b.pmesh || !rcBuildPolyMesh(&ctx, *b.cset, cfg.maxVertsPerPoly, *b.pmesh)) {
    return recastFail("could not build polygons");
  }
  b.dmesh = rcAllocPolyMeshDetail();
  // Samples heights from the compact field, which is why that one is kept this long.
  if (!b.dmesh ||
      !rcBuildPolyMeshDetail(&ctx, *b.pmesh, *b.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.dmesh)) {
    return recastFail("could not build the detail mesh");
  }
  // Erosion or region filtering can leave nothing. That counts as an empty mesh, whereas
  // dtCreateNavMeshData would report a failure for zero polygons.
  if (b.pmesh->npolys == 0) return true;
  // Detour indexes vertices with 16 bits; checking here gives the caller a reason that can be
  // acted on.
  if (b.pmesh->nverts >= 0xffff) return fail("too many vertices for one tile: raise cellSize");

  for (int i = 0; i < b.pmesh->npolys; ++i) {
    // Recast leaves the flags at zero, and a Detour query filter passes only polygons that share a
    // flag with it.
    b.pmesh->flags[i] = b.pmesh->areas[i] != RC_NULL_AREA ? kNavPolyFlagWalk : 0;
  }

  dtNavMeshCreateParams params;
  std::memset(&params, 0, sizeof(params));
  params.verts = b.pmesh->verts;
  params.vertCount = b.pmesh->nverts;
  params.polys = b.pmesh->polys;
  params.polyAreas = b.pmesh->areas;
  params.polyFlags = b.pmesh->flags;
  params.polyCount = b.pmesh->npolys;
  params.nvp = b.pmesh->nvp;
  params.detailMeshes = b.dmesh->meshes;
  params.detailVerts = b.dmesh->verts;
  params.detailVertsCount = b.dmesh->nverts;
  params.detailTris = b.dmesh->tris;
  params.detailTriCount = b.dmesh->ntris;
  // These three are in world units, not the cell counts of cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.maxClimb;
  rcVcopy(params.bmin, b.pmesh->bmin);
  rcVcopy(params.bmax, b.pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  if (!dtCreateNavMeshData(&params, data, size)) return fail("could not create the Detour mesh data");
  return true;
}

// Everything that changes the baked tile must go in here, or a stale cache would be taken as
// current. Each array is preceded by its length, so that data cannot move from one array to the
// next and give the same byte sequence.
uint64_t NavMesh::CacheKey(const NavMeshBuildInput& input, const NavMeshSettings& s) {
  NavHasher h;
  h.AddValue(kBakeFormatVersion);
  h.AddValue(DT_NAVMESH_VERSION);
  // References are 32 or 64 bits wide depending on how Detour is built, and the tile layout
  // changes with them.
  h.AddValue(static_cast<uint32_t>(sizeof(dtPolyRef)));
  for (float f : {s.agentRadius, s.agentHeight, s.maxClimb, s.maxSlope, s.cellSize, s.cellHeight, s.minRegionArea}) {
    h.AddValue(f);
  }
  h.AddValue(static_cast<uint64_t>(input.vertices.size()));
  if (!input.vertices.empty()) h.Add(input.vertices.data(), input.vertices.size() * sizeof(Vector3));
  h.AddValue(static_cast<uint64_t>(input.indices.size()));
  if (!input.indices.empty()) h.Add(input.indices.data(), input.indices.size() * sizeof(uint32_t));
  // Missing area entries mean Walkable; hash them that way so both spellings share a key.
  std::vector<NavArea> areas(input.areas.begin(), input.areas.end());
  // Also cuts surplus entries, which the bake ignores. For 3 triangles, a list of just NotWalkable
  // hashes like NotWalkable, Walkable, Walkable.
  areas.resize(static_cast<size_t>(input.triangleCount()), NavArea::Walkable);
  if (!areas.empty()) h.Add(areas.data(), areas.size());
  h.AddValue(static_cast<uint64_t>(input.solids.size()));
  for (const NavSolid& solid : input.solids) {
    h.AddValue(solid.firstTriangle);
    h.AddValue(solid.triangleCount);
  }
  return h.Finish();
}

namespace {
double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

NavMeshPtr NavMesh::Bake(const NavMeshBuildInput& input, const NavMeshSettings& settings) {
  return BakeNavMesh(input, settings, CacheKey(input, settings));
}

// Takes the key ready-made so that LoadOrBake, which needs it for the lookup, does not hash the
// input twice.
NavMeshPtr BakeNavMesh(const NavMeshBuildInput& input, const NavMeshSettings& settings, uint64_t key) {
  auto t0 = std::chrono::steady_clock::now();
  unsigned char* data = nullptr;
  int size = 0;
  std::string why;
  if (!BakeDetourTile(input, settings, &data, &size, &why)) {
    LogError("Navigation mesh bake failed: " + why);
    return nullptr;
  }
  auto impl = std::make_unique<NavMesh::Impl>();
  // Data may be null with size 0 here, for a level without walkable surface. The buffer is not
  // freed after this call, not even on failure, so Init has to deal with it.
  if (!impl->Init(settings, data, size, &why)) {
    LogError("Navigation mesh bake failed: " + why);
    return nullptr;
  }
  impl->key = key;
  char line[128];
  std::snprintf(line, sizeof(line), "Navigation mesh baked in %.2f s (%d polygons)", SecondsSince(t0),
                impl->polyCount);
  LogTiming(line);
  // An empty mesh is still returned, unlike a failed bake, which gives null.
  if (impl->polyCount == 0) LogWarning("Navigation mesh has no walkable surface");
  return NavMeshFactory::Make(std::move(impl));
}

}  // namespace fl
