// NavCrowd on DetourCrowd: agent slots with stable handles over a dtCrowd that grows on demand, plus
// what dtCrowd leaves to its user: reachability-checked destinations, braking to the stopping
// distance, arrival, stop/resume, warps and facing.
//
// dtCrowd keeps agents in fixed slots (crowd indices); our slots (handles) map onto them and survive
// a rebuild of the crowd, which happens when it runs out of room, when an agent is larger than the
// crowd was set up for, and when the mesh changes.
#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/nav/recast/nav_mesh_impl.h"

namespace fl {

namespace {

constexpr int kInitialCapacity = 16;
constexpr float kMinCrowdRadius = 1.0f;
// Arrival when the path distance to the target is below max(stoppingDistance, this).
constexpr float kArriveEpsilon = 0.05f;
// Near the target (within stoppingDistance + 4 radii: two rings of neighbours), an agent that leans
// on a neighbour bound for (or standing at) the same spot and over a window of kStallSeconds closes
// less than kStallShare of the distance its desired speed would have covered counts as arrived: the
// spot is taken by others and pushing on would only jitter. Agents passing by on their way elsewhere
// never end another's trip.
constexpr float kStallSeconds = 0.5f;
constexpr float kStallShare = 0.25f;
// Neighbours this far apart (beyond their radii) still steer around each other.
constexpr float kContactSlack = 1.0f;
// Braking plans with this share of the acceleration, so that the speed (whose change dtCrowd limits
// to the full acceleration) can follow the braking curve without lagging behind it.
constexpr float kBrakingShare = 0.5f;
// Facing follows the walking direction only above this speed, so a standing agent keeps its facing.
constexpr float kFacingMinSpeed = 0.1f;
// Long frames are split so that steering and collision handling stay stable.
constexpr float kMaxSubstep = 0.1f;
constexpr int kMaxSubsteps = 4;
constexpr unsigned char kAvoidanceQuality = 1;
constexpr int kMaxRemainingPolys = 256;
constexpr int kMaxRemainingCorners = 256;
// Crowds sized for this many agents or more are split into regions of about kAgentsPerRegion agents
// each: one dtCrowd walks its whole agent array a dozen times per update, and at 1024 slots (640 KB)
// that array no longer fits a 512 KB L2 cache.
constexpr int kRegionalCapacity = 1024;
constexpr int kAgentsPerRegion = 256;
// An agent changes regions once it is this far past its strip's edge, so one walking along a border
// does not go back and forth.
constexpr float kHandOverSlack = 1.0f;

const float* Ptr(const Vector3& v) { return &v.x; }
Vector3 Vec(const float* p) { return {p[0], p[1], p[2]}; }

bool Pending(unsigned char state) {
  return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

void SetAvoidanceParams(dtCrowd* crowd) {
  // Four qualities of adaptive velocity sampling, cheapest first.
  static const unsigned char kDivs[4] = {5, 5, 7, 7}, kRings[4] = {2, 2, 2, 3}, kDepth[4] = {1, 2, 3, 3};
  for (int i = 0; i < 4; ++i) {
    dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
    p.velBias = 0.5f;
    p.adaptiveDivs = kDivs[i];
    p.adaptiveRings = kRings[i];
    p.adaptiveDepth = kDepth[i];
    crowd->setObstacleAvoidanceParams(i, &p);
  }
}

}  // namespace

struct NavCrowd::Impl {
  struct Agent {
    uint32_t generation = 1;
    bool alive = false;
    bool enabled = false;
    int region = -1;      // the region whose crowd holds the agent
    int crowdIndex = -1;  // its index in that crowd
    // Its mirrors in the regions below and above (-1: none).
    int ghostIndex[2] = {-1, -1};
    NavAgentParams params;
    bool stopped = false;
    Vector3 position, velocity;
    Quaternion rotation;
    // Destination: `requested` as given, `target` as resolved on the mesh.
    bool hasTarget = false;
    bool arrived = false;
    bool targetPartial = false;
    Vector3 requested, target;
    dtPolyRef targetRef = 0;
    // Progress window of the stall rule.
    float windowStart = -1;
    float windowTime = 0;
    float windowExpected = 0;
  };

  // One dtCrowd and the strip of the map it owns, [lo, hi) along the split axis. Agents within the
  // border band of a neighbouring strip are mirrored into its crowd as ghosts, so that its agents
  // avoid and collide with them as if they were in the same crowd.
  struct Region {
    dtCrowd* crowd = nullptr;
    int capacity = 0;
    int used = 0;                // agents and ghosts
    std::vector<int> slotOfIndex;  // crowd index -> slot of the agent held there, -1
    std::vector<int> ghostOf;      // crowd index -> slot of the agent mirrored there, -1
    float lo = -FLT_MAX, hi = FLT_MAX;
  };

  NavMeshPtr mesh;
  std::vector<Region> regions;
  int splitAxis = 0;  // 0: x, 2: z
  int capacity = 0;   // agents the regions are sized for
  float crowdRadius = kMinCrowdRadius;
  float maxQueryRange = 1.0f;
  int placed = 0;
  bool rebuilding = false;
  bool needsResplit = false;
  std::vector<Agent> agents;
  std::vector<uint32_t> freeSlots;
  std::vector<uint32_t> handOvers;  // scratch of HandOverAndMirror
  int alive = 0;

  ~Impl() { FreeRegions(); }

  const NavMesh::Impl* Mesh() const { return mesh && mesh->impl().nav ? &mesh->impl() : nullptr; }

  void FreeRegions() {
    for (Region& r : regions) dtFreeCrowd(r.crowd);
    regions.clear();
  }

  dtCrowd* CrowdOf(const Agent& a) const { return regions[static_cast<size_t>(a.region)].crowd; }
  const dtCrowdAgent* CrowdAgent(const Agent& a) const { return CrowdOf(a)->getAgent(a.crowdIndex); }
  dtCrowdAgent* EditableCrowdAgent(const Agent& a) { return CrowdOf(a)->getEditableAgent(a.crowdIndex); }

  Agent* Find(uint32_t slot, uint32_t generation) {
    if (slot >= agents.size()) return nullptr;
    Agent& a = agents[slot];
    return a.alive && a.generation == generation ? &a : nullptr;
  }

  dtCrowdAgentParams MakeParams(const Agent& a) const {
    dtCrowdAgentParams p;
    std::memset(&p, 0, sizeof(p));
    p.radius = a.params.radius;
    p.height = a.params.height;
    p.maxAcceleration = a.params.acceleration;
    p.maxSpeed = a.stopped ? 0 : a.params.speed;
    p.collisionQueryRange = QueryRange(a.params);
    p.pathOptimizationRange = std::max(a.params.radius * 30.0f, 2.0f);
    // No separation steering: it pushes agents apart over the whole query range (metres), so agents
    // bound for nearby spots settle off their targets. Avoidance and collision handling keep bodies apart.
    p.separationWeight = 0.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS |
                    DT_CROWD_OPTIMIZE_TOPO;
    p.obstacleAvoidanceType = kAvoidanceQuality;
    p.queryFilterType = 0;
    return p;
  }

  static float QueryRange(const NavAgentParams& p) { return std::max(p.radius * 8.0f, 1.0f); }

  // A ghost is seen, never steered: it walks at the velocity its agent wants and looks no further
  // than its own body.
  dtCrowdAgentParams GhostParams(const Agent& a) const {
    dtCrowdAgentParams p = MakeParams(a);
    p.collisionQueryRange = std::max(a.params.radius, 0.1f);
    p.updateFlags = 0;
    return p;
  }

  static void PlacementExtents(const NavAgentParams& p, float* ext) {
    ext[0] = ext[2] = std::max(2.0f * p.radius, 1.0f);
    ext[1] = std::max(p.height, 1.0f);
  }

  float Along(const float* p) const { return p[splitAxis]; }
  float Along(const Vector3& p) const { return splitAxis == 0 ? p.x : p.z; }

  int RegionAt(float along) const {
    int r = 0;
    while (r + 1 < static_cast<int>(regions.size()) && along >= regions[static_cast<size_t>(r)].hi) ++r;
    return r;
  }

  // Agents within this distance of a strip (beyond its edge, or past the hand-over slack inside
  // the neighbour) are mirrored into it: a neighbour query from anywhere its agents may be reaches
  // no further.
  float BorderBand() const { return maxQueryRange + kHandOverSlack; }

  // Splits the map into strips of about equal agent counts along the longer spread of `along`
  // (agent positions), no strip narrower than three border bands; returns the strip edges.
  std::vector<float> SplitEdges(int wanted, std::vector<Vector3> positions) {
    std::vector<float> edges;
    if (wanted < 2 || positions.size() < static_cast<size_t>(wanted)) return edges;
    float minX = FLT_MAX, maxX = -FLT_MAX, minZ = FLT_MAX, maxZ = -FLT_MAX;
    for (const Vector3& p : positions) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    splitAxis = maxX - minX >= maxZ - minZ ? 0 : 2;
    std::vector<float> along;
    along.reserve(positions.size());
    for (const Vector3& p : positions) along.push_back(Along(p));
    std::sort(along.begin(), along.end());
    const float minWidth = 3 * BorderBand();
    float last = along.front();
    for (int k = 1; k < wanted; ++k) {
      float e = along[along.size() * static_cast<size_t>(k) / static_cast<size_t>(wanted)];
      if (e - last < minWidth || along.back() - e < minWidth) continue;
      edges.push_back(e);
      last = e;
    }
    return edges;
  }

  // Recreates the crowds. With `placeAll` every enabled agent is placed anew (a new mesh); otherwise
  // only agents that were in the old crowds move over, keeping their velocities. Large crowds are
  // split into regions (see Region), small ones are a single dtCrowd.
  void Rebuild(int newCapacity, float newRadius, bool placeAll) {
    struct Saved {
      uint32_t slot;
      Vector3 velocity;
    };
    std::vector<Saved> saved;
    std::vector<Vector3> positions;
    float queryRange = 1.0f;
    for (uint32_t s = 0; s < agents.size(); ++s) {
      Agent& a = agents[s];
      if (!a.alive || !a.enabled) continue;
      if (a.crowdIndex >= 0 || placeAll) {
        saved.push_back({s, a.velocity});
        positions.push_back(a.position);
        newRadius = std::max(newRadius, a.params.radius);
        queryRange = std::max(queryRange, QueryRange(a.params));
      }
      a.region = -1;
      a.crowdIndex = -1;
      a.ghostIndex[0] = a.ghostIndex[1] = -1;
    }
    FreeRegions();
    placed = 0;
    capacity = 0;
    needsResplit = false;
    crowdRadius = std::max(newRadius, kMinCrowdRadius);
    maxQueryRange = queryRange;
    const NavMesh::Impl* m = Mesh();
    if (!m) return;
    while (newCapacity < static_cast<int>(saved.size()) + 1) newCapacity *= 2;
    std::vector<float> edges;
    if (newCapacity >= kRegionalCapacity) edges = SplitEdges(newCapacity / kAgentsPerRegion, positions);
    const int count = static_cast<int>(edges.size()) + 1;
    // A region has room for twice its share, so agents crossing over and ghosts rarely fill it.
    const int regionCapacity = count == 1 ? newCapacity : 2 * newCapacity / count;
    regions.resize(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
      Region& g = regions[static_cast<size_t>(r)];
      g.lo = r == 0 ? -FLT_MAX : edges[static_cast<size_t>(r - 1)];
      g.hi = r == count - 1 ? FLT_MAX : edges[static_cast<size_t>(r)];
      g.crowd = dtAllocCrowd();
      if (!g.crowd || !g.crowd->init(regionCapacity, crowdRadius, m->nav)) {
        FreeRegions();
        return;
      }
      SetAvoidanceParams(g.crowd);
      g.capacity = regionCapacity;
      g.slotOfIndex.assign(static_cast<size_t>(regionCapacity), -1);
      g.ghostOf.assign(static_cast<size_t>(regionCapacity), -1);
    }
    capacity = newCapacity;
    rebuilding = true;
    for (const Saved& sv : saved) {
      Agent& a = agents[sv.slot];
      if (!Place(sv.slot)) continue;
      if (!placeAll) dtVcopy(EditableCrowdAgent(a)->vel, Ptr(sv.velocity));
      if (a.hasTarget && !a.arrived) {
        a.hasTarget = false;
        SetDestination(a, a.requested);
      }
    }
    rebuilding = false;
    if (regions.size() > 1) HandOverAndMirror();

  }

  // Adds an enabled agent to the crowd of its region at the mesh point nearest its position.
  bool Place(uint32_t slot) {
    const NavMesh::Impl* m = Mesh();
    if (!m || agents[slot].crowdIndex >= 0) return false;
    float ext[3], nearest[3];
    PlacementExtents(agents[slot].params, ext);
    if (!m->Nearest(Ptr(agents[slot].position), ext, nearest)) return false;
    if (!rebuilding && (regions.empty() || placed >= capacity || agents[slot].params.radius > crowdRadius)) {
      int cap = std::max(kInitialCapacity, placed >= capacity ? capacity * 2 : capacity);
      Rebuild(cap, std::max(crowdRadius, agents[slot].params.radius), false);
      if (regions.empty()) return false;
    }
    int r = RegionAt(Along(nearest));
    if (!rebuilding && regions[static_cast<size_t>(r)].used >= regions[static_cast<size_t>(r)].capacity) {
      // The strip is full: split again by where the agents are now, with room for more.
      Rebuild(capacity * 2, crowdRadius, false);
      if (regions.empty()) return false;
      r = RegionAt(Along(nearest));
    }
    Agent& a = agents[slot];
    Region& g = regions[static_cast<size_t>(r)];
    maxQueryRange = std::max(maxQueryRange, QueryRange(a.params));
    dtCrowdAgentParams p = MakeParams(a);
    int idx = g.crowd->addAgent(nearest, &p);
    if (idx < 0) return false;
    g.slotOfIndex[static_cast<size_t>(idx)] = static_cast<int>(slot);
    ++g.used;
    a.region = r;
    a.crowdIndex = idx;
    ++placed;
    a.position = Vec(nearest);
    a.velocity = Vector3::Zero();
    return true;
  }

  void RemoveGhost(Agent& a, int side) {
    int idx = a.ghostIndex[side];
    if (idx < 0) return;
    Region& g = regions[static_cast<size_t>(a.region + (side == 0 ? -1 : 1))];
    g.crowd->removeAgent(idx);
    g.ghostOf[static_cast<size_t>(idx)] = -1;
    --g.used;
    a.ghostIndex[side] = -1;
  }

  void Unplace(Agent& a) {
    if (a.crowdIndex < 0) return;
    RemoveGhost(a, 0);
    RemoveGhost(a, 1);
    Region& g = regions[static_cast<size_t>(a.region)];
    g.crowd->removeAgent(a.crowdIndex);
    g.slotOfIndex[static_cast<size_t>(a.crowdIndex)] = -1;
    --g.used;
    a.region = -1;
    a.crowdIndex = -1;
    --placed;
    a.velocity = Vector3::Zero();
  }

  void ApplyParams(Agent& a) {
    if (a.crowdIndex < 0) return;
    if (a.params.radius > crowdRadius) {
      Rebuild(capacity, a.params.radius, false);
      return;
    }
    maxQueryRange = std::max(maxQueryRange, QueryRange(a.params));
    dtCrowdAgentParams p = MakeParams(a);
    CrowdOf(a)->updateAgentParameters(a.crowdIndex, &p);
    dtCrowdAgentParams ghost = GhostParams(a);
    for (int side = 0; side < 2; ++side)
      if (a.ghostIndex[side] >= 0)
        regions[static_cast<size_t>(a.region + (side == 0 ? -1 : 1))].crowd->updateAgentParameters(a.ghostIndex[side],
                                                                                                   &ghost);
  }

  // Moves an agent whose position left its strip (by more than the slack) into the crowd of the strip
  // it is in now, keeping its corridor, target and motion; false when that crowd is full.
  bool HandOver(uint32_t slot, int to) {
    Agent& a = agents[slot];
    RemoveGhost(a, 0);
    RemoveGhost(a, 1);
    Region& dst = regions[static_cast<size_t>(to)];
    if (dst.used >= dst.capacity) return false;
    const dtCrowdAgent* from = CrowdAgent(a);
    dtCrowdAgentParams p = from->params;
    int idx = dst.crowd->addAgent(from->npos, &p);
    if (idx < 0) return false;
    dtCrowdAgent* ag = dst.crowd->getEditableAgent(idx);
    if (from->corridor.getPathCount() > 0)
      ag->corridor.setCorridor(from->corridor.getTarget(), from->corridor.getPath(), from->corridor.getPathCount());
    ag->partial = from->partial;
    ag->topologyOptTime = from->topologyOptTime;
    ag->desiredSpeed = from->desiredSpeed;
    dtVcopy(ag->dvel, from->dvel);
    dtVcopy(ag->nvel, from->nvel);
    dtVcopy(ag->vel, from->vel);
    std::memcpy(ag->cornerVerts, from->cornerVerts, sizeof(ag->cornerVerts));
    std::memcpy(ag->cornerFlags, from->cornerFlags, sizeof(ag->cornerFlags));
    std::memcpy(ag->cornerPolys, from->cornerPolys, sizeof(ag->cornerPolys));
    ag->ncorners = from->ncorners;
    ag->targetState = from->targetState;
    ag->targetRef = from->targetRef;
    dtVcopy(ag->targetPos, from->targetPos);
    ag->targetReplan = from->targetReplan;
    ag->targetReplanTime = from->targetReplanTime;
    // A path search queued in the old crowd is asked for again in the new one.
    if (from->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) ag->targetState = DT_CROWDAGENT_TARGET_REQUESTING;
    Region& src = regions[static_cast<size_t>(a.region)];
    src.crowd->removeAgent(a.crowdIndex);
    src.slotOfIndex[static_cast<size_t>(a.crowdIndex)] = -1;
    --src.used;
    dst.slotOfIndex[static_cast<size_t>(idx)] = static_cast<int>(slot);
    ++dst.used;
    a.region = to;
    a.crowdIndex = idx;
    return true;
  }

  // After a step: agents that left their strip change crowds, and every agent near a border has a
  // ghost in the crowd across it (and none elsewhere).
  void HandOverAndMirror() {
    handOvers.clear();
    for (uint32_t s = 0; s < agents.size(); ++s) {
      const Agent& a = agents[s];
      if (!a.alive || a.crowdIndex < 0) continue;
      const Region& g = regions[static_cast<size_t>(a.region)];
      float p = Along(CrowdAgent(a)->npos);
      if (p < g.lo - kHandOverSlack || p >= g.hi + kHandOverSlack) handOvers.push_back(s);
    }
    for (uint32_t s : handOvers) {
      Agent& a = agents[s];
      if (!HandOver(s, RegionAt(Along(CrowdAgent(a)->npos)))) needsResplit = true;
    }
    const float band = BorderBand();
    for (uint32_t s = 0; s < agents.size(); ++s) {
      Agent& a = agents[s];
      if (!a.alive || a.crowdIndex < 0) continue;
      const Region& g = regions[static_cast<size_t>(a.region)];
      const dtCrowdAgent* ag = CrowdAgent(a);
      float p = Along(ag->npos);
      bool want[2] = {a.region > 0 && p - g.lo <= band,
                      a.region + 1 < static_cast<int>(regions.size()) && g.hi - p <= band};
      for (int side = 0; side < 2; ++side) {
        if (!want[side]) {
          RemoveGhost(a, side);
          continue;
        }
        if (a.ghostIndex[side] >= 0) continue;
        Region& other = regions[static_cast<size_t>(a.region + (side == 0 ? -1 : 1))];
        if (other.used >= other.capacity) {
          needsResplit = true;
          continue;
        }
        dtCrowdAgentParams gp = GhostParams(a);
        int idx = other.crowd->addAgent(ag->npos, &gp);
        if (idx < 0) continue;
        other.ghostOf[static_cast<size_t>(idx)] = static_cast<int>(s);
        ++other.used;
        a.ghostIndex[side] = idx;
      }
    }
  }

  // Before a step: every ghost stands where its agent stands and moves as it moves.
  void SyncGhosts() {
    for (Region& g : regions) {
      for (int i = 0; i < g.capacity; ++i) {
        int slot = g.ghostOf[static_cast<size_t>(i)];
        if (slot < 0) continue;
        const dtCrowdAgent* from = CrowdAgent(agents[static_cast<size_t>(slot)]);
        dtCrowdAgent* ghost = g.crowd->getEditableAgent(i);
        dtVcopy(ghost->npos, from->npos);
        dtVcopy(ghost->vel, from->vel);
        dtVcopy(ghost->nvel, from->nvel);
        dtVcopy(ghost->dvel, from->dvel);
        ghost->params.maxSpeed = from->params.maxSpeed;
        ghost->targetState = DT_CROWDAGENT_TARGET_VELOCITY;
        dtVcopy(ghost->targetPos, from->dvel);
      }
    }
  }

  // Distance along the corner list to the target, when the target is among the corners.
  float GoalDistance(const Agent& a, const dtCrowdAgent* ag) const {
    if (dtVdistSqr(ag->corridor.getTarget(), Ptr(a.target)) > 0.05f * 0.05f) return FLT_MAX;
    if (ag->ncorners == 0) return dtVdist(ag->npos, Ptr(a.target));
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) return FLT_MAX;
    float d = dtVdist(ag->npos, &ag->cornerVerts[0]);
    for (int i = 1; i < ag->ncorners; ++i) d += dtVdist(&ag->cornerVerts[(i - 1) * 3], &ag->cornerVerts[i * 3]);
    return d;
  }

  bool SetDestination(Agent& a, Vector3 point) {
    a.requested = point;
    const NavMesh::Impl* m = Mesh();
    if (!m || a.crowdIndex < 0) return false;
    const dtCrowdAgent* ag = CrowdAgent(a);
    // Only the agent's own connected part of the mesh is considered: an unreachable point becomes
    // the nearest reachable one before any path search starts.
    uint32_t component = m->Component(ag->corridor.getFirstPoly());
    float pos[3];
    dtPolyRef ref = m->NearestInComponent(Ptr(point), component, m->onMeshExtents, pos);
    if (!ref) return false;
    bool partial = !m->WithinOnMeshTolerance(Ptr(point), pos);
    bool sameTarget = a.hasTarget && ref == a.targetRef && dtVdistSqr(pos, Ptr(a.target)) < 1e-4f;
    if (sameTarget && !a.arrived && ag->targetState != DT_CROWDAGENT_TARGET_NONE &&
        ag->targetState != DT_CROWDAGENT_TARGET_FAILED) {
      return true;
    }
    if (sameTarget && a.arrived && dtVdist(ag->npos, pos) <= std::max(a.params.stoppingDistance, kArriveEpsilon)) {
      return true;
    }
    if (!CrowdOf(a)->requestMoveTarget(a.crowdIndex, ref, pos)) return false;
    a.hasTarget = true;
    a.arrived = false;
    a.targetPartial = partial;
    a.target = Vec(pos);
    a.targetRef = ref;
    a.windowStart = -1;
    return true;
  }

  void Arrive(Agent& a) {
    a.arrived = true;
    CrowdOf(a)->resetMoveTarget(a.crowdIndex);
    dtCrowdAgent* ag = EditableCrowdAgent(a);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    a.velocity = Vector3::Zero();
  }

  void ResetPath(Agent& a) {
    a.hasTarget = false;
    a.arrived = false;
    a.targetPartial = false;
    a.targetRef = 0;
    if (a.crowdIndex >= 0) CrowdOf(a)->resetMoveTarget(a.crowdIndex);
  }

  void Step(float dt) {
    if (regions.size() > 1) SyncGhosts();
    for (Region& g : regions) StepRegion(g, dt);
    if (regions.size() > 1) {
      HandOverAndMirror();
      if (needsResplit) Rebuild(capacity * 2, crowdRadius, false);
    }
  }

  void StepRegion(Region& g, float dt) {
    // Speed limits first: stopped agents brake to a stand, agents that see their target brake so as
    // to stand still at the stopping distance.
    for (int i = 0; i < g.capacity; ++i) {
      int slot = g.slotOfIndex[static_cast<size_t>(i)];
      if (slot < 0) continue;
      Agent& a = agents[static_cast<size_t>(slot)];
      dtCrowdAgent* ag = g.crowd->getEditableAgent(i);
      float v = a.stopped ? 0.0f : a.params.speed;
      if (v > 0 && a.hasTarget && !a.arrived) {
        float d = GoalDistance(a, ag);
        if (d < FLT_MAX) {
          float s = std::max(d - a.params.stoppingDistance, 0.0f);
          v = std::min(v, std::sqrt(2.0f * kBrakingShare * a.params.acceleration * s));
        }
      }
      ag->params.maxSpeed = v;
    }
    g.crowd->update(dt, nullptr);
    for (int i = 0; i < g.capacity; ++i) {
      int slot = g.slotOfIndex[static_cast<size_t>(i)];
      if (slot < 0) continue;
      Agent& a = agents[static_cast<size_t>(slot)];
      const dtCrowdAgent* ag = g.crowd->getAgent(i);
      a.position = Vec(ag->npos);
      a.velocity = Vec(ag->vel);
      if (a.hasTarget && !a.arrived) {
        if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
          ResetPath(a);
        } else if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
          float d = GoalDistance(a, ag);
          if (d <= std::max(a.params.stoppingDistance, kArriveEpsilon)) {
            Arrive(a);
          } else if (d <= a.params.stoppingDistance + 4 * a.params.radius && ag->params.maxSpeed > 0) {
            UpdateStallWindow(a, ag, d, dt);
          } else {
            a.windowStart = -1;
          }
        }
      }
      Vector3 flat(a.velocity.x, 0, a.velocity.z);
      if (flat.SqrMagnitude() > kFacingMinSpeed * kFacingMinSpeed) {
        a.rotation = Quaternion::RotateTowards(a.rotation, Quaternion::LookRotation(flat),
                                               a.params.angularSpeed * dt);
      }
    }
  }

  bool LeansOnNeighbourBoundForTheSameSpot(const Agent& a, const dtCrowdAgent* ag, float nearZone) const {
    const Region& g = regions[static_cast<size_t>(a.region)];
    for (int i = 0; i < ag->nneis; ++i) {
      const dtCrowdAgent* n = g.crowd->getAgent(ag->neis[i].idx);
      float reach = ag->params.radius + n->params.radius + kContactSlack;
      if (dtVdist2DSqr(ag->npos, n->npos) > reach * reach) continue;
      size_t idx = static_cast<size_t>(ag->neis[i].idx);
      int slot = g.slotOfIndex[idx] >= 0 ? g.slotOfIndex[idx] : g.ghostOf[idx];
      if (slot < 0) continue;
      const Agent& other = agents[slot];
      Vector3 anchor = other.hasTarget ? other.target : other.position;
      float near = nearZone + n->params.radius;
      if (dtVdist2DSqr(Ptr(anchor), Ptr(a.target)) <= near * near) return true;
    }
    return false;
  }

  void UpdateStallWindow(Agent& a, const dtCrowdAgent* ag, float d, float dt) {
    if (!LeansOnNeighbourBoundForTheSameSpot(a, ag, a.params.stoppingDistance + 4 * a.params.radius)) {
      a.windowStart = -1;
      return;
    }
    if (a.windowStart < 0) {
      a.windowStart = d;
      a.windowTime = 0;
      a.windowExpected = 0;
      return;
    }
    // The speed this step asked for, with dtCrowd's own slow-down within two radii of the target.
    float slowDown = a.params.radius > 0 ? std::min(1.0f, d / (2 * a.params.radius)) : 1.0f;
    a.windowExpected += ag->params.maxSpeed * slowDown * dt;
    a.windowTime += dt;
    if (a.windowTime < kStallSeconds) return;
    if (a.windowStart - d < kStallShare * a.windowExpected) {
      Arrive(a);
    } else {
      a.windowStart = -1;
    }
  }

  float RemainingDistance(const Agent& a) const {
    if (!a.hasTarget) return 0;
    if (a.arrived || a.crowdIndex < 0) return Vector3::Distance(a.position, a.target);
    const dtCrowdAgent* ag = CrowdAgent(a);
    if (Pending(ag->targetState)) return std::numeric_limits<float>::infinity();
    float d = GoalDistance(a, ag);
    if (d < FLT_MAX) return d;
    const NavMesh::Impl* m = Mesh();
    float corners[kMaxRemainingCorners * 3];
    int ncorners = 0;
    int npath = std::min(ag->corridor.getPathCount(), kMaxRemainingPolys);
    m->query->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(), npath, corners,
                               nullptr, nullptr, &ncorners, kMaxRemainingCorners);
    float total = 0;
    const float* prev = ag->npos;
    for (int i = 0; i < ncorners; ++i) {
      total += dtVdist(prev, &corners[i * 3]);
      prev = &corners[i * 3];
    }
    // A corridor that does not yet reach the target (long paths are planned in pieces).
    return total + dtVdist(prev, Ptr(a.target));
  }
};

// ---- NavCrowd ------------------------------------------------------------------------------------

NavCrowd::NavCrowd(NavMeshPtr mesh) : impl_(std::make_unique<Impl>()) { SetNavMesh(std::move(mesh)); }
NavCrowd::~NavCrowd() = default;

void NavCrowd::SetNavMesh(NavMeshPtr mesh) {
  impl_->mesh = std::move(mesh);
  impl_->Rebuild(std::max(impl_->capacity, kInitialCapacity), impl_->crowdRadius, true);
}

const NavMeshPtr& NavCrowd::navMesh() const { return impl_->mesh; }

NavAgent NavCrowd::CreateAgent(Vector3 position, const NavAgentParams& params, Quaternion rotation) {
  Impl& im = *impl_;
  uint32_t slot;
  if (!im.freeSlots.empty()) {
    slot = im.freeSlots.back();
    im.freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(im.agents.size());
    im.agents.emplace_back();
  }
  Impl::Agent& a = im.agents[slot];
  uint32_t generation = a.generation;
  a = Impl::Agent{};
  a.generation = generation;
  a.alive = true;
  a.enabled = true;
  a.params = params;
  a.position = position;
  a.rotation = rotation;
  ++im.alive;
  im.Place(slot);
  return NavAgent(this, slot, generation);
}

void NavCrowd::Update(float dt) {
  Impl& im = *impl_;
  if (im.regions.empty() || !(dt > 0)) return;
  int steps = std::clamp(static_cast<int>(std::ceil(dt / kMaxSubstep)), 1, kMaxSubsteps);
  for (int i = 0; i < steps; ++i) im.Step(dt / steps);
}

int NavCrowd::agentCount() const { return impl_->alive; }

// ---- NavAgent ------------------------------------------------------------------------------------

#define FL_AGENT_OR(fallback)                                                            \
  NavCrowd::Impl::Agent* a = crowd_ ? crowd_->impl_->Find(slot_, generation_) : nullptr; \
  if (!a) return fallback

bool NavAgent::valid() const {
  return crowd_ && crowd_->impl_->Find(slot_, generation_) != nullptr;
}

bool NavAgent::enabled() const {
  FL_AGENT_OR(false);
  return a->enabled;
}

void NavAgent::SetEnabled(bool on) {
  FL_AGENT_OR();
  if (on == a->enabled) return;
  a->enabled = on;
  if (on) {
    crowd_->impl_->Place(slot_);
  } else {
    crowd_->impl_->ResetPath(*a);
    crowd_->impl_->Unplace(*a);
  }
}

bool NavAgent::isOnNavMesh() const {
  FL_AGENT_OR(false);
  return a->crowdIndex >= 0;
}

bool NavAgent::SetDestination(Vector3 point) {
  FL_AGENT_OR(false);
  return crowd_->impl_->SetDestination(*a, point);
}

Vector3 NavAgent::destination() const {
  FL_AGENT_OR(Vector3{});
  return a->hasTarget ? a->target : a->position;
}

void NavAgent::ResetPath() {
  FL_AGENT_OR();
  crowd_->impl_->ResetPath(*a);
}

bool NavAgent::isStopped() const {
  FL_AGENT_OR(false);
  return a->stopped;
}

void NavAgent::SetStopped(bool stopped) {
  FL_AGENT_OR();
  a->stopped = stopped;
}

const NavAgentParams& NavAgent::params() const {
  static const NavAgentParams kDefaults;
  FL_AGENT_OR(kDefaults);
  return a->params;
}

void NavAgent::SetParams(const NavAgentParams& p) {
  FL_AGENT_OR();
  a->params = p;
  crowd_->impl_->ApplyParams(*a);
}

float NavAgent::speed() const { return params().speed; }
float NavAgent::acceleration() const { return params().acceleration; }
float NavAgent::angularSpeed() const { return params().angularSpeed; }
float NavAgent::stoppingDistance() const { return params().stoppingDistance; }
float NavAgent::radius() const { return params().radius; }
float NavAgent::height() const { return params().height; }

void NavAgent::SetSpeed(float v) {
  FL_AGENT_OR();
  a->params.speed = std::max(v, 0.0f);
}

void NavAgent::SetAcceleration(float v) {
  FL_AGENT_OR();
  a->params.acceleration = std::max(v, 0.0f);
  crowd_->impl_->ApplyParams(*a);
}

void NavAgent::SetAngularSpeed(float v) {
  FL_AGENT_OR();
  a->params.angularSpeed = std::max(v, 0.0f);
}

void NavAgent::SetStoppingDistance(float v) {
  FL_AGENT_OR();
  a->params.stoppingDistance = std::max(v, 0.0f);
}

void NavAgent::SetRadius(float v) {
  FL_AGENT_OR();
  a->params.radius = std::max(v, 0.0f);
  crowd_->impl_->ApplyParams(*a);
}

void NavAgent::SetHeight(float v) {
  FL_AGENT_OR();
  a->params.height = std::max(v, 0.01f);
  crowd_->impl_->ApplyParams(*a);
}

bool NavAgent::hasPath() const {
  FL_AGENT_OR(false);
  return a->hasTarget && !a->arrived && a->crowdIndex >= 0;
}

bool NavAgent::pathPending() const {
  FL_AGENT_OR(false);
  if (!a->hasTarget || a->arrived || a->crowdIndex < 0) return false;
  return Pending(crowd_->impl_->CrowdAgent(*a)->targetState);
}

NavMeshPathStatus NavAgent::pathStatus() const {
  FL_AGENT_OR(NavMeshPathStatus::Invalid);
  if (!a->hasTarget) return NavMeshPathStatus::Invalid;
  bool partial = a->targetPartial;
  if (a->crowdIndex >= 0 && !a->arrived) partial |= crowd_->impl_->CrowdAgent(*a)->partial;
  return partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
}

float NavAgent::remainingDistance() const {
  FL_AGENT_OR(0.0f);
  return crowd_->impl_->RemainingDistance(*a);
}

Vector3 NavAgent::position() const {
  FL_AGENT_OR(Vector3{});
  return a->position;
}

Vector3 NavAgent::velocity() const {
  FL_AGENT_OR(Vector3{});
  return a->velocity;
}

Quaternion NavAgent::rotation() const {
  FL_AGENT_OR(Quaternion::Identity());
  return a->rotation;
}

void NavAgent::SetRotation(Quaternion r) {
  FL_AGENT_OR();
  a->rotation = r;
}

bool NavAgent::Warp(Vector3 point) {
  FL_AGENT_OR(false);
  NavCrowd::Impl& im = *crowd_->impl_;
  if (!a->enabled) {
    a->position = point;
    return false;
  }
  const NavMesh::Impl* m = im.Mesh();
  float ext[3], nearest[3];
  NavCrowd::Impl::PlacementExtents(a->params, ext);
  if (!m || !m->Nearest(&point.x, ext, nearest)) return false;
  im.ResetPath(*a);
  im.Unplace(*a);
  a->position = point;
  return im.Place(slot_);
}

void NavAgent::Destroy() {
  FL_AGENT_OR();
  NavCrowd::Impl& im = *crowd_->impl_;
  im.Unplace(*a);
  a->alive = false;
  a->enabled = false;
  ++a->generation;
  --im.alive;
  im.freeSlots.push_back(slot_);
}

#undef FL_AGENT_OR

}  // namespace fl
