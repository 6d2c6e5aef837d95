// AnimationSystem: the loop side of animation. It loads clips and controllers by name for the
// engine's assets and evaluates every enabled Animator once per frame.
//
// Contract:
// - Install(engine) once at start-up, before any scene with animators loads (it registers the
//   asset loaders that scene files need); it returns the installed system on later calls. The
//   app's InstallServices does this through the "anim" service installer; tests call Install.
// - Files: clips at <content root>/animations/<name>.json, controllers at
//   <content root>/animators/<name>.json (the content root of the engine's Scenes). A name may
//   hold sub-folders ("soldier/walk"), never "..". Errors name the file and the place in it.
// - OnFrameBegin takes the additive offsets of the last evaluation away (visiting only the
//   animators that applied some); OnLateFrame (after all
//   late steps, before other subsystems' late work and before rendering) evaluates the animators in
//   the order they were enabled, each by the frame's game time (or real time for UnscaledTime
//   animators) times its speed. Both run while the game is paused: a paused frame re-poses
//   without advancing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/ref.h"

namespace fl {

class Animator;
class AnimationClip;
class AnimatorController;

class AnimationSystem : public Subsystem {
 public:
  explicit AnimationSystem(Engine& engine);
  ~AnimationSystem() override;

  static AnimationSystem& Install(Engine& engine);

  void OnFrameBegin(Engine&) override;
  void OnLateFrame(Engine&) override;
  FrameSlot slot() const override { return FrameSlot::Animation; }

  // Loaders behind the engine's assets (cached there by name).
  std::shared_ptr<AnimationClip> LoadClip(const std::string& name, std::string& error);
  std::shared_ptr<AnimatorController> LoadController(const std::string& name, std::string& error);

  // Animator use.
  void Add(Animator& animator);
  void Remove(Animator& animator);
  size_t animatorCount() const;
  // An animator whose evaluation just added additive offsets: the next OnFrameBegin takes them away.
  void HoldsOffsets(Animator& animator);

 private:
  Engine& engine_;
  std::vector<Ref<Animator>> animators_;
  // Parallel to animators_: the same animators as plain pointers, null from Remove on, so the pass
  // can ask for the next ones' records ahead without a life check (a listed animator is enabled,
  // hence alive).
  std::vector<Animator*> ahead_;
  std::vector<Ref<Animator>> offsetHolders_;
  bool dirty_ = false;
};

}  // namespace fl
