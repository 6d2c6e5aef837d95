/*
 * Folds the state of a running game into one number by feeding it piece by piece through a single
 * StateHash. WorldHash drives the walk in a fixed order: scene, clock, random generator,
 * preferences, object tree, then the registered parts. The typed StateHash methods all end in
 * Bytes, so each result depends on everything fed before it. Adding, dropping or reordering a
 * piece therefore changes the hashes of unchanged worlds, and hashes stored earlier no longer
 * compare.
 */
#include "platform/app/world_hash.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/prefs/prefs.h"

namespace fl {

// ---- StateHash ----------------------------------------------------------------------------------

void StateHash::Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    // FNV-1a mixes the byte in before multiplying; swapping the two steps would give a different
    // hash.
    h_ ^= p[i];
    h_ *= 0x100000001b3ull;
  }
}

void StateHash::Unsigned(uint64_t v) {
  // Little-endian byte order whatever the machine's, so the hash is the same everywhere.
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
  Bytes(bytes, sizeof bytes);
}

void StateHash::Bool(bool b) {
  unsigned char byte = b ? 1 : 0;
  Bytes(&byte, 1);
}

void StateHash::Number(double v) {
  // The comparison holds for -0 too, so the assignment replaces its sign bit with that of +0.
  if (v == 0) v = 0;  // -0 and +0 are one value
  if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
  Unsigned(std::bit_cast<uint64_t>(v));
}

void StateHash::Text(std::string_view s) {
  // The length goes first so that neighbouring strings can't run together: "ab" then "c" differs
  // from "a" then "bc".
  Unsigned(s.size());
  Bytes(s.data(), s.size());
}

void StateHash::Hash(const Value& v) {
  // The kind separates values whose content would otherwise look alike, such as an empty string
  // and an empty array, which both add a zero length. Null adds nothing beyond its kind.
  Unsigned(static_cast<uint64_t>(v.kind()));
  switch (v.kind()) {
    case Value::Kind::Null: break;
    case Value::Kind::Bool: Bool(v.AsBool()); break;
    case Value::Kind::Number: Number(v.AsNumber()); break;
    case Value::Kind::String: Text(v.AsString()); break;
    case Value::Kind::Array:
      Unsigned(v.AsArray().size());
      for (const Value& e : v.AsArray()) Hash(e);
      break;
    case Value::Kind::Object:
      Unsigned(v.AsObject().size());
      for (const auto& [key, member] : v.AsObject()) {
        Text(key);
        Hash(member);
      }
      break;
  }
}

// ---- The world ----------------------------------------------------------------------------------

namespace {

// A function-local static is built on first use, so a part can register during static
// initialisation of another source file. The map keeps the parts sorted by name.
std::map<std::string, WorldHashPart>& Parts() {
  static std::map<std::string, WorldHashPart> parts;
  return parts;
}

void HashClock(const Time& t, int64_t physicsSteps, StateHash& h) {
  h.Text("clock");
  h.Signed(t.frameCount);
  h.Signed(physicsSteps);
  h.Number(t.timeExact);
  h.Number(t.levelLoadTimeExact);
  // The accumulator counts because two runs at the same game time can still differ in how soon the
  // next physics step falls due.
  h.Number(t.physicsAccumulator);
  h.Number(t.timeScale);
  h.Number(t.fixedDeltaTime);
}

void HashRandom(const Random& random, StateHash& h) {
  h.Text("random");
  for (uint32_t word : random.state()) h.Unsigned(word);
}

void HashPrefs(const Prefs& prefs, StateHash& h) {
  std::vector<std::string> keys = prefs.Keys();
  h.Text("prefs");
  h.Unsigned(keys.size());
  for (const std::string& key : keys) {
    h.Text(key);
    std::optional<PrefType> type = prefs.TypeOf(key);
    // Types are shifted up by one so that 0 can stand for a key without a type, which then adds no
    // value.
    h.Unsigned(type ? static_cast<uint64_t>(*type) + 1 : 0);
    if (!type) continue;
    switch (*type) {
      case PrefType::Int: h.Signed(prefs.GetInt(key)); break;
      case PrefType::Float: h.Number(prefs.GetFloat(key)); break;
      case PrefType::String: h.Text(prefs.GetString(key)); break;
    }
  }
}

void HashVector(Vector3 v, StateHash& h) {
  h.Number(v.x);
  h.Number(v.y);
  h.Number(v.z);
}

bool Counted(const SceneObject& o) { return o.activeInHierarchy() && !o.IsDestroyed(); }

// The type is dereferenced unchecked, so callers must pass a component with a registered type, as
// HashObject does.
void HashComponent(const Component& c, StateHash& h) {
  const TypeInfo& type = *c.type();
  h.Text(type.name);
  h.Bool(c.enabled());
  h.Unsigned(type.fields.size());
  for (const FieldInfo& field : type.fields) {
    h.Text(field.name);
    // Here write turns the component's field into a Value, which is then hashed with its
    // structure.
    h.Hash(field.write(&c));
  }
}

void HashObject(const SceneObject& o, StateHash& h) {
  h.Text(o.name());
  h.Text(o.tag());
  h.Signed(o.layer());
  const Transform& t = o.transform();
  HashVector(t.localPosition(), h);
  Quaternion q = t.localRotation();
  h.Number(q.x);
  h.Number(q.y);
  h.Number(q.z);
  h.Number(q.w);
  HashVector(t.localScale(), h);

  // Counted in a pass of its own because the number must precede the components. Both loops need
  // the same condition, or the count would not match what follows.
  uint64_t components = 0;
  for (const auto& c : o.components())
    if (c->type() && !c->IsDestroyed()) ++components;
  h.Unsigned(components);
  for (const auto& c : o.components())
    if (c->type() && !c->IsDestroyed()) HashComponent(*c, h);

  // The count of hashed children makes the tree's shape part of the hash.
  uint64_t children = 0;
  for (const Transform* child : t.children())
    if (Counted(child->object())) ++children;
  h.Unsigned(children);
  // A child that is not counted is skipped with its whole subtree.
  for (const Transform* child : t.children())
    if (Counted(child->object())) HashObject(child->object(), h);
}

}  // namespace

void RegisterWorldHashPart(std::string name, WorldHashPart part) {
  if (part)
    Parts()[std::move(name)] = std::move(part);
  else
    Parts().erase(name);
}

uint64_t WorldHash(Engine& engine) {
  StateHash h;
  h.Text("scene");
  h.Text(engine.scenes().activeScene());
  HashClock(engine.time(), engine.physicsStepCount(), h);
  HashRandom(engine.random(), h);
  // Without a preferences service nothing is added, not even the "prefs" tag, so such a run hashes
  // differently from one with an empty store.
  if (const Prefs* prefs = engine.Find<Prefs>()) HashPrefs(*prefs, h);
  h.Text("objects");
  std::vector<SceneObject*> roots;
  for (SceneObject* root : engine.Roots())
    if (Counted(*root)) roots.push_back(root);
  h.Unsigned(roots.size());
  for (SceneObject* root : roots) HashObject(*root, h);
  for (const auto& [name, part] : Parts()) {
    h.Text(name);
    // Parts receive the same running hash, so what one adds also affects the state the next starts
    // from.
    part(engine, h);
  }
  return h.value();
}

std::string WorldHashLine(uint64_t hash) {
  // Sixteen digits and the terminating zero; the padding keeps leading zeros, so 0xff prints as
  // 00000000000000ff.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(kWorldHashPrefix) + digits;
}

}  // namespace fl
