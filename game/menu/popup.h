// POPup: the gun panel's purchase popup — either a confirmation (Yes / No) or a not-enough-cash
// notice with one button.
//
// Contract:
// - InitPopUp(1) shows "Do you want to purchase this ?" with buttons 1 and 2 (Yes and No); any
//   other value shows the not-enough-cash message with button 0 alone. Every other button is
//   hidden. `PopUpBtns` needs at least 3 entries; missing ones are skipped.
// - YesBtn has the menu controller buy the offered gun, then hides the popup; NoBtn only hides
//   it. The popup never changes which gun is chosen by itself.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

class UIController;

class POPup : public fl::Component {
 public:
  static constexpr const char* kConfirmText = "Do you want to purchase this ?";
  static constexpr const char* kNoCashText = "Not Enough Cash! \n Play mission to earn cash";

  fl::Ref<fl::Text> MSG;
  std::vector<fl::Ref<fl::Button>> PopUpBtns;
  fl::Ref<UIController> uiController;

  void InitPopUp(int value);
  void YesBtn();
  void NoBtn();

  static void Describe(fl::TypeBuilder<POPup>& t);

 private:
  void ShowButton(size_t index, bool on);
};
