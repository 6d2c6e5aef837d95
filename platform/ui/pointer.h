// Pointer handlers: the UI components that take touches and mouse presses (Button, Slider and the touch
// controls of platform/input).
//
// Contract:
// - The UI system routes the frame's pointer events (Input::pointerEvents) at the start of the
//   frame, before any frame step reads input. A touch that begins goes to the handler under it
//   (see graphic.h: the topmost raycast graphic, then the nearest handler on its object or
//   above); that handler owns the finger until it ends, and gets its moves and its end wherever
//   they happen. Other fingers are independent: several controls can be held at once.
// - A handler that is disabled, or whose object goes inactive, while it owns a finger loses the
//   finger (it gets no end event: its own OnDisable must let go of what it holds).
// - OnPointerFrame runs once per frame, after the events, for every handler on an active canvas
//   (look pads publish their per-frame motion there). UpdateVisual runs before drawing.
// - Positions are screen pixels, origin bottom-left, y up; `scale` converts canvas units to
//   pixels for that handler's canvas.
#pragma once

#include "platform/core/math.h"

namespace fl {

struct UIPointer {
  int fingerId = 0;
  Vector2 position;
  Vector2 delta;          // since the finger's previous event
  Vector2 pressPosition;  // where the finger began
  Rect rect;              // the handler object's rectangle, screen pixels (x, y = bottom-left corner)
  float scale = 1;        // screen pixels per canvas unit
  bool over = false;      // the pointer is over this handler now (it would be the one hit)
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const UIPointer&) {}
  virtual void OnPointerDrag(const UIPointer&) {}
  // The finger lifted (or was cancelled); `over` tells whether it lifted over this handler.
  virtual void OnPointerUp(const UIPointer&) {}
  virtual void OnPointerFrame() {}
  virtual void UpdateVisual() {}
  // A look pad: in a scene that asks for mouse look, a mouse click on it captures the mouse.
  virtual bool startsMouseLook() const { return false; }
};

}  // namespace fl
