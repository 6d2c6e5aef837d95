/*
 * Drives the alpha of a full-screen image one step per frame from a routine. FadeAndLoadLevel
 * prepares the object and starts FadeIn or FadeOut, both under the name "Fade". StopFades uses
 * that shared name, so it stops whichever of the two is running.
 */
#include "player/level_load_fade.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

void LevelLoadFade::Describe(fl::TypeBuilder<LevelLoadFade>&) {}
FL_REGISTER_COMPONENT(LevelLoadFade)

void LevelLoadFade::OnCreate() { fadeImage = GetComponent<fl::Image>(); }

void LevelLoadFade::FadeAndLoadLevel(fl::Color color, float fadeLength, bool fadeIn) {
  if (!fadeImage) fadeImage = GetComponent<fl::Image>();
  object().SetLayer(14);
  if (fl::Image* image = fadeImage.get()) image->color = color;
  object().SetActive(true);
  StopFades();
  // A zero or negative length becomes 0.0001 s, which keeps the divisions by fadeLength finite.
  fadeLength = std::max(fadeLength, 1e-4f);
  StartRoutine(fadeIn ? FadeIn(fadeLength) : FadeOut(fadeLength), "Fade");
}

void LevelLoadFade::StopFades() { StopRoutine("Fade"); }

fl::Routine LevelLoadFade::FadeIn(float fadeLength) {
  float timer = 0;
  while (timer < fadeLength) {
    // Until then the timer stands still and the image keeps the colour it was given.
    if (time().timeSinceLevelLoad > 0.8f) {
      timer += time().deltaTime;
      if (fl::Image* image = fadeImage.get()) image->color.a = std::max(0.0f, 1.0f - timer / fadeLength);
    }
    co_await fl::NextFrame{};
  }
  object().SetActive(false);
}

fl::Routine LevelLoadFade::FadeOut(float fadeLength) {
  float timer = 0;
  if (fl::Image* image = fadeImage.get()) image->color.a = 0;
  while (timer < fadeLength) {
    timer += time().deltaTime;
    if (fl::Image* image = fadeImage.get()) image->color.a = std::min(1.0f, timer / fadeLength);
    co_await fl::NextFrame{};
  }
  engine().scenes().Load(engine().scenes().activeScene());
  co_await fl::WaitSeconds{1.0f};
  object().SetActive(false);
}
