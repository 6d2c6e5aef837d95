// Backend side of NavMesh: the Detour mesh, its query object and the polygon component ids.
//
// Contract:
// - A NavMesh::Impl owns one dtNavMesh with at most one tile (the bake is a single tile) and one
//   dtNavMeshQuery bound to it. `nav` is null for a mesh without polygons.
// - The query object and the scratch buffers are mutable state behind const queries: main thread only.
// - Component ids are dense, 0..componentCount-1, indexed by the polygon index within the tile.
// - Only platform/nav backends and the nav benchmarks include this header.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/nav/navigation.h"

namespace fl {

inline constexpr uint32_t kNoNavComponent = 0xffffffffu;
inline constexpr unsigned short kNavPolyFlagWalk = 1;

struct NavMesh::Impl {
  NavMeshSettings settings;
  uint64_t key = 0;
  dtNavMesh* nav = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  std::vector<uint32_t> componentOfPoly;
  int componentCount = 0;
  int polyCount = 0;
  Bounds bounds;
  // A point within this box (half extents) of a polygon counts as on the mesh.
  float onMeshExtents[3] = {0, 0, 0};
  // Search box for projecting a query start onto the mesh.
  float projectExtents[3] = {0, 0, 0};

  Impl() = default;
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Takes ownership of tile data made by dtCreateNavMeshData (allocated with dtAlloc); frees it on
  // failure. An empty buffer makes a mesh without polygons. False with a reason when Detour refuses.
  bool Init(const NavMeshSettings& s, unsigned char* data, int size, std::string* why);
  // The tile data as Detour holds it (for the cache); null for an empty mesh.
  const unsigned char* TileData(int* size) const;

  uint32_t Component(dtPolyRef ref) const;
  // Nearest polygon to p within the half extents; 0 when none.
  dtPolyRef Nearest(const float* p, const float* halfExtents, float* nearest) const;
  // Nearest point to p on polygons of one component, searching outwards from `startExtents` until
  // the whole mesh is covered; 0 when the component has no polygons.
  dtPolyRef NearestInComponent(const float* p, uint32_t component, const float* startExtents,
                               float* nearest) const;
  // Whether `nearest` (on the mesh) is within the on-mesh tolerance of p.
  bool WithinOnMeshTolerance(const float* p, const float* nearest) const;

 private:
  void ComputeComponents();
};

// Builds the shared NavMesh object around a finished Impl.
struct NavMeshFactory {
  static NavMeshPtr Make(std::unique_ptr<NavMesh::Impl> impl) { return NavMeshPtr(new NavMesh(std::move(impl))); }
};

// Runs the Recast pipeline; on success `data`/`size` hold Detour tile data (null/0 when the input
// has no walkable surface). False with a reason on failure.
bool BakeDetourTile(const NavMeshBuildInput& input, const NavMeshSettings& settings, unsigned char** data,
                    int* size, std::string* why);

// Bake with a precomputed cache key; logs the bake time and polygon count.
NavMeshPtr BakeNavMesh(const NavMeshBuildInput& input, const NavMeshSettings& settings, uint64_t key);

// Raw access for benchmarks that drive Detour directly on the same mesh.
inline const dtNavMesh* DetourNavMesh(const NavMesh& mesh) { return mesh.impl().nav; }

// Checks that a Detour tile buffer holds together: header, section sizes, every index in range and
// every coordinate finite. Detour trusts its input, so cached data passes here before it is used.
bool ValidateDetourTile(const unsigned char* data, int size, std::string* why);

// 64-bit hash used for cache keys and checksums.
class NavHasher {
 public:
  explicit NavHasher(uint64_t seed = 0x9e3779b97f4a7c15ull) : h_(seed) {}
  void Add(const void* data, size_t bytes);
  template <typename T>
  void AddValue(const T& v) { Add(&v, sizeof(v)); }
  uint64_t Finish() const;

 private:
  uint64_t h_;
  uint64_t length_ = 0;
};

}  // namespace fl
