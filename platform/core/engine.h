// Engine: the one context object of a run. It owns the scene objects, the clock, the random
// generator, the scenes, the run-wide state and the platform services, and it runs the frame loop.
//
// Contract:
// - This class is what gameplay sees: time, random, assets, scenes, service lookups, objects
//   (create, instantiate, destroy, find). The loop itself (Frame, installing services, shutting
//   down, quitting) is published only by EngineLoop (platform/core/loop/engine_loop.h), which the
//   app and the tests create; gameplay never includes that header.
// - Gameplay reaches everything through the Engine its components belong to (component.engine()),
//   never through globals; static-only gameplay classes use Engine::Current(), the engine of the
//   running game (set by the app and by test fixtures).
// - Frame(dt) runs one frame: poll input (subsystems' OnFrameBegin) -> pending starts -> zero or
//   more fixed physics steps (component physics steps, subsystems' OnPhysicsStep, routines waiting
//   for a physics step) -> pending starts -> frame steps -> due routines -> late steps ->
//   subsystems' OnLateFrame -> subsystems' OnRender -> end of frame (destruction, scene swaps,
//   subsystems' OnFrameEnd).
// - Services are registered once by type (AddService) and found by type (Get, Find); a service that
//   needs the loop derives from Subsystem. Services outlive every scene object; objects are all
//   destroyed before services are torn down.
// - Everything runs on the main thread. Nothing here locks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_index.h"
#include "platform/core/frame_table.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/core/run_state.h"
#include "platform/core/time.h"
#include "platform/core/value.h"

namespace fl {

class Engine;
class Scenes;

// A platform service that takes part in the frame loop. Every hook is optional.
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  // First thing of a frame: input polling.
  virtual void OnFrameBegin(Engine&) {}
  // After the components' physics steps: the world step and its callbacks.
  virtual void OnPhysicsStep(Engine&, float dt) {}
  // After the late steps: animation, navigation agents, audio sources follow their objects.
  virtual void OnLateFrame(Engine&) {}
  virtual void OnRender(Engine&) {}
  // After end-of-frame destruction and scene swaps.
  virtual void OnFrameEnd(Engine&) {}
  // Just before the objects of the old scene are destroyed by a scene load.
  virtual void OnSceneUnload(Engine&) {}
  // After a new scene's objects have been created, enabled and placed (before their starts).
  virtual void OnSceneLoaded(Engine&, std::string_view sceneName) {}
  // Its row in the frame table (frame_table.h): within each hook, subsystems run in slot order.
  virtual FrameSlot slot() const = 0;
};

// Assets by type and name, loaded on first use by a loader registered per type.
class Assets {
 public:
  using Loader = std::function<std::shared_ptr<void>(const std::string& name, std::string& error)>;
  template <class T>
  void SetLoader(std::function<std::shared_ptr<T>(const std::string& name, std::string& error)> loader) {
    loaders_[typeid(T)] = [loader](const std::string& n, std::string& e) { return std::shared_ptr<void>(loader(n, e)); };
  }
  template <class T>
  void Add(const std::string& name, std::shared_ptr<T> asset) {
    cache_[typeid(T)][name] = std::move(asset);
  }
  template <class T>
  std::shared_ptr<T> Find(const std::string& name) {
    std::string err;
    return std::static_pointer_cast<T>(FindErased(typeid(T), name, err));
  }
  std::shared_ptr<void> FindErased(std::type_index type, const std::string& name, std::string& error);
  bool HasLoader(std::type_index type) const { return loaders_.count(type) != 0; }

 private:
  std::unordered_map<std::type_index, Loader> loaders_;
  std::unordered_map<std::type_index, std::unordered_map<std::string, std::shared_ptr<void>>> cache_;
};

class Engine {
 public:
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of the running game, for static-only gameplay classes.
  static Engine* Current();
  static void SetCurrent(Engine* e);

  Time& time() { return time_; }
  int64_t frameCount() const { return time_.frameCount; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  Assets& assets() { return assets_; }
  Scenes& scenes() { return *scenes_; }
  // State that outlives scene loads but not the engine (see run_state.h).
  RunState& runState() { return runState_; }

  // ---- Services ----
  template <class T>
  T* Find() const {
    auto it = services_.find(typeid(T));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  template <class T>
  T& Get() const {
    T* t = Find<T>();
    if (!t) MissingService(typeid(T).name());
    return *t;
  }

  // ---- Objects ----
  // A new active root object in the current scene; its components get OnCreate/OnEnable as they
  // are added.
  SceneObject* CreateObject(std::string name);
  // Deep copy of `original` (components, fields and children) as a new root object, or under
  // `parent`; hooks run for the copy at once. Object references inside the copied tree point to
  // the copy's own objects.
  SceneObject* Instantiate(SceneObject& original, Transform* parent = nullptr);
  SceneObject* Instantiate(SceneObject& original, Vector3 position, Quaternion rotation);
  // Destroys the object (and its children) or component at the end of this frame, or `delay`
  // seconds of game time later.
  void Destroy(SceneObject* object, float delay = 0.0f);
  void Destroy(Component* component);
  // The object survives scene loads (a child is unparented first).
  void KeepAcrossScenes(SceneObject* object);

  // Root objects in scene order (creation order), persistent ones included.
  std::vector<SceneObject*> Roots() const;
  // Every live object in creation order.
  const std::vector<SceneObject*>& AllObjects() const { return objects_; }
  // By path of names from the root ("/Canvas/Main" or "Canvas/Main"); inactive objects too.
  SceneObject* FindByPath(std::string_view path) const;
  // First active object with this name (any depth).
  SceneObject* Find(std::string_view name) const;
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
  // First component of type T on an active object, in scene order ("the first in the scene"):
  // the first such object in AllObjects order, and its first T in component order. Inactive
  // objects count only with includeInactive; destroyed ones never. T may be a base class or an
  // interface. The engine's index by concrete type (component_index.h) visits only components
  // that are a T.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    SceneObject* o = FirstObjectWith(typeid(T), &IsOfType<T>, includeInactive);
    return o ? o->GetComponent<T>() : nullptr;
  }
  // Every T on the objects above: objects in scene order, each object's in component order.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (SceneObject* o : ObjectsWith(typeid(T), &IsOfType<T>, includeInactive))
      for (T* t : o->GetComponents<T>()) out.push_back(t);
    return out;
  }

  int64_t physicsStepCount() const { return physicsSteps_; }
  bool quitRequested() const { return quitRequested_; }
  int exitCode() const { return exitCode_; }
  // Counts the passes that destroyed objects or components (each raises it once, after the dead
  // are marked). Whoever keeps raw pointers beside their Refs checks the Refs again only when this
  // changed since it last looked, instead of asking every life token every frame.
  uint64_t destructionCount() const { return destructionCount_; }

 protected:
  // ---- The loop: what the app and the tests drive, published by EngineLoop (loop/engine_loop.h).
  // Gameplay components never call these. ----
  Engine();
  template <class T>
  T& AddService(std::unique_ptr<T> service) {
    T* raw = service.get();
    Subsystem* sub = nullptr;
    if constexpr (std::is_base_of_v<Subsystem, T>) sub = raw;
    AddServiceErased(typeid(T), std::shared_ptr<void>(std::move(service)), sub);
    return *raw;
  }
  // Registers an existing service under an interface type as well (AddAlias<Physics>(world)).
  template <class I, class T>
  void AddAlias(T& service) {
    services_[typeid(I)] = std::shared_ptr<void>(std::shared_ptr<void>{}, static_cast<I*>(&service));
  }
  // Runs one frame of `realDeltaTime` seconds.
  void Frame(float realDeltaTime);
  // Destroys every object now (hooks run); used at shutdown and between tests.
  void DestroyAllObjects();
  // Called by the script runner and the app to stop the main loop.
  void RequestQuit(int exitCode = 0) {
    quitRequested_ = true;
    exitCode_ = exitCode;
  }
  const std::vector<Subsystem*>& subsystems() const { return subsystems_; }
  // Creates an object that is not yet in the world (the scene loader fills it, then adopts it).
  SceneObject* CreateDetachedObject(std::string name);
  void DestroyDetached(SceneObject* root);

 private:
  // ---- Internals used by SceneObject, Component, routines and the scene loader ----
  friend class Component;
  friend class SceneObject;
  friend class Scenes;
  friend class EngineLoop;
  void OnComponentAttached(Component& c);
  void OnObjectActivationChanged(SceneObject& o);
  void SetComponentEnabled(Component& c, bool on);
  RoutineHandle StartRoutine(Component& owner, Routine routine, std::string name, bool delayedCall);
  void StopRoutines(Component& owner, std::string_view name, bool byName, bool delayedOnly);
  void StopRoutine(const RoutineHandle& h);
  bool IsRunning(const Component& owner, std::string_view name, bool delayedOnly) const;
  RoutineState* currentRoutine() const { return currentRoutine_; }
  // Places objects built outside the world (by a scene load) into it, runs their creation hooks.
  void AdoptObjects(const std::vector<SceneObject*>& roots);
  void ResetLevelTime();
  void NotifySceneUnload();
  void NotifySceneLoaded(std::string_view sceneName);


  struct UpdateList {
    std::vector<Component*> items;
    int holes = 0;
  };
  void AddServiceErased(std::type_index type, std::shared_ptr<void> service, Subsystem* sub);
  [[noreturn]] static void MissingService(const char* name);
  void Subscribe(Component& c);
  void Unsubscribe(Component& c);
  void RunPendingStarts();
  void RunFrameSteps();
  void RunLateSteps();
  void RunPhysicsStepComponents();
  void ResumeRoutines(bool physicsPhase);
  void Resume(RoutineState& s);
  void SweepRoutines();
  void EndOfFrame();
  void DestroyNow(SceneObject* o);
  void RunDisable(Component& c);
  void CreateAndEnable(SceneObject& o);
  void Compact(UpdateList& list);
  void RegisterObject(SceneObject* o);
  template <class T>
  static bool IsOfType(const Component& c) {
    if constexpr (std::is_base_of_v<T, Component>) return true;
    else return dynamic_cast<const T*>(&c) != nullptr;
  }
  // The first object in scene order with a live component of the query type that the lookup may
  // see; every such object in scene order (or, when the type's candidates outnumber the objects,
  // every object the lookup may see: the caller filters them by their components).
  SceneObject* FirstObjectWith(std::type_index type, ComponentIndex::IsA isA, bool includeInactive) const;
  std::vector<SceneObject*> ObjectsWith(std::type_index type, ComponentIndex::IsA isA, bool includeInactive) const;
  void IndexComponent(Component& c);
  void UnindexComponent(Component& c);

  Time time_;
  Random random_;
  RunState runState_;
  Assets assets_;
  std::unique_ptr<Scenes> scenes_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::shared_ptr<void>> serviceOrder_;  // destruction in reverse order of adding
  std::vector<Subsystem*> subsystems_;

  std::vector<std::unique_ptr<SceneObject>> owned_;
  std::vector<SceneObject*> objects_;
  uint64_t nextSceneOrder_ = 0;
  mutable ComponentIndex componentIndex_;  // queries cache their matches
  std::vector<std::unique_ptr<SceneObject>> detached_;
  UpdateList frameList_;
  std::vector<Component*> pendingStart_;
  std::vector<std::shared_ptr<RoutineState>> sweptRoutines_;  // SweepRoutines' kept list
  // Scratch stacks of OnObjectActivationChanged (the subtree, and the objects whose state changed).
  std::vector<SceneObject*> activationTree_;
  std::vector<std::pair<SceneObject*, bool>> activationChanges_;
  std::vector<std::pair<double, Ref<SceneObject>>> delayedDestroy_;
  std::vector<Ref<SceneObject>> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  std::vector<std::shared_ptr<RoutineState>> routines_;
  RoutineState* currentRoutine_ = nullptr;
  uint64_t nextRoutineId_ = 1;
  int64_t physicsSteps_ = 0;
  bool inFrameSteps_ = false;
  bool quitRequested_ = false;
  int exitCode_ = 0;
  bool objectsDirty_ = false;
  uint64_t destructionCount_ = 0;
};

}  // namespace fl
