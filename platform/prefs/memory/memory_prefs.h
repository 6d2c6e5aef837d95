// MemoryPrefs: the preference store held in a map. It is the memory-only backend and also the read
// cache of the file backend, which overrides the two write hooks.
//
// Contract:
// - The map is the truth for reads. A Set/Delete first calls the matching hook (Store/Erase) and
//   then changes the map, whatever the hook returned, so the run goes on with the new value.
// - A hook returns false when the value did not reach the backing; the key is then remembered as
//   unsaved, and the next write of it calls the hook even when the value is unchanged. Otherwise a
//   write that changes nothing (same type, same bits) skips the hook.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/prefs/prefs.h"

namespace fl {

// One stored value; the alternative's index is its PrefType.
using PrefValue = std::variant<std::int32_t, float, std::string>;
using PrefMap = std::map<std::string, PrefValue, std::less<>>;

// Same type and same bits (so -0 differs from +0 and a NaN equals itself).
bool SamePrefValue(const PrefValue& a, const PrefValue& b);

class MemoryPrefs : public Prefs {
 public:
  MemoryPrefs() = default;
  explicit MemoryPrefs(PrefMap entries) : entries_(std::move(entries)) {}

  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const override;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const override;

  void SetInt(std::string_view key, std::int32_t value) override { Set(key, PrefValue(value)); }
  void SetFloat(std::string_view key, float value) override { Set(key, PrefValue(value)); }
  void SetString(std::string_view key, std::string_view value) override {
    Set(key, PrefValue(std::string(value)));
  }

  bool HasKey(std::string_view key) const override { return entries_.find(key) != entries_.end(); }
  void DeleteKey(std::string_view key) override;
  std::vector<std::string> Keys() const override;
  std::optional<PrefType> TypeOf(std::string_view key) const override;
  bool persistent() const override { return false; }

 protected:
  // Write hooks for a backing store: true when the change has reached it.
  virtual bool Store(std::string_view key, const PrefValue& value) { return true; }
  virtual bool Erase(std::string_view key) { return true; }

  // The write path shared by every Set.
  void Set(std::string_view key, PrefValue value);

 private:
  void MarkSaved(std::string_view key, bool saved);

  PrefMap entries_;
  // Keys whose last write did not reach the backing.
  std::set<std::string, std::less<>> unsaved_;
};

}  // namespace fl
