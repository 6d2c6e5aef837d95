// NavigationSystem: geometry providers, scene bakes with the cache, and the frame step of the crowd.
#include "platform/nav/navigation_system.h"

#include <algorithm>
#include <cstdlib>

#include "platform/core/loop/engine_loop.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/nav/level_navigation.h"
#include "platform/nav/nav_mesh_agent.h"

namespace fl {

void NavSceneSettings::Describe(TypeBuilder<NavSceneSettings>& t) {
  t.Field("bake", &NavSceneSettings::bake);
  t.Field("agentRadius", &NavSceneSettings::agentRadius);
  t.Field("agentHeight", &NavSceneSettings::agentHeight);
  t.Field("maxClimb", &NavSceneSettings::maxClimb);
  t.Field("maxSlope", &NavSceneSettings::maxSlope);
  t.Field("cellSize", &NavSceneSettings::cellSize);
  t.Field("cellHeight", &NavSceneSettings::cellHeight);
  t.Field("minRegionArea", &NavSceneSettings::minRegionArea);
  t.Field("walkableLayers", &NavSceneSettings::walkableLayers);
}

namespace {

// A file name made of the scene name: letters, digits, '-' and '_' kept, anything else '_'.
std::string CacheFileName(std::string_view sceneName) {
  std::string name(sceneName.empty() ? "scene" : sceneName);
  for (char& c : name) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!keep) c = '_';
  }
  return name + ".navmesh";
}

bool CheckSettings(const NavSceneSettings& s, std::string& error) {
  struct Limit {
    const char* name;
    float value, min, max;
  };
  const Limit limits[] = {
      {"agentRadius", s.agentRadius, 0.0f, 10.0f}, {"agentHeight", s.agentHeight, 0.05f, 20.0f},
      {"maxClimb", s.maxClimb, 0.0f, 10.0f},       {"maxSlope", s.maxSlope, 0.0f, 89.0f},
      {"cellSize", s.cellSize, 0.02f, 5.0f},       {"cellHeight", s.cellHeight, 0.01f, 5.0f},
      {"minRegionArea", s.minRegionArea, 0.0f, 1e6f},
  };
  for (const Limit& l : limits) {
    if (!(l.value >= l.min && l.value <= l.max)) {
      error = std::string(l.name) + " must be between " + std::to_string(l.min) + " and " + std::to_string(l.max);
      return false;
    }
  }
  return true;
}

}  // namespace

std::string DefaultNavCacheDirectory() {
  if (const char* env = std::getenv("FRONTLINE_NAV_CACHE")) return env;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/frontline/navmesh";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/frontline/navmesh";
  return {};
}

NavigationSystem::NavigationSystem(Engine& engine) : engine_(engine), cacheDirectory_(DefaultNavCacheDirectory()) {}

NavigationSystem::~NavigationSystem() {
  // Objects go before services; should an agent remain, it must not call back into a dead service.
  for (NavMeshAgent* a : agents_) {
    a->system_ = nullptr;
    a->agent_ = {};
  }
}

int NavigationSystem::AddGeometryProvider(GeometryProvider provider) {
  providers_.emplace_back(nextProviderId_, std::move(provider));
  return nextProviderId_++;
}

void NavigationSystem::RemoveGeometryProvider(int id) {
  std::erase_if(providers_, [id](const auto& p) { return p.first == id; });
}

NavMeshPtr NavigationSystem::BuildNavMesh(std::string_view cacheName) {
  NavMeshBuildInput input;
  for (auto& [id, provider] : providers_) provider(engine_, input);
  if (!settings_.bake || input.triangleCount() == 0) {
    SetNavMesh(nullptr);
    return nullptr;
  }
  std::string path = cacheDirectory_.empty() ? std::string() : cacheDirectory_ + "/" + CacheFileName(cacheName);
  NavMeshPtr mesh = NavMesh::LoadOrBake(input, settings_.mesh(), path);
  SetNavMesh(mesh);
  return mesh;
}

void NavigationSystem::SetNavMesh(NavMeshPtr mesh) {
  crowd_.SetNavMesh(std::move(mesh));
  for (NavMeshAgent* a : agents_) a->WriteTransform();
}

void NavigationSystem::OnSceneUnload(Engine&) {
  SetNavMesh(nullptr);
  settings_ = {};
}

void NavigationSystem::OnSceneLoaded(Engine&, std::string_view sceneName) { BuildNavMesh(sceneName); }

void NavigationSystem::OnLateFrame(Engine& engine) {
  ExchangeWithAgents(&NavMeshAgent::PushToAgent);
  crowd_.Update(engine.time().deltaTime);
  ExchangeWithAgents(&NavMeshAgent::PullFromAgent);
}

void NavigationSystem::ExchangeWithAgents(void (NavMeshAgent::*exchange)()) {
  // A thousand agents and their objects lie scattered on the heap: each is asked for ahead of its
  // turn (the component 16 agents early, its object's pose 8 early, once the component has
  // arrived), so that the misses overlap instead of queueing.
  constexpr size_t kAgentAhead = 16, kPoseAhead = 8;
  for (size_t i = 0; i < agents_.size(); ++i) {
    if (i + kAgentAhead < agents_.size()) agents_[i + kAgentAhead]->PrefetchForSync();
    if (i + kPoseAhead < agents_.size()) agents_[i + kPoseAhead]->object().PrefetchPose();
    (agents_[i]->*exchange)();
  }
}

NavAgent NavigationSystem::Attach(NavMeshAgent& agent, Vector3 feet, const NavAgentParams& params,
                                  Quaternion rotation) {
  agents_.push_back(&agent);
  return crowd_.CreateAgent(feet, params, rotation);
}

void NavigationSystem::Detach(NavMeshAgent& agent) { std::erase(agents_, &agent); }

NavigationSystem& InstallNavigationSystem(Engine& engine) {
  NavigationSystem& nav = EngineLoop::Of(engine).AddService<NavigationSystem>(std::make_unique<NavigationSystem>(engine));
  NavigationSystem* raw = &nav;
  Engine* e = &engine;
  engine.scenes().RegisterSettings("nav", [raw, e](const Value& v, std::string& error) {
    NavSceneSettings s;
    FieldContext ctx;
    ctx.engine = e;
    if (!FieldCodec<NavSceneSettings>::Read(v, s, ctx)) {
      error = ctx.error;
      return false;
    }
    if (!CheckSettings(s, error)) return false;
    // Also called when a scene is only checked or built ahead; OnSceneUnload resets before the
    // activation call, so the last call before OnSceneLoaded is the scene's own.
    raw->SetSceneSettings(s);
    return true;
  });
  return nav;
}

bool BuildLevelNavMesh(Engine& engine, std::string_view cacheName) {
  NavigationSystem* nav = engine.Find<NavigationSystem>();
  return nav && nav->BuildNavMesh(cacheName) != nullptr;
}

FL_SERVICE_INSTALLER(Navigation, [](Engine& engine, const RunConfig&) { InstallNavigationSystem(engine); })

}  // namespace fl
