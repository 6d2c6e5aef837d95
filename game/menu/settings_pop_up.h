// SettingsPopUp: the sound and music switches of the menu's settings popup.
//
// Contract:
// - Each switch shows `btnImgList`[0] when its setting is on and [1] when off; both are refreshed
//   at creation and after every tap, from the stored switches (never from a cached copy).
// - SoundBtnClick plays the click first (so it is heard only when sound was on), then flips
//   "IsSoundOn". MusicBtnClick clicks, flips "IsMusicOn" and stops or restarts the menu track
//   from its beginning through the run's sound controller, when there is one.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/ui/image.h"

class SettingsPopUp : public fl::Component {
 public:
  using Picture = fl::Asset<fl::Sprite>;

  std::vector<Picture> btnImgList;  // [0] on, [1] off
  fl::Ref<fl::Image> soundImg;
  fl::Ref<fl::Image> musicImg;

  void SoundBtnClick();
  void MusicBtnClick();
  void Refresh();

  void OnCreate() override;

  static void Describe(fl::TypeBuilder<SettingsPopUp>& t);

 private:
  void ShowSwitch(const fl::Ref<fl::Image>& image, bool on);
};
