/*
 * Turns pointer events into clicks, tints the target graphic to match the button's state, and lets
 * code trigger the same click. A press claims one finger in finger_, drags update over_ for that
 * finger, and its release clears both and may call Click. Click itself checks no state, so its
 * callers must do so first.
 */
#include "platform/ui/button.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"

namespace fl {

Graphic* Button::Target() const {
  // An assigned graphic wins; otherwise the one on the button's own object is used.
  if (Graphic* g = targetGraphic.get()) return g;
  return GetComponent<Graphic>();
}

void Button::Click() {
  // A call that cannot be delivered is logged and skipped, so later calls and the listeners still
  // run.
  for (const ButtonCall& call : onClick) {
    SceneObject* target = call.target.get();
    if (!target) {
      LogError("Button " + object().Path() + ": a click call has no target object (or it was destroyed)");
      continue;
    }
    Component* c = target->GetComponentByName(call.component);
    if (!c) {
      LogError("Button " + object().Path() + ": " + target->Path() + " has no component \"" + call.component + "\"");
      continue;
    }
    if (!c->ReceiveMessage(call.method, call.argument.value))
      LogError("Button " + object().Path() + ": " + call.component + " on " + target->Path() + " does not answer \"" +
               call.method + "\"");
  }
  for (auto& listener : listeners_) listener();
}

void Button::OnPointerDown(const UIPointer& p) {
  // While one finger holds the button, presses by others are ignored.
  if (!interactable || finger_ != kNoFinger) return;
  finger_ = p.fingerId;
  over_ = true;
}

void Button::OnPointerDrag(const UIPointer& p) {
  if (p.fingerId == finger_) over_ = p.over;
}

void Button::OnPointerUp(const UIPointer& p) {
  if (p.fingerId != finger_) return;
  // The press is cleared before Click so that handlers find the button already released. Whether
  // it counts depends on where the finger lifts and on the state at that moment, so disabling the
  // button mid-press cancels the click.
  finger_ = kNoFinger;
  over_ = false;
  if (p.over && interactable && isActiveAndEnabled()) Click();
}

void Button::UpdateVisual() {
  Graphic* g = Target();
  if (!g) return;
  // Tested first so that a button made non-interactable while held shows the disabled colour.
  if (!interactable) {
    g->SetStateTint(disabledColor);
  } else if (pressed()) {
    g->SetStateTint(pressedColor);
  } else {
    g->SetStateTint(normalColor);
  }
}

void Button::OnDisable() {
  // A finger left here would make OnPointerDown refuse new presses after the button is enabled
  // again.
  finger_ = kNoFinger;
  over_ = false;
}

void Button::Describe(TypeBuilder<Button>& t) {
  t.Field("interactable", &Button::interactable);
  t.Field("normalColor", &Button::normalColor);
  t.Field("pressedColor", &Button::pressedColor);
  t.Field("disabledColor", &Button::disabledColor);
  t.Field("targetGraphic", &Button::targetGraphic);
  t.Field("onClick", &Button::onClick);
}

FL_REGISTER_COMPONENT(Button)

bool ClickButton(Engine& engine, SceneObject& object, std::string* error) {
  // The reason goes to the caller's string if one is given, otherwise to the log, not to both.
  auto fail = [&](const std::string& why) {
    std::string msg = "click " + object.Path() + ": " + why;
    if (error) {
      *error = msg;
    } else {
      LogError(msg);
    }
    return false;
  };
  Button* b = object.GetComponent<Button>();
  if (!b) return fail("the object has no Button");
  if (!object.activeInHierarchy()) return fail("the button is hidden (its object or a parent is inactive)");
  if (!b->enabled()) return fail("the Button component is disabled");
  if (!b->interactable) return fail("the button is not interactable");
  // Recorded after the checks, so refused clicks leave no entry, and before Click, so the entry
  // precedes whatever the handlers do. Without an Input the click still happens.
  if (Input* input = engine.Find<Input>()) input->RecordCommand("click " + object.Path());
  b->Click();
  return true;
}

}  // namespace fl
