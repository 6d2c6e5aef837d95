// Start-up: the input service joins every run (a windowed run reads the real devices), and the
// script runner's press / hold / release / axis lines go to it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>

#include "platform/app/app.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/input/input_system.h"

namespace fl {
namespace {

// The check runs at each hook call rather than at registration, so the hooks can be set up before
// the input service exists.
bool NeedInput(Engine& engine, std::string& error) {
  if (engine.Find<Input>()) return true;
  error = "no input service in this run";
  return false;
}

// The names that touch controls in the content set (their buttonName and axis-name fields), so
// that a script may press a control's name before the scene holding the control is loaded.
void CollectControlNames(const Value& v, std::set<std::string, std::less<>>& names) {
  // Walks the whole document, so a field is found at whatever depth it sits; values that are
  // neither array nor object end the recursion.
  if (v.IsArray()) {
    for (auto& e : v.AsArray()) CollectControlNames(e, names);
  } else if (v.IsObject()) {
    for (auto& [key, e] : v.AsObject()) {
      // A matching key whose value is not a string is searched like any other member instead of
      // being taken as a name.
      if ((key == "buttonName" || key == "horizontalAxisName" || key == "verticalAxisName") && e.IsString())
        names.insert(e.AsString());
      else
        CollectControlNames(e, names);
    }
  }
}

// Gathers the names from each .json file below the two folders. The result is a set, so a name
// used by many controls appears once.
std::set<std::string, std::less<>> TouchControlNames(const std::string& contentRoot) {
  namespace fs = std::filesystem;
  std::set<std::string, std::less<>> names;
  for (const char* folder : {"scenes", "templates"}) {
    // The error_code overloads report failure through ec instead of throwing, so a missing folder
    // just ends the loop for that folder.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(fs::path(contentRoot) / folder, ec), end; !ec && it != end; it.increment(ec)) {
      // A failed type test skips the entry but does not stop the walk, because increment(ec)
      // overwrites ec before the loop tests it again.
      if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      std::string error;
      // A file that does not parse contributes no names, and its error text is dropped.
      if (auto doc = ParseJson(text.str(), error)) CollectControlNames(*doc, names);
    }
  }
  return names;
}

// Tries the cheap sources first: the bindings, then the virtual layer as it stands now, and only
// then the names collected from the content files on disk.
bool KnownInputName(Engine& engine, const std::string& name) {
  InputSystem* input = engine.Find<InputSystem>();
  if (!input) return true;  // the run reports the missing service itself
  const InputBindings& b = input->bindings();
  for (auto& [bound, controls] : b.buttons)
    if (bound == name) return true;
  for (auto& [bound, sources] : b.axes)
    if (bound == name) return true;
  if (input->virtualInput().HasButton(name) || input->virtualInput().HasAxis(name)) return true;
  // The scan reads and parses many files, so its result is kept across calls and repeated only
  // when the content root changes. Edits to the files under an unchanged root are therefore not
  // picked up during the process.
  static std::string scannedRoot;
  static std::set<std::string, std::less<>> controlNames;
  if (scannedRoot != engine.scenes().contentRoot()) {
    scannedRoot = engine.scenes().contentRoot();
    controlNames = TouchControlNames(scannedRoot);
  }
  return controlNames.count(name) > 0;
}

// The constant exists only for its initialiser: the comma expression registers the provider during
// static initialisation and then yields true.
const bool kScriptHooks = (RegisterScriptHookProvider([](Engine& engine, ScriptHooks& hooks) {
                             // Each hook copies this raw pointer, so none of them may be called
                             // once the engine is gone.
                             Engine* e = &engine;
                             hooks.press = [e](const std::string& name, std::string& error) {
                               if (!NeedInput(*e, error)) return false;
                               // Only queues the operation on the service; a true result means
                               // that it was accepted, not that the button is already held.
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
                             // Unlike the operations above this one has no error text; a run
                             // without the input system answers true for each name.
                             hooks.inputKnown = [e](const std::string& name) { return KnownInputName(*e, name); };
                             hooks.recordDevices = [e](const std::string& path, std::string& error) {
                               InputSystem* input = e->Find<InputSystem>();
                               // The comma expression sets the message and then returns false, all
                               // in one statement.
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
                               // Without an input system there is no recorded time to offer, so
                               // the caller gets nullopt, the same type of answer as from the
                               // system itself.
                               return input ? input->NextReplayFrameTime() : std::nullopt;
                             };
                             hooks.stopRecording = [e] {
                               // Stopping without an input system is a quiet no-op, since this
                               // hook has no way to return an error.
                               if (InputSystem* input = e->Find<InputSystem>()) input->StopRecording();
                             };
                           }),
                           true);

}  // namespace

// The second argument is the negated headless flag, so real devices are asked for only in a
// windowed run.
FL_SERVICE_INSTALLER(Input, [](Engine& engine, const RunConfig& config) {
  InstallInput(engine, !config.headless, config.width, config.height, config.contentRoot);
})

}  // namespace fl
