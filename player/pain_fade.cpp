/*
 * Starts the flash as a named routine on an active object, restarting any flash still running.
 */
#include "player/pain_fade.h"

#include <algorithm>

#include "platform/core/time.h"

void PainFade::Describe(fl::TypeBuilder<PainFade>&) {}
FL_REGISTER_COMPONENT(PainFade)

void PainFade::OnCreate() { painImage = GetComponent<fl::Image>(); }

void PainFade::FadeIn(fl::Color color, float fadeLength) {
  if (!painImage) painImage = GetComponent<fl::Image>();
  if (!isActiveAndEnabled()) return;
  StopRoutine("FadeIn");
  StartRoutine(Fade(color, fadeLength), "FadeIn");
}

fl::Routine PainFade::Fade(fl::Color color, float fadeLength) {
  // The wanted strength is kept here because color.a is overwritten on each frame.
  float targetAlpha = fl::Mathf::Clamp01(color.a);
  color.a = 0;
  float timer = 0;
  fadeLength = std::max(fadeLength, 1e-4f);
  while (timer < 3.0f * fadeLength) {
    timer += 1.15f * time().deltaTime;
    // With a target of 0.8, half of fadeLength gives 0.4; past fadeLength the clamp holds 0.
    color.a = fl::Mathf::Clamp01(targetAlpha * (1.0f - timer / fadeLength));
    if (fl::Image* image = painImage.get()) image->color = color;
    co_await fl::NextFrame{};
  }
}
