// Navigation benchmarks on a 200 m x 200 m level (20k-triangle terrain, 500 boxes, a roof island):
// bake, cached load, path queries (p50/p95 counters, reachable and island destinations) and crowd
// updates with 30, 300 and 1000 agents. Every benchmark has a _Raw twin that drives Recast/Detour
// directly on the same mesh, so the wrapper's own cost reads off the difference.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/core/log.h"
#include "platform/nav/navigation.h"
#include "platform/nav/recast/nav_mesh_impl.h"

namespace fl {
namespace {

constexpr float kLevelSize = 200.0f;
constexpr int kTerrainQuads = 100;  // per side: 2 * 100 * 100 = 20k triangles
constexpr int kBoxes = 500;
const Vector3 kRoofCentre(60, 8, 60);  // top of a 14 m x 8 m x 14 m building: unreachable
const Vector3 kPatchCentre(-40, 0, -40);  // open ground, away from the building

float TerrainHeight(float x, float z) { return 0.6f * std::sin(x * 0.05f) * std::cos(z * 0.04f); }

NavMeshBuildInput MakeLevel() {
  NavMeshBuildInput in;
  const float step = kLevelSize / kTerrainQuads, half = kLevelSize / 2;
  for (int j = 0; j <= kTerrainQuads; ++j) {
    for (int i = 0; i <= kTerrainQuads; ++i) {
      float x = -half + i * step, z = -half + j * step;
      in.vertices.push_back({x, TerrainHeight(x, z), z});
    }
  }
  for (int j = 0; j < kTerrainQuads; ++j) {
    for (int i = 0; i < kTerrainQuads; ++i) {
      uint32_t a = j * (kTerrainQuads + 1) + i, b = a + 1, c = a + kTerrainQuads + 1, d = c + 1;
      in.indices.insert(in.indices.end(), {a, c, b, b, c, d});
    }
  }
  in.areas.assign(in.indices.size() / 3, NavArea::Walkable);
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> pos(-half + 5, half - 5), width(1.0f, 6.0f), tall(0.8f, 4.0f),
      yaw(0, 90);
  for (int n = 0; n < kBoxes; ++n) {
    float x = pos(rng), z = pos(rng);
    if (std::fabs(x - kRoofCentre.x) < 12 && std::fabs(z - kRoofCentre.z) < 12) continue;
    Vector3 size(width(rng), tall(rng), width(rng));
    in.AddBox({x, TerrainHeight(x, z) + size.y / 2 - 0.2f, z}, size, Quaternion::Euler(0, yaw(rng), 0));
  }
  in.AddBox({kRoofCentre.x, kRoofCentre.y / 2, kRoofCentre.z}, {14, kRoofCentre.y, 14});
  return in;
}

const NavMeshBuildInput& Level() {
  static const NavMeshBuildInput level = MakeLevel();
  return level;
}

NavMeshPtr LevelMesh() {
  static NavMeshPtr mesh = [] {
    SetLogToStderr(false);
    return NavMesh::Bake(Level(), {});
  }();
  return mesh;
}

std::string CachePath() { return (std::filesystem::temp_directory_path() / "fl_nav_bench.navmesh").string(); }

// Random points on the main (ground) component of the level mesh.
std::vector<Vector3> GroundPoints(int count, uint32_t seed) {
  const NavMesh::Impl& m = LevelMesh()->impl();
  float ext[3] = {2, 4, 2}, p[3];
  const Vector3 corner(-90, TerrainHeight(-90, -90), -90);
  uint32_t ground = m.Component(m.Nearest(&corner.x, ext, p));
  static std::mt19937* rng = nullptr;
  std::mt19937 local(seed);
  rng = &local;
  std::vector<Vector3> points;
  while (static_cast<int>(points.size()) < count) {
    dtPolyRef ref = 0;
    float pt[3];
    m.query->findRandomPoint(&m.filter, [] { return std::uniform_real_distribution<float>(0, 1)(*rng); }, &ref, pt);
    if (ref && m.Component(ref) == ground) points.push_back({pt[0], pt[1], pt[2]});
  }
  return points;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))];
}

using Clock = std::chrono::steady_clock;
double Micros(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }

// ---- bake ----------------------------------------------------------------------------------------

void BM_Bake(benchmark::State& state) {
  SetLogToStderr(false);
  int polys = 0;
  for (auto _ : state) {
    NavMeshPtr mesh = NavMesh::Bake(Level(), {});
    polys = mesh->polygonCount();
    benchmark::DoNotOptimize(mesh);
  }
  state.counters["polygons"] = polys;
  state.counters["triangles"] = Level().triangleCount();
}
BENCHMARK(BM_Bake)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The plain Recast solo-mesh pipeline on the same triangles (solids rasterised as surfaces) and a
// Detour mesh from it: what the bake costs without input checks, solid fill, hashing and components.
void BM_Bake_Raw(benchmark::State& state) {
  const NavMeshBuildInput& in = Level();
  const NavMeshSettings s;
  int polys = 0;
  for (auto _ : state) {
    rcContext ctx(false);
    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = static_cast<int>(36 / (cfg.cs * cfg.cs));
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6 * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    const float* verts = &in.vertices[0].x;
    const int nv = static_cast<int>(in.vertices.size()), nt = in.triangleCount();
    const int* tris = reinterpret_cast<const int*>(in.indices.data());
    rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    rcHeightfield* hf = rcAllocHeightfield();
    rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
    std::vector<unsigned char> areas(nt, 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, tris, nt, areas.data());
    rcRasterizeTriangles(&ctx, verts, nv, tris, areas.data(), nt, *hf, cfg.walkableClimb);
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf);
    rcFreeHeightField(hf);
    rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
    rcBuildDistanceField(&ctx, *chf);
    rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
    rcContourSet* cset = rcAllocContourSet();
    rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset);
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh);
    rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
    rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = 1;
    dtNavMeshCreateParams p;
    std::memset(&p, 0, sizeof(p));
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.maxClimb;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    dtCreateNavMeshData(&p, &data, &size);
    dtNavMesh* nav = dtAllocNavMesh();
    nav->init(data, size, DT_TILE_FREE_DATA);
    polys = pmesh->npolys;
    dtFreeNavMesh(nav);
    rcFreePolyMeshDetail(dmesh);
    rcFreePolyMesh(pmesh);
    rcFreeContourSet(cset);
    rcFreeCompactHeightfield(chf);
  }
  state.counters["polygons"] = polys;
}
BENCHMARK(BM_Bake_Raw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- cached load ---------------------------------------------------------------------------------

void BM_CachedLoad(benchmark::State& state) {
  SetLogToStderr(false);
  const std::string path = CachePath();
  std::filesystem::remove(path);
  NavMesh::LoadOrBake(Level(), {}, path);  // writes the cache
  NavMeshSource source{};
  for (auto _ : state) {
    NavMeshPtr mesh = NavMesh::LoadOrBake(Level(), {}, path, &source);
    benchmark::DoNotOptimize(mesh);
  }
  if (source != NavMeshSource::Cache) state.SkipWithError("cache was not used");
}
BENCHMARK(BM_CachedLoad)->Unit(benchmark::kMillisecond);

// Reading the tile bytes and handing them to Detour, with no key, checksum or validation.
void BM_CachedLoad_Raw(benchmark::State& state) {
  SetLogToStderr(false);
  const std::string path = CachePath();
  if (!std::filesystem::exists(path)) NavMesh::LoadOrBake(Level(), {}, path);
  constexpr size_t kHeader = 40;
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int size = static_cast<int>(bytes.size() - kHeader);
    auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
    std::memcpy(data, bytes.data() + kHeader, size);
    dtNavMesh* nav = dtAllocNavMesh();
    nav->init(data, size, DT_TILE_FREE_DATA);
    dtNavMeshQuery* q = dtAllocNavMeshQuery();
    q->init(nav, 2048);
    benchmark::DoNotOptimize(q);
    dtFreeNavMeshQuery(q);
    dtFreeNavMesh(nav);
  }
}
BENCHMARK(BM_CachedLoad_Raw)->Unit(benchmark::kMillisecond);

// ---- path queries --------------------------------------------------------------------------------

struct Query {
  Vector3 from, to;
  bool island;
};

// 1000 queries between random ground points, every tenth one to the roof island.
const std::vector<Query>& Queries() {
  static const std::vector<Query> queries = [] {
    std::vector<Vector3> a = GroundPoints(1000, 7), b = GroundPoints(1000, 8);
    std::vector<Query> q;
    for (int i = 0; i < 1000; ++i) {
      bool island = i % 10 == 0;
      q.push_back({a[i], island ? kRoofCentre + Vector3(i % 5 - 2.0f, 0, i % 3 - 1.0f) : b[i], island});
    }
    return q;
  }();
  return queries;
}

void ReportPercentiles(benchmark::State& state, const std::vector<double>& all, const std::vector<double>& island) {
  state.counters["p50_us"] = Percentile(all, 0.50);
  state.counters["p95_us"] = Percentile(all, 0.95);
  state.counters["max_us"] = Percentile(all, 1.0);
  state.counters["island_p95_us"] = Percentile(island, 0.95);
}

void BM_PathQuery(benchmark::State& state) {
  NavMeshPtr mesh = LevelMesh();
  const auto& queries = Queries();
  std::vector<double> all, island;
  size_t i = 0;
  for (auto _ : state) {
    const Query& q = queries[i++ % queries.size()];
    auto t0 = Clock::now();
    NavMeshPath path = mesh->CalculatePath(q.from, q.to);
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(path);
    double us = Micros(t0, t1);
    all.push_back(us);
    if (q.island) island.push_back(us);
  }
  ReportPercentiles(state, all, island);
}
BENCHMARK(BM_PathQuery)->Unit(benchmark::kMicrosecond);

// findNearestPoly for both ends, findPath and findStraightPath; an island destination searches the
// whole ground component before giving up.
void BM_PathQuery_Raw(benchmark::State& state) {
  const NavMesh::Impl& m = LevelMesh()->impl();
  const auto& queries = Queries();
  std::vector<double> all, island;
  std::vector<dtPolyRef> polys(2048);
  std::vector<float> straight(256 * 3);
  const float ext[3] = {1, 2, 1};
  size_t i = 0;
  for (auto _ : state) {
    const Query& q = queries[i++ % queries.size()];
    auto t0 = Clock::now();
    float s[3], e[3];
    dtPolyRef sr = 0, er = 0;
    m.query->findNearestPoly(&q.from.x, ext, &m.filter, &sr, s);
    m.query->findNearestPoly(&q.to.x, ext, &m.filter, &er, e);
    int np = 0, ns = 0;
    m.query->findPath(sr, er, s, e, &m.filter, polys.data(), &np, 2048);
    if (np && polys[np - 1] != er) m.query->closestPointOnPoly(polys[np - 1], e, e, nullptr);
    m.query->findStraightPath(s, e, polys.data(), np, straight.data(), nullptr, nullptr, &ns, 256);
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(ns);
    double us = Micros(t0, t1);
    all.push_back(us);
    if (q.island) island.push_back(us);
  }
  ReportPercentiles(state, all, island);
}
BENCHMARK(BM_PathQuery_Raw)->Unit(benchmark::kMicrosecond);

// ---- crowds --------------------------------------------------------------------------------------

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmupFrames = 120;

// N agents on random ground points, each walking to a random point within ~30 m and given a new one
// on arrival; the measured frame is one crowd update plus those new orders. With `patch` > 0 the
// starts and goals lie in a square of that side (centred on open ground), so that few agents meet
// as many neighbours as many agents do on the whole level. With `holding`, each agent in turn walks
// for 1 s and stands (stopped, keeping its path) for 2 s, as soldiers do who stop to fire: two
// thirds of the crowd stand in any frame.
void RunCrowd(benchmark::State& state, float patch, bool holding = false) {
  const int n = static_cast<int>(state.range(0));
  NavCrowd crowd(LevelMesh());
  auto inPatch = [&](std::vector<Vector3> points, size_t count) {
    if (patch <= 0) return points;
    std::vector<Vector3> kept;
    for (const Vector3& p : points) {
      bool inside = std::fabs(p.x - kPatchCentre.x) < patch / 2 && std::fabs(p.z - kPatchCentre.z) < patch / 2;
      if (inside && kept.size() < count) kept.push_back(p);
    }
    return kept;
  };
  // A patch holds about patch² / level² of the level's random points.
  const int oversample = patch > 0 ? static_cast<int>(std::ceil(2 * kLevelSize * kLevelSize / (patch * patch))) : 1;
  std::vector<Vector3> starts = inPatch(GroundPoints(n * oversample, 11), static_cast<size_t>(n));
  std::vector<Vector3> goals = inPatch(GroundPoints((4 * n + 64) * oversample, 12), static_cast<size_t>(4 * n + 64));
  if (static_cast<int>(starts.size()) < n || goals.empty()) {
    state.SkipWithError("not enough ground points in the patch");
    return;
  }
  std::vector<NavAgent> agents;
  size_t next = 0;
  auto nextGoal = [&](Vector3 from) {
    for (;;) {
      Vector3 g = goals[next++ % goals.size()];
      if (Vector3::Distance(g, from) < 30) return g;
      if (next % 16 == 0) return from + (g - from).Normalized() * 30.0f;
    }
  };
  for (int i = 0; i < n; ++i) {
    agents.push_back(crowd.CreateAgent(starts[i]));
    agents.back().SetDestination(nextGoal(starts[i]));
  }
  constexpr int kHoldCycle = 180, kWalkFrames = 60;
  int frameIndex = 0;
  auto frame = [&] {
    crowd.Update(kFrame);
    for (size_t i = 0; i < agents.size(); ++i) {
      NavAgent& a = agents[i];
      if (!a.hasPath()) a.SetDestination(nextGoal(a.position()));
      if (holding) a.SetStopped((frameIndex + static_cast<int>(i) * 7) % kHoldCycle >= kWalkFrames);
    }
    ++frameIndex;
  };
  for (int i = 0; i < kWarmupFrames; ++i) frame();
  for (auto _ : state) frame();
  state.counters["agents"] = n;
  state.counters["us_per_agent"] =
      benchmark::Counter(static_cast<double>(n) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}

void BM_CrowdUpdate(benchmark::State& state) { RunCrowd(state, 0); }
// A fixed number of frames per size, so that every run simulates the same frames.
BENCHMARK(BM_CrowdUpdate)->Arg(30)->Iterations(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdUpdate)->Arg(300)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdUpdate)->Arg(1000)->Iterations(300)->Unit(benchmark::kMillisecond);

// Two thirds of the agents standing at any time (see RunCrowd).
void BM_CrowdUpdateHolding(benchmark::State& state) { RunCrowd(state, 0, true); }
BENCHMARK(BM_CrowdUpdateHolding)->Arg(30)->Iterations(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdUpdateHolding)->Arg(1000)->Iterations(300)->Unit(benchmark::kMillisecond);

// 30 agents as crowded as 1000 on the whole level (a patch of 30/1000 of its area): what the
// per-agent cost of the 1000-agent case owes to neighbours rather than to the crowd's size.
void BM_CrowdUpdateDense(benchmark::State& state) { RunCrowd(state, kLevelSize * std::sqrt(30.0f / 1000.0f)); }
BENCHMARK(BM_CrowdUpdateDense)->Arg(30)->Iterations(3000)->Unit(benchmark::kMillisecond);

// The same scene on a bare dtCrowd: same agent parameters and avoidance, arrival by distance.
void BM_CrowdUpdate_Raw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const NavMesh::Impl& m = LevelMesh()->impl();
  dtCrowd* crowd = dtAllocCrowd();
  crowd->init(n, 1.0f, m.nav);
  {
    dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
    p.velBias = 0.5f;
    p.adaptiveDivs = 5;
    p.adaptiveRings = 2;
    p.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(1, &p);
  }
  std::vector<Vector3> starts = GroundPoints(n, 11), goals = GroundPoints(4 * n + 64, 12);
  size_t next = 0;
  auto nextGoal = [&](Vector3 from) {
    for (;;) {
      Vector3 g = goals[next++ % goals.size()];
      if (Vector3::Distance(g, from) < 30) return g;
      if (next % 16 == 0) return from + (g - from).Normalized() * 30.0f;
    }
  };
  const float ext[3] = {2, 4, 2};
  std::vector<Vector3> targets(n);
  auto request = [&](int i, Vector3 goal) {
    float p[3];
    dtPolyRef ref = 0;
    m.query->findNearestPoly(&goal.x, ext, &m.filter, &ref, p);
    targets[i] = {p[0], p[1], p[2]};
    crowd->requestMoveTarget(i, ref, p);
  };
  dtCrowdAgentParams params;
  std::memset(&params, 0, sizeof(params));
  params.radius = 0.5f;
  params.height = 2.0f;
  params.maxAcceleration = 8.0f;
  params.maxSpeed = 3.5f;
  params.collisionQueryRange = 4.0f;
  params.pathOptimizationRange = 15.0f;
  params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS |
                       DT_CROWD_OPTIMIZE_TOPO;
  params.obstacleAvoidanceType = 1;
  for (int i = 0; i < n; ++i) {
    crowd->addAgent(&starts[i].x, &params);
    request(i, nextGoal(starts[i]));
  }
  auto frame = [&] {
    crowd->update(kFrame, nullptr);
    for (int i = 0; i < n; ++i) {
      const dtCrowdAgent* ag = crowd->getAgent(i);
      if (dtVdist2DSqr(ag->npos, &targets[i].x) < 0.5f * 0.5f) request(i, nextGoal({ag->npos[0], ag->npos[1], ag->npos[2]}));
    }
  };
  for (int i = 0; i < kWarmupFrames; ++i) frame();
  for (auto _ : state) frame();
  state.counters["agents"] = n;
  state.counters["us_per_agent"] =
      benchmark::Counter(static_cast<double>(n) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
  dtFreeCrowd(crowd);
}
BENCHMARK(BM_CrowdUpdate_Raw)->Arg(30)->Iterations(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdUpdate_Raw)->Arg(300)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdUpdate_Raw)->Arg(1000)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fl

BENCHMARK_MAIN();
