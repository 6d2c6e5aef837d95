// Graphic: the base of the UI components that draw (Image, Text).
//
// Contract:
// - A graphic draws while it is enabled on an active object under an active Canvas, inside its
//   object's RectTransform rectangle, in the canvas's drawing order.
// - color tints what it draws; a Button (or touch button) on the object multiplies its own state
//   colour in on top (stateTint), without changing color.
// - raycastTarget: the graphic takes pointer hits. The topmost hit graphic decides which control
//   gets a touch: the nearest pointer handler (Button, touch control) on its object or above it.
//   A hit graphic under no handler still swallows the touch (a panel blocks what is behind it).
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace fl {

struct UIDrawList;

// Where and how large a graphic draws this frame.
struct GraphicFrame {
  Rect drawRect;      // screen pixels, origin top-left, y down (x, y = top-left corner)
  float scale = 1;    // screen pixels per canvas unit
  const char* source = "";  // object path, for the draw list
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  Color stateTint() const { return stateTint_; }
  void SetStateTint(Color c) { stateTint_ = c; }

  // Appends this frame's drawing.
  virtual void Emit(UIDrawList& out, const GraphicFrame& frame) const = 0;

  static void Describe(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::color);
    t.Field("raycastTarget", &Graphic::raycastTarget);
  }

 protected:
  Color TintedColor() const {
    return {color.r * stateTint_.r, color.g * stateTint_.g, color.b * stateTint_.b, color.a * stateTint_.a};
  }

 private:
  Color stateTint_ = Color::White();
};

}  // namespace fl
