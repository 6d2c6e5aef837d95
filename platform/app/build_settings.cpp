/*
 * Loads one JSON object from disk and answers typed lookups in it. Every getter goes through Find
 * and falls back to the caller's default, so callers need no handling for a missing file or key.
 */
#include "platform/app/build_settings.h"

#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace fl {

BuildSettings BuildSettings::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LogWarning("Build settings " + path + " not found; using defaults");
    return {};
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string error;
  auto v = ParseJson(ss.str(), error);
  if (!v || !v->IsObject()) {
    LogError(path + ": " + (v ? std::string("expected an object") : error) + "; using defaults");
    return {};
  }
  return BuildSettings(std::move(*v));
}

// Walks one key segment per pass: "ads.interstitial" looks up "ads", then "interstitial" inside
// it. A missing segment ends the walk with null. An empty key returns root_ itself, so the result
// must not outlive this object.
const Value* BuildSettings::Find(std::string_view key) const {
  const Value* v = &root_;
  while (v && !key.empty()) {
    size_t dot = key.find('.');
    v = v->Find(key.substr(0, dot));
    key = dot == std::string_view::npos ? std::string_view{} : key.substr(dot + 1);
  }
  return v;
}

std::string BuildSettings::GetString(std::string_view key, std::string_view defaultValue) const {
  const Value* v = Find(key);
  return v && v->IsString() ? v->AsString() : std::string(defaultValue);
}

bool BuildSettings::GetBool(std::string_view key, bool defaultValue) const {
  const Value* v = Find(key);
  return v && v->IsBool() ? v->AsBool() : defaultValue;
}

double BuildSettings::GetNumber(std::string_view key, double defaultValue) const {
  const Value* v = Find(key);
  return v && v->IsNumber() ? v->AsNumber() : defaultValue;
}

}  // namespace fl
