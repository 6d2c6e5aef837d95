// SoundController: the game layer's music and interface sounds for the whole run — the menu and
// in-game tracks, the button click, and the level-clear and level-failed jingles.
//
// Contract:
// - One controller per run. The first one created is marked to survive scene loads and becomes
//   `instance_`; a controller that a later scene creates destroys its own object at once, so the
//   track started in one scene keeps playing into the next until an operation replaces it.
// - Callers reach it only through `instance_` (or Get()) and skip their sound when it is empty.
//   `instance_` is a static name for a field of the engine's run-wide state (SoundRunState), so a
//   new engine starts without one.
// - The sound switch ("IsSoundOn") governs the click; the music switch ("IsMusicOn") governs the
//   two tracks and both jingles. The switches are read at each call, never cached.
// - `audioLoop` plays the tracks (its looping is a scene setting); `audioPlayOneShoot` plays the
//   click and the jingles. A jingle stops the track and the track does not resume by itself.
// - Both players and all clips are scene data; a missing one makes that operation do nothing.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/core/run_state.h"

class SoundController;

// The run's sound controller (held by the engine's RunState).
struct SoundRunState {
  fl::Ref<SoundController> instance_;
};

class SoundController : public fl::Component {
 public:
  static inline fl::RunWide<&SoundRunState::instance_> instance_;

  fl::Asset<fl::AudioClip> menuMusic;
  fl::Asset<fl::AudioClip> inGame;
  fl::Asset<fl::AudioClip> btnClickSound;
  fl::Asset<fl::AudioClip> levelClear;
  fl::Asset<fl::AudioClip> levelFailed;
  fl::Ref<fl::AudioSource> audioLoop;
  fl::Ref<fl::AudioSource> audioPlayOneShoot;

  // The controller of the run, or nullptr when no scene has created one.
  static SoundController* Get() { return instance_.get(); }
  // The click through the controller of the run, when there is one (the menus' "click sound if a
  // sound controller exists").
  static void Click() {
    if (SoundController* s = Get()) s->ButtonClickPlay();
  }

  void ButtonClickPlay();
  void MenuMusicPlay();
  void InGamePlay();
  void StopMusicPlay();
  void StopOtherMusic();
  void GameOverPlay();
  void LevelClearClickPlay();

  void OnCreate() override;
  void OnDestroy() override;

  static void Describe(fl::TypeBuilder<SoundController>& t);

 private:
  void PlayTrack(const fl::Asset<fl::AudioClip>& track);
  void PlayJingle(const fl::Asset<fl::AudioClip>& jingle);
};
