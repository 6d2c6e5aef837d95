/*
 * Moves an object along a list of waypoint transforms, one frame at a time. OnFrame gathers the
 * live waypoints, spends the distance the frame allows on them, writes the new position, and then
 * hands the direction of travel to FaceTowards and the outcome to SetMoving. currentWaypoint and
 * finished_ carry the progress from frame to frame, while points_ is scratch that CollectPoints
 * must refill before it is read.
 */
#include "platform/paths/path_follower.h"

#include <cmath>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"

namespace fl {

namespace {
// Shortest length that still gives a usable direction. Arrival itself is decided by comparing the
// distance with the frame's budget.
constexpr float kArrived = 1e-5f;
}

void PathFollower::Describe(TypeBuilder<PathFollower>& t) {
  t.Field("waypoints", &PathFollower::waypoints);
  t.Field("path", &PathFollower::path);
  t.Field("speed", &PathFollower::speed);
  t.Field("turnSpeed", &PathFollower::turnSpeed);
  t.Field("loop", &PathFollower::loop);
  t.Field("followHeight", &PathFollower::followHeight);
  t.Field("currentWaypoint", &PathFollower::currentWaypoint);
  t.Field("animator", &PathFollower::animator);
  t.Field("movingBool", &PathFollower::movingBool);
}

void PathFollower::CollectPoints() const {
  points_.clear();
  if (!waypoints.empty()) {
    for (const Ref<SceneObject>& w : waypoints)
      if (SceneObject* o = w.get()) points_.push_back(&o->transform());
  } else if (SceneObject* p = path.get()) {
    for (Transform* c : p->transform().children())
      if (!c->object().IsDestroyed()) points_.push_back(c);
  }
}

int PathFollower::waypointCount() const {
  CollectPoints();
  return static_cast<int>(points_.size());
}

Vector3 PathFollower::WaypointPosition(int i) const {
  CollectPoints();
  if (i < 0 || i >= static_cast<int>(points_.size())) return transform().position();
  return points_[static_cast<size_t>(i)]->position();
}

void PathFollower::Restart() {
  currentWaypoint = 0;
  finished_ = false;
}

void PathFollower::OnStart() {
  target_ = animator.get() ? animator.get() : object().GetComponentInChildren<Animator>(true);
}

void PathFollower::OnFrame() {
  CollectPoints();
  int n = static_cast<int>(points_.size());
  if (n == 0 || finished_) {
    SetMoving(false);
    return;
  }
  // The list can shrink between frames, which may leave the index past its end.
  if (currentWaypoint < 0 || currentWaypoint >= n) currentWaypoint = 0;
  float dt = time().deltaTime;
  Vector3 pos = transform().position();
  auto targetOf = [&](int i) {
    Vector3 p = points_[static_cast<size_t>(i)]->position();
    if (!followHeight) p.y = pos.y;
    return p;
  };
  // Distance this frame may cover. At speed 2 and dt 0.1 it is 0.2: a waypoint 0.05 away is
  // reached and 0.15 goes toward the next.
  float budget = std::max(0.0f, speed) * dt;
  Vector3 heading;
  // Reach as many waypoints as this frame's distance covers (all of them at most once).
  for (int hops = 0; hops <= n && !finished_; ++hops) {
    Vector3 to = targetOf(currentWaypoint) - pos;
    float d = to.Magnitude();
    if (d > kArrived) heading = to / d;
    if (d > budget) {
      // d exceeds a budget of at least 0 here, so the divisor is positive.
      if (budget > 0) pos += to * (budget / d);
      break;
    }
    pos = targetOf(currentWaypoint);
    budget -= d;
    if (currentWaypoint + 1 < n) {
      ++currentWaypoint;
    } else if (loop) {
      // When all waypoints coincide no budget is spent, and the hop limit is what ends the loop.
      currentWaypoint = 0;
    } else {
      finished_ = true;
    }
  }
  if (!(transform().position() == pos)) transform().SetPosition(pos);
  if (!finished_) {
    // Face the waypoint now ahead (the segment just finished when standing on a waypoint).
    Vector3 ahead = targetOf(currentWaypoint) - pos;
    if (ahead.Magnitude() > kArrived) heading = ahead.Normalized();
  }
  FaceTowards(heading, dt);
  SetMoving(!finished_);
}

void PathFollower::FaceTowards(Vector3 direction, float dt) {
  direction.y = 0;
  if (direction.Magnitude() <= kArrived || (dt <= 0 && turnSpeed > 0)) return;
  // Yaw 0 looks along +z, so x comes first: direction (1, 0, 0) gives 90 degrees.
  float yaw = std::atan2(direction.x, direction.z) * kRad2Deg;
  Vector3 e = transform().eulerAngles();
  float next = turnSpeed > 0 ? Mathf::MoveTowardsAngle(e.y, yaw, turnSpeed * dt) : yaw;
  if (std::fabs(Mathf::DeltaAngle(e.y, next)) < 1e-6f) return;
  transform().SetEulerAngles({e.x, next, e.z});
}

void PathFollower::OnDisable() { SetMoving(false); }

void PathFollower::SetMoving(bool on) {
  int state = on ? 1 : 0;
  // movingState_ starts at -1, so the first call gets through whichever state it brings.
  if (state == movingState_) return;
  movingState_ = state;
  if (movingBool.empty()) return;
  if (Animator* a = target_.get()) a->SetBool(movingBool, on);
}

FL_REGISTER_COMPONENT(PathFollower)

}  // namespace fl
