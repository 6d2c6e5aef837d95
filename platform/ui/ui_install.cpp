// Start-up: the UI joins every run (drawn in a window), and the script runner's "click /path"
// lines press buttons through it.
#include "platform/app/app.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/ui/button.h"
#include "platform/ui/handler_check.h"
#include "platform/ui/ui_system.h"

namespace fl {
namespace {

const bool kScriptHooks = (RegisterScriptHookProvider([](Engine& engine, ScriptHooks& hooks) {
                             Engine* e = &engine;
                             hooks.click = [e](SceneObject& object, std::string& error) {
                               return ClickButton(*e, object, &error);
                             };
                           }),
                           true);

}  // namespace

FL_SERVICE_INSTALLER(UI, [](Engine& engine, const RunConfig& config) {
  std::string generated = config.generatedRoot.empty() ? DefaultGeneratedRoot() : config.generatedRoot;
  std::string content = config.contentRoot.empty() ? engine.scenes().contentRoot() : config.contentRoot;
  InstallUI(engine, !config.headless, {generated + "/textures", content + "/ui"});
  engine.scenes().AddContentCheck(CheckHandlerCalls);
})

}  // namespace fl
