/*
 * Turns the owning finger's position into two virtual axes and a knob offset. A touch fixes the
 * centre; the touch and its drags then go through Follow, which computes the deflection, and
 * Publish, which stores it and hands it on. Lifting or enabling publishes zero, while disabling
 * clears the axes.
 */
#include "platform/input/touch_joystick.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace fl {

void TouchJoystick::OnPointerDown(const UIPointer& p) {
  if (finger_ != kNoFinger) return;
  finger_ = p.fingerId;
  centre_ = dynamic ? p.position : Vector2{p.rect.x + p.rect.width * 0.5f, p.rect.y + p.rect.height * 0.5f};
  Follow(p);
}

void TouchJoystick::OnPointerDrag(const UIPointer& p) {
  if (p.fingerId == finger_) Follow(p);
}

void TouchJoystick::OnPointerUp(const UIPointer& p) {
  if (p.fingerId != finger_) return;
  finger_ = kNoFinger;
  Publish({}, {});
}

void TouchJoystick::Follow(const UIPointer& p) {
  float range = movementRange > 0 ? movementRange : 1;
  Vector2 offset = (p.position - centre_) / (p.scale > 0 ? p.scale : 1);  // canvas units
  // The unused direction is dropped before the clamp, so it takes no share of the range: with
  // range 100, (300, 400) under OnlyHorizontal gives 1, where clamping first would give 0.6.
  if (axesToUse == JoystickAxes::OnlyHorizontal) offset.y = 0;
  if (axesToUse == JoystickAxes::OnlyVertical) offset.x = 0;
  offset = Vector2::ClampMagnitude(offset, range);
  Vector2 value = offset / range;
  // The dead zone silences only the axes; the knob still gets the offset. With the defaults, 3
  // units give 0.03, below 0.05, so both axes read 0.
  if (value.Magnitude() < deadZone) value = {};
  Publish(value, offset);
}

void TouchJoystick::Publish(Vector2 value, Vector2 knobOffset) {
  value_ = value;
  if (RectTransform* k = knob.get()) k->anchoredPosition = knobOffset;
  if (Input* input = engine().Find<Input>()) {
    input->virtualInput().SetAxis(horizontalAxisName, value.x);
    input->virtualInput().SetAxis(verticalAxisName, value.y);
  }
}

void TouchJoystick::OnEnable() { Publish({}, {}); }

void TouchJoystick::OnDisable() {
  // Without this, a stick disabled mid-drag would keep ignoring other fingers once enabled again.
  finger_ = kNoFinger;
  value_ = {};
  if (RectTransform* k = knob.get()) k->anchoredPosition = {};
  if (Input* input = engine().Find<Input>()) {
    input->virtualInput().ClearAxis(horizontalAxisName);
    input->virtualInput().ClearAxis(verticalAxisName);
  }
}

void TouchJoystick::Describe(TypeBuilder<TouchJoystick>& t) {
  t.Field("horizontalAxisName", &TouchJoystick::horizontalAxisName);
  t.Field("verticalAxisName", &TouchJoystick::verticalAxisName);
  t.Field("movementRange", &TouchJoystick::movementRange);
  t.Field("deadZone", &TouchJoystick::deadZone);
  t.Field("axesToUse", &TouchJoystick::axesToUse);
  t.Field("dynamic", &TouchJoystick::dynamic);
  t.Field("knob", &TouchJoystick::knob);
}

FL_REGISTER_COMPONENT(TouchJoystick)

}  // namespace fl
