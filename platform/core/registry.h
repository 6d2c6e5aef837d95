// Type descriptions: the serialised fields and messages of components (and plain records), by
// the names scene files, template overrides and the script runner use.
//
//   class Level : public Component {
//    public:
//     float time = 100;
//     int enemyleft = 0;
//     Ref<Text> timeText;
//     static void Describe(TypeBuilder<Level>& t) {
//       t.Field("time", &Level::time);
//       t.Field("enemyleft", &Level::enemyleft);
//       t.Field("timeText", &Level::timeText);
//       t.Message("Die", &Level::Die);
//     }
//   };
//   FL_REGISTER_COMPONENT(Level)          // once, in level.cpp
//
// Contract:
// - A field's value is read through FieldCodec<FieldType>; codecs exist for bool, integers,
//   float, double, std::string, Vector2/3/4, Quaternion (Euler degrees [x, y, z] or [x, y, z, w]),
//   Color ([r, g, b(, a)] or "#rrggbb(aa)"), LayerMask, enums with FL_ENUM_NAMES, std::vector and
//   std::array of any of these, records with a static Describe, Ref<SceneObject> and Ref<Component
//   type> (an object path), and Asset<T> (an asset by name).
// - A failed read leaves the field as it was and reports what was expected; the scene loader adds
//   the file and the place. Object references resolve after every object of the load exists.
// - Base<B>() makes a type inherit B's fields and messages and answer to B's name in lookups;
//   AlsoKnownAs(name) makes it answer to another name in lookups without taking that name.
// - One registered name, one type: registering a second type under a name already taken stops
//   the program at start-up with a message naming both types.
// - Types register from static initialisers: link component libraries whole (see
//   fl_link_whole_archive in CMake) so that no registration is dropped by the linker.
#pragma once

#include <cmath>

#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/value.h"

namespace fl {

class Engine;
class SceneObject;

// A set of layers as a bit mask (bit n = layer n).
struct LayerMask {
  uint32_t value = 0xFFFFFFFFu;
  constexpr LayerMask() = default;
  constexpr explicit LayerMask(uint32_t v) : value(v) {}
  constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
  static constexpr LayerMask Of(std::initializer_list<int> layers) {
    uint32_t v = 0;
    for (int l : layers) v |= 1u << l;
    return LayerMask(v);
  }
  constexpr bool operator==(const LayerMask&) const = default;
};

// Context of one field read.
struct FieldContext {
  Engine* engine = nullptr;
  // Object whose field is being read, and the root that relative paths start from (the template
  // instance root inside a template; nullptr means the scene root).
  SceneObject* self = nullptr;
  SceneObject* pathRoot = nullptr;
  // Resolves absolute paths while a scene is being built outside the world; when empty they are
  // looked up in the engine's current objects.
  std::function<SceneObject*(std::string_view path)> findAbsolute;
  // Where to put reference resolutions that must wait until all objects exist; when null they
  // run at once.
  std::vector<std::function<bool(std::string& error)>>* deferred = nullptr;
  std::string error;  // set by a codec on failure

  bool Fail(std::string message) {
    error = std::move(message);
    return false;
  }
  void Later(std::function<bool(std::string& error)> fn) {
    if (deferred) {
      deferred->push_back(std::move(fn));
    } else if (!fn(error)) {
      // error already set by fn
    }
  }
};

// Resolves an object path: "/A/B" from the scene root (persistent objects included), "A/B" from
// ctx.pathRoot (or the scene root), "." for ctx.self. nullptr when there is no such object.
SceneObject* ResolveObjectPath(const FieldContext& ctx, std::string_view path);

// Names of an enum's values for scene files: FL_ENUM_NAMES(ForceMode, {ForceMode::Force, "Force"}, ...)
template <class E>
struct EnumNames;
#define FL_ENUM_NAMES(E, ...)                                                   \
  template <>                                                                   \
  struct fl::EnumNames<E> {                                                     \
    static const std::vector<std::pair<E, const char*>>& Get() {                \
      static const std::vector<std::pair<E, const char*>> names = {__VA_ARGS__}; \
      return names;                                                             \
    }                                                                           \
  };

template <class T>
class TypeBuilder;

// Plain records with `static void Describe(TypeBuilder<T>&)`.
template <class T>
concept DescribedRecord = requires(TypeBuilder<T>& b) { T::Describe(b); } && !std::is_base_of_v<Component, T>;

template <class T, class Enable = void>
struct FieldCodec;  // specialisations below

// Asset reference by name. Loaders for each asset type are registered with the engine's Assets.
template <class T>
struct Asset {
  std::string name;
  std::shared_ptr<T> ptr;
  T* get() const { return ptr.get(); }
  T* operator->() const { return ptr.get(); }
  explicit operator bool() const { return static_cast<bool>(ptr); }
  bool operator==(const Asset& o) const { return ptr == o.ptr && name == o.name; }
};

// Finds or loads an asset; defined in engine.h's Assets.
std::shared_ptr<void> FindAssetErased(Engine& engine, std::type_index type, const std::string& name,
                                      std::string& error);

// ---- Type descriptions -------------------------------------------------------------------------

struct FieldInfo {
  std::string name;
  std::function<bool(void* self, const Value&, FieldContext&)> read;
  std::function<Value(const void* self)> write;
  // Vector fields (Vector2, Vector3, Vector4): their components as floats, read and set without a
  // Value (which would allocate its array), for code that touches a field every frame such as
  // animation. floatCount is 0 and the functions empty for other types.
  int floatCount = 0;
  std::function<void(const void* self, float* out)> getFloats;
  std::function<void(void* self, const float* in)> setFloats;
};

class TypeInfo {
 public:
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract types and records
  std::vector<FieldInfo> fields;
  std::vector<std::pair<std::string, std::function<void(Component&, const Value&)>>> messages;
  std::vector<std::string> names;  // own name and the names of its bases

  const FieldInfo* FindField(std::string_view field) const;
  const std::function<void(Component&, const Value&)>* FindMessage(std::string_view message) const;
  bool IsA(std::string_view typeName) const;
};

// The run-wide table of component types.
class TypeRegistry {
 public:
  static TypeRegistry& Get();
  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  TypeInfo& Add(std::unique_ptr<TypeInfo> info);
  std::vector<const TypeInfo*> All() const;

 private:
  std::vector<std::unique_ptr<TypeInfo>> types_;
};

std::string DescribeValue(const Value& v);  // "a string \"x\"", "a number 3", ... for messages

// Message argument conversion.
template <class A>
bool ConvertArg(const Value& v, A& out) {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<D, Value>) {
    out = v;
    return true;
  } else if constexpr (std::is_same_v<D, std::string>) {
    if (v.IsString()) { out = v.AsString(); return true; }
    if (v.IsNull()) { out.clear(); return true; }
    out = v.ToDisplay();
    return true;
  } else if constexpr (std::is_same_v<D, bool>) {
    if (v.IsBool()) { out = v.AsBool(); return true; }
    if (v.IsNumber()) { out = v.AsNumber() != 0; return true; }
    return false;
  } else if constexpr (std::is_integral_v<D>) {
    if (v.IsNumber()) {
      // Range first: converting a number that does not fit is undefined.
      double d = v.AsNumber();
      if (!(d >= static_cast<double>(std::numeric_limits<D>::min()) && d <= static_cast<double>(std::numeric_limits<D>::max())))
        return false;
      out = static_cast<D>(d);
      return true;
    }
    if (v.IsBool()) { out = v.AsBool() ? 1 : 0; return true; }
    if (v.IsNull()) { out = 0; return true; }
    return false;
  } else if constexpr (std::is_arithmetic_v<D>) {
    if (v.IsNumber()) { out = static_cast<D>(v.AsNumber()); return true; }
    if (v.IsBool()) { out = v.AsBool() ? 1 : 0; return true; }
    if (v.IsNull()) { out = 0; return true; }
    return false;
  } else {
    static_assert(sizeof(D) == 0, "unsupported message argument type");
  }
}

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class F>
  TypeBuilder& Field(std::string name, F T::*member) {
    FieldInfo f;
    f.name = name;
    f.read = [member](void* self, const Value& v, FieldContext& ctx) {
      return FieldCodec<F>::Read(v, static_cast<T*>(self)->*member, ctx);
    };
    f.write = [member](const void* self) { return FieldCodec<F>::Write(static_cast<const T*>(self)->*member); };
    if constexpr (std::is_same_v<F, Vector2> || std::is_same_v<F, Vector3> || std::is_same_v<F, Vector4>) {
      f.floatCount = std::is_same_v<F, Vector2> ? 2 : std::is_same_v<F, Vector3> ? 3 : 4;
      f.getFloats = [member](const void* self, float* out) {
        const F& v = static_cast<const T*>(self)->*member;
        out[0] = v.x;
        out[1] = v.y;
        if constexpr (!std::is_same_v<F, Vector2>) out[2] = v.z;
        if constexpr (std::is_same_v<F, Vector4>) out[3] = v.w;
      };
      f.setFloats = [member](void* self, const float* in) {
        F& v = static_cast<T*>(self)->*member;
        v.x = in[0];
        v.y = in[1];
        if constexpr (!std::is_same_v<F, Vector2>) v.z = in[2];
        if constexpr (std::is_same_v<F, Vector4>) v.w = in[3];
      };
    }
    // A later field of the same name (a derived type's) replaces an inherited one.
    for (auto& existing : info_.fields)
      if (existing.name == name) {
        existing = std::move(f);
        return *this;
      }
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A number field that content may set only within [min, max] (sizes and counts that decide
  // how much is allocated); a value outside is a load error naming the field.
  template <class F>
  TypeBuilder& Field(std::string name, F T::*member, F min, F max) {
    static_assert(std::is_arithmetic_v<F>);
    Field(name, member);
    FieldInfo& f = *FindOwn(name);
    f.read = [member, min, max](void* self, const Value& v, FieldContext& ctx) {
      F value{};
      if (!FieldCodec<F>::Read(v, value, ctx)) return false;
      if (!(value >= min && value <= max))
        return ctx.Fail("must be from " + FieldCodec<F>::Write(min).ToJson() + " to " + FieldCodec<F>::Write(max).ToJson() +
                        ", got " + DescribeValue(v));
      static_cast<T*>(self)->*member = value;
      return true;
    };
    return *this;
  }

  template <class R>
  TypeBuilder& Message(std::string name, R (T::*method)()) {
    return AddMessage(std::move(name), [method](Component& c, const Value&) { (static_cast<T&>(c).*method)(); });
  }
  template <class R, class A>
  TypeBuilder& Message(std::string name, R (T::*method)(A)) {
    return AddMessage(std::move(name), [method, name](Component& c, const Value& v) {
      std::remove_cvref_t<A> arg{};
      if (!ConvertArg(v, arg)) {
        ReportBadArgument(name, v);
        return;
      }
      (static_cast<T&>(c).*method)(arg);
    });
  }
  // Adds the fields and messages of base type B (which must have been described or registered).
  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    TypeInfo tmp;
    TypeBuilder<B> b(tmp);
    B::Describe(b);
    for (auto& f : tmp.fields) {
      FieldInfo copy = f;
      // B's accessors expect a B*: adjust the pointer for T.
      auto read = f.read;
      auto write = f.write;
      copy.read = [read](void* self, const Value& v, FieldContext& ctx) {
        return read(static_cast<B*>(static_cast<T*>(self)), v, ctx);
      };
      copy.write = [write](const void* self) { return write(static_cast<const B*>(static_cast<const T*>(self))); };
      info_.fields.push_back(std::move(copy));
    }
    for (auto& m : tmp.messages) info_.messages.push_back(m);
    for (auto& n : tmp.names) info_.names.push_back(n);
    return *this;
  }
  // Declares the name under which this type's base answers lookups without describing it.
  TypeBuilder& AlsoKnownAs(std::string name) {
    info_.names.push_back(std::move(name));
    return *this;
  }

 private:
  TypeBuilder& AddMessage(std::string name, std::function<void(Component&, const Value&)> fn) {
    for (auto& m : info_.messages)
      if (m.first == name) {
        m.second = std::move(fn);
        return *this;
      }
    info_.messages.emplace_back(std::move(name), std::move(fn));
    return *this;
  }
  static void ReportBadArgument(const std::string& message, const Value& v);
  FieldInfo* FindOwn(const std::string& name) {
    for (auto& f : info_.fields)
      if (f.name == name) return &f;
    return nullptr;
  }
  TypeInfo& info_;
};

void ReportBadMessageArgument(const std::string& message, const Value& v);
// How many message arguments were refused so far (the script runner turns one into a failure).
int64_t BadMessageArgumentCount();
template <class T>
void TypeBuilder<T>::ReportBadArgument(const std::string& message, const Value& v) {
  ReportBadMessageArgument(message, v);
}

template <class T>
concept Describable = requires(TypeBuilder<T>& b) { T::Describe(b); };

template <class T>
const TypeInfo& RegisterComponent(const char* name) {
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->type = typeid(T);
  if constexpr (!std::is_abstract_v<T>) info->create = [] { return std::unique_ptr<Component>(new T()); };
  if constexpr (Describable<T>) {
    TypeBuilder<T> b(*info);
    T::Describe(b);
  }
  info->names.insert(info->names.begin(), name);
  return TypeRegistry::Get().Add(std::move(info));
}

#define FL_REGISTER_COMPONENT_CAT2(a, b) a##b
#define FL_REGISTER_COMPONENT_CAT(a, b) FL_REGISTER_COMPONENT_CAT2(a, b)
#define FL_REGISTER_COMPONENT(T)                                                   \
  namespace {                                                                      \
  [[maybe_unused]] const ::fl::TypeInfo& FL_REGISTER_COMPONENT_CAT(flRegistered_, __COUNTER__) = \
      ::fl::RegisterComponent<T>(#T);                                              \
  }

// ---- Codecs ------------------------------------------------------------------------------------


template <>
struct FieldCodec<bool> {
  static bool Read(const Value& v, bool& out, FieldContext& ctx) {
    if (v.IsBool()) { out = v.AsBool(); return true; }
    if (v.IsNumber() && (v.AsNumber() == 0 || v.AsNumber() == 1)) { out = v.AsNumber() != 0; return true; }
    return ctx.Fail("expected true or false, got " + DescribeValue(v));
  }
  static Value Write(bool b) { return b; }
};

template <class I>
struct FieldCodec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static bool Read(const Value& v, I& out, FieldContext& ctx) {
    if (!v.IsNumber()) return ctx.Fail("expected a whole number, got " + DescribeValue(v));
    double d = v.AsNumber();
    if (!std::isfinite(d) || d != std::trunc(d)) return ctx.Fail("expected a whole number, got " + DescribeValue(v));
    if (!(d >= static_cast<double>(std::numeric_limits<I>::min()) && d <= static_cast<double>(std::numeric_limits<I>::max())))
      return ctx.Fail("number " + v.ToJson() + " is out of range");
    out = static_cast<I>(d);
    return true;
  }
  static Value Write(I i) { return static_cast<double>(i); }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  static bool Read(const Value& v, F& out, FieldContext& ctx) {
    if (!v.IsNumber()) return ctx.Fail("expected a number, got " + DescribeValue(v));
    out = static_cast<F>(v.AsNumber());
    return true;
  }
  static Value Write(F f) { return static_cast<double>(f); }
};

template <>
struct FieldCodec<std::string> {
  static bool Read(const Value& v, std::string& out, FieldContext& ctx) {
    if (v.IsString()) { out = v.AsString(); return true; }
    if (v.IsNull()) { out.clear(); return true; }
    return ctx.Fail("expected a string, got " + DescribeValue(v));
  }
  static Value Write(const std::string& s) { return s; }
};

bool ReadFloats(const Value& v, float* out, int minCount, int maxCount, int& count, FieldContext& ctx,
                const char* what);

template <>
struct FieldCodec<Vector2> {
  static bool Read(const Value& v, Vector2& out, FieldContext& ctx) {
    float f[2];
    int n;
    if (!ReadFloats(v, f, 2, 2, n, ctx, "a vector [x, y]")) return false;
    out = {f[0], f[1]};
    return true;
  }
  static Value Write(Vector2 p) { return Value::Array{p.x, p.y}; }
};
template <>
struct FieldCodec<Vector3> {
  static bool Read(const Value& v, Vector3& out, FieldContext& ctx) {
    float f[3];
    int n;
    if (!ReadFloats(v, f, 3, 3, n, ctx, "a vector [x, y, z]")) return false;
    out = {f[0], f[1], f[2]};
    return true;
  }
  static Value Write(Vector3 p) { return Value::Array{p.x, p.y, p.z}; }
};
template <>
struct FieldCodec<Vector4> {
  static bool Read(const Value& v, Vector4& out, FieldContext& ctx) {
    float f[4];
    int n;
    if (!ReadFloats(v, f, 4, 4, n, ctx, "a vector [x, y, z, w]")) return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
  }
  static Value Write(Vector4 p) { return Value::Array{p.x, p.y, p.z, p.w}; }
};
template <>
struct FieldCodec<Quaternion> {
  static bool Read(const Value& v, Quaternion& out, FieldContext& ctx) {
    float f[4];
    int n;
    if (!ReadFloats(v, f, 3, 4, n, ctx, "a rotation [pitch, yaw, roll] in degrees or a quaternion [x, y, z, w]"))
      return false;
    out = n == 3 ? Quaternion::Euler(f[0], f[1], f[2]) : Quaternion::Normalize({f[0], f[1], f[2], f[3]});
    return true;
  }
  static Value Write(Quaternion q) {
    Vector3 e = q.EulerAngles();
    return Value::Array{e.x, e.y, e.z};
  }
};
template <>
struct FieldCodec<Color> {
  static bool Read(const Value& v, Color& out, FieldContext& ctx);
  static Value Write(Color c) { return Value::Array{c.r, c.g, c.b, c.a}; }
};
template <>
struct FieldCodec<LayerMask> {
  // A number (the bit mask), an array of layer numbers, "Everything" or "Nothing".
  static bool Read(const Value& v, LayerMask& out, FieldContext& ctx);
  static Value Write(LayerMask m) { return static_cast<double>(m.value); }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool Read(const Value& v, E& out, FieldContext& ctx) {
    const auto& names = EnumNames<E>::Get();
    if (v.IsString()) {
      for (auto& [e, n] : names)
        if (v.AsString() == n) { out = e; return true; }
    } else if (v.IsNumber()) {
      for (auto& [e, n] : names)
        if (static_cast<double>(static_cast<int>(e)) == v.AsNumber()) { out = e; return true; }
    }
    std::string options;
    for (auto& [e, n] : names) options += (options.empty() ? "" : ", ") + std::string(n);
    return ctx.Fail("expected one of " + options + ", got " + DescribeValue(v));
  }
  static Value Write(E e) {
    for (auto& [x, n] : EnumNames<E>::Get())
      if (x == e) return n;
    return static_cast<double>(static_cast<int>(e));
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static bool Read(const Value& v, std::vector<T>& out, FieldContext& ctx) {
    if (!v.IsArray()) return ctx.Fail("expected an array, got " + DescribeValue(v));
    const auto& a = v.AsArray();
    out.clear();
    out.resize(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
      if (!FieldCodec<T>::Read(a[i], out[i], ctx)) {
        ctx.error = "element " + std::to_string(i) + ": " + ctx.error;
        return false;
      }
    }
    return true;
  }
  static Value Write(const std::vector<T>& vec) {
    Value::Array a;
    for (const T& t : vec) a.push_back(FieldCodec<T>::Write(t));
    return a;
  }
};

template <class T, size_t N>
struct FieldCodec<std::array<T, N>> {
  static bool Read(const Value& v, std::array<T, N>& out, FieldContext& ctx) {
    if (!v.IsArray() || v.AsArray().size() != N)
      return ctx.Fail("expected an array of " + std::to_string(N) + " elements, got " + DescribeValue(v));
    for (size_t i = 0; i < N; ++i)
      if (!FieldCodec<T>::Read(v.AsArray()[i], out[i], ctx)) {
        ctx.error = "element " + std::to_string(i) + ": " + ctx.error;
        return false;
      }
    return true;
  }
  static Value Write(const std::array<T, N>& arr) {
    Value::Array a;
    for (const T& t : arr) a.push_back(FieldCodec<T>::Write(t));
    return a;
  }
};

// Records: an object of their described fields; unknown members are errors.
template <DescribedRecord T>
struct FieldCodec<T> {
  static const TypeInfo& Info() {
    static const TypeInfo info = [] {
      TypeInfo i;
      TypeBuilder<T> b(i);
      T::Describe(b);
      return i;
    }();
    return info;
  }
  static bool Read(const Value& v, T& out, FieldContext& ctx) {
    if (!v.IsObject()) return ctx.Fail("expected an object, got " + DescribeValue(v));
    for (auto& [key, val] : v.AsObject()) {
      const FieldInfo* f = Info().FindField(key);
      if (!f) return ctx.Fail("unknown field \"" + key + "\"");
      if (!f->read(&out, val, ctx)) {
        ctx.error = "field \"" + key + "\": " + ctx.error;
        return false;
      }
    }
    return true;
  }
  static Value Write(const T& t) {
    Value::Object o;
    for (auto& f : Info().fields) o.emplace_back(f.name, f.write(&t));
    return o;
  }
};

std::string ObjectPathOf(const SceneObject* o);

// Reads an object path (null or "" clears the reference) and, once every object of the load exists,
// hands the object it names to `assign`, which stores it or explains why it cannot.
bool ReadObjectReference(const Value& v, FieldContext& ctx, std::function<void()> clear,
                         std::function<bool(SceneObject& object, std::string& error)> assign);

template <>
struct FieldCodec<Ref<SceneObject>> {
  static bool Read(const Value& v, Ref<SceneObject>& out, FieldContext& ctx) {
    Ref<SceneObject>* target = &out;
    return ReadObjectReference(v, ctx, [target] { target->reset(); }, [target](SceneObject& o, std::string&) {
      *target = &o;
      return true;
    });
  }
  static Value Write(const Ref<SceneObject>& r) {
    if (!r) return nullptr;
    return r->Path();
  }
};

// Component references: the path of an object; the first component of the field's type on it.
template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static bool Read(const Value& v, Ref<C>& out, FieldContext& ctx) {
    Ref<C>* target = &out;
    return ReadObjectReference(v, ctx, [target] { target->reset(); }, [target](SceneObject& o, std::string& error) {
      C* c = o.GetComponent<C>();
      if (!c) {
        error = "object \"" + o.Path() + "\" has no component of the referenced type";
        return false;
      }
      *target = c;
      return true;
    });
  }
  static Value Write(const Ref<C>& r) {
    if (!r) return nullptr;
    return ObjectPathOf(&r->object());
  }
};

template <class T>
struct AssetKind {
  static constexpr const char* name = T::kAssetKind;
};

template <class T>
struct FieldCodec<Asset<T>> {
  static bool Read(const Value& v, Asset<T>& out, FieldContext& ctx) {
    if (v.IsNull() || (v.IsString() && v.AsString().empty())) {
      out = {};
      return true;
    }
    if (!v.IsString()) return ctx.Fail(std::string("expected the name of a ") + AssetKind<T>::name + ", got " + DescribeValue(v));
    std::string err;
    auto p = FindAssetErased(*ctx.engine, typeid(T), v.AsString(), err);
    if (!p) return ctx.Fail(err.empty() ? std::string("unknown ") + AssetKind<T>::name + " \"" + v.AsString() + "\"" : err);
    out.name = v.AsString();
    out.ptr = std::static_pointer_cast<T>(p);
    return true;
  }
  static Value Write(const Asset<T>& a) { return a.name; }
};

}  // namespace fl
