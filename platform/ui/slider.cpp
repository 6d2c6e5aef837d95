/*
 * Maps a finger's horizontal position to a number and keeps the fill, the handle and the listeners
 * in step with it. Pointer events of the finger held in finger_ go through SetFromPointer to Set,
 * which constrains the value, updates the parts and then notifies only on a change.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace fl {

float Slider::Constrain(float v) const {
  float lo = std::min(minValue, maxValue);
  float hi = std::max(minValue, maxValue);
  if (std::isnan(v)) v = lo;
  v = Mathf::Clamp(v, lo, hi);
  // Rounding can leave the range, so the result is clamped to the integers inside it: in 0.2..2.7
  // the value 2.7 rounds to 3 and comes back as 2.
  if (wholeNumbers) v = Mathf::Clamp(std::round(v), std::ceil(lo), std::floor(hi));
  return v;
}

float Slider::normalizedValue() const {
  // The range keeps its sign, so a reversed one works: from 10 to 0, the value 2.5 gives -7.5 /
  // -10 = 0.75.
  float range = maxValue - minValue;
  if (range == 0) return 0;
  return Mathf::Clamp01((value() - minValue) / range);
}

void Slider::Set(float v, bool notify) {
  float before = value();
  value_ = Constrain(v);
  UpdateParts();
  if (notify && value_ != before) Notify(value_);
}

void Slider::Notify(float v) {
  for (const SliderCall& call : onValueChanged) {
    SceneObject* target = call.target.get();
    if (!target) {
      LogError("Slider " + object().Path() + ": a value call has no target object (or it was destroyed)");
      continue;
    }
    Component* c = target->GetComponentByName(call.component);
    if (!c) {
      LogError("Slider " + object().Path() + ": " + target->Path() + " has no component \"" + call.component + "\"");
      continue;
    }
    if (!c->ReceiveMessage(call.method, Value(v)))
      LogError("Slider " + object().Path() + ": " + call.component + " on " + target->Path() + " does not answer \"" +
               call.method + "\"");
  }
  for (auto& listener : listeners_) listener(v);
}

void Slider::UpdateParts() {
  float t = normalizedValue();
  if (RectTransform* fill = fillRect.get()) {
    Image* image = fill->GetComponent<Image>();
    if (image && image->type == ImageType::Filled) {
      image->SetFillAmount(t);
    } else {
      fill->anchorMax.x = t;
    }
  }
  if (RectTransform* handle = handleRect.get()) {
    handle->anchorMin.x = t;
    handle->anchorMax.x = t;
  }
}

void Slider::SetFromPointer(const UIPointer& p) {
  float t = p.rect.width > 0 ? Mathf::Clamp01((p.position.x - p.rect.x) / p.rect.width) : 0.0f;
  SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::OnCreate() {
  // Describe binds "value" straight to value_, so a value set that way has not passed through Set;
  // it is brought into range here, without notifying.
  value_ = Constrain(value_);
  UpdateParts();
}

void Slider::OnDisable() { finger_ = kNoFinger; }

void Slider::OnPointerDown(const UIPointer& p) {
  if (!interactable || finger_ != kNoFinger) return;
  finger_ = p.fingerId;
  SetFromPointer(p);
}

void Slider::OnPointerDrag(const UIPointer& p) {
  if (p.fingerId != finger_) return;
  if (!interactable) {
    // Letting go here means the finger must be pressed again, even if the slider becomes
    // interactable meanwhile.
    finger_ = kNoFinger;
    return;
  }
  SetFromPointer(p);
}

void Slider::OnPointerUp(const UIPointer& p) {
  if (p.fingerId != finger_) return;
  // Cleared before the last update, so listeners called by it see dragging() as false.
  finger_ = kNoFinger;
  if (interactable && isActiveAndEnabled()) SetFromPointer(p);
}

void Slider::Describe(TypeBuilder<Slider>& t) {
  t.Field("minValue", &Slider::minValue);
  t.Field("maxValue", &Slider::maxValue);
  t.Field("value", &Slider::value_);
  t.Field("interactable", &Slider::interactable);
  t.Field("wholeNumbers", &Slider::wholeNumbers);
  t.Field("fillRect", &Slider::fillRect);
  t.Field("handleRect", &Slider::handleRect);
  t.Field("onValueChanged", &Slider::onValueChanged);
}

FL_REGISTER_COMPONENT(Slider)

}  // namespace fl
