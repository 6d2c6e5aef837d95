// TouchJoystick: an on-screen stick that delivers two named axes ("Horizontal" and "Vertical" by
// default) in -1..1.
//
// Contract:
// - Lives on a UI object under a Canvas with a raycast graphic (the stick's base). The first
//   finger that lands on it owns it until it lifts; other fingers are ignored. The stick's centre
//   is the middle of its rectangle, or, with `dynamic`, wherever the finger landed.
// - The finger's offset from the centre, in canvas units, is limited to movementRange; the axes
//   are that offset divided by movementRange (so full deflection is 1 on that axis, and a
//   diagonal reads about 0.707 on each). An offset shorter than deadZone x movementRange reads
//   (0, 0). axesToUse limits the stick to one axis.
// - The values go to the virtual layer (Input::virtualInput().SetAxis) at the start of every
//   frame in which the finger moves, and back to 0 when it lifts; Horizontal() / Vertical() read
//   them directly (the game's joystick bridge does). Disabling the stick clears its axes.
// - knob (optional): a RectTransform that follows the finger within the range (its
//   anchoredPosition is set to the offset) and springs back on release.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"

namespace fl {

enum class JoystickAxes { Both, OnlyHorizontal, OnlyVertical };

class TouchJoystick : public Component, public PointerHandler {
 public:
  std::string horizontalAxisName = "Horizontal";
  std::string verticalAxisName = "Vertical";
  float movementRange = 100;
  float deadZone = 0.05f;
  JoystickAxes axesToUse = JoystickAxes::Both;
  bool dynamic = false;
  Ref<RectTransform> knob;

  float Horizontal() const { return value_.x; }
  float Vertical() const { return value_.y; }
  bool held() const { return finger_ != kNoFinger; }

  void OnPointerDown(const UIPointer& p) override;
  void OnPointerDrag(const UIPointer& p) override;
  void OnPointerUp(const UIPointer& p) override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<TouchJoystick>& t);

 private:
  static constexpr int kNoFinger = -1000;
  void Follow(const UIPointer& p);
  void Publish(Vector2 value, Vector2 knobOffset);
  int finger_ = kNoFinger;
  Vector2 centre_;
  Vector2 value_;
};

}  // namespace fl

FL_ENUM_NAMES(fl::JoystickAxes, {fl::JoystickAxes::Both, "Both"}, {fl::JoystickAxes::OnlyHorizontal, "OnlyHorizontal"},
              {fl::JoystickAxes::OnlyVertical, "OnlyVertical"})
