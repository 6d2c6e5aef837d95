// PathFollower: walks its object along a list of waypoint objects, turning to face where it goes.
// The civilians of a level use it: switched on when the level is won, they run their paths.
//
// Contract:
// - Waypoints are `waypoints` (object paths, in order) or, when that list is empty, the children
//   of `path` in child order. Positions are read every frame, so moving waypoints are followed.
// - While enabled (`enabled`, the component switch), each frame step moves the object's world
//   position toward the current waypoint by `speed` x the frame's game time (nothing moves while
//   paused); distance left over when a waypoint is reached carries on toward the next one, so the
//   result does not depend on the frame rate beyond float rounding. The object starts toward
//   waypoint 0 (or `currentWaypoint` as set in the scene).
// - Height: with `followHeight` false the object keeps its own y and moves on the ground plane;
//   with it true it moves straight toward each waypoint in 3-D.
// - Facing: the object's yaw turns toward the horizontal direction of travel by at most
//   `turnSpeed` degrees per second (0 or less turns at once); pitch and roll are left as they are.
// - At the last waypoint it goes on to the first one when `loop` is set, else it stops there and
//   `finished()` turns true. Restart() heads for waypoint 0 again.
// - Animator flag: when `movingBool` is set, the Animator `animator` (an object path; if empty, the
//   first Animator on this object or below it) gets that bool true while the follower moves and
//   false once it stops (end of path, switched off, or no waypoints).
// - The follower moves the transform directly: a rigid body on the same object should be kinematic.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {

class Animator;

class PathFollower : public Component {
 public:
  std::vector<Ref<SceneObject>> waypoints;
  Ref<SceneObject> path;
  float speed = 2;         // metres per second
  float turnSpeed = 360;   // degrees per second
  bool loop = false;
  bool followHeight = false;
  int currentWaypoint = 0;
  Ref<Animator> animator;
  std::string movingBool;

  static void Describe(TypeBuilder<PathFollower>& t);

  bool finished() const { return finished_; }
  bool moving() const { return movingState_ == 1; }
  // Waypoints that exist right now (destroyed ones drop out of the list).
  int waypointCount() const;
  // World position of waypoint i (0..waypointCount()-1).
  Vector3 WaypointPosition(int i) const;
  void Restart();

  void OnStart() override;
  void OnFrame() override;
  void OnDisable() override;

 private:
  void CollectPoints() const;
  void SetMoving(bool on);
  void FaceTowards(Vector3 direction, float dt);

  bool finished_ = false;
  int movingState_ = -1;  // unknown, 0 stopped, 1 moving: the animator is told only of changes
  Ref<Animator> target_;
  mutable std::vector<Transform*> points_;
};

}  // namespace fl
