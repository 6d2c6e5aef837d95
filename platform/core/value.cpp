/*
 * Looks up and edits the members of object values, and turns a value tree into text. ToJson
 * appends into one string while AppendJson walks the tree depth first, so nested values come out
 * in stored order. Objects are plain lists of pairs, so Find and Set search them from the front.
 */
#include "platform/core/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace fl {

const Value* Value::Find(std::string_view key) const {
  if (!IsObject()) return nullptr;
  for (auto& [k, v] : AsObject())
    if (k == key) return &v;
  return nullptr;
}

// A null becomes an empty object first; a value of another non-object kind makes AsObject throw
// std::bad_variant_access. Replacing a member keeps its place in the order, a new one goes last.
void Value::Set(std::string key, Value v) {
  if (IsNull()) v_ = Object{};
  for (auto& [k, existing] : AsObject())
    if (k == key) {
      existing = std::move(v);
      return;
    }
  AsObject().emplace_back(std::move(key), std::move(v));
}

namespace {
void AppendNumber(std::string& out, double d) {
  // Below 1e15 an integral double converts to long long exactly, so 3.0 prints as "3".
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
    out += std::to_string(static_cast<long long>(d));
    return;
  }
  char buf[32];
  // Shortest text that reads back as the same float when the value came from a float field.
  float f = static_cast<float>(d);
  // A float field holding 0.1f is stored as 0.10000000149011612; the float form prints it as "0.1"
  // again.
  if (static_cast<double>(f) == d) {
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    out.append(buf, r.ptr);
  } else {
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, r.ptr);
  }
}

void AppendString(std::string& out, const std::string& s) {
  out += '"';
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void AppendJson(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: out += "null"; break;
    case Value::Kind::Bool: out += v.AsBool() ? "true" : "false"; break;
    case Value::Kind::Number: AppendNumber(out, v.AsNumber()); break;
    case Value::Kind::String: AppendString(out, v.AsString()); break;
    case Value::Kind::Array: {
      out += '[';
      bool first = true;
      for (auto& e : v.AsArray()) {
        if (!first) out += ", ";
        first = false;
        AppendJson(out, e);
      }
      out += ']';
      break;
    }
    case Value::Kind::Object: {
      out += '{';
      bool first = true;
      for (auto& [k, e] : v.AsObject()) {
        if (!first) out += ", ";
        first = false;
        AppendString(out, k);
        out += ": ";
        AppendJson(out, e);
      }
      out += '}';
      break;
    }
  }
}
}  // namespace

std::string Value::ToJson() const {
  std::string out;
  AppendJson(out, *this);
  return out;
}

// Only a string at the top prints bare; strings inside an array or object keep their quotes.
std::string Value::ToDisplay() const { return IsString() ? AsString() : ToJson(); }

const char* Value::KindName(Kind k) {
  switch (k) {
    case Kind::Null: return "null";
    case Kind::Bool: return "a boolean";
    case Kind::Number: return "a number";
    case Kind::String: return "a string";
    case Kind::Array: return "an array";
    case Kind::Object: return "an object";
  }
  return "?";
}

}  // namespace fl
