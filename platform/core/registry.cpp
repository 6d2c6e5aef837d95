/*
 * Holds the run-wide table of component types and the non-template half of reading fields from
 * scene values. Static initialisers add a TypeInfo per type, and lookups then scan the table by
 * name or C++ type. The codecs turn a Value into a field and report failure through FieldContext.
 * Object references take a longer way: they are checked at once but resolved through
 * FieldContext::Later, which may queue them until the objects exist.
 */
#include "platform/core/registry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace fl {

// The result points into the fields vector, so it is valid only until a field is added.
const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

const std::function<void(Component&, const Value&)>* TypeInfo::FindMessage(std::string_view message) const {
  for (auto& [n, fn] : messages)
    if (n == message) return &fn;
  return nullptr;
}

// Compares against names, which holds the type's own name as well as those of its bases and
// aliases.
bool TypeInfo::IsA(std::string_view typeName) const {
  for (auto& n : names)
    if (n == typeName) return true;
  return false;
}

TypeRegistry& TypeRegistry::Get() {
  // Built on the first call, so registrations from static initialisers work whatever order the
  // units start in.
  static TypeRegistry registry;
  return registry;
}

// Matches registered names only; an alias or base name is answered by IsA, not here.
const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  for (auto& t : types_)
    if (t->name == name) return t.get();
  return nullptr;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  for (auto& t : types_)
    if (t->type == type) return t.get();
  return nullptr;
}

// Returns the entry that ends up in the table. When the same type arrives twice the first
// description stays and the new one is dropped. Entries are held by pointer, so references to them
// survive growth of the vector.
TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
  for (auto& t : types_)
    if (t->name == info->name) {
      // The same type registered from two units is harmless; two types under one name would make
      // every scene file that names it pick one at random (static initialisation order), so the
      // program stops before it runs.
      if (t->type == info->type) return *t;
      std::fprintf(stderr, "Component type name \"%s\" is registered twice, by %s and by %s; rename one\n",
                   info->name.c_str(), t->type.name(), info->type.name());
      std::fflush(stderr);
      std::abort();
    }
  types_.push_back(std::move(info));
  return *types_.back();
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> out;
  for (auto& t : types_) out.push_back(t.get());
  return out;
}

namespace {
int64_t badMessageArguments = 0;
}

int64_t BadMessageArgumentCount() { return badMessageArguments; }

void ReportBadMessageArgument(const std::string& message, const Value& v) {
  ++badMessageArguments;
  LogError("Message \"" + message + "\" cannot take the argument " + v.ToJson());
}

std::string DescribeValue(const Value& v) {
  std::string text = v.ToJson();
  // A text of 41 characters becomes 37 plus the dots, 40 in all.
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  if (v.IsNull()) return "null";
  return std::string(Value::KindName(v.kind())) + " " + text;
}

// Elements are written as they are checked, so a failure midway leaves out partly filled and count
// unset. Callers therefore read into a local buffer and copy to the field only on success.
bool ReadFloats(const Value& v, float* out, int minCount, int maxCount, int& count, FieldContext& ctx,
                const char* what) {
  if (!v.IsArray()) return ctx.Fail(std::string("expected ") + what + ", got " + DescribeValue(v));
  const auto& a = v.AsArray();
  if (static_cast<int>(a.size()) < minCount || static_cast<int>(a.size()) > maxCount)
    return ctx.Fail(std::string("expected ") + what + ", got " + DescribeValue(v));
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a[i].IsNumber()) return ctx.Fail(std::string("expected ") + what + ", got " + DescribeValue(v));
    out[i] = static_cast<float>(a[i].AsNumber());
  }
  count = static_cast<int>(a.size());
  return true;
}

bool FieldCodec<Color>::Read(const Value& v, Color& out, FieldContext& ctx) {
  if (v.IsString()) {
    const std::string& s = v.AsString();
    unsigned r = 0, g = 0, b = 0, a = 255;
    bool ok = false;
    // The length check picks the form, and a keeps 255 when no alpha is given: "#ff8000" yields
    // 255, 128, 0 and an alpha of 1.
    if (s.size() == 7 && s[0] == '#') ok = std::sscanf(s.c_str() + 1, "%02x%02x%02x", &r, &g, &b) == 3;
    if (s.size() == 9 && s[0] == '#') ok = std::sscanf(s.c_str() + 1, "%02x%02x%02x%02x", &r, &g, &b, &a) == 4;
    if (!ok) return ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + DescribeValue(v));
    out = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    return true;
  }
  float f[4] = {1, 1, 1, 1};
  int n;
  if (!ReadFloats(v, f, 3, 4, n, ctx, "a colour [r, g, b] or [r, g, b, a] (0..1)")) return false;
  out = {f[0], f[1], f[2], n == 4 ? f[3] : 1.0f};
  return true;
}

bool FieldCodec<LayerMask>::Read(const Value& v, LayerMask& out, FieldContext& ctx) {
  if (v.IsString()) {
    if (v.AsString() == "Everything") { out = LayerMask(0xFFFFFFFFu); return true; }
    if (v.AsString() == "Nothing") { out = LayerMask(0); return true; }
  }
  if (v.IsNumber()) {
    double d = v.AsNumber();
    // Written as a negated range test so that NaN fails too. Negative numbers are accepted as
    // signed spellings of a mask: -1 passes through int64_t and becomes 0xFFFFFFFF.
    if (!(d >= -2147483648.0 && d <= 4294967295.0) || d != std::trunc(d))
      return ctx.Fail("expected a layer mask, got " + DescribeValue(v));
    out = LayerMask(static_cast<uint32_t>(static_cast<int64_t>(d)));
    return true;
  }
  if (v.IsArray()) {
    uint32_t mask = 0;
    for (auto& e : v.AsArray()) {
      if (!e.IsNumber() || !(e.AsNumber() >= 0 && e.AsNumber() <= 31) || e.AsNumber() != std::trunc(e.AsNumber()))
        return ctx.Fail("expected layer numbers 0..31 in the mask, got " + DescribeValue(e));
      // [0, 3] gives 1 | 8 = 9; repeated layers change nothing and an empty array gives 0.
      mask |= 1u << static_cast<int>(e.AsNumber());
    }
    out = LayerMask(mask);
    return true;
  }
  return ctx.Fail("expected a layer mask (a number, an array of layers, \"Everything\" or \"Nothing\"), got " +
                  DescribeValue(v));
}

std::string ObjectPathOf(const SceneObject* o) { return o ? o->Path() : std::string(); }

// The assign callbacks of the Ref codecs hold the address of the field, so the field must stay in
// place until a queued resolution has run.
bool ReadObjectReference(const Value& v, FieldContext& ctx, std::function<void()> clear,
                         std::function<bool(SceneObject& object, std::string& error)> assign) {
  if (v.IsNull() || (v.IsString() && v.AsString().empty())) {
    clear();
    return true;
  }
  if (!v.IsString()) return ctx.Fail("expected an object path, got " + DescribeValue(v));
  std::string path = v.AsString();
  // Copied because the queued function may run after the caller's context has gone or moved on to
  // another field; the copy drops its pointer to the queue.
  FieldContext snapshot = ctx;
  snapshot.deferred = nullptr;
  ctx.Later([snapshot, path, assign](std::string& error) {
    SceneObject* o = ResolveObjectPath(snapshot, path);
    if (!o) {
      error = "no object at path \"" + path + "\"";
      return false;
    }
    return assign(*o, error);
  });
  // With a queue, true means only that the lookup is pending, and its error goes to whoever runs
  // the queue. Without one the lookup has already run and left any error in ctx.
  return ctx.error.empty();
}

SceneObject* ResolveObjectPath(const FieldContext& ctx, std::string_view path) {
  if (path == ".") return ctx.self;
  auto absolute = [&](std::string_view p) -> SceneObject* {
    // When findAbsolute is set its answer is final; a miss does not fall back to the engine's
    // objects.
    if (ctx.findAbsolute) return ctx.findAbsolute(p);
    return ctx.engine ? ctx.engine->FindByPath(p) : nullptr;
  };
  if (!path.empty() && path[0] == '/') return absolute(path);
  // A relative path that fails under pathRoot is not retried from the scene root.
  if (ctx.pathRoot) {
    Transform* t = ctx.pathRoot->transform().Find(path);
    return t ? &t->object() : nullptr;
  }
  return absolute(path);
}

// Lets the Asset codec template in the header work with Engine only forward-declared.
std::shared_ptr<void> FindAssetErased(Engine& engine, std::type_index type, const std::string& name,
                                      std::string& error) {
  return engine.assets().FindErased(type, name, error);
}

}  // namespace fl
