/*
 * Fills a bar at a fixed rate, unrelated to real load progress, and asks for the scene once the
 * bar is full.
 */
#include "game/loading/loading_.h"

#include "game/loading/scene_load_failure.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

void Loading_::Describe(fl::TypeBuilder<Loading_>& t) {
  t.Field("loadingImg", &Loading_::loadingImg);
  t.Field("SceneName", &Loading_::SceneName);
  t.Field("progFill", &Loading_::progFill);
  t.Field("waitTime", &Loading_::waitTime);
}
FL_REGISTER_COMPONENT(Loading_)

void Loading_::OnFrame() {
  // The load exists only after progFill is cleared, so this check must stand before the early
  // return below.
  if (load_ && load_->failed()) {
    HandleFailedSceneLoad(*this, *load_);
    load_.reset();
  }
  if (!progFill) return;
  float fill = loadingImg ? loadingImg->fillAmount() : fill_;
  float rate = waitTime > 0 ? 10.0f / waitTime : 1e9f;
  fill = fl::Mathf::Clamp01(fill + rate * time().deltaTime);
  fill_ = fill;
  if (loadingImg) loadingImg->SetFillAmount(fill);
  // Clamp01 caps the fill at exactly 1, which makes the equality test reliable.
  if (fill == 1.0f) {
    load_ = engine().scenes().Load(SceneName);
    progFill = false;
  }
}
