// Loading: the loading screen that loads its target scene in the background and shows the
// progress as a bar and a percentage.
//
// Contract:
// - At creation (the first activation of its object) it schedules LoadingEnable 0.2 s of game time
//   later. LoadingEnable starts the load routine and cancels every other call still scheduled on
//   this component.
// - The routine waits a frame, starts loading `SceneName` with activation held back, and every frame
//   shows p = raw progress / 0.9 (clamped to 0..1) in `progress`, on the bar's fill and on the label
//   as "<p x 100 rounded, halves to even> %". When the loader reports 0.9 exactly it logs "Press a
//   key to start" and allows activation at once (no key is awaited); the new scene then replaces
//   the current one, this screen included.
// - A load that fails (no such scene, a broken file) ends the routine; the loader has logged why,
//   and HandleFailedSceneLoad (scene_load_failure.h) takes the run away from this screen.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

class Loading : public fl::Component {
 public:
  fl::Ref<fl::Image> loadingImg;
  std::string SceneName;
  fl::Ref<fl::Text> precentage_lbl;
  float progress = 0;

  void LoadingEnable();
  // "45 %" for 0.45: the percentage label's text for a progress of p (0..1).
  static std::string PercentageText(float p);

  void OnCreate() override;

  static void Describe(fl::TypeBuilder<Loading>& t);

 private:
  fl::Routine LoadInBackground();
  void Show(float p);
};
