// NameMap<T>: a hash map from input names to T that looks names up by string_view without making
// a string (queries happen dozens of times a frame).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace fl {

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <class T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

}  // namespace fl
