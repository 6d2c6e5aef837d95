/*
 * Checks parsed values against the kind a caller expects and turns the first mismatch into one
 * readable message. The typed getters look a key up, pass over an absent one, and hand a wrong
 * kind to the shared failure path, which writes into the error string the caller supplied. Place
 * strings are built by the joining helpers, so nested calls can extend them.
 */
#include "platform/anim/asset_reader.h"

#include "platform/core/registry.h"

namespace fl::anim {

bool AssetReader::Fail(std::string_view place, std::string_view message) {
  error_ = file_;
  if (!place.empty()) error_ += ": " + std::string(place);
  error_ += ": " + std::string(message);
  return false;
}

bool AssetReader::CheckObject(const Value& v, std::string_view place, std::initializer_list<std::string_view> allowed) {
  if (!v.IsObject()) return Fail(place, "expected an object, got " + DescribeValue(v));
  for (auto& [key, val] : v.AsObject()) {
    bool known = false;
    for (std::string_view a : allowed) known = known || a == key;
    if (known) continue;
    std::string list;
    // The separator depends on the list being empty, so the first key gets no leading comma.
    for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    return Fail(place, "unknown key " + Quote(key) + " (known keys: " + list + ")");
  }
  return true;
}

bool AssetReader::Number(const Value& obj, std::string_view key, std::string_view place, float& out) {
  const Value* v = obj.Find(key);
  // Absence is success, so whatever default the caller put in `out` stands.
  if (!v) return true;
  if (!v->IsNumber()) return Fail(Join(place, key), "expected a number, got " + DescribeValue(*v));
  out = static_cast<float>(v->AsNumber());
  return true;
}

bool AssetReader::Bool(const Value& obj, std::string_view key, std::string_view place, bool& out) {
  const Value* v = obj.Find(key);
  if (!v) return true;
  if (!v->IsBool()) return Fail(Join(place, key), "expected true or false, got " + DescribeValue(*v));
  out = v->AsBool();
  return true;
}

bool AssetReader::String(const Value& obj, std::string_view key, std::string_view place, std::string& out) {
  const Value* v = obj.Find(key);
  if (!v) return true;
  if (!v->IsString()) return Fail(Join(place, key), "expected a string, got " + DescribeValue(*v));
  out = v->AsString();
  return true;
}

bool AssetReader::Array(const Value& obj, std::string_view key, std::string_view place, const Value*& out) {
  // Unlike the scalar getters this always assigns `out`, so an earlier pointer never survives an
  // absent key.
  out = obj.Find(key);
  if (out && !out->IsArray()) return Fail(Join(place, key), "expected an array, got " + DescribeValue(*out));
  return true;
}

std::string AssetReader::Join(std::string_view place, std::string_view part) {
  if (place.empty()) return std::string(part);
  return std::string(place) + " > " + std::string(part);
}

// With place "layers[1]", key "states" and i 2 this gives "layers[1] > states[2]".
std::string AssetReader::Index(std::string_view place, std::string_view key, size_t i) {
  return Join(place, std::string(key) + "[" + std::to_string(i) + "]");
}

std::string AssetReader::Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool IsValidAssetName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == ' ' || c == '.' || c == '/';
    if (!ok) return false;
  }
  // The empty check above makes front() valid here. "guns/reload.v2" passes, while "../x", "a..b"
  // and "/x" fail.
  return name.find("..") == std::string_view::npos && name.front() != '.' && name.front() != '/';
}

}  // namespace fl::anim
