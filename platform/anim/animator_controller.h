// AnimatorController: the state machine an Animator runs — its parameters, and one or more layers
// of states (a clip, a length, looping or not) joined by transitions on conditions over the
// parameters.
//
// Contract:
// - A controller is immutable once loaded and shared by every animator that uses it. Controllers are
//   content files, content/animators/<name>.json, loaded by name through the engine's assets; the
//   clips they name are loaded with them, so a controller that loads is complete. FromValue builds
//   one from a parsed document with a caller-supplied clip lookup.
// - Names are exact: parameters, states and layers are looked up by the strings gameplay uses.
// - Layer 0 is the base layer (the top-level "states" of the file); further layers come from
//   "layers" and are blended over it in order, each by its weight and optional mask.
// - Transition semantics (exit times, triggers, interruption) are the Animator's (animator.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace fl {

class AnimationClip;

enum class AnimParameterType { Float, Int, Bool, Trigger };

struct AnimParameter {
  std::string name;
  AnimParameterType type = AnimParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

enum class AnimConditionOp { Equals, NotEquals, Greater, Less, IsTrue, IsFalse, Trigger };

struct AnimCondition {
  int parameter = -1;
  AnimConditionOp op = AnimConditionOp::Trigger;
  float threshold = 0;  // Greater/Less on floats
  int value = 0;        // Equals/NotEquals/Greater/Less on ints
};

struct AnimTransition {
  int destination = -1;               // state index within the layer
  std::vector<AnimCondition> conditions;  // all must hold
  float duration = 0;                 // cross-fade seconds (animator time); 0 switches at once
  std::optional<float> exitTime;      // normalised time of the source state that opens it
  float offset = 0;                   // normalised time at which the destination starts
  bool canTransitionToSelf = false;   // any-state transitions only
};

struct AnimState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  // may be empty: the state poses nothing
  float length = 1;                   // seconds; the clip is stretched to fit
  bool loop = false;
  float speed = 1;                    // multiplies the animator's speed
  int speedParameter = -1;            // a float or int parameter that multiplies it as well
  std::vector<AnimTransition> transitions;
};

struct AnimLayer {
  std::string name;
  float weight = 1;                   // initial weight; layer 0 always counts as 1
  std::vector<std::string> mask;      // child paths or bone names; empty = everything
  int defaultState = 0;
  std::vector<AnimState> states;
  std::vector<AnimTransition> anyState;

  int FindState(std::string_view name) const;
};

class AnimatorController {
 public:
  static constexpr const char* kAssetKind = "animator controller";
  using ClipLookup =
      std::function<std::shared_ptr<const AnimationClip>(const std::string& name, std::string& error)>;

  const std::string& name() const { return name_; }
  const std::vector<AnimParameter>& parameters() const { return parameters_; }
  const std::vector<AnimLayer>& layers() const { return layers_; }
  int FindParameter(std::string_view name) const;
  int FindLayer(std::string_view name) const;

  // Builds a controller from a parsed controller file. On failure returns nullptr and sets `error`
  // to "<file>: <place>: <what is wrong>" (a clip's own errors are included with its file).
  static std::shared_ptr<AnimatorController> FromValue(const Value& doc, std::string name, const std::string& file,
                                                       const ClipLookup& clips, std::string& error);

 private:
  std::string name_;
  std::vector<AnimParameter> parameters_;
  std::vector<AnimLayer> layers_;
};

const char* ToString(AnimParameterType type);

}  // namespace fl
