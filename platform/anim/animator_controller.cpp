/*
 * Turns a parsed JSON document into an AnimatorController, checking it on the way and replacing
 * names with indexes. FromValue first fills the parameter list, then reads the document root as
 * the base layer, then the entries of "layers". The order matters because conditions and speed
 * parameters are looked up in the parameter list and stored as positions in it, just as
 * transitions store positions in their layer's state list. A failed check reports through the
 * shared AssetReader and returns false up the call chain, so FromValue gives back null instead of
 * a partly filled controller.
 */
#include "platform/anim/animator_controller.h"

#include <cmath>

#include "platform/anim/animation_clip.h"
#include "platform/anim/asset_reader.h"
#include "platform/core/registry.h"

namespace fl {

using anim::AssetReader;

// Gives the same spellings that the parser accepts as parameter types, so error messages can be
// matched against the file. The "?" covers a value outside the enum.
const char* ToString(AnimParameterType type) {
  switch (type) {
    case AnimParameterType::Float: return "float";
    case AnimParameterType::Int: return "int";
    case AnimParameterType::Bool: return "bool";
    case AnimParameterType::Trigger: return "trigger";
  }
  return "?";
}

// Exact, case-sensitive search returning an index or -1. The parser also calls it while the list
// is still growing, when it sees just the states added so far.
int AnimLayer::FindState(std::string_view n) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindParameter(std::string_view n) const {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == n) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindLayer(std::string_view n) const {
  for (size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i].name == n) return static_cast<int>(i);
  return -1;
}

namespace {

// Same search as AnimatorController::FindParameter, but on the bare list, which is what the parser
// holds.
int FindParam(const std::vector<AnimParameter>& params, std::string_view n) {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].name == n) return static_cast<int>(i);
  return -1;
}

// Holds references to the caller's parameter list, reader and clip lookup, so it must not outlive
// them. Call Parameters before Layer: a layer that names a parameter not yet in the list is
// refused.
class ControllerParser {
 public:
  ControllerParser(std::vector<AnimParameter>& params, AssetReader& r, const AnimatorController::ClipLookup& clips)
      : params_(params), r_(r), clips_(clips) {}

  // Accepts a short form, "Speed": "float", and a long form, "Speed": {"type": "float", "default":
  // 1}. Parameters are appended in document order, and that position is the index conditions keep.
  // A document without parameters is valid.
  bool Parameters(const Value* v) {
    if (!v) return true;
    if (!v->IsObject())
      return r_.Fail("parameters", "expected an object of parameters by name, got " + DescribeValue(*v));
    for (auto& [name, desc] : v->AsObject()) {
      std::string place = "parameters > " + AssetReader::Quote(name);
      AnimParameter p;
      p.name = name;
      // In the short form the value itself is the type name; the long form redirects the pointer
      // to its "type" entry, so the checks below serve both.
      const Value* typeName = &desc;
      if (desc.IsObject()) {
        if (!r_.CheckObject(desc, place, {"type", "default"})) return false;
        typeName = desc.Find("type");
        if (!typeName) return r_.Fail(place, "a parameter needs a \"type\"");
      }
      if (!typeName->IsString()) return r_.Fail(place, "expected a parameter type, got " + DescribeValue(*typeName));
      const std::string& t = typeName->AsString();
      if (t == "float") p.type = AnimParameterType::Float;
      else if (t == "int") p.type = AnimParameterType::Int;
      else if (t == "bool") p.type = AnimParameterType::Bool;
      else if (t == "trigger") p.type = AnimParameterType::Trigger;
      else return r_.Fail(place, "unknown parameter type " + AssetReader::Quote(t) + " (float, int, bool or trigger)");
      // Only the long form can carry a default; otherwise the parameter keeps the initial values
      // of AnimParameter.
      if (const Value* d = desc.IsObject() ? desc.Find("default") : nullptr) {
        std::string dp = AssetReader::Join(place, "default");
        switch (p.type) {
          case AnimParameterType::Float:
            if (!d->IsNumber()) return r_.Fail(dp, "expected a number, got " + DescribeValue(*d));
            p.defaultFloat = static_cast<float>(d->AsNumber());
            break;
          case AnimParameterType::Int:
            // JSON numbers are compared with their floor, so 2.0 passes as an int and 2.5 is
            // refused instead of being cut to 2.
            if (!d->IsNumber() || d->AsNumber() != std::floor(d->AsNumber()))
              return r_.Fail(dp, "expected a whole number, got " + DescribeValue(*d));
            p.defaultInt = static_cast<int>(d->AsNumber());
            break;
          case AnimParameterType::Bool:
            if (!d->IsBool()) return r_.Fail(dp, "expected true or false, got " + DescribeValue(*d));
            p.defaultBool = d->AsBool();
            break;
          case AnimParameterType::Trigger:
            return r_.Fail(dp, "a trigger has no default (it starts unset)");
        }
      }
      params_.push_back(std::move(p));
    }
    return true;
  }

  // The base layer is the document itself; further layers follow in "layers".
  bool Layer(const Value& desc, std::string_view place, bool base, AnimLayer& layer) {
    if (base) {
      if (!r_.CheckObject(desc, place, {"parameters", "defaultState", "states", "transitions", "layers"})) return false;
      layer.name = "Base Layer";
    } else {
      if (!r_.CheckObject(desc, place, {"name", "weight", "mask", "defaultState", "states", "transitions"})) return false;
      // An absent weight leaves the value the caller put in the layer beforehand.
      if (!r_.String(desc, "name", place, layer.name) || !r_.Number(desc, "weight", place, layer.weight)) return false;
      if (layer.name.empty()) return r_.Fail(place, "a layer needs a \"name\"");
      const Value* mask = nullptr;
      if (!r_.Array(desc, "mask", place, mask)) return false;
      // The mask pointer stays null when the key is absent, hence the test in the loop condition.
      // Entries are kept as plain strings and are not checked against any skeleton here.
      for (size_t i = 0; mask && i < mask->AsArray().size(); ++i) {
        const Value& m = mask->AsArray()[i];
        if (!m.IsString()) return r_.Fail(AssetReader::Index(place, "mask", i), "expected a child path or bone name");
        layer.mask.push_back(m.AsString());
      }
    }
    const Value* states = nullptr;
    if (!r_.Array(desc, "states", place, states)) return false;
    if (!states || states->AsArray().empty()) return r_.Fail(place, "a layer needs at least one state in \"states\"");
    // Names first, so that transitions may point forward.
    for (size_t i = 0; i < states->AsArray().size(); ++i) {
      const Value& s = states->AsArray()[i];
      std::string sp = AssetReader::Index(place, "states", i);
      if (!s.IsObject()) return r_.Fail(sp, "expected a state object, got " + DescribeValue(s));
      const Value* n = s.Find("name");
      if (!n || !n->IsString() || n->AsString().empty()) return r_.Fail(sp, "a state needs a \"name\"");
      // Compares with the states added before this one, so the second of two equal names is the
      // one reported. Unique names keep FindState unambiguous.
      if (layer.FindState(n->AsString()) >= 0) return r_.Fail(sp, "a second state named " + AssetReader::Quote(n->AsString()));
      layer.states.emplace_back().name = n->AsString();
    }
    // The first pass added one state per array entry or failed, so index i means the same state in
    // both lists. This pass must not add states: State receives a reference into the vector, which
    // growth could invalidate.
    for (size_t i = 0; i < states->AsArray().size(); ++i) {
      std::string sp = AssetReader::Index(place, "states", i) + " " + AssetReader::Quote(layer.states[i].name);
      if (!State(states->AsArray()[i], sp, layer, layer.states[i])) return false;
    }
    std::string def;
    if (!r_.String(desc, "defaultState", place, def)) return false;
    // With no default named, the layer keeps the defaultState that AnimLayer starts with.
    if (!def.empty()) {
      layer.defaultState = layer.FindState(def);
      if (layer.defaultState < 0)
        return r_.Fail(AssetReader::Join(place, "defaultState"), "no state named " + AssetReader::Quote(def));
    }
    const Value* transitions = nullptr;
    if (!r_.Array(desc, "transitions", place, transitions)) return false;
    for (size_t i = 0; transitions && i < transitions->AsArray().size(); ++i) {
      const Value& t = transitions->AsArray()[i];
      std::string tp = AssetReader::Index(place, "transitions", i);
      // An entry that is not an object also ends up with a null "from" and gets the same message.
      const Value* from = t.IsObject() ? t.Find("from") : nullptr;
      if (!from) return r_.Fail(tp, "a layer-level transition needs \"from\": \"any\" or a list of state names");
      AnimTransition tr;
      if (!Transition(t, tp, layer, true, tr)) return false;
      // The plain string "any" is the keyword. A state that is itself called "any" can still be
      // named inside a list: ["any"].
      if (from->IsString() && from->AsString() == "any") {
        layer.anyState.push_back(std::move(tr));
        continue;
      }
      if (!from->IsArray()) return r_.Fail(AssetReader::Join(tp, "from"), "expected \"any\" or a list of state names");
      // Tested after the "any" branch has left the loop, so only transitions listed by state name
      // are refused. An explicit false passes.
      if (tr.canTransitionToSelf)
        return r_.Fail(tp, "\"canTransitionToSelf\" applies only to transitions from \"any\" state");
      for (const Value& f : from->AsArray()) {
        int s = f.IsString() ? layer.FindState(f.AsString()) : -1;
        if (s < 0) return r_.Fail(AssetReader::Join(tp, "from"), "no state named " + f.ToJson());
        // Each listed state gets its own copy. The states' own transitions were read earlier, so
        // these land behind them: in a state with two of its own, this one becomes the third to be
        // tested, and the first that can fire wins.
        layer.states[static_cast<size_t>(s)].transitions.push_back(tr);
      }
    }
    return true;
  }

 private:
  // Fills in everything but the name, which the first pass in Layer has already stored. The layer
  // is needed to resolve transition destinations, including states further down the file.
  bool State(const Value& s, std::string_view place, const AnimLayer& layer, AnimState& state) {
    if (!r_.CheckObject(s, place, {"name", "clip", "length", "loop", "speed", "speedParameter", "transitions"}))
      return false;
    std::string clipName;
    if (!r_.String(s, "clip", place, clipName)) return false;
    if (!clipName.empty()) {
      std::string clipError;
      state.clip = clips_(clipName, clipError);
      if (!state.clip)
        return r_.Fail(AssetReader::Join(place, "clip"),
                       "animation clip " + AssetReader::Quote(clipName) + ": " +
                           (clipError.empty() ? std::string("not found") : clipError));
    }
    float length = -1;
    // The clip's loop flag is the starting value, so it has to be set before "loop" is read, which
    // may override it.
    state.loop = state.clip ? state.clip->loop() : false;
    if (!r_.Number(s, "length", place, length) || !r_.Bool(s, "loop", place, state.loop) ||
        !r_.Number(s, "speed", place, state.speed))
      return false;
    // The -1 set above stands for "not given", but a file can also hold a negative number, so the
    // key's presence is tested too. No key and a 1.5 second clip gives 1.5; a written -2 skips
    // both branches and is refused by the check below.
    if (length < 0) {
      if (!s.Find("length") && state.clip && state.clip->length() > 0) {
        length = state.clip->length();
      } else if (!s.Find("length")) {
        return r_.Fail(place, state.clip ? "the clip is a single pose: the state needs a \"length\""
                                         : "a state without a clip needs a \"length\"");
      }
    }
    // Normalised time is seconds divided by this length, so zero must not get through. The negated
    // comparison also refuses NaN.
    if (!(length > 0)) return r_.Fail(AssetReader::Join(place, "length"), "a state's length must be above 0 seconds");
    state.length = length;
    std::string speedParam;
    if (!r_.String(s, "speedParameter", place, speedParam)) return false;
    if (!speedParam.empty()) {
      state.speedParameter = FindParam(params_, speedParam);
      if (state.speedParameter < 0)
        return r_.Fail(AssetReader::Join(place, "speedParameter"), "no parameter named " + AssetReader::Quote(speedParam));
      AnimParameterType t = params_[static_cast<size_t>(state.speedParameter)].type;
      if (t != AnimParameterType::Float && t != AnimParameterType::Int)
        return r_.Fail(AssetReader::Join(place, "speedParameter"), "the speed parameter must be a float or an int");
    }
    const Value* transitions = nullptr;
    if (!r_.Array(s, "transitions", place, transitions)) return false;
    for (size_t i = 0; transitions && i < transitions->AsArray().size(); ++i) {
      AnimTransition tr;
      if (!Transition(transitions->AsArray()[i], AssetReader::Index(place, "transitions", i), layer, false, tr))
        return false;
      state.transitions.push_back(std::move(tr));
    }
    return true;
  }

  // Shared by a state's own list and the layer's list; layerLevel just widens the accepted keys
  // with "from" and "canTransitionToSelf". On failure tr may be partly filled, and the callers
  // drop it.
  bool Transition(const Value& t, std::string_view place, const AnimLayer& layer, bool layerLevel, AnimTransition& tr) {
    if (layerLevel) {
      if (!r_.CheckObject(t, place, {"from", "to", "conditions", "trigger", "duration", "exitTime", "offset",
                                     "canTransitionToSelf"}))
        return false;
    } else if (!r_.CheckObject(t, place, {"to", "conditions", "trigger", "duration", "exitTime", "offset"})) {
      return false;
    }
    std::string to;
    if (!r_.String(t, "to", place, to)) return false;
    if (to.empty()) return r_.Fail(place, "a transition needs \"to\": the name of its destination state");
    tr.destination = layer.FindState(to);
    if (tr.destination < 0) return r_.Fail(AssetReader::Join(place, "to"), "no state named " + AssetReader::Quote(to));
    float exitTime = -1;
    if (!r_.Number(t, "duration", place, tr.duration) || !r_.Number(t, "exitTime", place, exitTime) ||
        !r_.Number(t, "offset", place, tr.offset) || !r_.Bool(t, "canTransitionToSelf", place, tr.canTransitionToSelf))
      return false;
    if (tr.duration < 0) return r_.Fail(AssetReader::Join(place, "duration"), "a duration cannot be negative");
    // Presence decides, not the value, so a written 0 is kept apart from no exit time at all.
    // There is no upper limit: 2.5 opens the transition after two and a half passes through the
    // state.
    if (t.Find("exitTime")) {
      if (exitTime < 0) return r_.Fail(AssetReader::Join(place, "exitTime"), "an exit time cannot be negative");
      tr.exitTime = exitTime;
    }
    if (tr.offset < 0 || tr.offset > 1)
      return r_.Fail(AssetReader::Join(place, "offset"), "an offset is a normalised time between 0 and 1");
    std::string trigger;
    if (!r_.String(t, "trigger", place, trigger)) return false;
    // Shorthand for a {"trigger": name} entry in "conditions". It becomes the first condition and
    // is combined with the listed ones, which must all hold as well.
    if (!trigger.empty()) {
      AnimCondition c;
      if (!TriggerCondition(trigger, AssetReader::Join(place, "trigger"), c)) return false;
      tr.conditions.push_back(c);
    }
    const Value* conditions = nullptr;
    if (!r_.Array(t, "conditions", place, conditions)) return false;
    for (size_t i = 0; conditions && i < conditions->AsArray().size(); ++i) {
      AnimCondition c;
      if (!Condition(conditions->AsArray()[i], AssetReader::Index(place, "conditions", i), c)) return false;
      tr.conditions.push_back(c);
    }
    if (tr.conditions.empty() && !tr.exitTime)
      return r_.Fail(place, "a transition needs conditions or an exit time (else it would fire at once, forever)");
    return true;
  }

  // Serves both the shorthand on a transition and the trigger form of a condition, so the two
  // accept the same names.
  bool TriggerCondition(const std::string& name, std::string_view place, AnimCondition& c) {
    c.parameter = FindParam(params_, name);
    if (c.parameter < 0) return r_.Fail(place, "no parameter named " + AssetReader::Quote(name));
    if (params_[static_cast<size_t>(c.parameter)].type != AnimParameterType::Trigger)
      return r_.Fail(place, "parameter " + AssetReader::Quote(name) + " has type " +
                                ToString(params_[static_cast<size_t>(c.parameter)].type) + ", not trigger");
    c.op = AnimConditionOp::Trigger;
    return true;
  }

  bool Condition(const Value& v, std::string_view place, AnimCondition& c) {
    if (!r_.CheckObject(v, place, {"parameter", "trigger", "equals", "notEquals", "greater", "less", "is"}))
      return false;
    // Handled before "parameter" is required, since this form names its parameter through the
    // "trigger" key and allows no other key beside it.
    if (const Value* trig = v.Find("trigger")) {
      if (v.AsObject().size() != 1) return r_.Fail(place, "a trigger condition holds only \"trigger\"");
      if (!trig->IsString()) return r_.Fail(place, "expected a trigger name, got " + DescribeValue(*trig));
      return TriggerCondition(trig->AsString(), place, c);
    }
    std::string name;
    if (!r_.String(v, "parameter", place, name)) return false;
    if (name.empty()) return r_.Fail(place, "a condition needs a \"parameter\" (or a \"trigger\")");
    c.parameter = FindParam(params_, name);
    if (c.parameter < 0) return r_.Fail(place, "no parameter named " + AssetReader::Quote(name));
    AnimParameterType type = params_[static_cast<size_t>(c.parameter)].type;
    if (v.AsObject().size() != 2) return r_.Fail(place, "a condition holds \"parameter\" and one test");
    // "parameter" is known to be present and there are exactly two entries, so the other one is
    // the test. Either order works: in {"greater": 3, "parameter": "Ammo"} the first key is not
    // "parameter", so entry 0 is taken.
    const auto& [op, operand] = v.AsObject()[0].first == "parameter" ? v.AsObject()[1] : v.AsObject()[0];
    std::string what = "parameter " + AssetReader::Quote(name) + " has type " + ToString(type);
    // Reports the error itself, so callers just return false. With whole set, 3.0 passes and 3.5
    // does not.
    auto needNumber = [&](bool whole) {
      if (!operand.IsNumber() || (whole && operand.AsNumber() != std::floor(operand.AsNumber())))
        return r_.Fail(place, std::string("expected ") + (whole ? "a whole number" : "a number") + " to compare with, got " +
                                  DescribeValue(operand));
      return true;
    };
    // The expected value is folded into the operator, so a bool condition needs no operand at run
    // time.
    if (op == "is") {
      if (type != AnimParameterType::Bool) return r_.Fail(place, "\"is\" tests a bool; " + what);
      if (!operand.IsBool()) return r_.Fail(place, "expected true or false, got " + DescribeValue(operand));
      c.op = operand.AsBool() ? AnimConditionOp::IsTrue : AnimConditionOp::IsFalse;
      return true;
    }
    // Past these two refusals the parameter is a float or an int, which the numeric tests below
    // rely on.
    if (type == AnimParameterType::Trigger) return r_.Fail(place, what + ": test it with {\"trigger\": \"" + name + "\"}");
    if (type == AnimParameterType::Bool) return r_.Fail(place, what + ": test it with \"is\": true or false");
    if (op == "equals" || op == "notEquals") {
      if (type != AnimParameterType::Int) return r_.Fail(place, "\"" + op + "\" tests an int; " + what);
      if (!needNumber(true)) return false;
      c.op = op == "equals" ? AnimConditionOp::Equals : AnimConditionOp::NotEquals;
      c.value = static_cast<int>(operand.AsNumber());
      return true;
    }
    // greater / less
    if (!needNumber(type == AnimParameterType::Int)) return false;
    // Of the keys CheckObject was given, only "greater" and "less" can still arrive here. A new
    // test key needs its own branch above, or it would be taken as "less".
    c.op = op == "greater" ? AnimConditionOp::Greater : AnimConditionOp::Less;
    // The operand is stored in both forms. For an int parameter, 3 gives 3.0 and 3; for a float
    // parameter, 0.75 gives 0.75 but a value of 0, so value is meaningful only with ints.
    c.threshold = static_cast<float>(operand.AsNumber());
    c.value = static_cast<int>(operand.AsNumber());
    return true;
  }

  // This is the list inside the controller being built, so parameters added by Parameters are
  // visible to FindParam at once.
  std::vector<AnimParameter>& params_;
  AssetReader& r_;
  const AnimatorController::ClipLookup& clips_;
};

}  // namespace

// Returns the finished controller, or null with the reason left in error through the reader. The
// clip lookup is called during parsing, once for each state that names a clip.
std::shared_ptr<AnimatorController> AnimatorController::FromValue(const Value& doc, std::string name,
                                                                  const std::string& file, const ClipLookup& clips,
                                                                  std::string& error) {
  AssetReader r(file, error);
  auto c = std::make_shared<AnimatorController>();
  c->name_ = std::move(name);
  ControllerParser p(c->parameters_, r, clips);
  if (!doc.IsObject()) {
    r.Fail("", "a controller file holds an object with \"parameters\" and \"states\"");
    return nullptr;
  }
  if (!p.Parameters(doc.Find("parameters"))) return nullptr;
  AnimLayer base;
  if (!p.Layer(doc, "", true, base)) return nullptr;
  // The base layer goes in first, which makes it layer 0, the default of the Animator calls that
  // take a layer.
  c->layers_.push_back(std::move(base));
  const Value* layers = nullptr;
  if (!r.Array(doc, "layers", "", layers)) return nullptr;
  for (size_t i = 0; layers && i < layers->AsArray().size(); ++i) {
    AnimLayer layer;
    // Preset before parsing so that a layer without "weight" counts fully.
    layer.weight = 1;
    if (!p.Layer(layers->AsArray()[i], AssetReader::Index("", "layers", i), false, layer)) return nullptr;
    // The base layer is already in the list under its fixed name, so a further layer called "Base
    // Layer" is refused too.
    if (c->FindLayer(layer.name) >= 0) {
      r.Fail(AssetReader::Index("", "layers", i), "a second layer named " + AssetReader::Quote(layer.name));
      return nullptr;
    }
    c->layers_.push_back(std::move(layer));
  }
  return c;
}

}  // namespace fl
