// TouchButton: an on-screen button that holds a named virtual button ("Fire", "Zoom", "Reload",
// "Crouch", "Jump", ...) while a finger is on it.
//
// Contract:
// - Lives on a UI object under a Canvas with a raycast graphic (its Image); the UI routes
//   touches to it (platform/ui/pointer.h). The first finger that lands on it presses
//   virtualInput's `buttonName`; the button stays held until that finger lifts, wherever the
//   finger has moved. Further fingers on the same button are ignored. Several touch buttons may
//   share a name.
// - Disabling it or hiding its object while held releases the virtual button.
// - While held, its graphic is tinted pressedColor.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/ui/pointer.h"

namespace fl {

class Input;

class TouchButton : public Component, public PointerHandler {
 public:
  std::string buttonName = "Fire";
  Color normalColor = Color::White();
  Color pressedColor{0.7f, 0.7f, 0.7f, 1};

  bool held() const { return finger_ != kNoFinger; }

  void OnPointerDown(const UIPointer& p) override;
  void OnPointerUp(const UIPointer& p) override;
  void UpdateVisual() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<TouchButton>& t);

 private:
  static constexpr int kNoFinger = -1000;
  Input* FindInput() const;
  int finger_ = kNoFinger;
  std::string pressedName_;
};

}  // namespace fl
