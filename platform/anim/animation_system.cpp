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

AnimationSystem::AnimationSystem(Engine& engine) : engine_(engine) {
  engine_.assets().SetLoader<AnimationClip>(
      [this](const std::string& name, std::string& error) { return LoadClip(name, error); });
  engine_.assets().SetLoader<AnimatorController>(
      [this](const std::string& name, std::string& error) { return LoadController(name, error); });
}

AnimationSystem::~AnimationSystem() = default;

AnimationSystem& AnimationSystem::Install(Engine& engine) {
  if (AnimationSystem* s = engine.Find<AnimationSystem>()) return *s;
  return EngineLoop::Of(engine).AddService(std::make_unique<AnimationSystem>(engine));
}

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
  auto clips = [this](const std::string& clip, std::string& err) -> std::shared_ptr<const AnimationClip> {
    return std::static_pointer_cast<AnimationClip>(engine_.assets().FindErased(typeid(AnimationClip), clip, err));
  };
  return AnimatorController::FromValue(copy, name, path, clips, error);
}

void AnimationSystem::Add(Animator& animator) {
  for (auto& a : animators_)
    if (a.get() == &animator) return;
  animators_.emplace_back(&animator);
}

void AnimationSystem::Remove(Animator& animator) {
  for (auto& a : animators_)
    if (a.get() == &animator) {
      a.reset();
      dirty_ = true;
    }
}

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
  for (size_t i = 0; i < count; ++i) {
    Animator* a = animators_[i].get();
    if (!a || !a->isActiveAndEnabled()) continue;
    float dt = a->updateMode == AnimatorUpdateMode::UnscaledTime ? time.unscaledDeltaTime : time.deltaTime;
    a->Evaluate(dt * a->speed);
  }
  if (dirty_) {
    std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
    dirty_ = false;
  }
}

FL_SERVICE_INSTALLER(Animation, [](Engine& engine, const RunConfig&) { AnimationSystem::Install(engine); })

}  // namespace fl
