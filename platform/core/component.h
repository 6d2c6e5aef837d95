// Component: behaviour attached to a scene object.
//
// Hooks, each empty by default, called by the engine in this order:
//   OnCreate       once, when the component first exists on an active object (scene load,
//                  instantiation, AddComponent, or the first activation of an inactive object)
//   OnEnable       each time it becomes enabled on an active object (right after OnCreate too)
//   OnStart        once, before its first frame step or physics step
//   OnPhysicsStep  every fixed physics step, before the world steps
//   OnFrame        every frame
//   OnLateFrame    every frame, after all frame steps and due routines
//   OnDisable      each time it stops being enabled or its object goes inactive
//   OnDestroy      once, at the end of the frame in which it or its object was destroyed
//   OnContactBegin/Stay/End, OnTriggerEnter/Stay/Exit: physics events after each world step.
// CheckContent is no hook of play: the content check (--check-content) calls it on every component
// of a scene it has built, after the scene's references resolved, to find scene values that
// load but would fail in play.
// A component only receives OnFrame, OnLateFrame and OnPhysicsStep while enabled on an active
// object and started. A component that does not override one of those three hooks costs nothing
// per frame for it: the base implementation unsubscribes it on the first call.
//
// Routines and delayed calls are owned by the component (see routine.h). Deactivating or destroying
// the object stops them; disabling the component alone does not.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/value.h"

namespace fl {

class Collider;
struct Contact;
class Engine;
class TypeInfo;
struct Time;

class Component : public Tracked {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject& object() const { return *object_; }
  Transform& transform() const { return object_->transform(); }
  Engine& engine() const { return object_->engine(); }
  const Time& time() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy() && !destroyed_; }
  bool IsDestroyed() const { return destroyed_; }
  // The registered type of this component, or nullptr for unregistered test types.
  const TypeInfo* type() const { return type_; }

  // Convenience lookups on the own object.
  template <class T>
  T* GetComponent() const { return object_->GetComponent<T>(); }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return object_->GetComponentInChildren<T>(includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const { return object_->GetComponentInParent<T>(); }

  // Routines.
  RoutineHandle StartRoutine(Routine routine, std::string name = {});
  void StopRoutine(const RoutineHandle& handle);
  void StopRoutine(std::string_view name);
  void StopAllRoutines();
  bool IsRoutineRunning(std::string_view name) const;

  // Delayed calls by message name: the component's handler for `message` runs `delay` seconds of
  // game time later (and then every `repeatRate` seconds for InvokeRepeating).
  void Invoke(std::string_view message, float delay);
  void InvokeRepeating(std::string_view message, float delay, float repeatRate);
  void CancelInvoke();
  void CancelInvoke(std::string_view message);
  bool IsInvoking(std::string_view message) const;

  // Message handlers registered at run time (types usually register theirs in Describe).
  void AnswerMessage(std::string message, std::function<void(const Value&)> handler);
  // Runs this component's handler for `message`; false when it has none.
  bool ReceiveMessage(std::string_view message, const Value& arg);

  // Hooks.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnPhysicsStep() { wantsPhysicsStep_ = false; }
  virtual void OnFrame() { wantsFrame_ = false; }
  virtual void OnLateFrame() { wantsLateFrame_ = false; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnContactBegin(const Contact&) {}
  virtual void OnContactStay(const Contact&) {}
  virtual void OnContactEnd(const Contact&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  // Adds a line to `problems` for each scene value that would fail in play.
  virtual void CheckContent(std::vector<std::string>& problems) const { (void)problems; }

 private:
  friend class Engine;
  friend class SceneObject;
  SceneObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  bool liveEnabled_ = false;  // OnEnable ran without a matching OnDisable
  bool wantsFrame_ = true;
  bool wantsLateFrame_ = true;
  bool wantsPhysicsStep_ = true;
  int frameSlot_ = -1;  // index in the engine's update list while subscribed
  int indexBucket_ = -1;  // its bucket in the engine's index by type while in the world
  // The routines it started that had not ended at its latest start: stopping by name looks here,
  // not through every routine of the engine.
  std::vector<std::shared_ptr<RoutineState>> routines_;
  std::unordered_map<std::string, std::function<void(const Value&)>> runtimeHandlers_;
};

}  // namespace fl
