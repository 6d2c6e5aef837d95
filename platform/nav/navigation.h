// Navigation: a walkable-surface mesh baked from level geometry, path queries on it, and a crowd of
// agents that walk it while avoiding each other.
//
// Contract:
// - Bake input is a plain triangle soup in world space (metres, Y up). Triangle winding does not
//   matter: a triangle is walkable when its area says so and its slope is within maxSlope either way
//   up. Non-walkable triangles still block (nothing stands on them, nothing walks through them).
//   Closed convex shapes listed as solids are filled; anything else is a surface.
// - A NavMesh is immutable once built and shared by reference (NavMeshPtr). Queries are const but not
//   thread-safe: like the rest of the engine they run on the main thread only.
// - Every polygon carries a connected-component id computed after the bake or load; two points are
//   mutually reachable exactly when their polygons share an id. Queries check ids first, so a
//   destination on an unreachable island never costs a search of the whole island.
// - LoadOrBake keeps one cache file per caller-chosen path. The file records a key (a hash of the
//   geometry, the settings and the mesh format) and a checksum of its contents; a file whose key
//   differs, whose checksum fails or whose mesh data does not hold together is rebaked and rewritten.
// - NavCrowd owns its agents. A NavAgent is a small copyable handle; it is valid until the agent is
//   destroyed (Destroy or the crowd's destruction) and using it after the crowd is gone is undefined.
//   Position and velocity flow from the crowd to the caller; the caller changes an agent's position
//   only through Warp (or by disabling and enabling it at a new position).
// - Speeds are metres per second, accelerations metres per second squared, angles degrees.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace fl {

// Per-triangle surface kind of the bake input.
enum class NavArea : uint8_t {
  NotWalkable = 0,  // solid: rasterised as an obstacle, never part of the mesh surface
  Walkable = 1,
};

// What the bake rasterises and how fine. Part of the cache key: any change rebakes.
struct NavMeshSettings {
  float agentRadius = 0.5f;     // walls are kept this far from the mesh edge
  float agentHeight = 2.0f;     // minimum clearance above walkable ground
  float maxClimb = 0.4f;        // highest step an agent walks up
  float maxSlope = 45.0f;       // steepest walkable slope, degrees
  float cellSize = 0.3f;        // horizontal voxel size
  float cellHeight = 0.2f;      // vertical voxel size
  float minRegionArea = 2.0f;   // isolated walkable patches smaller than this (m^2) are dropped
  bool operator==(const NavMeshSettings&) const = default;
};

// A run of consecutive triangles that together enclose a convex volume (a box, sphere, capsule or
// convex hull collider). The bake fills such a volume, so its inside never becomes floor.
struct NavSolid {
  uint32_t firstTriangle = 0;
  uint32_t triangleCount = 0;
  bool operator==(const NavSolid&) const = default;
};

// Triangle soup the bake consumes; colliders and level meshes append to it. Open surfaces (terrain,
// floors, level meshes) are plain triangles; closed convex shapes should also be listed in `solids`,
// or the space inside them is baked as an unreachable island of floor.
struct NavMeshBuildInput {
  std::vector<Vector3> vertices;     // world space
  std::vector<uint32_t> indices;     // three per triangle
  std::vector<NavArea> areas;        // one per triangle; shorter (or empty) means Walkable
  std::vector<NavSolid> solids;      // triangle runs that enclose convex volumes

  int triangleCount() const { return static_cast<int>(indices.size() / 3); }
  void AddTriangle(Vector3 a, Vector3 b, Vector3 c, NavArea area = NavArea::Walkable);
  // Appends a mesh given in local space, transformed by localToWorld; `solid` marks it as one closed
  // convex volume.
  void AddMesh(const std::vector<Vector3>& localVertices, const std::vector<uint32_t>& localIndices,
               const Matrix4x4& localToWorld, NavArea area = NavArea::Walkable, bool solid = false);
  // Appends a solid box of full size `size` centred at `center`.
  void AddBox(Vector3 center, Vector3 size, Quaternion rotation = Quaternion::Identity(),
              NavArea area = NavArea::Walkable);
};

enum class NavMeshPathStatus {
  Complete,  // the path ends at the requested destination
  Partial,   // the destination is off the mesh or unreachable: the path ends at the nearest reachable point
  Invalid,   // no path: the start is not on the mesh
};

struct NavMeshPath {
  NavMeshPathStatus status = NavMeshPathStatus::Invalid;
  std::vector<Vector3> corners;  // start, turning points, end; empty when Invalid
  float Length() const;
};

struct NavMeshHit {
  Vector3 position;               // on the mesh surface
  Vector3 normal = Vector3::Up(); // surface normal (SamplePosition) or wall normal (Raycast)
  float distance = 0;             // from the query point (SamplePosition) or along the ray (Raycast)
};

// Polygons of a mesh as triangles, for drawing and comparison.
struct NavMeshTriangulation {
  std::vector<Vector3> vertices;
  std::vector<uint32_t> indices;
  std::vector<uint8_t> areas;  // per triangle
};

// How a mesh was obtained by LoadOrBake.
enum class NavMeshSource { Baked, Cache };

class NavMesh;
using NavMeshPtr = std::shared_ptr<const NavMesh>;

class NavMesh {
 public:
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Builds a mesh from the input; logs "Navigation mesh baked in 0.23 s (1483 polygons)".
  // Input without walkable surface gives a mesh with no polygons; nullptr only when the bake itself
  // fails (an error naming the reason is logged).
  static NavMeshPtr Bake(const NavMeshBuildInput& input, const NavMeshSettings& settings);
  // Reads the cache at cachePath when its key matches this input and settings and its contents
  // validate; otherwise bakes and writes the cache. An empty path only bakes.
  static NavMeshPtr LoadOrBake(const NavMeshBuildInput& input, const NavMeshSettings& settings,
                               const std::string& cachePath, NavMeshSource* source = nullptr);
  // The cache key of an input and settings (also covers the mesh format version).
  static uint64_t CacheKey(const NavMeshBuildInput& input, const NavMeshSettings& settings);

  const NavMeshSettings& settings() const;
  int polygonCount() const;
  int componentCount() const;
  Bounds bounds() const;

  // Nearest point of the mesh within maxDistance of point.
  std::optional<NavMeshHit> SamplePosition(Vector3 point, float maxDistance) const;
  // Shortest path from the mesh point under `from` to `to`. A `to` off the mesh or on a part of the
  // mesh not connected to the start gives a Partial path to the nearest point reachable from the start.
  NavMeshPath CalculatePath(Vector3 from, Vector3 to) const;
  // Walks a straight line along the mesh surface; returns where it leaves the mesh (hits a wall or
  // an edge), or nullopt when it reaches `to` unobstructed. A start off the mesh hits at once.
  std::optional<NavMeshHit> Raycast(Vector3 from, Vector3 to) const;
  // True when both points lie on the mesh and are connected.
  bool AreConnected(Vector3 a, Vector3 b) const;

  NavMeshTriangulation Triangulate() const;

  // Backend state, opaque here; only platform/nav/recast and the nav benchmarks look inside.
  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  explicit NavMesh(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  friend struct NavMeshFactory;
};

// How carefully an agent steers around its neighbours: none (it meets them only by being pushed
// apart), or velocity sampling of rising quality and cost (about 11, 22, 45 and 66 candidate
// velocities an update).
enum class ObstacleAvoidanceType { None, LowQuality, MediumQuality, GoodQuality, HighQuality };

// Tunables of one agent; the defaults are the usual ones for a walking human.
struct NavAgentParams {
  float speed = 3.5f;             // top speed along the path
  float acceleration = 8.0f;      // also the braking rate near the destination
  float angularSpeed = 120.0f;    // degrees per second the facing turns towards the walking direction
  float stoppingDistance = 0.0f;  // arrival when this close to the destination (along the path)
  float radius = 0.5f;
  float height = 2.0f;
  ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::MediumQuality;
  bool operator==(const NavAgentParams&) const = default;
};

class NavCrowd;

class NavAgent {
 public:
  NavAgent() = default;
  bool valid() const;
  explicit operator bool() const { return valid(); }
  bool operator==(const NavAgent&) const = default;

  // A disabled agent leaves the crowd (others no longer avoid it) and forgets its path. Enabling
  // places it on the mesh at its current position; when no mesh is within reach it stays off the
  // mesh, inert, until Warp, a new mesh or the next enable.
  bool enabled() const;
  void SetEnabled(bool on);
  bool isOnNavMesh() const;

  // Sends the agent towards a point; false when the agent is not on the mesh. A destination off the
  // mesh or unreachable is replaced by the nearest reachable point (pathStatus Partial). The target
  // is resolved at once, so hasPath is true on return; the corridor is planned on the next Update.
  bool SetDestination(Vector3 point);
  Vector3 destination() const;  // the resolved target; the agent's position without one
  void ResetPath();

  // A stopped agent brakes and stands, keeping its path; resuming continues along it.
  bool isStopped() const;
  void SetStopped(bool stopped);

  float speed() const;
  void SetSpeed(float v);
  float acceleration() const;
  void SetAcceleration(float v);
  float angularSpeed() const;
  void SetAngularSpeed(float v);
  float stoppingDistance() const;
  void SetStoppingDistance(float v);
  float radius() const;
  void SetRadius(float v);
  float height() const;
  void SetHeight(float v);
  const NavAgentParams& params() const;
  void SetParams(const NavAgentParams& p);

  // True from SetDestination until arrival (within stoppingDistance), ResetPath or disable.
  bool hasPath() const;
  // True while the crowd has not yet planned the corridor for the latest destination.
  bool pathPending() const;
  NavMeshPathStatus pathStatus() const;
  // Distance along the path to the target; +infinity while pending, 0 without a path.
  float remainingDistance() const;

  Vector3 position() const;  // on the mesh surface (feet)
  Vector3 velocity() const;
  // Facing: turns towards the walking direction at angularSpeed while the agent moves.
  Quaternion rotation() const;
  void SetRotation(Quaternion r);

  // Moves the agent to the nearest mesh point of `point` without walking, dropping its path. False,
  // with the agent left as it was, when no mesh is within reach; a disabled agent only takes the
  // position (for its next enable) and returns false.
  bool Warp(Vector3 point);
  // Removes the agent; the handle (and its copies) become invalid.
  void Destroy();

 private:
  friend class NavCrowd;
  NavAgent(NavCrowd* crowd, uint32_t slot, uint32_t generation)
      : crowd_(crowd), slot_(slot), generation_(generation) {}
  NavCrowd* crowd_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

// Agents walking one mesh, stepped explicitly.
class NavCrowd {
 public:
  explicit NavCrowd(NavMeshPtr mesh = nullptr);
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  // Switches to another mesh (or none); enabled agents are placed again at their positions and keep
  // their destinations when those resolve on the new mesh.
  void SetNavMesh(NavMeshPtr mesh);
  const NavMeshPtr& navMesh() const;

  // Creates an enabled agent and places it at `position` when a mesh is within reach.
  NavAgent CreateAgent(Vector3 position, const NavAgentParams& params = {},
                       Quaternion rotation = Quaternion::Identity());
  // Advances all agents by dt seconds (plans corridors, steers, avoids, moves, detects arrival).
  void Update(float dt);
  int agentCount() const;

  struct Impl;  // backend state (platform/nav/recast/nav_crowd.cpp)

 private:
  friend class NavAgent;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fl
