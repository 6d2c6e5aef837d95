/*
 * Converts input recordings to and from text that holds one JSON object per line: a header, then
 * one line per frame. Writing goes from InputRecording::Write through ToText to FrameToValue;
 * reading goes from Read through FromText to ValueToFrame, which checks types and ranges and
 * refuses members it does not know. The two frame converters must therefore change together, or
 * files that were just written will not load. A failed read leaves the recording as it was.
 */
#include "platform/input/input_recording.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/core/scene.h"
#include "platform/core/value.h"

namespace fl {
namespace {

// FromText spells this text out again in its error message, so change both together.
constexpr const char* kFormat = "frontline input";
// The reader accepts exactly this number, so raising it makes existing recordings unreadable
// unless FromText learns to take the older one.
constexpr int kVersion = 1;

Value::Array Names(const std::vector<std::string>& names) {
  Value::Array a;
  for (auto& n : names) a.emplace_back(n);
  return a;
}

// Only "dt" is written every time; empty lists are left out to keep idle frames short. The reader
// leaves a missing member at its InputFrame default.
Value FrameToValue(const InputFrame& f) {
  Value::Object o;
  o.emplace_back("dt", f.deltaTime);
  if (!f.held.empty()) o.emplace_back("held", Names(f.held));
  if (!f.down.empty()) o.emplace_back("down", Names(f.down));
  if (!f.up.empty()) o.emplace_back("up", Names(f.up));
  if (!f.axes.empty()) {
    Value::Object axes;
    for (auto& [n, v] : f.axes) axes.emplace_back(n, v);
    o.emplace_back("axes", std::move(axes));
  }
  if (!f.pointer.empty()) {
    Value::Array p;
    // The order finger, phase, x, y, dx, dy is fixed by position: ValueToFrame reads the same six
    // places by index.
    for (auto& e : f.pointer)
      p.emplace_back(Value::Array{e.fingerId, TouchPhaseName(e.phase), e.position.x, e.position.y, e.delta.x,
                                  e.delta.y});
    o.emplace_back("pointer", std::move(p));
  }
  // A mouse at exactly (0, 0) is omitted like the empty lists, while (0, 5) is written.
  if (f.mousePosition != Vector2{}) o.emplace_back("mouse", Value::Array{f.mousePosition.x, f.mousePosition.y});
  if (!f.commands.empty()) o.emplace_back("commands", Names(f.commands));
  return o;
}

bool ReadNames(const Value& v, std::vector<std::string>& out, std::string& error) {
  // The comma expression stores the message and returns false; the same form is used throughout
  // this parser.
  if (!v.IsArray()) return error = "expected a list of names", false;
  for (auto& n : v.AsArray()) {
    if (!n.IsString()) return error = "expected a name, got " + n.ToJson(), false;
    out.push_back(n.AsString());
  }
  return true;
}

// A finite number that fits a float: a recording never holds NaN, infinities or overflow.
bool ReadFloat(const Value& v, float& out) {
  // Written as a negated <= because a comparison with NaN is false, so NaN is refused too. For
  // example 1e39 is a valid double but lies above the float maximum of about 3.4e38 and fails.
  if (!v.IsNumber() || !(std::fabs(v.AsNumber()) <= std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(v.AsNumber());
  return true;
}

// A whole number in [min, max], range-checked before the conversion.
bool ReadWhole(const Value& v, double min, double max, int& out) {
  if (!v.IsNumber()) return false;
  double d = v.AsNumber();
  // Converting an out-of-range double to int is undefined, hence the test first. 2.5 fails because
  // trunc gives 2, and NaN fails the range test.
  if (!(d >= min && d <= max) || d != std::trunc(d)) return false;
  out = static_cast<int>(d);
  return true;
}

bool ParsePhase(const Value& v, TouchPhase& out) {
  if (!v.IsString()) return false;
  // Compares against the writer's own names so that both directions agree. A new phase has to be
  // added to this list as well as to TouchPhaseName, or it is written but not read back.
  for (TouchPhase p : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary, TouchPhase::Ended,
                       TouchPhase::Canceled})
    if (v.AsString() == TouchPhaseName(p)) {
      out = p;
      return true;
    }
  return false;
}

// Members may come in any order. On failure f can be partly filled, so the caller must discard it,
// as FromText does.
bool ValueToFrame(const Value& v, InputFrame& f, std::string& error) {
  if (!v.IsObject()) return error = "expected a frame object", false;
  for (auto& [key, val] : v.AsObject()) {
    if (key == "dt") {
      // A real frame's duration: never negative, and a long stall is still under an hour.
      if (!ReadFloat(val, f.deltaTime) || !(f.deltaTime >= 0 && f.deltaTime <= 3600))
        return error = "\"dt\" must be a frame time from 0 to 3600 seconds", false;
    } else if (key == "held") {
      if (!ReadNames(val, f.held, error)) return false;
    } else if (key == "down") {
      if (!ReadNames(val, f.down, error)) return false;
    } else if (key == "up") {
      if (!ReadNames(val, f.up, error)) return false;
    } else if (key == "commands") {
      if (!ReadNames(val, f.commands, error)) return false;
    } else if (key == "axes") {
      if (!val.IsObject()) return error = "\"axes\" must be an object", false;
      for (auto& [n, a] : val.AsObject()) {
        // Left unset on purpose: it is used only after ReadFloat has succeeded and written it.
        float x;
        if (!ReadFloat(a, x)) return error = "axis \"" + n + "\" must be a number", false;
        f.axes.emplace_back(n, x);
      }
    } else if (key == "pointer") {
      if (!val.IsArray()) return error = "\"pointer\" must be a list", false;
      for (auto& p : val.AsArray()) {
        PointerEvent e;
        // The size test has to come before the indexing of a[0] to a[5] below.
        if (!p.IsArray() || p.AsArray().size() != 6) return error = "a pointer event is [finger, phase, x, y, dx, dy]", false;
        auto& a = p.AsArray();
        // The range for the finger includes negative numbers because the mouse acts as finger -1
        // (kMouseFinger).
        if (!ReadWhole(a[0], -1000000, 1000000, e.fingerId) || !ParsePhase(a[1], e.phase) || !ReadFloat(a[2], e.position.x) ||
            !ReadFloat(a[3], e.position.y) || !ReadFloat(a[4], e.delta.x) || !ReadFloat(a[5], e.delta.y))
          return error = "a pointer event is [finger, phase, x, y, dx, dy]", false;
        f.pointer.push_back(e);
      }
    } else if (key == "mouse") {
      if (!val.IsArray() || val.AsArray().size() != 2 || !ReadFloat(val.AsArray()[0], f.mousePosition.x) ||
          !ReadFloat(val.AsArray()[1], f.mousePosition.y))
        return error = "\"mouse\" must be [x, y]", false;
    } else {
      // An unknown member fails the whole recording instead of being skipped, so input that this
      // reader cannot replay is not lost silently.
      return error = "unknown member \"" + key + "\"", false;
    }
  }
  return true;
}

}  // namespace

// These strings are part of the file format: renaming one makes existing recordings with that
// phase fail in ParsePhase.
const char* TouchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Canceled: return "Canceled";
  }
  // Reached only for a value outside the enumerators; ParsePhase does not accept this text.
  return "?";
}

// Returns the line without its newline, as InputFrameLine does, so whoever writes the pieces must
// end each line as ToText does.
std::string InputRecordingHeader(int width, int height) {
  Value::Object h;
  h.emplace_back("format", kFormat);
  h.emplace_back("version", kVersion);
  h.emplace_back("screen", Value::Array{width, height});
  return Value(std::move(h)).ToJson();
}

std::string InputFrameLine(const InputFrame& frame) { return FrameToValue(frame).ToJson(); }

std::string InputRecording::ToText() const {
  std::string out = InputRecordingHeader(screenWidth, screenHeight) + "\n";
  for (auto& f : frames) out += InputFrameLine(f) + "\n";
  return out;
}

bool InputRecording::FromText(std::string_view text, std::string& error) {
  // Everything is parsed into a local recording and moved over *this only at the end, so an error
  // in a late line changes nothing.
  InputRecording r;
  size_t lineNo = 0;
  size_t pos = 0;
  bool haveHeader = false;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // The last line may lack its newline. For the two characters "ab", end becomes 2 and pos 3,
    // which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // Blank lines are skipped but still counted, so line numbers in messages match an editor.
    // Including \r lets blank lines with Windows endings pass.
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    std::string err;
    auto v = ParseJson(line, err);
    if (!v) {
      error = "line " + std::to_string(lineNo) + ": " + err;
      return false;
    }
    // The first line that is not blank has to be the header; each later one is a frame.
    if (!haveHeader) {
      const Value* format = v->Find("format");
      const Value* version = v->Find("version");
      const Value* screen = v->Find("screen");
      if (!format || !format->IsString() || format->AsString() != kFormat) {
        error = "line 1: not an input recording (no \"format\": \"frontline input\" header)";
        return false;
      }
      if (!version || !version->IsNumber() || version->AsNumber() != kVersion) {
        error = "line 1: unsupported recording version";
        return false;
      }
      // The screen size is optional, and without it r keeps its default size. The length is tested
      // before the elements are indexed, and a size of 0 is refused.
      if (screen && (!screen->IsArray() || screen->AsArray().size() != 2 ||
                     !ReadWhole(screen->AsArray()[0], 1, 16384, r.screenWidth) ||
                     !ReadWhole(screen->AsArray()[1], 1, 16384, r.screenHeight))) {
        error = "line 1: \"screen\" must be [width, height], each 1 to 16384";
        return false;
      }
      haveHeader = true;
      continue;
    }
    InputFrame f;
    if (!ValueToFrame(*v, f, err)) {
      error = "line " + std::to_string(lineNo) + ": " + err;
      return false;
    }
    r.frames.push_back(std::move(f));
  }
  // Catches empty text and text of blank lines only. A header without frames passes and gives a
  // recording of zero frames.
  if (!haveHeader) {
    error = "empty recording";
    return false;
  }
  *this = std::move(r);
  return true;
}

bool InputRecording::Write(const std::string& path, std::string& error) const {
  // Truncation empties an existing file at once, so a write that fails later does not preserve the
  // old contents. Binary mode keeps "\n" unchanged on every platform.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  out << ToText();
  // Buffered text may not have reached the file yet; flushing first lets the test below see a
  // failure such as a full disk.
  out.flush();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool InputRecording::Read(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  // An empty file yields an empty string here, which FromText then reports as an empty recording.
  ss << in.rdbuf();
  std::string err;
  if (!FromText(ss.str(), err)) {
    error = path + ": " + err;
    return false;
  }
  return true;
}

}  // namespace fl
