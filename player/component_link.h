// ComponentLink: a reference to a component that the player code works with but does not link
// against — the weapons (WeaponBehavior, PlayerWeapons, Ironsights, WeaponPivot, GunSway,
// CamAndWeapAnims), the footsteps, the in-level screens (UIManager), the NPC registry — found by
// its registered type name and used through its serialised fields and registered messages.
//
// Contract:
// - The link holds a safe reference: once the component is destroyed the link reads as empty and
//   every read returns the caller's fallback, every write and call does nothing.
// - Reads take the field's current value through the type's description (registry.h); a field the
//   type does not describe, or of another kind than asked for, reads as the fallback. So a player
//   component behaves as with that component's defaults while the other subsystem is absent.
// - Writes go through the same description; they report false when the field is missing or the
//   value does not fit it.
// - Call runs the component's handler for a message (registered in its description or at run
//   time); false when it has none. No exception crosses a link.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/value.h"

namespace fl {
class Engine;
class SceneObject;
}  // namespace fl

class ComponentLink {
 public:
  ComponentLink() = default;
  explicit ComponentLink(std::string typeName) : typeName_(std::move(typeName)) {}

  const std::string& typeName() const { return typeName_; }

  // Looks for the first component registered under the link's type name (or a type derived from
  // it) and keeps it; returns whether one was found. A failed search empties the link.
  bool FindOn(const fl::SceneObject* object);
  bool FindInChildren(fl::SceneObject* object, bool includeInactive = false);
  bool FindInParents(fl::SceneObject* object);
  bool FindInScene(const fl::Engine& engine, bool includeInactive = false);
  void Set(fl::Component* component) { target_ = component; }
  void Reset() { target_.reset(); }

  fl::Component* get() const { return target_.get(); }
  explicit operator bool() const { return target_.get() != nullptr; }
  fl::SceneObject* object() const;

  // Field reads with a fallback for a missing component or field.
  float Float(std::string_view field, float fallback = 0.0f) const;
  int Int(std::string_view field, int fallback = 0) const;
  bool Bool(std::string_view field, bool fallback = false) const;
  fl::Vector2 Vec2(std::string_view field, fl::Vector2 fallback = {}) const;
  fl::Vector3 Vec3(std::string_view field, fl::Vector3 fallback = {}) const;
  std::string String(std::string_view field, std::string fallback = {}) const;
  // The raw value, or null.
  fl::Value Read(std::string_view field) const;

  bool Write(std::string_view field, const fl::Value& value) const;
  bool SetFloat(std::string_view field, float v) const { return Write(field, v); }
  bool SetBool(std::string_view field, bool v) const { return Write(field, v); }
  bool SetVec3(std::string_view field, fl::Vector3 v) const {
    return Write(field, fl::Value::Array{v.x, v.y, v.z});
  }

  // Runs the component's handler for `message`.
  bool Call(std::string_view message, const fl::Value& arg = {}) const;
  void SetEnabled(bool on) const {
    if (fl::Component* c = get()) c->SetEnabled(on);
  }

 private:
  std::string typeName_;
  fl::Ref<fl::Component> target_;
};
