// Scenes and templates as data.
//
// Scene files live at <content>/scenes/<Name>.json and templates at <content>/templates/<Name>.json.
// A scene file:
//   { "settings": { "<service>": {...} },        // handed to the service that registered the key
//     "objects": [ <object>, ... ] }
// An object:
//   { "name": "Player", "tag": "Player", "layer": 11, "active": true,
//     "position": [x, y, z], "rotation": [pitch, yaw, roll], "scale": [x, y, z] or s,
//     "persistent": false,
//     "components": [ { "type": "Rigidbody", "mass": 2, ... }, ... ],
//     "children": [ <object>, ... ] }
// or an instance of a template, whose root takes the name, pose, tag, layer and active flag given:
//   { "template": "PlayerRig", "name": "Player", "position": [...],
//     "overrides": { "Look/Main Camera:CameraControl.bobSpeed": 2, ":FPSPlayer.hitPoints": 50 },
//     "children": [ <object>, ... ] }     // extra children added under the instance root
// Field values follow the codecs of registry.h; object references are paths ("/Canvas/Main" from
// the scene root; "Arm/Hand" from the template root inside a template, else from the scene root).
//
// Contract:
// - Load(name) replaces the current scene at the end of this frame. LoadAsync(name) builds the new
//   scene over the following frames while the current one keeps running; progress() rises to 0.9
//   and stays there while allowSceneActivation is false; once allowed, the swap happens at the end
//   of a frame and isDone() turns true. Persistent objects are kept through both.
// - Building is deterministic (no threads): the same file gives the same objects in the same order.
// - Any error in a file (bad JSON, unknown type, field or path, wrong value type, missing
//   template, template cycle) fails the whole load with one message naming the file and the place
//   in it; the current scene stays as it was and the message goes to the log.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace fl {

class Engine;
class SceneObject;
class Transform;

class SceneLoad {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  const std::string& sceneName() const { return name_; }
  bool allowSceneActivation = true;

 private:
  friend class Scenes;
  struct Build;
  std::string name_;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
  std::string error_;
  std::shared_ptr<Build> build_;
};

class Scenes {
 public:
  using SettingsHandler = std::function<bool(const Value& settings, std::string& error)>;

  explicit Scenes(Engine& engine);
  ~Scenes();

  // Folder holding scenes/ and templates/.
  void SetContentRoot(std::string root) { root_ = std::move(root); }
  const std::string& contentRoot() const { return root_; }
  // The content root of this build (set by CMake), for tools and tests.
  static std::string DefaultContentRoot();

  // Both return the load, whose failed() and error() tell a caller that the scene did not come.
  std::shared_ptr<SceneLoad> Load(std::string_view name);
  std::shared_ptr<SceneLoad> LoadAsync(std::string_view name);
  // Loads at once (outside any frame): builds, swaps and runs creation hooks before returning.
  // Returns false with the message in `error` when the file has an error.
  bool LoadNow(std::string_view name, std::string* error = nullptr);
  const std::string& activeScene() const { return active_; }
  // True once the active scene has run at least one frame since its activation.
  bool activeSceneRunning() const { return running_; }

  // Builds an instance of a template (with its creation hooks) under `parent` or as a root.
  SceneObject* InstantiateTemplate(std::string_view name, Transform* parent = nullptr,
                                   std::string* error = nullptr);

  // Services take their part of a scene's "settings" object; an unknown key is an error.
  void RegisterSettings(std::string key, SettingsHandler handler);

  // Checks every scene and template file under the content root: parses, builds detached and
  // resolves every reference, runs the content checks added below on what was built, then
  // throws the result away. Returns one message per failing file and one per problem a content
  // check finds.
  std::vector<std::string> CheckAll();
  // A check of built content (a service's own wiring rules, for instance the UI's handler calls):
  // it gets the file and the roots built from it, references resolved, and adds one message per
  // problem, each naming the file and the place.
  using ContentCheck = std::function<void(const std::string& file, const std::vector<SceneObject*>& roots,
                                          std::vector<std::string>& problems)>;
  void AddContentCheck(ContentCheck check);
  // Names of scene files present (without .json).
  std::vector<std::string> SceneNames() const;

  // Forgets every parsed file (they are re-read when changed on disk anyway).
  void ClearCache();
  // Reads and parses a content file (cached); error names the file and the place.
  const Value* ReadFile(const std::string& path, std::string& error);

  // Engine hooks.
  void EndOfFrame();
  void OnFrameStart();

 private:
  struct Impl;
  bool StartBuild(SceneLoad& load);
  bool StepBuild(SceneLoad& load, size_t budget);
  void Activate(SceneLoad& load);
  Engine& engine_;
  std::string root_;
  std::string active_;
  bool running_ = false;
  std::shared_ptr<SceneLoad> pending_;
  std::unique_ptr<Impl> impl_;
};

// Parses JSON text into a Value; on failure returns nullopt and a message with line and column.
// Scene, template, material and texture names come from files, scripts and the command line:
// each names one file under its folder and nothing else (letters, digits, space, _ - and ., no
// "..", no leading dot, at most 128 characters).
bool IsValidAssetName(std::string_view name);

// One scene load or template instance makes at most this many objects; more is an error.
constexpr size_t kMaxObjectsPerLoad = 200000;

// Arrays and objects nest at most kMaxJsonDepth levels; deeper is an error.
constexpr int kMaxJsonDepth = 200;
std::optional<Value> ParseJson(std::string_view text, std::string& error);

}  // namespace fl
