// SpriteChanger: an image that cycles through a list of pictures, one every `timeToChange`
// seconds of game time.
//
// Contract:
// - Every frame `timer` grows by the frame's game time; once it is greater than `timeToChange` it
//   restarts at 0 (the time beyond is dropped, not carried over), `spriteList`[`index`] is shown
//   and `index` moves on, back to 0 after the last picture.
// - `myImage` is the own object's image unless the scene names another. An empty list or a
//   missing image changes nothing.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/ui/image.h"

class SpriteChanger : public fl::Component {
 public:
  using Picture = fl::Asset<fl::Sprite>;

  std::vector<Picture> spriteList;
  fl::Ref<fl::Image> myImage;
  int index = 0;
  float timeToChange = 2;
  float timer = 0;

  void OnCreate() override;
  void OnFrame() override;

  static void Describe(fl::TypeBuilder<SpriteChanger>& t);
};
