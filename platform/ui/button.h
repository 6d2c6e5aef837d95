// Button: a UI control that runs its click calls when tapped.
//
// Contract:
// - A tap is a finger (or the mouse) that goes down on the button and lifts while still over it;
//   the calls run at the start of the frame in which it lifts, in list order. While pressed and
//   over it, the target graphic (targetGraphic, or the Graphic on the button's own object) is
//   tinted pressedColor; a button that is not interactable is tinted disabledColor and ignores
//   the pointer (it still covers what is behind it). Hidden (inactive) buttons take nothing.
// - onClick: a list of {"target": "/path/to/object", "component": "UIController",
//   "method": "BtnClicked", "argument": "missions"}. Each call finds the component by its
//   registered type name on the target object (base names match) and runs that component's
//   message `method` with `argument` (a string, a number, or nothing), exactly as a message by
//   name would. A missing target, component or message is logged with the button's path and
//   the call skipped; the other calls still run.
// - ClickButton is the scripted click (the script runner's "click /path", tests): it runs the
//   calls at once without a pointer, and fails with a clear message when the object has no
//   Button, is inactive, or the button is disabled or not interactable.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/value.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer.h"

namespace fl {

// A message argument as written in a scene file: a string, a number, true/false, or absent.
struct ButtonArgument {
  Value value;
};

template <>
struct FieldCodec<ButtonArgument> {
  static bool Read(const Value& v, ButtonArgument& out, FieldContext&) {
    out.value = v;
    return true;
  }
  static Value Write(const ButtonArgument& a) { return a.value; }
};

struct ButtonCall {
  Ref<SceneObject> target;
  std::string component;
  std::string method;
  ButtonArgument argument;

  static void Describe(TypeBuilder<ButtonCall>& t) {
    t.Field("target", &ButtonCall::target);
    t.Field("component", &ButtonCall::component);
    t.Field("method", &ButtonCall::method);
    t.Field("argument", &ButtonCall::argument);
  }
};

class Button : public Component, public PointerHandler {
 public:
  bool interactable = true;
  Color normalColor = Color::White();
  Color pressedColor{0.784f, 0.784f, 0.784f, 1};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
  Ref<Graphic> targetGraphic;
  std::vector<ButtonCall> onClick;

  // Code-side listeners, run after the scene's calls.
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  // Runs the calls and listeners now.
  void Click();
  bool pressed() const { return finger_ != kNoFinger && over_; }

  void OnPointerDown(const UIPointer& p) override;
  void OnPointerDrag(const UIPointer& p) override;
  void OnPointerUp(const UIPointer& p) override;
  void UpdateVisual() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<Button>& t);

 private:
  static constexpr int kNoFinger = -1000;
  Graphic* Target() const;
  int finger_ = kNoFinger;
  bool over_ = false;
  std::vector<std::function<void()>> listeners_;
};

// The scripted click. On failure returns false and puts the reason in `error` (or logs it when
// `error` is null).
bool ClickButton(Engine& engine, SceneObject& object, std::string* error = nullptr);

}  // namespace fl
