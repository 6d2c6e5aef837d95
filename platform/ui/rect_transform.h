// RectTransform: the rectangle of a UI object inside its parent's rectangle.
//
// Contract:
// - Canvas space: units of the canvas's reference resolution (a 1280 x 720 canvas scaled to the
//   screen), origin at the bottom-left, y up.
// - The anchors (anchorMin, anchorMax, 0..1 of the parent's rectangle) mark a region of the
//   parent; sizeDelta is how much larger than that region the rectangle is; pivot (0..1 of the
//   own rectangle) is the point that sits at anchoredPosition from the anchors' reference point
//   (the anchor region's point at the pivot's fraction). With both anchors equal, sizeDelta is
//   simply the size and anchoredPosition the pivot's offset from the anchor point.
// - The UI system lays every active canvas out once at the start of the frame and again before
//   drawing; rect() and screenRect() hold the last result. A UI object without a RectTransform
//   takes its parent's rectangle (a grouping object); the canvas object itself always covers the
//   whole canvas. The transform's own position, rotation and scale are not used by the UI.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace fl {

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;
  Vector2 sizeDelta{100, 100};

  // The last layout: canvas units, and screen pixels (origin bottom-left, y up).
  const Rect& rect() const { return rect_; }
  const Rect& screenRect() const { return screenRect_; }

  // The rectangle this transform gives inside `parent` (both in canvas units).
  Rect Place(const Rect& parent) const;

  // UI system use.
  void SetLayout(const Rect& canvasRect, const Rect& screenRect) {
    rect_ = canvasRect;
    screenRect_ = screenRect;
  }

  static void Describe(TypeBuilder<RectTransform>& t);

 private:
  Rect rect_;
  Rect screenRect_;
};

// The rectangle given by anchors, pivot, position and size inside `parent`.
Rect LayoutRect(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
                Vector2 sizeDelta);

}  // namespace fl
