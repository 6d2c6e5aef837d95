// JSON text to Value, on nlohmann/json. The only file of the engine that sees the JSON library.
#include <nlohmann/json.hpp>

#include <string>

#include "platform/core/scene.h"
#include "platform/core/value.h"

namespace fl {
namespace {

// Thrown by the parse callback when the nesting passes kMaxJsonDepth.
struct TooDeep {};

Value Convert(const nlohmann::ordered_json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: return Value();
    case nlohmann::json::value_t::boolean: return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer: return Value(static_cast<double>(j.get<int64_t>()));
    case nlohmann::json::value_t::number_unsigned: return Value(static_cast<double>(j.get<uint64_t>()));
    case nlohmann::json::value_t::number_float: return Value(j.get<double>());
    case nlohmann::json::value_t::string: return Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      Value::Array a;
      a.reserve(j.size());
      for (auto& e : j) a.push_back(Convert(e));
      return Value(std::move(a));
    }
    case nlohmann::json::value_t::object: {
      Value::Object o;
      o.reserve(j.size());
      for (auto it = j.begin(); it != j.end(); ++it) o.emplace_back(it.key(), Convert(it.value()));
      return Value(std::move(o));
    }
    default: return Value();
  }
}

void LineAndColumn(std::string_view text, size_t offset, size_t& line, size_t& column) {
  line = 1;
  column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

}  // namespace

std::optional<Value> ParseJson(std::string_view text, std::string& error) {
  try {
    // The conversion and the Value it builds recurse once per level: a depth limit keeps a deeply
    // nested document from overflowing the stack.
    auto limitDepth = [](int depth, nlohmann::ordered_json::parse_event_t event, nlohmann::ordered_json&) {
      if (depth >= kMaxJsonDepth && (event == nlohmann::ordered_json::parse_event_t::object_start ||
                                     event == nlohmann::ordered_json::parse_event_t::array_start))
        throw TooDeep{};
      return true;
    };
    auto j = nlohmann::ordered_json::parse(text.begin(), text.end(), limitDepth, true, true);
    return Convert(j);
  } catch (const TooDeep&) {
    error = "bad JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return std::nullopt;
  } catch (const nlohmann::json::parse_error& e) {
    size_t line, column;
    LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0, line, column);
    std::string what = e.what();
    // nlohmann's text starts with "[json.exception.parse_error.101] parse error at line 1, column 2: "
    auto colon = what.find(": ", what.find("parse error"));
    std::string detail = colon == std::string::npos ? what : what.substr(colon + 2);
    error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": bad JSON: " + detail;
    return std::nullopt;
  } catch (const std::exception& e) {
    error = std::string("bad JSON: ") + e.what();
    return std::nullopt;
  }
}

Value ParseLiteral(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return Value(std::string());
  std::string err;
  if (auto v = ParseJson(text, err)) return *v;
  return Value(std::string(text));
}

}  // namespace fl
