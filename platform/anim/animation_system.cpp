/*
 * Loads clips and controllers for the engine's assets and runs the per-frame pass over the enabled
 * animators. Animators enter and leave through Add and Remove, which may happen while the pass is
 * running, so removal only blanks a slot and the pass closes the gaps at its end. Animators that
 * report additive offsets during evaluation are visited once at the next frame's start and then
 * forgotten. `animators_` and `ahead_` must keep equal lengths and matching indexes throughout.
 */
#include "platform/anim/animation_system.h"

#include <algorithm>

#include "platform/core/loop/engine_loop.h"
#include "platform/anim/animation_clip.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/anim/asset_reader.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"

namespace fl {

// Both loaders capture `this`, so they may only be called while the system exists.
AnimationSystem::AnimationSystem(Engine& engine) : engine_(engine) {
  engine_.assets().SetLoader<AnimationClip>(
      [this](const std::string& name, std::string& error) { return LoadClip(name, error); });
  engine_.assets().SetLoader<AnimatorController>(
      [this](const std::string& name, std::string& error) { return LoadController(name, error); });
}

AnimationSystem::~AnimationSystem() = default;

// The search comes first so that a repeated call neither adds a second service nor registers the
// loaders again.
AnimationSystem& AnimationSystem::Install(Engine& engine) {
  if (AnimationSystem* s = engine.Find<AnimationSystem>()) return *s;
  return EngineLoop::Of(engine).AddService(std::make_unique<AnimationSystem>(engine));
}

// The name is checked before it becomes part of a path. The path is also passed on as the file
// name that errors in the clip's content will show.
std::shared_ptr<AnimationClip> AnimationSystem::LoadClip(const std::string& name, std::string& error) {
  if (!anim::IsValidAssetName(name)) {
    error = "bad animation clip name \"" + name + "\"";
    return nullptr;
  }
  std::string path = engine_.scenes().contentRoot() + "/animations/" + name + ".json";
  const Value* doc = engine_.scenes().ReadFile(path, error);
  if (!doc) return nullptr;
  return AnimationClip::FromValue(*doc, name, path, error);
}

std::shared_ptr<AnimatorController> AnimationSystem::LoadController(const std::string& name, std::string& error) {
  if (!anim::IsValidAssetName(name)) {
    error = "bad animator controller name \"" + name + "\"";
    return nullptr;
  }
  std::string path = engine_.scenes().contentRoot() + "/animators/" + name + ".json";
  const Value* doc = engine_.scenes().ReadFile(path, error);
  if (!doc) return nullptr;
  // The document stays cached by Scenes while the clips load (they are other files).
  Value copy = *doc;
  // Clips are fetched through the assets, not by calling LoadClip, so controllers naming the same
  // clip share the cached one. The cast fits because the lookup asks for the AnimationClip type.
  auto clips = [this](const std::string& clip, std::string& err) -> std::shared_ptr<const AnimationClip> {
    return std::static_pointer_cast<AnimationClip>(engine_.assets().FindErased(typeid(AnimationClip), clip, err));
  };
  return AnimatorController::FromValue(copy, name, path, clips, error);
}

// Adding a listed animator again does nothing. One that was removed no longer matches its blanked
// slot, so it gets a new place at the end of the order.
void AnimationSystem::Add(Animator& animator) {
  for (auto& a : animators_)
    if (a.get() == &animator) return;
  animators_.emplace_back(&animator);
  ahead_.push_back(&animator);
}

// Erasing here would shift the indexes under a running OnLateFrame. The blanked slot stays until
// `dirty_` makes that pass compact the lists.
void AnimationSystem::Remove(Animator& animator) {
  for (size_t i = 0; i < animators_.size(); ++i)
    if (ahead_[i] == &animator) {
      animators_[i].reset();
      ahead_[i] = nullptr;
      dirty_ = true;
    }
}

// Counts live references, since the list can hold blanked slots until the next compaction.
size_t AnimationSystem::animatorCount() const {
  return static_cast<size_t>(std::count_if(animators_.begin(), animators_.end(), [](const Ref<Animator>& a) { return a; }));
}

void AnimationSystem::HoldsOffsets(Animator& animator) { offsetHolders_.emplace_back(&animator); }

void AnimationSystem::OnFrameBegin(Engine&) {
  // Only animators that added offsets have any to take away; the others cost nothing here.
  for (size_t i = 0; i < offsetHolders_.size(); ++i)
    if (Animator* a = offsetHolders_[i].get()) a->RemoveAdditiveOffsets();
  offsetHolders_.clear();
}

void AnimationSystem::OnLateFrame(Engine& engine) {
  const Time& time = engine.time();
  // Animators enabled by an event or listener during this loop wait for the next frame.
  size_t count = animators_.size();
  // Each evaluation waits mostly for memory (the animator, its runtime, their arrays, the bones):
  // the records of the animators a few places ahead are asked for in five stages, each reading
  // what the one before brought in.
  constexpr size_t kSelfAhead = 12, kRuntimeAhead = 8, kArraysAhead = 4, kBonesAhead = 2, kTracksAhead = 1;
  // The main loop first asks for the animator twelve places on, so the first twelve are requested
  // here.
  for (size_t i = 0; i < kSelfAhead && i < count; ++i)
    if (Animator* n = ahead_[i]) n->PrefetchSelf();
  for (size_t i = 0; i < count; ++i) {
    // Animator 12, for example, is asked for at i = 0, 4, 8, 10 and 11, one stage each time, and
    // evaluated at i = 12.
    if (i + kSelfAhead < count)
      if (Animator* n = ahead_[i + kSelfAhead]) n->PrefetchSelf();
    if (i + kRuntimeAhead < count)
      if (Animator* n = ahead_[i + kRuntimeAhead]) n->PrefetchForEvaluate(0);
    if (i + kArraysAhead < count)
      if (Animator* n = ahead_[i + kArraysAhead]) n->PrefetchForEvaluate(1);
    if (i + kBonesAhead < count)
      if (Animator* n = ahead_[i + kBonesAhead]) n->PrefetchForEvaluate(2);
    if (i + kTracksAhead < count)
      if (Animator* n = ahead_[i + kTracksAhead]) n->PrefetchForEvaluate(3);
    // Looked up afresh on each turn, because an earlier evaluation may have removed or disabled
    // this animator, or grown the list.
    Animator* a = animators_[i].get();
    if (!a || !a->isActiveAndEnabled()) continue;
    float dt = a->updateMode == AnimatorUpdateMode::UnscaledTime ? time.unscaledDeltaTime : time.deltaTime;
    a->Evaluate(dt * a->speed);
  }
  // Runs after the loop, when no index is in use any more. Survivors move down in order, so A,
  // blank, C becomes A, C, and animators added during the loop are kept as well.
  if (dirty_) {
    size_t kept = 0;
    for (size_t i = 0; i < animators_.size(); ++i) {
      if (!animators_[i] || !ahead_[i]) continue;
      animators_[kept] = std::move(animators_[i]);
      ahead_[kept] = ahead_[i];
      ++kept;
    }
    animators_.resize(kept);
    ahead_.resize(kept);
    dirty_ = false;
  }
}

FL_SERVICE_INSTALLER(Animation, [](Engine& engine, const RunConfig&) { AnimationSystem::Install(engine); })

}  // namespace fl
