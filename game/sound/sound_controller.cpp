/*
 * Plays the run's sounds on two players, one for tracks and one for clicks and jingles. The public
 * play methods pick a clip and hand it to PlayTrack or PlayJingle, which silence the other player
 * before starting their own. Each reads its switch from the preference store first. The first
 * instance created registers itself for the whole run, and callers reach it through that
 * reference.
 */
#include "game/sound/sound_controller.h"

#include "game/progress/constant.h"
#include "platform/core/engine.h"

void SoundController::Describe(fl::TypeBuilder<SoundController>& t) {
  t.Field("menuMusic", &SoundController::menuMusic);
  t.Field("inGame", &SoundController::inGame);
  t.Field("btnClickSound", &SoundController::btnClickSound);
  t.Field("levelClear", &SoundController::levelClear);
  t.Field("levelFailed", &SoundController::levelFailed);
  t.Field("audioLoop", &SoundController::audioLoop);
  t.Field("audioPlayOneShoot", &SoundController::audioPlayOneShoot);
  t.Message("ButtonClickPlay", &SoundController::ButtonClickPlay);
  t.Message("MenuMusicPlay", &SoundController::MenuMusicPlay);
  t.Message("InGamePlay", &SoundController::InGamePlay);
  t.Message("StopMusicPlay", &SoundController::StopMusicPlay);
  t.Message("StopOtherMusic", &SoundController::StopOtherMusic);
  t.Message("GameOverPlay", &SoundController::GameOverPlay);
  t.Message("LevelClearClickPlay", &SoundController::LevelClearClickPlay);
}
FL_REGISTER_COMPONENT(SoundController)

void SoundController::OnCreate() {
  if (!instance_) {
    engine().KeepAcrossScenes(&object());
    instance_ = this;
  } else if (instance_.get() != this) {
    // A later scene's copy gives way to the controller that already plays.
    engine().Destroy(&object());
  }
}

void SoundController::OnDestroy() {
  // A surplus copy also ends up here when it destroys itself; the check keeps it from
  // unregistering the controller that stays.
  if (instance_.get() == this) instance_.reset();
}

void SoundController::ButtonClickPlay() {
  if (!Constant::IsSoundOn() || !audioPlayOneShoot) return;
  // Layered over a jingle that may be playing on the same player.
  audioPlayOneShoot->PlayOneShot(btnClickSound, 1.0f);
}

void SoundController::PlayTrack(const fl::Asset<fl::AudioClip>& track) {
  // With music off this returns before any Stop, so it neither starts a track nor silences what is
  // already playing; StopMusicPlay and StopOtherMusic do not read the switch.
  if (!Constant::IsMusicOn()) return;
  if (audioPlayOneShoot) audioPlayOneShoot->Stop();  // cuts a jingle short
  if (!audioLoop) return;
  audioLoop->clip = track;
  audioLoop->Play();
}

void SoundController::PlayJingle(const fl::Asset<fl::AudioClip>& jingle) {
  if (!Constant::IsMusicOn()) return;
  // The track stops even when there is no player for the jingle.
  if (audioLoop) audioLoop->Stop();
  if (!audioPlayOneShoot) return;
  audioPlayOneShoot->clip = jingle;
  audioPlayOneShoot->Play();
}

void SoundController::MenuMusicPlay() { PlayTrack(menuMusic); }
void SoundController::InGamePlay() { PlayTrack(inGame); }
void SoundController::GameOverPlay() { PlayJingle(levelFailed); }
void SoundController::LevelClearClickPlay() { PlayJingle(levelClear); }

void SoundController::StopMusicPlay() {
  if (audioLoop) audioLoop->Stop();
}

void SoundController::StopOtherMusic() {
  if (audioPlayOneShoot) audioPlayOneShoot->Stop();
}
