// Animator: plays an AnimatorController on the transforms below its object. Gameplay drives it by
// named parameters and triggers and reads back which state it is in and how far through.
//
//   animator->SetInteger("AnimState", 2);
//   animator->SetTrigger("CamJump");
//   if (animator->GetCurrentNormalizedTime() > 0.99f) ...
//
// Contract:
// - Scene fields: `controller` (the name of content/animators/<name>.json), `speed` (playback
//   speed, 1 = authored), `updateMode` ("Normal": game time, so pausing freezes animation;
//   "UnscaledTime": real time), `bones` (bone name -> child path; a bone that is not listed is
//   the first descendant of that name) and `stateOverrides` (per-animator clip or length of a
//   state, for one controller shared by weapons with different reload times; read when the
//   controller is applied: at creation or by SetController).
// - Evaluation: the AnimationSystem (animation_system.h) evaluates every enabled animator once per
//   frame, after all frame steps, routines and late steps: it advances the state machine by the
//   frame's game time x `speed`, then poses the targets. Parameters set during a frame therefore
//   act in that same frame's evaluation.
// - Parameters: Set*/Get* by name; a name the controller does not declare, or of another type, is
//   refused with one warning per name (GetBool also reads a trigger). A trigger stays set until a
//   transition that tests it fires (which consumes it) or ResetTrigger clears it. Parameters keep
//   their values while the animator is disabled.
// - States: per layer one current state; during a cross-fade also the next one. Normalised time is
//   the state's seconds played divided by its length and keeps counting past 1 (its whole part is
//   the number of completed loops; a non-looping state holds its last pose meanwhile).
// - Transitions: each update, after time has advanced, the layer's "any state" transitions are
//   tested first, then the current state's own, each list in file order; the first whose
//   conditions all hold (and whose exit time has been reached, if it has one) fires. At most one
//   transition starts per layer per update. While a cross-fade runs only "any state" transitions
//   are tested; one that fires interrupts it and fades from the pose of that moment. An "any
//   state" transition never re-enters the state it would leave (or is heading for) unless it says
//   canTransitionToSelf. Exit time e opens a transition once the normalised time reaches e; in a
//   looping state with e < 1 it opens once per loop, in the update that crosses k + e.
// - Poses: a transform property animated by any absolute clip of the controller belongs to the
//   animator: it is set every evaluation, and where no playing state animates it, it returns to the
//   value it had when the animator bound. A property animated only by additive clips stays the
//   code's: each evaluation adds the offset on top of what code left there this frame, and the
//   next frame begins with the offset taken away again (before input, physics and frame steps),
//   so code that reads and writes the transform never sees, and never accumulates, the offset.
// - Culling (`cullingMode`): "AlwaysAnimate" (the default) poses every evaluation.
//   "CullUpdateTransforms" poses only while something of the object is seen: when the last frame
//   drawn had a camera and none of the renderers on the animator's object or below it was drawn by
//   any camera (Renderer::isVisible), the evaluation still advances the state machine, its times
//   and transitions and sends the clip events, and still writes the tracks of the animator's own
//   object (its root motion) and field tracks, but leaves every other transform as it is and calls
//   no animated listener. The first evaluation after something is seen again poses the bones where
//   the states have got to by then. Without a render system, or in a frame drawn without any
//   camera, nothing is culled. Renderers are looked up when the animator binds (Rebind() after
//   adding some in code).
// - Disabling the animator (or its object) takes any additive offset away at once and keeps the
//   rest of the pose; enabling it again starts every layer afresh in its default state.
// - Binding: targets (child paths, bones, fields) are resolved at the first evaluation after the
//   controller is set or Rebind() is called; a missing target is reported once and skipped.
// - Undefined: negative speed plays time backwards but clip events do not fire then.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/anim/animator_controller.h"
#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace fl {

// Humanoid bone ids, for rigs whose bones gameplay addresses by number. The bone map of an
// Animator uses these names ("Hips", "Head", "LeftUpperArm", ...).
enum class HumanBone {
  Hips = 0, LeftUpperLeg, RightUpperLeg, LeftLowerLeg, RightLowerLeg, LeftFoot, RightFoot,
  Spine, Chest, Neck, Head, LeftShoulder, RightShoulder, LeftUpperArm, RightUpperArm,
  LeftLowerArm, RightLowerArm, LeftHand, RightHand,
};
const char* HumanBoneName(HumanBone bone);

enum class AnimatorUpdateMode { Normal, UnscaledTime };
enum class AnimatorCullingMode { AlwaysAnimate, CullUpdateTransforms };

struct AnimatorBone {
  std::string bone;
  std::string path;
  static void Describe(TypeBuilder<AnimatorBone>& t);
};

struct AnimatorStateOverride {
  std::string state;          // state name, in whichever layer has it
  Asset<AnimationClip> clip;  // replaces the state's clip when set
  float length = 0;           // replaces the state's length when above 0
  static void Describe(TypeBuilder<AnimatorStateOverride>& t);
};

class Animator : public Component {
 public:
  Asset<AnimatorController> controller;
  float speed = 1;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;
  std::vector<AnimatorBone> bones;
  std::vector<AnimatorStateOverride> stateOverrides;

  Animator();
  ~Animator() override;
  static void Describe(TypeBuilder<Animator>& t);

  // ---- Controller ----
  // Replaces the controller (parameters back to their defaults, layers to their default states).
  void SetController(std::shared_ptr<AnimatorController> c);
  // By asset name; false (and a warning) when it does not load.
  bool SetController(const std::string& name);
  const AnimatorController* runtimeController() const { return controller.get(); }
  // True once a controller is set.
  bool isInitialized() const { return controller.get() != nullptr; }

  // ---- Parameters ----
  void SetFloat(std::string_view name, float value);
  // Moves the parameter toward `value` like a critically damped spring with smoothing time
  // `dampTime` over `deltaTime` seconds.
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
  void SetInteger(std::string_view name, int value);
  void SetBool(std::string_view name, bool value);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  float GetFloat(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  bool GetBool(std::string_view name) const;
  bool HasParameter(std::string_view name) const;

  // ---- States (layer 0 unless given) ----
  // Empty when there is no controller.
  const std::string& GetCurrentStateName(int layer = 0) const;
  bool IsInState(std::string_view stateName, int layer = 0) const;
  float GetCurrentNormalizedTime(int layer = 0) const;
  // Seconds of the current state.
  float GetCurrentStateLength(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;
  // The state a running cross-fade heads for (empty when none) and how far it is, 0..1.
  const std::string& GetNextStateName(int layer = 0) const;
  float GetTransitionProgress(int layer = 0) const;
  // Jumps to a state at a normalised time, ending any cross-fade.
  void Play(std::string_view stateName, float normalizedTime = 0, int layer = 0);
  // Starts a cross-fade of `duration` seconds to a state.
  void CrossFade(std::string_view stateName, float duration, float normalizedTime = 0, int layer = 0);

  // ---- Layers ----
  int layerCount() const;
  int GetLayerIndex(std::string_view layerName) const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);

  // ---- Bones ----
  // The transform of a bone by name (bone map first, else the first descendant of that name).
  Transform* FindBone(std::string_view name) const;
  Transform* GetBoneTransform(HumanBone bone) const { return FindBone(HumanBoneName(bone)); }

  // Called after every evaluation, once the pose is applied (bone twists on top of animation go
  // here). Returns an id for RemoveAnimatedListener.
  int AddAnimatedListener(std::function<void(Animator&)> listener);
  void RemoveAnimatedListener(int id);

  // Resolves targets again at the next evaluation (after building or replacing children in code).
  void Rebind();
  // Whether the last evaluation left the bones unposed because nothing of the object was seen.
  bool isCulled() const;

  // ---- Loop side: called by the AnimationSystem ----
  // Advances by `deltaTime` seconds of animator time (already scaled by `speed`) and poses.
  void Evaluate(float deltaTime);
  // Takes additive offsets away again (start of the next frame).
  void RemoveAdditiveOffsets();
  // Asks the memory for what the next Evaluate reads, without waiting for it: stage 0 the runtime
  // record, stage 1 (once that has arrived) the parameters, layers and channel records, stage 2
  // the bones' local poses and the playing states, stage 3 those states' track tables. Kept out of
  // line on purpose: the optimiser would drop a call it can see only prefetches.
  [[gnu::noipa]] void PrefetchForEvaluate(int stage) const;
  // The stage before those: the animator's own fields (its link to the runtime). Always inlined,
  // so that it stays.
  [[gnu::always_inline]] void PrefetchSelf() const {
    __builtin_prefetch(this);
    __builtin_prefetch(&rt_);
  }

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  struct Runtime;  // internal

 private:
  void Sync() const;
  void Warn(const std::string& key, const std::string& message) const;
  int Param(std::string_view name, AnimParameterType type, bool allowTrigger = false) const;
  void ApplyController();
  bool SeenLastFrame();
  std::unique_ptr<Runtime> rt_;
};

}  // namespace fl
