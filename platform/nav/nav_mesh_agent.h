// NavMeshAgent: the component that walks its object over the scene's navigation mesh.
//
// Contract:
// - The agent belongs to the engine's NavigationSystem service. While the component is enabled on
//   an active object it is one agent of the service's crowd; disabling it (or deactivating or
//   destroying the object) takes it out and forgets its path; enabling it again places it anew at
//   the object's position.
// - Placement: the object's position minus `baseOffset` along world up is snapped to the nearest
//   mesh point within reach. When there is none (no mesh yet, or the object stands too far from
//   it) isOnNavMesh() is false and the agent is inert: SetDestination fails and the object is not
//   moved. It is placed as soon as a mesh arrives or the object is moved near the mesh.
// - Each frame the service copies the public fields to the agent, steps the crowd and writes the
//   object's position (and, while it walks, its facing: yaw towards the walking direction at
//   angularSpeed) back to the transform. Fields therefore take effect in the frame they are set.
// - Moving the object's transform from outside (a teleport) warps the agent there; Warp(point)
//   does the same on purpose and reports whether a mesh point was found.
// - `isStopped` brakes the agent to a stand and holds it while keeping the path; clearing it
//   resumes. The agent arrives within stoppingDistance of the destination (slowing down on the way
//   in) and then stands still: hasPath() turns false and velocity() is zero.
// - A destination off the mesh or on a part of the mesh the agent cannot reach is replaced by the
//   nearest reachable point; pathStatus() is then Partial.
#pragma once

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/nav/navigation.h"

namespace fl {

class NavigationSystem;

class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;            // top speed, m/s
  float acceleration = 8.0f;     // m/s^2, also the braking rate
  float angularSpeed = 120.0f;   // degrees per second of turning while walking
  float stoppingDistance = 0.0f; // arrival distance from the destination, m
  float radius = 0.5f;           // body radius for avoidance, m
  float height = 2.0f;           // body height, m
  float baseOffset = 0.0f;       // object origin above the agent's feet, m
  bool isStopped = false;        // brake and hold while keeping the path
  // Steering around other agents, and what it costs ("None", "LowQuality", "MediumQuality",
  // "GoodQuality", "HighQuality" in scene files).
  ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::MediumQuality;

  static void Describe(TypeBuilder<NavMeshAgent>& t);

  // Sends the agent towards `target`; false when the agent is not on the mesh.
  bool SetDestination(Vector3 target);
  // The resolved destination (the nearest reachable point of the last target); the agent's position
  // without one.
  Vector3 destination() const;
  void ResetPath();
  // Puts the agent (and its object) at the nearest mesh point of `position`; false, with nothing
  // moved, when no mesh is within reach.
  bool Warp(Vector3 position);

  bool isOnNavMesh() const;
  bool hasPath() const;
  bool pathPending() const;
  NavMeshPathStatus pathStatus() const;
  float remainingDistance() const;
  Vector3 velocity() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationSystem;
  NavAgentParams Params() const;
  Vector3 FeetOf(Vector3 objectPosition) const { return objectPosition - Vector3::Up() * baseOffset; }
  // Service side, once per frame around the crowd update.
  // Asks the memory for the fields the exchange reads (the link to the object, the public fields,
  // the handle and the version) without waiting; the service calls it a few agents ahead. Always
  // inlined: a call to a function that only prefetches counts as free of effects to the optimiser.
  [[gnu::always_inline]] void PrefetchForSync() const {
    __builtin_prefetch(this);
    __builtin_prefetch(&speed);
    __builtin_prefetch(&writtenVersion_);
  }
  void PushToAgent();
  void PullFromAgent();
  void WriteTransform();

  NavigationSystem* system_ = nullptr;
  NavAgent agent_;
  uint64_t writtenVersion_ = 0;
};

}  // namespace fl
