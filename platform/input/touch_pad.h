// TouchPad: an on-screen look pad that delivers the finger's motion as per-frame deltas on two
// named axes ("Mouse X" and "Mouse Y" by default).
//
// Contract:
// - Lives on a UI object under a Canvas with a raycast graphic (an Image, transparent if the pad
//   should not show). The first finger that lands on it owns it until it lifts; others are
//   ignored.
// - Every frame the axes read the owning finger's motion during that frame, in canvas units
//   (so the same drag turns the view alike on any screen), times sensitivity; 0 in frames
//   without motion. The values go to the virtual layer at the start of the frame.
// - On the desktop, a mouse click on the pad in a scene that asks for mouse look captures the
//   mouse (input.h); the captured mouse then feeds the same axes through the bindings.
// - Disabling the pad clears its axes.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/ui/pointer.h"

namespace fl {

class TouchPad : public Component, public PointerHandler {
 public:
  std::string horizontalAxisName = "Mouse X";
  std::string verticalAxisName = "Mouse Y";
  float sensitivity = 0.1f;

  Vector2 delta() const { return published_; }
  bool held() const { return finger_ != kNoFinger; }

  void OnPointerDown(const UIPointer& p) override;
  void OnPointerDrag(const UIPointer& p) override;
  void OnPointerUp(const UIPointer& p) override;
  void OnPointerFrame() override;
  bool startsMouseLook() const override { return true; }
  void OnDisable() override;

  static void Describe(TypeBuilder<TouchPad>& t);

 private:
  static constexpr int kNoFinger = -1000;
  int finger_ = kNoFinger;
  Vector2 accumulated_;
  Vector2 published_;
};

}  // namespace fl
