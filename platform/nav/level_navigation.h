// Level navigation: the one thing gameplay asks of the navigation service directly, building the
// navigation mesh of a level once its static geometry stands.
//
// Contract:
// - BuildLevelNavMesh bakes the mesh from the current geometry (or loads it from the cache kept
//   under `cacheName`) and places the enabled agents on it, exactly as a scene load does; it
//   returns false when the run has no navigation service or nothing walkable was built.
// - The service's loop hooks (scene unload and load, the per-frame agent step) stay with the
//   engine; gameplay does not call them.
#pragma once

#include <string_view>

namespace fl {

class Engine;

bool BuildLevelNavMesh(Engine& engine, std::string_view cacheName);

}  // namespace fl
