/*
 * Turns one finger's touch into a press and release of a named virtual button: finger_ marks the
 * owner from the first touch until that finger lifts or the component is disabled.
 */
#include "platform/input/touch_button.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/graphic.h"

namespace fl {

Input* TouchButton::FindInput() const { return engine().Find<Input>(); }

void TouchButton::OnPointerDown(const UIPointer& p) {
  if (finger_ != kNoFinger) return;
  Input* input = FindInput();
  if (!input) return;
  finger_ = p.fingerId;
  // The name is copied so that a change of buttonName mid-press still releases the button that
  // went down.
  pressedName_ = buttonName;
  input->virtualInput().SetButtonDown(pressedName_);
}

void TouchButton::OnPointerUp(const UIPointer& p) {
  if (p.fingerId != finger_) return;
  finger_ = kNoFinger;
  if (Input* input = FindInput()) input->virtualInput().SetButtonUp(pressedName_);
}

void TouchButton::OnDisable() {
  // With no press of its own it must not release: other controls sharing the name may still hold
  // it.
  if (finger_ == kNoFinger) return;
  finger_ = kNoFinger;
  if (Input* input = FindInput()) input->virtualInput().SetButtonUp(pressedName_);
}

void TouchButton::UpdateVisual() {
  if (Graphic* g = GetComponent<Graphic>()) g->SetStateTint(held() ? pressedColor : normalColor);
}

void TouchButton::Describe(TypeBuilder<TouchButton>& t) {
  t.Field("buttonName", &TouchButton::buttonName);
  t.Field("normalColor", &TouchButton::normalColor);
  t.Field("pressedColor", &TouchButton::pressedColor);
}

FL_REGISTER_COMPONENT(TouchButton)

}  // namespace fl
