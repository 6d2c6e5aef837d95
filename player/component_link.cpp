/*
 * Finds a component by its registered type name and reaches its fields and message handlers
 * through the type's description. Each Find method searches another part of the scene and ends by
 * assigning target_, null included, and the other methods work from that one reference. The typed
 * readers go through Read and convert the loose value it returns, while Write uses the same
 * description in the other direction.
 */
#include "player/component_link.h"

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace {

const fl::FieldInfo* FindField(const fl::Component* c, std::string_view field) {
  // Covers both an empty link and a component without a type description, so callers need to test
  // only the returned field.
  if (!c || !c->type()) return nullptr;
  return c->type()->FindField(field);
}

// Extra elements are ignored: [1, 2, 3] read with count 2 gives 1 and 2. A failure part-way leaves
// out half filled, so it may be used only when the result is true.
bool ReadNumbers(const fl::Value& v, float* out, size_t count) {
  if (!v.IsArray() || v.AsArray().size() < count) return false;
  for (size_t i = 0; i < count; ++i) {
    const fl::Value& e = v.AsArray()[i];
    if (!e.IsNumber()) return false;
    out[i] = static_cast<float>(e.AsNumber());
  }
  return true;
}

}  // namespace

bool ComponentLink::FindOn(const fl::SceneObject* object) {
  target_ = object ? object->GetComponentByName(typeName_) : nullptr;
  return static_cast<bool>(target_);
}

bool ComponentLink::FindInChildren(fl::SceneObject* object, bool includeInactive) {
  fl::Component* found = nullptr;
  if (object) {
    object->VisitTree([&](fl::SceneObject& o) {
      // Keeps the first match if the visit still reaches other objects after a false.
      if (found) return false;
      if (!includeInactive && !o.activeInHierarchy()) return false;
      found = o.GetComponentByName(typeName_);
      return found == nullptr;
    });
  }
  target_ = found;
  return found != nullptr;
}

bool ComponentLink::FindInParents(fl::SceneObject* object) {
  fl::Component* found = nullptr;
  // The search starts at the object itself and climbs until the nearest match.
  for (fl::Transform* t = object ? &object->transform() : nullptr; t && !found; t = t->parent())
    found = t->object().GetComponentByName(typeName_);
  target_ = found;
  return found != nullptr;
}

bool ComponentLink::FindInScene(const fl::Engine& engine, bool includeInactive) {
  fl::Component* found = nullptr;
  for (fl::SceneObject* o : engine.AllObjects()) {
    if (o->IsDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
    if ((found = o->GetComponentByName(typeName_))) break;
  }
  target_ = found;
  return found != nullptr;
}

fl::SceneObject* ComponentLink::object() const {
  fl::Component* c = get();
  return c ? &c->object() : nullptr;
}

fl::Value ComponentLink::Read(std::string_view field) const {
  fl::Component* c = get();
  const fl::FieldInfo* f = FindField(c, field);
  // The field's write turns the member into a Value, so it is the getter here; Write below uses
  // read to set it.
  return f ? f->write(c) : fl::Value();
}

float ComponentLink::Float(std::string_view field, float fallback) const {
  fl::Value v = Read(field);
  if (v.IsNumber()) return static_cast<float>(v.AsNumber());
  if (v.IsBool()) return v.AsBool() ? 1.0f : 0.0f;
  return fallback;
}

int ComponentLink::Int(std::string_view field, int fallback) const {
  fl::Value v = Read(field);
  // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
  if (v.IsNumber()) return static_cast<int>(v.AsNumber());
  if (v.IsBool()) return v.AsBool() ? 1 : 0;
  return fallback;
}

bool ComponentLink::Bool(std::string_view field, bool fallback) const {
  fl::Value v = Read(field);
  if (v.IsBool()) return v.AsBool();
  if (v.IsNumber()) return v.AsNumber() != 0;
  return fallback;
}

fl::Vector2 ComponentLink::Vec2(std::string_view field, fl::Vector2 fallback) const {
  float f[2];
  return ReadNumbers(Read(field), f, 2) ? fl::Vector2{f[0], f[1]} : fallback;
}

fl::Vector3 ComponentLink::Vec3(std::string_view field, fl::Vector3 fallback) const {
  float f[3];
  return ReadNumbers(Read(field), f, 3) ? fl::Vector3{f[0], f[1], f[2]} : fallback;
}

std::string ComponentLink::String(std::string_view field, std::string fallback) const {
  fl::Value v = Read(field);
  return v.IsString() ? v.AsString() : fallback;
}

bool ComponentLink::Write(std::string_view field, const fl::Value& value) const {
  fl::Component* c = get();
  const fl::FieldInfo* f = FindField(c, field);
  if (!f) return false;
  fl::FieldContext ctx;
  ctx.engine = &c->engine();
  ctx.self = &c->object();
  // Success takes both a true result and an empty ctx.error.
  return f->read(c, value, ctx) && ctx.error.empty();
}

bool ComponentLink::Call(std::string_view message, const fl::Value& arg) const {
  fl::Component* c = get();
  return c && c->ReceiveMessage(message, arg);
}
