/*
 * Hides the shop panel through a routine, so that the panel stays visible for 0.45 s of game time
 * after the tap.
 */
#include "game/menu/shop.h"

#include "platform/core/engine.h"

void Shop::Describe(fl::TypeBuilder<Shop>& t) {
  t.Field("soundController", &Shop::soundController);
  t.Message("CloseBtnClick", &Shop::CloseBtnClick);
}
FL_REGISTER_COMPONENT(Shop)

void Shop::OnCreate() {
  if (!soundController) soundController = engine().FindObjectOfType<SoundController>();
}

void Shop::CloseBtnClick() { StartRoutine(Close("Close"), "Close"); }

fl::Routine Shop::Close(std::string name) {
  // A scene without a sound controller closes silently.
  if (soundController) soundController->ButtonClickPlay();
  co_await fl::WaitSeconds{0.2f};
  // Only the name "Close", which CloseBtnClick passes, goes on to hide the panel.
  if (name != "Close") co_return;
  co_await fl::WaitSeconds{0.25f};
  object().SetActive(false);
}
