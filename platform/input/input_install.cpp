// Start-up: the input service joins every run (a windowed run reads the real devices), and the
// script runner's press / hold / release / axis lines go to it.
#include "platform/app/app.h"
#include "platform/core/engine.h"
#include "platform/core/services.h"
#include "platform/input/input_system.h"

namespace fl {
namespace {

bool NeedInput(Engine& engine, std::string& error) {
  if (engine.Find<Input>()) return true;
  error = "no input service in this run";
  return false;
}

const bool kScriptHooks = (RegisterScriptHookProvider([](Engine& engine, ScriptHooks& hooks) {
                             Engine* e = &engine;
                             hooks.press = [e](const std::string& name, std::string& error) {
                               if (!NeedInput(*e, error)) return false;
                               e->Get<Input>().Press(name);
                               return true;
                             };
                             hooks.hold = [e](const std::string& name, std::string& error) {
                               if (!NeedInput(*e, error)) return false;
                               e->Get<Input>().Hold(name);
                               return true;
                             };
                             hooks.release = [e](const std::string& name, std::string& error) {
                               if (!NeedInput(*e, error)) return false;
                               e->Get<Input>().Release(name);
                               return true;
                             };
                             hooks.axis = [e](const std::string& name, float value, std::string& error) {
                               if (!NeedInput(*e, error)) return false;
                               e->Get<Input>().SetAxis(name, value);
                               return true;
                             };
                             hooks.recordDevices = [e](const std::string& path, std::string& error) {
                               InputSystem* input = e->Find<InputSystem>();
                               if (!input) return error = "no input service in this run", false;
                               return input->StartRecording(path, &error);
                             };
                             hooks.replayDevices = [e](const std::string& path, std::string& error) {
                               InputSystem* input = e->Find<InputSystem>();
                               if (!input) return error = "no input service in this run", false;
                               return input->StartReplayFile(path, &error);
                             };
                             hooks.replayFrameTime = [e]() -> std::optional<float> {
                               InputSystem* input = e->Find<InputSystem>();
                               return input ? input->NextReplayFrameTime() : std::nullopt;
                             };
                             hooks.stopRecording = [e] {
                               if (InputSystem* input = e->Find<InputSystem>()) input->StopRecording();
                             };
                           }),
                           true);

}  // namespace

FL_SERVICE_INSTALLER(Input, [](Engine& engine, const RunConfig& config) {
  InstallInput(engine, !config.headless, config.width, config.height, config.contentRoot);
})

}  // namespace fl
