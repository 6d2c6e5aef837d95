// Loading_: the timed loading screen. Its bar fills at 10 / `waitTime` per second of game time
// (the default waitTime of 10 fills an empty bar in one second), and when the bar is full it loads
// `SceneName`.
//
// Contract:
// - Works every frame while `progFill` is true; the fill stays within 0..1. In the frame the fill
//   reaches exactly 1 it loads the scene (a plain load, at the end of that frame) and clears
//   `progFill`, so the load is asked for once.
// - A non-positive `waitTime` fills the bar in the first frame.
// - A load that fails goes to HandleFailedSceneLoad (scene_load_failure.h): the screen is not
//   left up for good.
#pragma once

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/ui/image.h"

class Loading_ : public fl::Component {
 public:
  fl::Ref<fl::Image> loadingImg;
  std::string SceneName;
  bool progFill = true;
  float waitTime = 10;

  void OnFrame() override;

  static void Describe(fl::TypeBuilder<Loading_>& t);

 private:
  float fill_ = 0;  // the bar's fill when the screen has no bar image
  std::shared_ptr<fl::SceneLoad> load_;
};
