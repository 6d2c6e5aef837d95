// Canvas: the root of a screen-space UI tree, scaled from a reference resolution to the screen.
//
// Contract:
// - The canvas covers the whole screen. Its scale factor (screen pixels per canvas unit) is
//   exp(lerp(ln(screenW / refW), ln(screenH / refH), matchWidthOrHeight)): with the default match of
//   0.5 a 1280 x 720 canvas fills a 1280 x 720 screen 1:1 and grows by the geometric mean of the
//   width and height ratios on other screens, so a wide phone keeps the layout's proportions
//   between its width and height.
// - Canvases draw in ascending sortOrder, equal orders in hierarchy order; inside a canvas,
//   objects draw in hierarchy order (a parent before its children, children in order), so later
//   objects cover earlier ones and take the pointer first. A Canvas below another Canvas is part
//   of the outer one's tree.
// - A canvas counts while it is enabled on an active object; it registers with the UI system
//   (when the engine has one) on enable and leaves it on disable.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace fl {

class Canvas : public Component {
 public:
  Vector2 referenceResolution{1280, 720};
  float matchWidthOrHeight = 0.5f;
  int sortOrder = 0;

  // The last layout: screen pixels per canvas unit and the canvas size in canvas units.
  float scaleFactor() const { return scale_; }
  Vector2 size() const { return size_; }

  void OnEnable() override;
  void OnDisable() override;

  // UI system use.
  void SetLayout(float scale, Vector2 size) {
    scale_ = scale;
    size_ = size;
  }

  static void Describe(TypeBuilder<Canvas>& t);

 private:
  float scale_ = 1;
  Vector2 size_{1280, 720};
};

float CanvasScaleFactor(Vector2 screen, Vector2 reference, float matchWidthOrHeight);

}  // namespace fl
