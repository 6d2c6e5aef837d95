/*
 * Computes a UI rectangle from its parent's rectangle, with Place passing the component's own
 * fields to LayoutRect.
 */
#include "platform/ui/rect_transform.h"

namespace fl {

Rect LayoutRect(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
                Vector2 sizeDelta) {
  Vector2 aMin{parent.x + parent.width * anchorMin.x, parent.y + parent.height * anchorMin.y};
  Vector2 aMax{parent.x + parent.width * anchorMax.x, parent.y + parent.height * anchorMax.y};
  // sizeDelta is added to the anchor region: in a 1280 x 720 parent at the origin, anchors 0 and 1
  // with sizeDelta (-20, -20), a centred pivot and no offset give 1260 x 700 at (10, 10).
  Vector2 size{aMax.x - aMin.x + sizeDelta.x, aMax.y - aMin.y + sizeDelta.y};
  Vector2 reference{aMin.x + (aMax.x - aMin.x) * pivot.x, aMin.y + (aMax.y - aMin.y) * pivot.y};
  Vector2 pivotAt = reference + anchoredPosition;
  return {pivotAt.x - size.x * pivot.x, pivotAt.y - size.y * pivot.y, size.x, size.y};
}

Rect RectTransform::Place(const Rect& parent) const {
  return LayoutRect(parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
}

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
  t.Field("anchorMin", &RectTransform::anchorMin);
  t.Field("anchorMax", &RectTransform::anchorMax);
  t.Field("pivot", &RectTransform::pivot);
  t.Field("anchoredPosition", &RectTransform::anchoredPosition);
  t.Field("sizeDelta", &RectTransform::sizeDelta);
}

FL_REGISTER_COMPONENT(RectTransform)

}  // namespace fl
