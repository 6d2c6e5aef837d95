// NavCrowd on DetourCrowd: agent slots with stable handles over a dtCrowd that grows on demand, plus
// what dtCrowd leaves to its user: reachability-checked destinations, braking to the stopping
// distance, arrival, stop/resume, warps and facing.
//
// dtCrowd keeps agents in fixed slots (crowd indices); our slots (handles) map onto them and survive
// a rebuild of the crowd, which happens when it runs out of room, when an agent is larger than the
// crowd was set up for, and when the mesh changes.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourPathQueue.h>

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
constexpr int kMaxRemainingPolys = 256;
constexpr int kMaxRemainingCorners = 256;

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

// What dtCrowd does for a walking agent beyond following its corridor: turns anticipated, the
// corridor shortcut by sight and by local search, and (unless the agent asks for none) avoidance.
unsigned char WalkingFlags(const NavAgentParams& p) {
  unsigned char flags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  if (p.obstacleAvoidanceType != ObstacleAvoidanceType::None) flags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  return flags;
}
// An agent held at zero speed: none of it (see Step).
constexpr unsigned char kStandingFlags = 0;
// A standing agent's neighbour search reaches this far beyond the widest possible contact.
constexpr float kStandingContactSlack = 0.1f;

}  // namespace

struct NavCrowd::Impl {
  struct Agent {
    uint32_t generation = 1;
    bool alive = false;
    bool enabled = false;
    int crowdIndex = -1;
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
    // Parked: standing at rest on its way, the agent is held in dtCrowd by a zero velocity request
    // instead of its path, so that no corners are found for it every step; its corridor waits here
    // until it walks again (see Park).
    bool parked = false;
    bool parkedPartial = false;
    std::vector<dtPolyRef> parkedPath;
    Vector3 parkedCorridorTarget, parkedRequestPos;
    dtPolyRef parkedRequestRef = 0;
  };

  NavMeshPtr mesh;
  dtCrowd* crowd = nullptr;
  int capacity = 0;
  float crowdRadius = kMinCrowdRadius;
  // The largest radius of the agents placed since the crowd was built (never less than any placed
  // agent's): how far a standing agent must look to find all that can touch it.
  float widestRadius = 0;
  int placed = 0;
  std::vector<Agent> agents;
  std::vector<uint32_t> freeSlots;
  std::vector<int> slotOfIndex;
  int alive = 0;

  ~Impl() { dtFreeCrowd(crowd); }

  const NavMesh::Impl* Mesh() const { return mesh && mesh->impl().nav ? &mesh->impl() : nullptr; }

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
    SetSteering(p, a, p.maxSpeed > 0);
    p.pathOptimizationRange = std::max(a.params.radius * 30.0f, 2.0f);
    // No separation steering: it pushes agents apart over the whole query range (metres), so agents
    // bound for nearby spots settle off their targets. Avoidance and collision handling keep bodies apart.
    p.separationWeight = 0.0f;
    // The qualities are the parameter sets of SetAvoidanceParams, cheapest first.
    if (a.params.obstacleAvoidanceType != ObstacleAvoidanceType::None)
      p.obstacleAvoidanceType = static_cast<unsigned char>(static_cast<int>(a.params.obstacleAvoidanceType) - 1);
    p.queryFilterType = 0;
    return p;
  }

  // What dtCrowd does for the agent besides following its corridor and keeping clear of others,
  // and how far it looks for neighbours: a walking agent avoids those within 8 radii; a standing
  // one needs only those that can touch it, for collision handling (see Step).
  void SetSteering(dtCrowdAgentParams& p, const Agent& a, bool walking) const {
    p.updateFlags = walking ? WalkingFlags(a.params) : kStandingFlags;
    p.collisionQueryRange = walking ? std::max(a.params.radius * 8.0f, 1.0f)
                                    : a.params.radius + widestRadius + kStandingContactSlack;
  }

  static void PlacementExtents(const NavAgentParams& p, float* ext) {
    ext[0] = ext[2] = std::max(2.0f * p.radius, 1.0f);
    ext[1] = std::max(p.height, 1.0f);
  }

  // Recreates the dtCrowd. With `placeAll` every enabled agent is placed anew (a new mesh); otherwise
  // only agents that were in the old crowd move over, keeping their velocities.
  void Rebuild(int newCapacity, float newRadius, bool placeAll) {
    struct Saved {
      uint32_t slot;
      Vector3 velocity;
    };
    std::vector<Saved> saved;
    for (uint32_t s = 0; s < agents.size(); ++s) {
      Agent& a = agents[s];
      if (!a.alive || !a.enabled) continue;
      if (a.crowdIndex >= 0 || placeAll) {
        saved.push_back({s, a.velocity});
        newRadius = std::max(newRadius, a.params.radius);
      }
      a.crowdIndex = -1;
    }
    dtFreeCrowd(crowd);
    crowd = nullptr;
    placed = 0;
    widestRadius = 0;
    slotOfIndex.clear();
    capacity = 0;
    crowdRadius = std::max(newRadius, kMinCrowdRadius);
    const NavMesh::Impl* m = Mesh();
    if (!m) return;
    while (newCapacity < static_cast<int>(saved.size()) + 1) newCapacity *= 2;
    crowd = dtAllocCrowd();
    if (!crowd || !crowd->init(newCapacity, crowdRadius, m->nav)) {
      dtFreeCrowd(crowd);
      crowd = nullptr;
      return;
    }
    SetAvoidanceParams(crowd);
    capacity = newCapacity;
    slotOfIndex.assign(capacity, -1);
    for (const Saved& sv : saved) {
      Agent& a = agents[sv.slot];
      if (!Place(sv.slot)) continue;
      if (!placeAll) dtVcopy(crowd->getEditableAgent(a.crowdIndex)->vel, Ptr(sv.velocity));
      if (a.hasTarget && !a.arrived) {
        a.hasTarget = false;
        SetDestination(a, a.requested);
      }
    }
  }

  // Adds an enabled agent to the crowd at the mesh point nearest its position.
  bool Place(uint32_t slot) {
    const NavMesh::Impl* m = Mesh();
    if (!m || agents[slot].crowdIndex >= 0) return false;
    float ext[3], nearest[3];
    PlacementExtents(agents[slot].params, ext);
    if (!m->Nearest(Ptr(agents[slot].position), ext, nearest)) return false;
    if (!crowd || placed >= capacity || agents[slot].params.radius > crowdRadius) {
      int cap = std::max(kInitialCapacity, placed >= capacity ? capacity * 2 : capacity);
      Rebuild(cap, std::max(crowdRadius, agents[slot].params.radius), false);
      if (!crowd) return false;
    }
    Agent& a = agents[slot];
    a.parked = false;
    widestRadius = std::max(widestRadius, a.params.radius);
    dtCrowdAgentParams p = MakeParams(a);
    int idx = crowd->addAgent(nearest, &p);
    if (idx < 0) return false;
    slotOfIndex[idx] = static_cast<int>(slot);
    a.crowdIndex = idx;
    ++placed;
    a.position = Vec(nearest);
    a.velocity = Vector3::Zero();
    return true;
  }

  void Unplace(Agent& a) {
    a.parked = false;
    if (a.crowdIndex < 0) return;
    crowd->removeAgent(a.crowdIndex);
    slotOfIndex[a.crowdIndex] = -1;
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
    widestRadius = std::max(widestRadius, a.params.radius);
    dtCrowdAgentParams p = MakeParams(a);
    crowd->updateAgentParameters(a.crowdIndex, &p);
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
    Unpark(a);
    const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex);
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
    if (!crowd->requestMoveTarget(a.crowdIndex, ref, pos)) return false;
    a.hasTarget = true;
    a.arrived = false;
    a.targetPartial = partial;
    a.target = Vec(pos);
    a.targetRef = ref;
    a.windowStart = -1;
    return true;
  }

  void Arrive(Agent& a) {
    a.parked = false;
    a.arrived = true;
    crowd->resetMoveTarget(a.crowdIndex);
    dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    a.velocity = Vector3::Zero();
  }

  void ResetPath(Agent& a) {
    a.parked = false;
    a.hasTarget = false;
    a.arrived = false;
    a.targetPartial = false;
    a.targetRef = 0;
    if (a.crowdIndex >= 0) crowd->resetMoveTarget(a.crowdIndex);
  }

  // A standing agent at rest whose path is ready gives dtCrowd a zero velocity request in its place:
  // dtCrowd then finds no corners and checks no target for it, and keeps it a one-polygon corridor
  // where it stands, while it still moves it by collisions and others still avoid it. Its path,
  // target and partial flag are kept here.
  void Park(Agent& a, dtCrowdAgent* ag) {
    const dtPolyRef* path = ag->corridor.getPath();
    a.parkedPath.assign(path, path + ag->corridor.getPathCount());
    a.parkedCorridorTarget = Vec(ag->corridor.getTarget());
    a.parkedRequestRef = ag->targetRef;
    a.parkedRequestPos = Vec(ag->targetPos);
    a.parkedPartial = ag->partial;
    const float still[3] = {0, 0, 0};
    crowd->requestMoveVelocity(a.crowdIndex, still);
    a.parked = true;
  }

  // Where along the kept path the agent stands now (collisions may have pushed it on); -1 when off it.
  static int ParkedPathStart(const Agent& a, const dtCrowdAgent* ag) {
    auto it = std::find(a.parkedPath.begin(), a.parkedPath.end(), ag->corridor.getFirstPoly());
    return it == a.parkedPath.end() ? -1 : static_cast<int>(it - a.parkedPath.begin());
  }

  // Gives a parked agent its path back as it was (from the polygon it stands on), or plans it anew
  // should it have been pushed off it.
  void Unpark(Agent& a) {
    if (!a.parked) return;
    a.parked = false;
    dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex);
    int start = ParkedPathStart(a, ag);
    if (start < 0) {
      crowd->requestMoveTarget(a.crowdIndex, a.parkedRequestRef, Ptr(a.parkedRequestPos));
      return;
    }
    ag->corridor.setCorridor(Ptr(a.parkedCorridorTarget), a.parkedPath.data() + start,
                             static_cast<int>(a.parkedPath.size()) - start);
    ag->targetRef = a.parkedRequestRef;
    dtVcopy(ag->targetPos, Ptr(a.parkedRequestPos));
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->partial = a.parkedPartial;
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
  }

  void Step(float dt) {
    // Speed limits first: stopped agents brake to a stand, agents that see their target brake so as
    // to stand still at the stopping distance.
    for (int i = 0; i < capacity; ++i) {
      int slot = slotOfIndex[i];
      if (slot < 0) continue;
      Agent& a = agents[slot];
      dtCrowdAgent* ag = crowd->getEditableAgent(i);
      float v = a.stopped ? 0.0f : a.params.speed;
      if (v > 0) Unpark(a);  // its corners, found before it parked, are where it stands
      if (v > 0 && a.hasTarget && !a.arrived) {
        float d = GoalDistance(a, ag);
        if (d < FLT_MAX) {
          float s = std::max(d - a.params.stoppingDistance, 0.0f);
          v = std::min(v, std::sqrt(2.0f * kBrakingShare * a.params.acceleration * s));
        }
      }
      ag->params.maxSpeed = v;
      // With no speed to give, steering has nothing to choose: avoidance samples only the zero
      // velocity and the desired velocity is zero too. A standing agent (most soldiers while they
      // fire) skips it and the path shortcuts, and costs what an obstacle costs: others still
      // avoid it and collisions still push it. Walking again restores its steering, and its wall
      // segments are gathered anew over the walking range.
      const bool wasStanding = ag->params.updateFlags == kStandingFlags;
      SetSteering(ag->params, a, v > 0);
      if (wasStanding && v > 0) ag->boundary.reset();
      if (v == 0 && !a.parked && a.hasTarget && !a.arrived && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
          ag->state == DT_CROWDAGENT_STATE_WALKING && dtVlenSqr(ag->vel) == 0) {
        Park(a, ag);
      }
    }
    crowd->update(dt, nullptr);
    for (int i = 0; i < capacity; ++i) {
      int slot = slotOfIndex[i];
      if (slot < 0) continue;
      Agent& a = agents[slot];
      const dtCrowdAgent* ag = crowd->getAgent(i);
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
    for (int i = 0; i < ag->nneis; ++i) {
      const dtCrowdAgent* n = crowd->getAgent(ag->neis[i].idx);
      float reach = ag->params.radius + n->params.radius + kContactSlack;
      if (dtVdist2DSqr(ag->npos, n->npos) > reach * reach) continue;
      int slot = slotOfIndex[ag->neis[i].idx];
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
    const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex);
    const dtPolyRef* path = ag->corridor.getPath();
    int npath = ag->corridor.getPathCount();
    const float* corridorTarget = ag->corridor.getTarget();
    if (a.parked) {
      int start = ParkedPathStart(a, ag);
      if (start < 0) return Vector3::Distance(a.position, a.target);
      path = a.parkedPath.data() + start;
      npath = static_cast<int>(a.parkedPath.size()) - start;
      corridorTarget = Ptr(a.parkedCorridorTarget);
    } else {
      if (Pending(ag->targetState)) return std::numeric_limits<float>::infinity();
      float d = GoalDistance(a, ag);
      if (d < FLT_MAX) return d;
    }
    const NavMesh::Impl* m = Mesh();
    float corners[kMaxRemainingCorners * 3];
    int ncorners = 0;
    npath = std::min(npath, kMaxRemainingPolys);
    m->query->findStraightPath(ag->npos, corridorTarget, path, npath, corners, nullptr, nullptr, &ncorners,
                               kMaxRemainingCorners);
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
  if (!im.crowd || !(dt > 0)) return;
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
  return Pending(crowd_->impl_->crowd->getAgent(a->crowdIndex)->targetState);
}

NavMeshPathStatus NavAgent::pathStatus() const {
  FL_AGENT_OR(NavMeshPathStatus::Invalid);
  if (!a->hasTarget) return NavMeshPathStatus::Invalid;
  bool partial = a->targetPartial;
  if (a->parked) partial |= a->parkedPartial;
  else if (a->crowdIndex >= 0 && !a->arrived) partial |= crowd_->impl_->crowd->getAgent(a->crowdIndex)->partial;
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
