// Build settings: values fixed when the game is built rather than per scene or per player: the
// package identifier, ad units, the video-ads identifier, store and policy links.
//
// Contract:
// - Read once at start-up from <content>/build_settings.json; a missing or bad file is logged and
//   every lookup then returns its default.
// - Lookups by dotted key ("ads.interstitial", "links.privacyPolicy"); a missing key or a value of
//   another type returns the default given.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/value.h"

namespace fl {

class BuildSettings {
 public:
  BuildSettings() = default;
  explicit BuildSettings(Value root) : root_(std::move(root)) {}
  static BuildSettings Load(const std::string& path);

  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  bool GetBool(std::string_view key, bool defaultValue = false) const;
  double GetNumber(std::string_view key, double defaultValue = 0) const;
  const Value* Find(std::string_view key) const;

 private:
  Value root_;
};

}  // namespace fl
