/*
 * Keeps a scene node's flags, component list and parent links consistent, and routes named
 * messages to its components. While the object is in the world, changes to activation, parent or
 * components are reported to the engine right after the object's own fields are updated; before
 * that they are only recorded. The three message calls differ in which objects they visit and
 * share one per-object delivery step, which relies on the cached activeInHierarchy_ flag being
 * current.
 */
#include "platform/core/object.h"

#include <string>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace fl {

SceneObject::SceneObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // Components go first: their destructors may still look at the object.
  components_.clear();
}

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    LogError("Layer " + std::to_string(layer) + " of \"" + name_ + "\" is outside 0..31");
    // Layer 40 is stored as 31 and layer -3 as 0, so layer_ stays usable as a bit index into a
    // 32-bit mask.
    layer = layer < 0 ? 0 : 31;
  }
  layer_ = layer;
}

void SceneObject::SetLayerRecursively(int layer) {
  VisitTree([layer](SceneObject& o) {
    o.SetLayer(layer);
    return true;
  });
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  activeSelf_ = active;
  if (inWorld_) engine_->OnObjectActivationChanged(*this);
}

void SceneObject::RefreshActiveInHierarchy() {
  Transform* p = transform_.parent();
  // Reads the parent's cached flag instead of walking up the tree, so a parent must be refreshed
  // before its children.
  activeInHierarchy_ = activeSelf_ && inWorld_ && !destroyed_ && (!p || p->object().activeInHierarchy_);
}

std::string SceneObject::Path() const {
  std::string path;
  for (const Transform* t = &transform_; t; t = t->parent()) path = "/" + t->object().name() + path;
  return path;
}

Component* SceneObject::AddComponentByType(const TypeInfo& type) {
  if (!type.create) {
    LogError("Component type \"" + type.name + "\" cannot be created (abstract)");
    return nullptr;
  }
  auto c = type.create();
  Component* raw = c.get();
  AttachComponent(std::move(c));
  return raw;
}

void SceneObject::AttachComponent(std::unique_ptr<Component> c) {
  c->object_ = this;
  // typeid on the dereferenced pointer gives the most derived type; a type_ that is already set is
  // kept.
  if (!c->type_) c->type_ = TypeRegistry::Get().Find(typeid(*c));
  Component* raw = c.get();
  components_.push_back(std::move(c));
  if (inWorld_) engine_->OnComponentAttached(*raw);
}

bool SceneObject::IsGone(const Component* c) { return c->destroyed_; }

Component* SceneObject::GetComponentByName(std::string_view typeName) const {
  for (auto& c : components_)
    if (!c->destroyed_ && c->type_ && c->type_->IsA(typeName)) return c.get();
  return nullptr;
}

void SceneObject::ChangeParent(Transform* newParent) {
  Transform* old = transform_.parent_;
  // Leaves the old parent's child list before joining the new one, so the transform is never
  // listed under two parents.
  if (old) std::erase(old->children_, &transform_);
  transform_.parent_ = newParent;
  if (newParent) {
    newParent->children_.push_back(&transform_);
    persistent_ = false;
  }
  if (inWorld_) engine_->OnObjectActivationChanged(*this);
}

bool SceneObject::DeliverMessage(std::string_view message, const Value& arg) {
  bool answered = false;
  // Index loop: a handler may add components.
  for (size_t i = 0; i < components_.size(); ++i) {
    // The raw pointer stays valid if a handler's addition reallocates the vector, because only the
    // owning pointers move. The added component gets this message too.
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (c->ReceiveMessage(message, arg)) answered = true;
  }
  return answered;
}

bool SceneObject::SendMessage(std::string_view message, const Value& arg, SendOptions options) {
  // An inactive object counts as unanswered, so RequireReceiver logs an error for it.
  bool answered = activeInHierarchy_ && DeliverMessage(message, arg);
  if (!answered && options == SendOptions::RequireReceiver)
    LogError("SendMessage " + std::string(message) + " has no receiver on \"" + name_ + "\"");
  return answered;
}

bool SceneObject::SendMessageUpwards(std::string_view message, const Value& arg, SendOptions options) {
  bool answered = false;
  for (Transform* t = &transform_; t; t = t->parent()) {
    SceneObject& o = t->object();
    // An inactive object is skipped but the walk goes on, so an active parent above it still gets
    // the message.
    if (o.activeInHierarchy_ && o.DeliverMessage(message, arg)) answered = true;
  }
  if (!answered && options == SendOptions::RequireReceiver)
    LogError("SendMessageUpwards " + std::string(message) + " has no receiver on \"" + name_ + "\"");
  return answered;
}

bool SceneObject::BroadcastMessage(std::string_view message, const Value& arg, SendOptions options) {
  bool answered = false;
  VisitTree([&](SceneObject& o) {
    // Returning false prunes the whole subtree, since nothing below an inactive object can be
    // active.
    if (!o.activeInHierarchy_) return false;
    if (o.DeliverMessage(message, arg)) answered = true;
    return true;
  });
  if (!answered && options == SendOptions::RequireReceiver)
    LogError("BroadcastMessage " + std::string(message) + " has no receiver on \"" + name_ + "\"");
  return answered;
}

}  // namespace fl
