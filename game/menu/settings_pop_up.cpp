/*
 * Flips the stored sound and music switches and redraws both pictures from the store. Each tap
 * reads the current setting, writes the opposite and then calls Refresh, so the write has to come
 * before the redraw.
 */
#include "game/menu/settings_pop_up.h"

#include "game/progress/constant.h"
#include "game/sound/sound_controller.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"

void SettingsPopUp::Describe(fl::TypeBuilder<SettingsPopUp>& t) {
  t.Field("btnImgList", &SettingsPopUp::btnImgList);
  t.Field("soundImg", &SettingsPopUp::soundImg);
  t.Field("musicImg", &SettingsPopUp::musicImg);
  t.Message("SoundBtnClick", &SettingsPopUp::SoundBtnClick);
  t.Message("MusicBtnClick", &SettingsPopUp::MusicBtnClick);
}
FL_REGISTER_COMPONENT(SettingsPopUp)

void SettingsPopUp::OnCreate() { Refresh(); }

void SettingsPopUp::ShowSwitch(const fl::Ref<fl::Image>& image, bool on) {
  size_t picture = on ? 0 : 1;
  // A list too short for the wanted picture leaves the image as it was.
  if (image && picture < btnImgList.size()) image->SetSprite(btnImgList[picture]);
}

void SettingsPopUp::Refresh() {
  ShowSwitch(soundImg, Constant::IsSoundOn());
  ShowSwitch(musicImg, Constant::IsMusicOn());
}

void SettingsPopUp::SoundBtnClick() {
  SoundController::Click();
  // The store keeps 0 for on and 1 for off.
  engine().Get<fl::Prefs>().SetInt(Constant::kIsSoundOn, Constant::IsSoundOn() ? 1 : 0);
  Refresh();
}

void SettingsPopUp::MusicBtnClick() {
  SoundController::Click();
  fl::Prefs& prefs = engine().Get<fl::Prefs>();
  SoundController* sound = SoundController::Get();
  // The old setting picks the branch, and the new one is stored before the track is stopped or
  // started, so a read of the switch from then on gives the new state.
  if (Constant::IsMusicOn()) {
    prefs.SetInt(Constant::kIsMusicOn, 1);
    if (sound) sound->StopMusicPlay();
  } else {
    prefs.SetInt(Constant::kIsMusicOn, 0);
    if (sound) sound->MenuMusicPlay();
  }
  Refresh();
}
