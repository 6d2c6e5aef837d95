// Value: a small dynamic value tree (null, bool, number, string, array, object).
//
// Contract:
// - Scene files, template overrides, message arguments and the script runner's `set`, `print` and
//   `expect` lines all speak Value, so that no gameplay or platform interface header needs a JSON
//   library. The scene loader converts its parsed JSON into Values.
// - Numbers are doubles; an int field reads a number only when it is integral and in range.
// - Object members keep their file order (deterministic iteration, clear error locations).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace fl {

class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::vector<std::pair<std::string, Value>>;
  enum class Kind { Null, Bool, Number, String, Array, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int n) : v_(static_cast<double>(n)) {}
  Value(unsigned n) : v_(static_cast<double>(n)) {}
  Value(int64_t n) : v_(static_cast<double>(n)) {}
  Value(float n) : v_(static_cast<double>(n)) {}
  Value(double n) : v_(n) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool IsNull() const { return kind() == Kind::Null; }
  bool IsBool() const { return kind() == Kind::Bool; }
  bool IsNumber() const { return kind() == Kind::Number; }
  bool IsString() const { return kind() == Kind::String; }
  bool IsArray() const { return kind() == Kind::Array; }
  bool IsObject() const { return kind() == Kind::Object; }

  bool AsBool() const { return std::get<bool>(v_); }
  double AsNumber() const { return std::get<double>(v_); }
  const std::string& AsString() const { return std::get<std::string>(v_); }
  const Array& AsArray() const { return std::get<Array>(v_); }
  Array& AsArray() { return std::get<Array>(v_); }
  const Object& AsObject() const { return std::get<Object>(v_); }
  Object& AsObject() { return std::get<Object>(v_); }

  // Member lookup on an object value; nullptr when absent or not an object.
  const Value* Find(std::string_view key) const;
  // Sets or adds a member (turns a null value into an object first).
  void Set(std::string key, Value v);

  // "null", "true", "3.5", "\"text\"", "[1, 2]", "{\"a\": 1}"; numbers print without a trailing
  // ".0" when integral.
  std::string ToJson() const;
  // Like ToJson, but a string prints bare (what the script runner's `print` shows).
  std::string ToDisplay() const;
  static const char* KindName(Kind k);

  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  std::variant<std::monostate, bool, double, std::string, Array, Object> v_;
};

// Parses a script-style literal: a number, true/false, null, a JSON array/object, a quoted string,
// or else the bare text as a string.
Value ParseLiteral(std::string_view text);

}  // namespace fl
