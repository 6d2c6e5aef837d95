/*
 * Lists the object's direct children as a route and finds points in it by identity.
 */
#include "npc/waypoint_group.h"

FL_REGISTER_COMPONENT(WaypointGroup)

void WaypointGroup::Describe(fl::TypeBuilder<WaypointGroup>& t) {
  t.Field("drawWaypoints", &WaypointGroup::drawWaypoints);
}

void WaypointGroup::CollectWaypoints() {
  // Collecting runs more than once; without this the points would be duplicated.
  wayPoints.clear();
  for (fl::Transform* child : transform().children()) wayPoints.emplace_back(&child->object());
}

int WaypointGroup::IndexOf(const fl::SceneObject* point) const {
  for (size_t i = 0; i < wayPoints.size(); ++i)
    if (wayPoints[i].get() == point) return static_cast<int>(i);
  return -1;
}
