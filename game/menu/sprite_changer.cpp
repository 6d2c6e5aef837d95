/*
 * Steps an image through a list of pictures on a timer.
 */
#include "game/menu/sprite_changer.h"

#include "platform/core/time.h"

void SpriteChanger::Describe(fl::TypeBuilder<SpriteChanger>& t) {
  t.Field("spriteList", &SpriteChanger::spriteList);
  t.Field("myImage", &SpriteChanger::myImage);
  t.Field("index", &SpriteChanger::index);
  t.Field("timeToChange", &SpriteChanger::timeToChange);
  t.Field("timer", &SpriteChanger::timer);
}
FL_REGISTER_COMPONENT(SpriteChanger)

void SpriteChanger::OnCreate() {
  if (!myImage) myImage = GetComponent<fl::Image>();
}

void SpriteChanger::OnFrame() {
  timer += time().deltaTime;
  // The limit itself does not count: with 2 s and frames of 0.5 s, the picture changes on the
  // fifth frame, at 2.5.
  if (timer <= timeToChange) return;
  timer = 0;
  if (spriteList.empty()) return;
  // An index set outside the list starts again at the first picture.
  if (index < 0 || static_cast<size_t>(index) >= spriteList.size()) index = 0;
  if (myImage) myImage->SetSprite(spriteList[index]);
  index = static_cast<size_t>(index) + 1 >= spriteList.size() ? 0 : index + 1;
}
