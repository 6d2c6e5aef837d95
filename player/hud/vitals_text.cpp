/*
 * Formats HUD numbers with std::to_chars, which ignores the locale.
 */
#include "player/hud/vitals_text.h"

#include <charconv>

std::string FormatVitalsValue(float value) {
  if (value == 0) return "0";  // also for -0
  char buf[32];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  // std::to_chars writes no terminating zero, so the end pointer gives the length.
  return std::string(buf, result.ptr);
}
