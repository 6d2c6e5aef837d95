/*
 * Keeps preferences in a map and offers each change to the Store or Erase hook before the map is
 * touched. Set and DeleteKey skip the hook when nothing would change and the key's last write got
 * through; MarkSaved records the outcome for the next call.
 */
#include "platform/prefs/memory/memory_prefs.h"

#include <bit>
#include <utility>

namespace fl {

bool SamePrefValue(const PrefValue& a, const PrefValue& b) {
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a)) {
    // With == a NaN would differ from itself, so setting it again would call Store every time.
    return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  }
  return a == b;
}

std::int32_t MemoryPrefs::GetInt(std::string_view key, std::int32_t defaultValue) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return defaultValue;
  const std::int32_t* v = std::get_if<std::int32_t>(&it->second);
  // A value of another type gives the default, with no conversion: a stored float 3.0 reads as
  // defaultValue here.
  return v ? *v : defaultValue;
}

float MemoryPrefs::GetFloat(std::string_view key, float defaultValue) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string MemoryPrefs::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  }
  return std::string(defaultValue);
}

void MemoryPrefs::Set(std::string_view key, PrefValue value) {
  auto it = entries_.find(key);
  bool unsaved = unsaved_.find(key) != unsaved_.end();
  if (it != entries_.end() && !unsaved && SamePrefValue(it->second, value)) return;
  // Store must see value before it is moved from below. MarkSaved changes only unsaved_, so `it`
  // stays valid.
  MarkSaved(key, Store(key, value));
  if (it != entries_.end()) {
    it->second = std::move(value);
  } else {
    entries_.emplace(std::string(key), std::move(value));
  }
}

void MemoryPrefs::DeleteKey(std::string_view key) {
  auto it = entries_.find(key);
  bool unsaved = unsaved_.find(key) != unsaved_.end();
  // A key already gone from the map is still unsaved after a failed Erase; deleting it again
  // retries the hook.
  if (it == entries_.end() && !unsaved) return;
  MarkSaved(key, Erase(key));
  if (it != entries_.end()) entries_.erase(it);
}

void MemoryPrefs::MarkSaved(std::string_view key, bool saved) {
  auto it = unsaved_.find(key);
  if (saved && it != unsaved_.end()) unsaved_.erase(it);
  if (!saved && it == unsaved_.end()) unsaved_.emplace(key);
}

std::vector<std::string> MemoryPrefs::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const auto& [key, value] : entries_) keys.push_back(key);
  return keys;
}

std::optional<PrefType> MemoryPrefs::TypeOf(std::string_view key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return static_cast<PrefType>(it->second.index());
}

}  // namespace fl
