/*
 * Switches the purchase popup between its two layouts and passes the answer on. The menu
 * controller shows the object and calls InitPopUp; YesBtn calls back into that controller, which
 * remembers the gun on offer.
 */
#include "game/menu/popup.h"

#include "game/menu/ui_controller.h"

void POPup::Describe(fl::TypeBuilder<POPup>& t) {
  t.Field("MSG", &POPup::MSG);
  t.Field("PopUpBtns", &POPup::PopUpBtns);
  t.Field("uiController", &POPup::uiController);
  t.Message("InitPopUp", &POPup::InitPopUp);
  t.Message("YesBtn", &POPup::YesBtn);
  t.Message("NoBtn", &POPup::NoBtn);
}
FL_REGISTER_COMPONENT(POPup)

void POPup::ShowButton(size_t index, bool on) {
  if (index < PopUpBtns.size() && PopUpBtns[index]) PopUpBtns[index]->object().SetActive(on);
}

void POPup::InitPopUp(int value) {
  // Hiding all buttons first keeps those of the previous layout from staying visible.
  for (size_t i = 0; i < PopUpBtns.size(); ++i) ShowButton(i, false);
  if (value == 1) {
    if (MSG) MSG->text = kConfirmText;
    ShowButton(1, true);
    ShowButton(2, true);
  } else {
    if (MSG) MSG->text = kNoCashText;
    ShowButton(0, true);
  }
}

void POPup::YesBtn() {
  if (uiController) uiController->SuccessPurchasedProducts();
  object().SetActive(false);
}

void POPup::NoBtn() { object().SetActive(false); }
