// SceneObject: a node of the scene tree with a name, tag, layer, active flag, transform and
// components.
//
// Contract:
// - The Engine creates and owns every SceneObject (Engine::CreateObject, Instantiate, scene loads)
//   and destroys it at the end of the frame in which Destroy was called; Ref<SceneObject> turns
//   null at that moment. A destroyed object receives no further hooks besides disable and destroy.
// - activeSelf is the object's own flag; activeInHierarchy is true when it and all its ancestors
//   are active. Changing either runs the enable/disable hooks of the affected components at once
//   and stops their routines when they go inactive.
// - Components are owned by their object and kept in the order they were added.
// - Messages by name go to every component of this object that answers the name (registered in
//   its type description or at run time), enabled or not, as long as the object is active.
// - layer is 0..31; other values are refused with a log line and clamp into range.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/core/value.h"

namespace fl {

class Component;
class Engine;
class TypeInfo;

enum class SendOptions { RequireReceiver, DontRequireReceiver };

class SceneObject : public Tracked {
 public:
  SceneObject(Engine& engine, std::string name);
  ~SceneObject() override;

  Engine& engine() const { return *engine_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  // Asks the memory for the layer and the world pose without waiting for them (loops over
  // thousands of scattered objects call it a few objects ahead of reading them).
  [[gnu::always_inline]] void PrefetchPose() const {
    __builtin_prefetch(&layer_);
    transform_.PrefetchWorld();
  }

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void SetLayer(int layer);
  // Sets the layer of this object and all its descendants.
  void SetLayerRecursively(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  bool IsDestroyed() const { return destroyed_; }
  // Survives scene loads (only a root object can; a child is unparented first).
  bool persistent() const { return persistent_; }
  // Marked by the scene file as part of the static level geometry (navigation bakes and static
  // batching use it); purely informational for the core.
  bool isStatic() const { return isStatic_; }
  void SetStatic(bool s) { isStatic_ = s; }
  // Scene loader use: the object will survive scene loads once it is in the world.
  void SetPersistentFlag() { persistent_ = true; }
  // Path of names from the scene root, "/Canvas/Main/Missions".
  std::string Path() const;

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
  }
  Component* AddComponentByType(const TypeInfo& type);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !IsGone(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !IsGone(c.get())) out.push_back(t);
    return out;
  }
  // Self first, then descendants depth first; inactive objects only when includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    T* found = nullptr;
    VisitTree([&](SceneObject& o) {
      if (found) return false;
      if (!includeInactive && !o.activeInHierarchy()) return false;
      found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    VisitTree([&](SceneObject& o) {
      if (!includeInactive && !o.activeInHierarchy()) return false;
      for (T* t : o.GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  // Self first, then each parent up to the root.
  template <class T>
  T* GetComponentInParent() {
    for (Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->object().GetComponent<T>()) return c;
    return nullptr;
  }
  // Component by registered type name (base names match derived types), or nullptr.
  Component* GetComponentByName(std::string_view typeName) const;

  // Messages.
  bool SendMessage(std::string_view message, const Value& arg = {},
                   SendOptions options = SendOptions::RequireReceiver);
  bool SendMessageUpwards(std::string_view message, const Value& arg = {},
                          SendOptions options = SendOptions::RequireReceiver);
  bool BroadcastMessage(std::string_view message, const Value& arg = {},
                        SendOptions options = SendOptions::RequireReceiver);

  // Visits this object and its descendants depth first; returning false skips an object's children.
  template <class F>
  void VisitTree(F&& f) {
    if (!f(*this)) return;
    for (Transform* c : transform_.children()) c->object().VisitTree(f);
  }

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  void AttachComponent(std::unique_ptr<Component> c);
  void ChangeParent(Transform* newParent);
  void RefreshActiveInHierarchy();
  bool DeliverMessage(std::string_view message, const Value& arg);
  static bool IsGone(const Component* c);

  Engine* engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set when the engine places the object in the world
  bool destroyed_ = false;
  bool persistent_ = false;
  bool isStatic_ = false;
  bool inWorld_ = false;            // false while a background load builds it
  uint64_t sceneOrder_ = 0;         // place in the engine's object order, set when it enters the world
  Transform transform_{this};
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace fl
