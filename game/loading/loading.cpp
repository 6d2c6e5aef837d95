/*
 * Runs a background scene load and mirrors its progress on the screen. Creation schedules
 * LoadingEnable, which starts one routine; that routine polls the load once a frame and passes
 * each value to Show.
 */
#include "game/loading/loading.h"

#include "game/loading/scene_load_failure.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

void Loading::Describe(fl::TypeBuilder<Loading>& t) {
  t.Field("loadingImg", &Loading::loadingImg);
  t.Field("SceneName", &Loading::SceneName);
  t.Field("precentage_lbl", &Loading::precentage_lbl);
  t.Field("progress", &Loading::progress);
  t.Message("LoadingEnable", &Loading::LoadingEnable);
}
FL_REGISTER_COMPONENT(Loading)

void Loading::OnCreate() { Invoke("LoadingEnable", 0.2f); }

void Loading::LoadingEnable() {
  StartRoutine(LoadInBackground(), "LoadInBackground");
  CancelInvoke();
}

std::string Loading::PercentageText(float p) { return std::to_string(fl::Mathf::RoundToInt(p * 100.0f)) + " %"; }

void Loading::Show(float p) {
  progress = p;
  if (precentage_lbl) precentage_lbl->text = PercentageText(p);
  if (loadingImg) loadingImg->SetFillAmount(p);
}

fl::Routine Loading::LoadInBackground() {
  co_await fl::NextFrame{};
  std::shared_ptr<fl::SceneLoad> load = engine().scenes().LoadAsync(SceneName);
  // Holding activation back keeps this screen up until the full bar has been set.
  load->allowSceneActivation = false;
  while (!load->isDone()) {
    if (load->failed()) {  // the loader logged the reason
      HandleFailedSceneLoad(*this, *load);
      co_return;
    }
    float raw = load->progress();
    // The held load counts up to 0.9, so a raw 0.45 is shown as 0.5 and "50 %".
    Show(fl::Mathf::Clamp01(raw / 0.9f));
    // The comparison is exact: activation depends on the loader reporting precisely 0.9f.
    if (raw == 0.9f) {
      fl::Log("Press a key to start");
      load->allowSceneActivation = true;
    }
    co_await fl::NextFrame{};
  }
}
