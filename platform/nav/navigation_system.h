// NavigationSystem: the engine service that owns the scene's navigation mesh and the crowd of
// NavMeshAgent components.
//
// Contract:
// - One service per engine, installed at start-up (InstallNavigationSystem; the "nav" installer
//   does it for the app). It registers the scene settings key "nav" (NavSceneSettings fields).
// - The mesh comes from geometry providers: callbacks that append triangles (world space) to the
//   bake input. The physics service registers one that feeds the static colliders; anything else
//   (terrain, level meshes) may add its own. This service depends on no provider.
// - Scene flow: OnSceneUnload drops the mesh (agents of the old scene are gone by then, agents of
//   the new one wait unplaced); OnSceneLoaded collects the providers' triangles and, when the scene's
//   settings allow and there is any geometry, loads the mesh from the cache or bakes it (the log
//   says which and how long), then places every enabled agent. BuildNavMesh and SetNavMesh do the
//   same on demand (tests, levels built in code).
// - Cache: one file per scene name in cacheDirectory(); empty means no cache. The default comes from
//   FRONTLINE_NAV_CACHE (empty disables), else $XDG_CACHE_HOME/frontline/navmesh, else
//   $HOME/.cache/frontline/navmesh.
// - Frame: OnLateFrame (after the components' late steps, order -60: before audio reads object
//   positions) pushes agent fields, steps the crowd by the frame's game time (nothing moves while
//   paused) and writes agent positions and facings to their transforms. Gameplay that sets a
//   destination in a frame or late step sees the agent move in the same frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/nav/navigation.h"

namespace fl {

class NavMeshAgent;

// The "nav" part of a scene file's settings: whether to bake and with which settings.
struct NavSceneSettings {
  bool bake = true;
  float agentRadius = NavMeshSettings{}.agentRadius;
  float agentHeight = NavMeshSettings{}.agentHeight;
  float maxClimb = NavMeshSettings{}.maxClimb;
  float maxSlope = NavMeshSettings{}.maxSlope;
  float cellSize = NavMeshSettings{}.cellSize;
  float cellHeight = NavMeshSettings{}.cellHeight;
  float minRegionArea = NavMeshSettings{}.minRegionArea;
  // Layers whose static colliders make the walkable geometry.
  LayerMask walkableLayers;

  NavMeshSettings mesh() const {
    return {agentRadius, agentHeight, maxClimb, maxSlope, cellSize, cellHeight, minRegionArea};
  }
  static void Describe(TypeBuilder<NavSceneSettings>& t);
};

class NavigationSystem : public Subsystem {
 public:
  using GeometryProvider = std::function<void(Engine&, NavMeshBuildInput&)>;

  explicit NavigationSystem(Engine& engine);
  ~NavigationSystem() override;

  // Geometry providers, called in the order added; the id removes one again.
  int AddGeometryProvider(GeometryProvider provider);
  void RemoveGeometryProvider(int id);

  void SetCacheDirectory(std::string directory) { cacheDirectory_ = std::move(directory); }
  const std::string& cacheDirectory() const { return cacheDirectory_; }

  // Settings for the next bake; a scene's "nav" settings replace them at its activation and a scene
  // without them restores the defaults.
  void SetSceneSettings(const NavSceneSettings& settings) { settings_ = settings; }
  const NavSceneSettings& sceneSettings() const { return settings_; }

  // Collects the providers' geometry and loads or bakes a mesh (cached under `cacheName`), makes it
  // the current mesh and places the agents. With no geometry the current mesh is cleared.
  NavMeshPtr BuildNavMesh(std::string_view cacheName);
  // Makes `mesh` (or none) the current mesh; agents are placed again on it.
  void SetNavMesh(NavMeshPtr mesh);
  // The current mesh, for queries (SamplePosition, CalculatePath, Raycast); null without one.
  const NavMeshPtr& navMesh() const { return crowd_.navMesh(); }
  NavCrowd& crowd() { return crowd_; }

  void OnSceneUnload(Engine&) override;
  void OnSceneLoaded(Engine&, std::string_view sceneName) override;
  void OnLateFrame(Engine&) override;
  FrameSlot slot() const override { return FrameSlot::Navigation; }

  // NavMeshAgent side.
  NavAgent Attach(NavMeshAgent& agent, Vector3 feet, const NavAgentParams& params, Quaternion rotation);
  void Detach(NavMeshAgent& agent);

 private:
  // Calls `exchange` (the push or the pull) on every agent, each asked for ahead of its turn.
  void ExchangeWithAgents(void (NavMeshAgent::*exchange)());

  Engine& engine_;
  NavCrowd crowd_;
  NavSceneSettings settings_;
  std::string cacheDirectory_;
  std::vector<std::pair<int, GeometryProvider>> providers_;
  int nextProviderId_ = 1;
  std::vector<NavMeshAgent*> agents_;
};

// Adds the service to the engine and registers its "nav" scene settings.
NavigationSystem& InstallNavigationSystem(Engine& engine);
// The default cache folder (see the contract above); empty when caching is off.
std::string DefaultNavCacheDirectory();

}  // namespace fl
