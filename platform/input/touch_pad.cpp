/*
 * Sums the owning finger's motion between frames and publishes it as two virtual axes. Drags and
 * the lift add to accumulated_; OnPointerFrame scales the sum, hands it on and starts again from
 * zero.
 */
#include "platform/input/touch_pad.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace fl {

void TouchPad::OnPointerDown(const UIPointer& p) {
  if (finger_ != kNoFinger) return;
  finger_ = p.fingerId;
}

void TouchPad::OnPointerDrag(const UIPointer& p) {
  if (p.fingerId == finger_) accumulated_ += p.delta / (p.scale > 0 ? p.scale : 1);
}

void TouchPad::OnPointerUp(const UIPointer& p) {
  if (p.fingerId != finger_) return;
  // Motion that arrives with the lift is added too, or the end of a swipe would be lost.
  accumulated_ += p.delta / (p.scale > 0 ? p.scale : 1);
  finger_ = kNoFinger;
}

void TouchPad::OnPointerFrame() {
  // Published without motion too: SetAxis keeps its value, so skipping a still frame would leave
  // the last delta turning the view.
  published_ = accumulated_ * sensitivity;
  accumulated_ = {};
  if (Input* input = engine().Find<Input>()) {
    input->virtualInput().SetAxis(horizontalAxisName, published_.x);
    input->virtualInput().SetAxis(verticalAxisName, published_.y);
  }
}

void TouchPad::OnDisable() {
  finger_ = kNoFinger;
  accumulated_ = published_ = {};
  if (Input* input = engine().Find<Input>()) {
    input->virtualInput().ClearAxis(horizontalAxisName);
    input->virtualInput().ClearAxis(verticalAxisName);
  }
}

void TouchPad::Describe(TypeBuilder<TouchPad>& t) {
  t.Field("horizontalAxisName", &TouchPad::horizontalAxisName);
  t.Field("verticalAxisName", &TouchPad::verticalAxisName);
  t.Field("sensitivity", &TouchPad::sensitivity);
}

FL_REGISTER_COMPONENT(TouchPad)

}  // namespace fl
