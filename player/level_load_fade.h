// LevelLoadFade: the full-screen fade at level start (from black) and on restart (to black, then
// the level loads again). It sits on the level fade object, a full-screen Image.
//
// Contract:
// - FadeAndLoadLevel(color, fadeLength, fadeIn) puts the object on layer 14, sets the image colour,
//   shows the object and runs one fade (a new call stops a running one):
//   fade in: once the level has run 0.8 s, the alpha falls from 1 to 0 over fadeLength seconds of
//   game time, then the object is hidden;
//   fade out: the alpha rises from 0 to 1 over fadeLength, then the current scene is loaded again
//   and the object is hidden 1 s later.
// - StopFades() stops a running fade where it is.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "platform/ui/image.h"

class LevelLoadFade : public fl::Component {
 public:
  fl::Ref<fl::Image> fadeImage;

  static void Describe(fl::TypeBuilder<LevelLoadFade>& t);
  void OnCreate() override;
  void FadeAndLoadLevel(fl::Color color, float fadeLength, bool fadeIn);
  void StopFades();

 private:
  fl::Routine FadeIn(float fadeLength);
  fl::Routine FadeOut(float fadeLength);
};
