/*
 * Takes over when a scene load has failed: a headless run is told to quit, and a run with a window
 * gets a notice and, where possible, the menu. HandleFailedSceneLoad fills in the SceneLoadNotice,
 * whose OnFrame redraws the box each frame until its button destroys the object.
 */
#include "game/loading/scene_load_failure.h"

#include <algorithm>

#include "game/menu/base_ui.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/overlay.h"

void SceneLoadNotice::Describe(fl::TypeBuilder<SceneLoadNotice>& t) { t.Field("message", &SceneLoadNotice::message); }
FL_REGISTER_COMPONENT(SceneLoadNotice)

void SceneLoadNotice::OnFrame() {
  fl::Overlay* overlay = engine().Find<fl::Overlay>();
  if (!overlay) return;
  // Keeps 20 units free on each side: a screen 400 wide gives a box of 360, and from 760 up it
  // stays at 720.
  float w = std::min(720.0f, overlay->screenWidth() - 40);
  float h = 220;
  fl::Rect box{(overlay->screenWidth() - w) / 2, (overlay->screenHeight() - h) / 2, w, h};
  fl::OverlayStyle style = fl::OverlayStyle::DefaultBox();
  style.fontSize = 18;
  style.wordWrap = true;
  style.alignment = fl::TextAnchor::UpperCenter;
  overlay->Box(box, message, style);
  fl::Rect ok{box.x + (w - 160) / 2, box.y + h - 64, 160, 48};
  if (overlay->Button(ok, kButtonLabel)) engine().Destroy(&object());
}

void HandleFailedSceneLoad(fl::Component& asker, const fl::SceneLoad& load) {
  fl::Engine& engine = asker.engine();
  fl::Application* app = engine.Find<fl::Application>();
  if (!app || app->platformName() == "headless") {
    fl::LogError("A headless run cannot go on without scene \"" + load.sceneName() + "\": stopping");
    if (app) app->QuitWithStatus(2);
    return;
  }
  std::string text = "The game could not load \"" + load.sceneName() + "\".\n" + load.error();
  SceneLoadNotice* notice = nullptr;
  if (fl::SceneObject* existing = engine.FindByPath(std::string("/") + SceneLoadNotice::kObjectName))
    notice = existing->GetComponent<SceneLoadNotice>();
  if (!notice) {
    fl::SceneObject* o = engine.CreateObject(SceneLoadNotice::kObjectName);
    // The notice must be persistent to outlive the menu load requested below.
    o->SetPersistentFlag();
    notice = o->AddComponent<SceneLoadNotice>();
  }
  notice->message = text;
  // If the menu itself failed, asking for it again would risk repeating the same failure.
  if (load.sceneName() != BaseUI::kMenuScene) {
    engine.time().timeScale = 1;
    engine.scenes().Load(BaseUI::kMenuScene);
  }
}
