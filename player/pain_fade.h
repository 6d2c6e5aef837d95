// PainFade: the red flash over the screen when the player is hurt. It sits on the pain overlay
// object (a full-screen Image) that the player state shows on each hit.
//
// Contract:
// - FadeIn(color, fadeLength) starts at once at full strength: each frame a timer advances by
//   1.15 x the frame time and the image's alpha is color.a x (1 - timer / fadeLength), limited to
//   0..1, until the timer reaches 3 x fadeLength. So the flash fades out over fadeLength / 1.15
//   seconds of game time. A new FadeIn replaces a running one.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "platform/ui/image.h"

class PainFade : public fl::Component {
 public:
  fl::Ref<fl::Image> painImage;

  static void Describe(fl::TypeBuilder<PainFade>& t);
  void OnCreate() override;
  void FadeIn(fl::Color color, float fadeLength);

 private:
  fl::Routine Fade(fl::Color color, float fadeLength);
};
