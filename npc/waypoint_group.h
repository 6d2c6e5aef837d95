// WaypointGroup: a patrol route. Its waypoints are the group object's children, in child order,
// collected at start; an NPC's `AI.waypointGroup` points at the group.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

class WaypointGroup : public fl::Component {
 public:
  std::vector<fl::Ref<fl::SceneObject>> wayPoints;
  bool drawWaypoints = true;  // editor drawing only

  // The route as the children stand now; also run at creation so that NPCs that start first see it.
  void CollectWaypoints();
  void OnCreate() override { CollectWaypoints(); }
  void OnStart() override { CollectWaypoints(); }

  // Index of `point` in the route, or -1.
  int IndexOf(const fl::SceneObject* point) const;

  static void Describe(fl::TypeBuilder<WaypointGroup>& t);
};
