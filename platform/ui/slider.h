// Slider: a horizontal UI control that picks a number in minValue..maxValue by dragging.
//
// Contract:
// - A finger (or the mouse) that goes down on the slider's rectangle, or on anything drawn under
//   it (the handle), takes the slider: the value follows the finger's horizontal position within
//   the slider object's own rectangle (left edge minValue, right edge maxValue, clamped beyond)
//   until it lifts, wherever the finger goes meanwhile. Extra fingers are ignored. A slider that
//   is not interactable ignores the pointer (it still covers what is behind it); hidden
//   (inactive) sliders take nothing.
// - value always lies in minValue..maxValue (a reversed range reads as its sorted form), rounded
//   to the nearest integer when wholeNumbers. SetValue and dragging call onValueChanged when the
//   value changes (not when it stays the same); SetValueWithoutNotify never does.
// - onValueChanged: a list of {"target": "/path/to/object", "component": "GameController",
//   "method": "CHANGESensitivity"}; each call runs the named component's message with the new
//   value as its number argument, exactly as a Button's click call does (a missing target,
//   component or message is logged with the slider's path; the other calls still run).
//   Code-side listeners run after them.
// - fillRect and handleRect are optional. The fill shows the part from minValue to the value: an
//   Image of type Filled on the fill object gets fillAmount = the normalised value; otherwise its
//   RectTransform's anchorMax.x is set to it. The handle's anchorMin.x and anchorMax.x are set to
//   the normalised value. Both follow every change at once (so the next layout places them).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/ui/pointer.h"

namespace fl {

class RectTransform;

// One value-changed call of a scene file; the argument is the slider's new value.
struct SliderCall {
  Ref<SceneObject> target;
  std::string component;
  std::string method;

  static void Describe(TypeBuilder<SliderCall>& t) {
    t.Field("target", &SliderCall::target);
    t.Field("component", &SliderCall::component);
    t.Field("method", &SliderCall::method);
  }
};

class Slider : public Component, public PointerHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool interactable = true;
  bool wholeNumbers = false;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  std::vector<SliderCall> onValueChanged;

  float value() const { return Constrain(value_); }
  // The value as a fraction of the range, 0..1 (0 for an empty range).
  float normalizedValue() const;
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  bool dragging() const { return finger_ != kNoFinger; }

  // Code-side listeners, run after the scene's calls with the new value.
  void AddListener(std::function<void(float)> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }

  void OnCreate() override;
  void OnDisable() override;
  void OnPointerDown(const UIPointer& p) override;
  void OnPointerDrag(const UIPointer& p) override;
  void OnPointerUp(const UIPointer& p) override;
  void UpdateVisual() override { UpdateParts(); }

  static void Describe(TypeBuilder<Slider>& t);

 private:
  static constexpr int kNoFinger = -1000;
  float Constrain(float v) const;
  void Set(float v, bool notify);
  void SetFromPointer(const UIPointer& p);
  void Notify(float v);
  void UpdateParts();

  float value_ = 0;
  int finger_ = kNoFinger;
  std::vector<std::function<void(float)>> listeners_;
};

}  // namespace fl
