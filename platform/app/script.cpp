/*
 * Reads scripts, runs them against the live engine frame by frame, and reads or writes component
 * fields by text path. Parse checks the whole text and fills lines_. BeforeFrame then releases the
 * last presses, settles a pending wait and hands lines to Run until one starts a new wait or the
 * script ends. Run acts through the hooks or the engine, counts failures without stopping, and
 * notes game-changing actions in actions_. Run relies on the checks made by Parse, and waitLine_
 * points into lines_, so Parse comes first and lines_ must not change during a run.
 */
#include "platform/app/script.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/app/app.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace fl {
namespace {

// Summed frame times can land a hair below a target they should have reached; without this slack a
// wait could last one frame too long.
constexpr double kSlack = 1e-7;

bool ParseFloat(const std::string& s, float& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

struct CommandForm {
  const char* name;
  int minArgs, maxArgs;
  const char* usage;
};

// The counts apply to words before Parse joins a spaced value into one argument, which is why
// commands ending in a value allow up to 99.
const CommandForm kCommands[] = {
    {"wait", 1, 1, "wait SECONDS"},
    {"wait-frames", 1, 1, "wait-frames N"},
    {"wait-scene", 1, 2, "wait-scene NAME [TIMEOUT]"},
    {"wait-log", 1, 2, "wait-log \"TEXT\" [TIMEOUT]"},
    {"press", 1, 1, "press INPUT"},
    {"hold", 1, 1, "hold INPUT"},
    {"release", 1, 1, "release INPUT"},
    {"axis", 2, 2, "axis NAME VALUE"},
    {"click", 1, 1, "click /PATH"},
    {"send", 2, 99, "send /PATH MESSAGE [ARGUMENT]"},
    {"set", 2, 99, "set /PATH:Type.field VALUE"},
    {"print", 1, 1, "print /PATH:Type.field"},
    {"expect", 2, 99, "expect /PATH:Type.field OP VALUE | expect /PATH active|inactive"},
    {"screenshot", 1, 1, "screenshot FILE.png"},
    {"quit", 0, 0, "quit"},
};

const CommandForm* FindCommand(const std::string& name) {
  for (auto& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

bool IsOperator(const std::string& op) {
  return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

// Splits "/Path/To:Type.field[2].x" into its parts.
bool SplitFieldPath(const std::string& fieldPath, std::string& path, std::string& type, std::string& field,
                    std::string& error) {
  // The last colon splits, so object names may hold colons; the first dot after it ends the type.
  // "/A:B:Type.field[2].x" gives path "/A:B", type "Type" and field "field[2].x".
  size_t colon = fieldPath.rfind(':');
  if (colon == std::string::npos) {
    error = "expected /PATH:Type.field, got \"" + fieldPath + "\"";
    return false;
  }
  path = fieldPath.substr(0, colon);
  std::string rest = fieldPath.substr(colon + 1);
  size_t dot = rest.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= rest.size()) {
    error = "expected /PATH:Type.field, got \"" + fieldPath + "\"";
    return false;
  }
  type = rest.substr(0, dot);
  field = rest.substr(dot + 1);
  return true;
}

// Steps into a Value by ".name" and "[i]" parts.
const Value* Step(const Value* v, const std::string& steps, std::string& error) {
  // Each pass consumes one part: ".items[2].x" finds member items, then element 2, then member x.
  // Empty steps return v itself. The result points into the value passed in, so that value must
  // outlive it.
  size_t i = 0;
  while (v && i < steps.size()) {
    if (steps[i] == '.') {
      size_t j = steps.find_first_of(".[", i + 1);
      std::string key = steps.substr(i + 1, j == std::string::npos ? std::string::npos : j - i - 1);
      v = v->Find(key);
      if (!v) error = "no member \"" + key + "\"";
      i = j == std::string::npos ? steps.size() : j;
    } else if (steps[i] == '[') {
      size_t j = steps.find(']', i);
      if (j == std::string::npos) {
        error = "missing ]";
        return nullptr;
      }
      int64_t index = -1;
      std::string indexText = steps.substr(i + 1, j - i - 1);
      if (!ParseWholeNumber(indexText, 0, INT32_MAX, index)) {
        error = "bad index [" + indexText + "]";
        return nullptr;
      }
      if (!v->IsArray() || static_cast<size_t>(index) >= v->AsArray().size()) {
        error = "index " + std::to_string(index) + " is out of range";
        return nullptr;
      }
      v = &v->AsArray()[static_cast<size_t>(index)];
      i = j + 1;
    } else {
      error = "bad field path";
      return nullptr;
    }
  }
  return v;
}

struct FieldTarget {
  Component* component = nullptr;
  const FieldInfo* field = nullptr;
  std::string steps;  // what follows the field name
};

bool FindField(Engine& engine, const std::string& fieldPath, FieldTarget& out, std::string& error) {
  std::string path, type, field;
  if (!SplitFieldPath(fieldPath, path, type, field, error)) return false;
  SceneObject* o = engine.FindByPath(path);
  if (!o) {
    error = "no object at \"" + path + "\"";
    return false;
  }
  out.component = o->GetComponentByName(type);
  if (!out.component || !out.component->type()) {
    error = "\"" + path + "\" has no component " + type;
    return false;
  }
  // For "points[2].x" the name is "points" and the steps are "[2].x"; without a "." or "[" the
  // name is the whole text.
  size_t cut = field.find_first_of(".[");
  std::string name = field.substr(0, cut);
  out.steps = cut == std::string::npos ? "" : field.substr(cut);
  out.field = out.component->type()->FindField(name);
  if (!out.field) {
    error = type + " has no field \"" + name + "\"";
    return false;
  }
  return true;
}

// Two numbers compare with a tolerance, two bools by value when testing equality, and other pairs
// as display text, where order goes character by character. Parse has already checked op with
// IsOperator, which is why the numeric branch can end in ">=" without testing for it.
bool Compare(const Value& a, const std::string& op, const Value& b, std::string& error) {
  if (a.IsNumber() && b.IsNumber()) {
    double x = a.AsNumber(), y = b.AsNumber();
    // Scales with the right-hand value: 1e-4 for sizes up to 1, 0.02 for 200. So 200.01 passes "==
    // 200", while "<" and ">" stay exact and 200.01 is also "> 200".
    double tol = 1e-4 * std::max(1.0, std::fabs(y));
    if (op == "==") return std::fabs(x - y) <= tol;
    if (op == "!=") return std::fabs(x - y) > tol;
    if (op == "<") return x < y;
    if (op == "<=") return x <= y + tol;
    if (op == ">") return x > y;
    return x >= y - tol;
  }
  if (a.IsBool() && b.IsBool()) {
    if (op == "==") return a.AsBool() == b.AsBool();
    if (op == "!=") return a.AsBool() != b.AsBool();
  }
  std::string x = a.ToDisplay(), y = b.ToDisplay();
  if (op == "==") return x == y;
  if (op == "!=") return x != y;
  if (op == "<") return x < y;
  if (op == "<=") return x <= y;
  if (op == ">") return x > y;
  if (op == ">=") return x >= y;
  error = "cannot compare";
  return false;
}

}  // namespace

// Turns a word back into script text for records and messages. A word with a space gains quotes,
// and a quote or backslash inside gains a backslash, which SplitScriptWords removes again. An
// empty word becomes a pair of quotes so that it is not lost.
std::string QuoteScriptWord(const std::string& word) {
  // A lone "/" would read back as the command separator.
  bool plain = !word.empty() && word != "/";
  for (char c : word)
    if (c == ' ' || c == '\t' || c == '\r' || c == '"' || c == '#' || c == '\\') plain = false;
  if (plain) return word;
  std::string out = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// any means that a word has begun, even an empty one, so "" yields an empty word while a run of
// blanks yields none. Quotes may start mid-word: ab"c d" is the single word abc d. An unclosed
// quote runs to the end of the line and its word is still kept.
std::vector<std::string> SplitScriptWords(const std::string& line) {
  std::vector<std::string> words;
  std::string cur;
  bool inQuotes = false, any = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (inQuotes) {
      if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        cur += line[++i];
      } else if (c == '"') {
        inQuotes = false;
      } else {
        cur += c;
      }
    } else if (c == '"') {
      inQuotes = true;
      any = true;
    } else if (c == '#') {
      // A # outside quotes ends the line even in the middle of a word, so a#b reads as a.
      break;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (any) words.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) words.push_back(cur);
  return words;
}

namespace {

// "/Path:Transform.position" and friends: the object's pose, world or local.
const char* const kTransformFields = "position, localPosition, eulerAngles, localEulerAngles, localScale";

// False has two meanings. With error set, the path was malformed or the object missing; with error
// empty, the path names another component and the caller goes on to FindField. error must
// therefore be empty on entry.
bool TransformField(Engine& engine, const std::string& fieldPath, Transform*& transform, std::string& field,
                    std::string& error) {
  std::string path, type;
  if (!SplitFieldPath(fieldPath, path, type, field, error) || type != "Transform") return false;
  SceneObject* o = engine.FindByPath(path);
  if (!o) {
    error = "no object at \"" + path + "\"";
    return false;
  }
  transform = &o->transform();
  return true;
}

// Whole vectors only: the text after the dot must match a name exactly, so "position.x" is an
// unknown field here.
std::optional<Value> ReadTransformField(Transform& t, const std::string& field, std::string& error) {
  auto vec = [](Vector3 v) { return FieldCodec<Vector3>::Write(v); };
  if (field == "position") return vec(t.position());
  if (field == "localPosition") return vec(t.localPosition());
  if (field == "eulerAngles") return vec(t.eulerAngles());
  if (field == "localEulerAngles") return vec(t.localEulerAngles());
  if (field == "localScale") return vec(t.localScale());
  error = "Transform has no field \"" + field + "\" (" + kTransformFields + ")";
  return std::nullopt;
}

bool WriteTransformField(Engine& engine, Transform& t, const std::string& field, const Value& value,
                         std::string& error) {
  FieldContext ctx;
  ctx.engine = &engine;
  Vector3 v;
  // Decoded before the name is looked at, so a bad value leaves the pose unchanged.
  if (!FieldCodec<Vector3>::Read(value, v, ctx)) {
    error = ctx.error;
    return false;
  }
  if (field == "position") t.SetPosition(v);
  else if (field == "localPosition") t.SetLocalPosition(v);
  else if (field == "eulerAngles") t.SetEulerAngles(v);
  else if (field == "localEulerAngles") t.SetLocalEulerAngles(v);
  else if (field == "localScale") t.SetLocalScale(v);
  else {
    error = "Transform has no field \"" + field + "\" (" + kTransformFields + ")";
    return false;
  }
  return true;
}

}  // namespace

std::optional<Value> ReadFieldByPath(Engine& engine, const std::string& fieldPath, std::string& error) {
  Transform* transform = nullptr;
  std::string transformField;
  if (TransformField(engine, fieldPath, transform, transformField, error))
    return ReadTransformField(*transform, transformField, error);
  if (!error.empty()) return std::nullopt;
  FieldTarget t;
  if (!FindField(engine, fieldPath, t, error)) return std::nullopt;
  Value whole = t.field->write(t.component);
  const Value* v = Step(&whole, t.steps, error);
  if (!v) return std::nullopt;
  return *v;
}

// Fields are converted whole, even to change one element: setting "points[1]" to 9 when the field
// holds [1, 2, 3] sends [1, 9, 3] through the field's reader.
bool WriteFieldByPath(Engine& engine, const std::string& fieldPath, const Value& value, std::string& error) {
  Transform* transform = nullptr;
  std::string transformField;
  if (TransformField(engine, fieldPath, transform, transformField, error))
    return WriteTransformField(engine, *transform, transformField, value, error);
  if (!error.empty()) return false;
  FieldTarget t;
  if (!FindField(engine, fieldPath, t, error)) return false;
  Value whole = value;
  if (!t.steps.empty()) {
    // Write one element: read the whole field, replace the element, write it back.
    whole = t.field->write(t.component);
    // whole is a non-const local, so casting away the const that Step adds is valid. A step to a
    // missing member or index fails, so no elements are created.
    Value* v = const_cast<Value*>(Step(&whole, t.steps, error));
    if (!v) return false;
    *v = value;
  }
  FieldContext ctx;
  ctx.engine = &engine;
  ctx.self = &t.component->object();
  if (!t.field->read(t.component, whole, ctx)) {
    error = ctx.error;
    return false;
  }
  return true;
}

// The sink holds this until the destructor removes it, so the runner must stay at one address. It
// looks for matches only while waitLog_ is set, which is during a wait-log.
ScriptRunner::ScriptRunner(Engine& engine, ScriptHooks hooks) : engine_(engine), hooks_(std::move(hooks)) {
  logSink_ = AddLogSink([this](LogLevel, std::string_view line) {
    if (!waitLog_.empty() && line.find(waitLog_) != std::string_view::npos) logSeen_ = true;
  });
}

ScriptRunner::~ScriptRunner() { RemoveLogSink(logSink_); }

// All lines are checked before any runs, so a typo in the last line is found at load rather than
// midway. Line numbers count blank and comment lines too, and the first bad command ends parsing.
bool ScriptRunner::Parse(const std::string& text, const std::string& fileName, std::string& error) {
  file_ = fileName;
  lines_.clear();
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    auto words = SplitScriptWords(raw);
    if (words.empty()) continue;
    auto bad = [&](const std::string& why) {
      error = fileName + ":" + std::to_string(number) + ": " + why + ": " + raw;
      return false;
    };
    // "hold Fire / release Fire" style lines are two commands.
    std::vector<std::vector<std::string>> parts(1);
    for (auto& w : words) {
      if (w == "/") {
        parts.emplace_back();
      } else {
        parts.back().push_back(w);
      }
    }
    for (auto& p : parts) {
      // A leading, trailing or doubled "/" leaves an empty part.
      if (p.empty()) return bad("empty command");
      // Each command keeps its own text (not the whole line), so a line of many commands costs
      // memory in proportion to its length.
      std::string own;
      for (auto& w : p) own += (own.empty() ? "" : " ") + QuoteScriptWord(w);
      const CommandForm* fieldPath = FindCommand(p[0]);
      if (!fieldPath) return bad("unknown command \"" + p[0] + "\"");
      int nargs = static_cast<int>(p.size()) - 1;
      if (nargs < fieldPath->minArgs || nargs > fieldPath->maxArgs) return bad(std::string("usage: ") + fieldPath->usage);
      ScriptLine line{number, p[0], std::vector<std::string>(p.begin() + 1, p.end()), std::move(own)};
      // A value is the rest of the line, so "[1, 2, 3]" needs no quotes.
      size_t valueAt = line.command == "set" ? 1 : (line.command == "send" || line.command == "expect") ? 2 : 0;
      // For "set /A:T.f [1, 2, 3]" the words "[1,", "2," and "3]" join into one argument, "[1, 2,
      // 3]". Runs of spaces between them shrink to one.
      if (valueAt > 0 && line.args.size() > valueAt + 1) {
        for (size_t i = valueAt + 1; i < line.args.size(); ++i) line.args[valueAt] += " " + line.args[i];
        line.args.resize(valueAt + 1);
      }
      // Recounted because joining may have reduced the arguments: an expect now has 2 for the
      // active form or 3 for a comparison.
      nargs = static_cast<int>(line.args.size());
      float f = 0;
      if ((line.command == "wait" || line.command == "axis") && !ParseFloat(line.args.back(), f))
        return bad("expected a number, got \"" + line.args.back() + "\"");
      if (line.command == "wait" && f < 0) return bad("a wait cannot be negative");
      int64_t frames = 0;
      if (line.command == "wait-frames" && !ParseWholeNumber(line.args[0], 0, kMaxFrames, frames))
        return bad("expected a whole number of frames, got \"" + line.args[0] + "\"");
      bool inputLine = line.command == "press" || line.command == "hold" || line.command == "release" ||
                       line.command == "axis";
      if (inputLine && hooks_.inputKnown && !hooks_.inputKnown(line.args[0]))
        return bad("no input named \"" + line.args[0] + "\" (not bound, nor set by a touch control)");
      if ((line.command == "wait-scene" || line.command == "wait-log") && nargs == 2 && !ParseFloat(line.args[1], f))
        return bad("expected a timeout in seconds, got \"" + line.args[1] + "\"");
      if (line.command == "expect") {
        if (nargs == 2 && line.args[1] != "active" && line.args[1] != "inactive")
          return bad("expected \"active\" or \"inactive\"");
        if (nargs == 3 && !IsOperator(line.args[1])) return bad("unknown comparison \"" + line.args[1] + "\"");
      }
      lines_.push_back(std::move(line));
    }
  }
  // A script of only blanks and comments is refused, since it would otherwise end at once with no
  // failure.
  if (lines_.empty()) {
    error = fileName + ": the script has no commands";
    return false;
  }
  return true;
}

// Makes a script that is stopped early count as failed: the pending wait and each expect not yet
// reached add a failure, while other unreached commands add none. A second call, or one after the
// script ended, does nothing.
void ScriptRunner::ReportCutShort(const std::string& why) {
  if (finished_) return;
  if (waitLine_) Fail(*waitLine_, "never finished: " + why);
  for (size_t i = next_; i < lines_.size(); ++i)
    if (lines_[i].command == "expect") Fail(lines_[i], "never ran: " + why);
  finished_ = true;
}

void ScriptRunner::Print(const std::string& text) {
  output_.push_back(text);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void ScriptRunner::Fail(const ScriptLine& line, const std::string& message) {
  ++failures_;
  Print(file_ + ":" + std::to_string(line.number) + ": FAILED: " + message + "  [" + line.text + "]");
}

bool ScriptRunner::BeforeFrame() {
  if (finished_) return false;
  std::string err;
  // A press lasts until the next call, so it is let go before anything new happens. Releasing
  // after the new lines had run would cancel a repeated press of the same input.
  for (auto& name : pressed_)
    if (hooks_.release) hooks_.release(name, err);
  pressed_.clear();

  const Time& t = engine_.time();
  if (waitLine_) {
    const ScriptLine& w = *waitLine_;
    bool done = false, timedOut = false;
    double timeout = 0;
    if (w.command == "wait") {
      done = t.unscaledTimeExact + kSlack >= waitUntilTime_;
    } else if (w.command == "wait-frames") {
      done = t.frameCount >= waitUntilFrame_;
    } else {
      // For these two waits waitUntilTime_ is a deadline, not the goal. A condition met on the
      // deadline frame still counts as met, because done is tested first.
      timeout = waitUntilTime_;
      if (w.command == "wait-scene")
        done = engine_.scenes().activeScene() == waitScene_ && engine_.scenes().activeSceneRunning();
      else
        done = logSeen_;
      timedOut = !done && t.unscaledTimeExact + kSlack >= timeout;
    }
    if (timedOut) {
      // A timeout adds a failure but also ends the wait, so the rest of the script still runs. The
      // message uses waitLog_, so it is built before the clearing below.
      Fail(w, w.command == "wait-scene" ? "scene \"" + waitScene_ + "\" did not start in time"
                                        : "no log line with \"" + waitLog_ + "\" appeared in time");
      done = true;
    }
    if (!done) return true;
    waitLine_ = nullptr;
    waitLog_.clear();
    logSeen_ = false;
  }
  // Commands between two waits run ahead of the same frame. A new wait is first tested on the next
  // call, so even "wait 0" lets one frame pass.
  while (next_ < lines_.size()) {
    const ScriptLine& line = lines_[next_++];
    if (!Run(line)) return !finished_;
    if (waitLine_) return true;
  }
  finished_ = true;
  return false;
}

bool ScriptRunner::Run(const ScriptLine& line) {
  const std::string& cmd = line.command;
  const auto& a = line.args;
  const Time& t = engine_.time();
  std::string err;
  // Actions are recorded against the frame about to run: one carried out while frameCount is 41 is
  // noted for frame 42.
  auto record = [&] { actions_.emplace_back(t.frameCount + 1, line.text); };
  auto recordOne = [&](const std::string& text) { actions_.emplace_back(t.frameCount + 1, text); };
  if (cmd == "wait") {
    float s = std::strtof(a[0].c_str(), nullptr);
    waitLine_ = &line;
    waitUntilTime_ = t.unscaledTimeExact + s;
    return true;
  }
  if (cmd == "wait-frames") {
    waitLine_ = &line;
    int64_t frames = 0;
    ParseWholeNumber(a[0], 0, kMaxFrames, frames);  // checked by Parse
    waitUntilFrame_ = t.frameCount + frames;
    return true;
  }
  if (cmd == "wait-scene" || cmd == "wait-log") {
    // Parse has checked a given timeout; without one the wait lasts up to 30 seconds of unscaled
    // time.
    float timeout = a.size() > 1 ? std::strtof(a[1].c_str(), nullptr) : 30.0f;
    waitLine_ = &line;
    waitUntilTime_ = t.unscaledTimeExact + timeout;
    if (cmd == "wait-scene") {
      waitScene_ = a[0];
      // With the scene already running no wait is left, so the next commands run before the same
      // frame.
      if (engine_.scenes().activeScene() == waitScene_ && engine_.scenes().activeSceneRunning()) waitLine_ = nullptr;
    } else {
      waitLog_ = a[0];
      // Forgets earlier matches, so only lines logged after this command count.
      logSeen_ = false;
    }
    return true;
  }
  if (cmd == "press" || cmd == "hold" || cmd == "release") {
    auto& hook = cmd == "release" ? hooks_.release : (cmd == "hold" ? hooks_.hold : hooks_.press);
    if (!hook) {
      Fail(line, "no input service in this run");
      return true;
    }
    if (!hook(a[0], err)) {
      Fail(line, err);
      return true;
    }
    // Reached only when the hook accepted the input. Just the press is recorded, not its later
    // release, since running the recorded press brings its own.
    if (cmd == "press") pressed_.push_back(a[0]);
    recordOne(cmd + " " + QuoteScriptWord(a[0]));
    return true;
  }
  if (cmd == "axis") {
    if (!hooks_.axis || !hooks_.axis(a[0], std::strtof(a[1].c_str(), nullptr), err)) {
      Fail(line, hooks_.axis ? err : "no input service in this run");
      return true;
    }
    recordOne("axis " + QuoteScriptWord(a[0]) + " " + a[1]);
    return true;
  }
  if (cmd == "click") {
    SceneObject* o = engine_.FindByPath(a[0]);
    if (!o) {
      Fail(line, "no object at \"" + a[0] + "\"");
      return true;
    }
    if (!hooks_.click) {
      Fail(line, "no UI service in this run");
      return true;
    }
    // Unlike an input, a click that the hook refuses is still recorded; only a missing object or
    // hook leaves no record.
    if (!hooks_.click(*o, err)) Fail(line, err);
    recordOne("click " + QuoteScriptWord(a[0]));
    return true;
  }
  if (cmd == "send") {
    SceneObject* o = engine_.FindByPath(a[0]);
    if (!o) {
      Fail(line, "no object at \"" + a[0] + "\"");
      return true;
    }
    Value arg = a.size() > 2 ? ParseLiteral(a[2]) : Value();
    // SendMessage's result is used only to tell whether a receiver was found. A refused argument
    // shows up as a change in this counter, so it is read before and after the call.
    int64_t refusedBefore = BadMessageArgumentCount();
    if (!o->SendMessage(a[1], arg, SendOptions::DontRequireReceiver))
      Fail(line, "\"" + a[0] + "\" has no receiver for " + a[1]);
    else if (BadMessageArgumentCount() != refusedBefore)
      Fail(line, a[1] + " cannot take the argument " + arg.ToJson());
    record();
    return true;
  }
  if (cmd == "set") {
    if (!WriteFieldByPath(engine_, a[0], ParseLiteral(a[1]), err)) Fail(line, err);
    record();
    return true;
  }
  if (cmd == "print") {
    auto v = ReadFieldByPath(engine_, a[0], err);
    if (!v) {
      Fail(line, err);
      return true;
    }
    Print(a[0] + " = " + v->ToDisplay());
    return true;
  }
  if (cmd == "expect") {
    if (a.size() == 2) {
      SceneObject* o = engine_.FindByPath(a[0]);
      if (!o) {
        Fail(line, "no object at \"" + a[0] + "\"");
        return true;
      }
      bool want = a[1] == "active";
      if (o->activeInHierarchy() != want) Fail(line, a[0] + " is " + (o->activeInHierarchy() ? "active" : "inactive"));
      return true;
    }
    auto v = ReadFieldByPath(engine_, a[0], err);
    if (!v) {
      Fail(line, err);
      return true;
    }
    Value expected = ParseLiteral(a[2]);
    // a[2] holds the whole expected value, already joined by Parse, so a list with spaces works
    // unquoted.
    if (!Compare(*v, a[1], expected, err)) Fail(line, a[0] + " = " + v->ToDisplay() + ", expected " + a[1] + " " + a[2]);
    return true;
  }
  if (cmd == "screenshot") {
    std::string note;
    // A run that cannot take pictures prints a note instead of counting a failure, so the same
    // script can pass without a renderer.
    if (!hooks_.screenshot || !hooks_.screenshot(a[0], note)) {
      Print(file_ + ":" + std::to_string(line.number) + ": note: screenshot ignored (" +
            (note.empty() ? std::string("no renderer") : note) + ")");
    }
    return true;
  }
  if (cmd == "quit") {
    // BeforeFrame passes this on as false. Expects after a quit are not reported, since
    // ReportCutShort returns at once when finished_ is set.
    finished_ = true;
    return false;
  }
  return true;
}

}  // namespace fl
