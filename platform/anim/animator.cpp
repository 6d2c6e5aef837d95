/*
 * Plays an animator controller on a hierarchy of scene objects. Evaluate takes one frame from
 * parameters to pose: it rebuilds the runtime if the controller changed, binds clip tracks to
 * channels, advances each layer's state machine, blends the sampled keys and writes them to
 * transforms and component fields. The public calls and the evaluation share one runtime record,
 * in which parameters, layers and states are parallel to the controller's lists and are addressed
 * by the same indices. Additive clips on values that code also drives are laid on top after code
 * has run, and must be taken off again before the next offset is applied. Event messages and
 * listeners run at the very end, because they may change or destroy anything.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "platform/anim/animation_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"

FL_ENUM_NAMES(fl::AnimatorUpdateMode, {fl::AnimatorUpdateMode::Normal, "Normal"},
              {fl::AnimatorUpdateMode::UnscaledTime, "UnscaledTime"})
FL_ENUM_NAMES(fl::AnimatorCullingMode, {fl::AnimatorCullingMode::AlwaysAnimate, "AlwaysAnimate"},
              {fl::AnimatorCullingMode::CullUpdateTransforms, "CullUpdateTransforms"})

namespace fl {

namespace {

using Key = AnimationTrack::Key;

// Indexed by the numeric value of HumanBone, so the order here has to follow the enum's order.
const char* const kHumanBoneNames[] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot",
    "Spine", "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm",
    "LeftLowerArm", "RightLowerArm", "LeftHand", "RightHand",
};

// The neutral key of Compose: composing it with an offset yields that offset. Pose starts
// code-driven channels from it, so that only the animation's own contribution accumulates. Scale
// needs ones, rotation the unit quaternion, and position and fields zeros.
Key Identity(TrackProperty p) {
  switch (p) {
    case TrackProperty::Rotation: return {0, 0, 0, 1};
    case TrackProperty::Scale: return {1, 1, 1, 0};
    default: return {0, 0, 0, 0};
  }
}

Quaternion Q(const Key& k) { return {k[0], k[1], k[2], k[3]}; }
Key K(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
// The unused fourth number is set to 0, because WriteChannel compares whole keys and a stray value
// there would make equal vectors look different.
Key K(Vector3 v) { return {v.x, v.y, v.z, 0}; }
Vector3 V(const Key& k) { return {k[0], k[1], k[2]}; }

// `offset` applied on top of `in`: added, turned in the target's own axes, or multiplied.
Key Compose(TrackProperty p, const Key& in, const Key& offset) {
  switch (p) {
    // Normalised because products of unit quaternions drift in length, and the pose batch stores
    // rotations without normalising them itself.
    case TrackProperty::Rotation: return K(Quaternion::Normalize(Q(in) * Q(offset)));
    case TrackProperty::Scale: return {in[0] * offset[0], in[1] * offset[1], in[2] * offset[2], 0};
    default: return {in[0] + offset[0], in[1] + offset[1], in[2] + offset[2], in[3] + offset[3]};
  }
}

Key Blend(TrackProperty p, const Key& a, const Key& b, float t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  if (p == TrackProperty::Rotation) return K(Quaternion::SlerpUnclamped(Q(a), Q(b), t));
  Key out;
  for (int i = 0; i < 4; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
  return out;
}

// Converts a field value to a key of exactly `width` numbers. A bare number is accepted for width
// 1, otherwise an array of that size with numbers only. Entries beyond the width stay 0, and after
// a failure `out` may already hold the leading numbers.
bool ToKey(const Value& v, int width, Key& out) {
  out = {0, 0, 0, 0};
  if (width == 1 && v.IsNumber()) {
    out[0] = static_cast<float>(v.AsNumber());
    return true;
  }
  if (!v.IsArray() || static_cast<int>(v.AsArray().size()) != width || width > 4) return false;
  for (int i = 0; i < width; ++i) {
    if (!v.AsArray()[static_cast<size_t>(i)].IsNumber()) return false;
    out[static_cast<size_t>(i)] = static_cast<float>(v.AsArray()[static_cast<size_t>(i)].AsNumber());
  }
  return true;
}

// How many numbers a value would fill in a key, 1 to 4; 0 means that it cannot be animated (empty,
// longer than four, or holding something other than numbers).
int ValueWidth(const Value& v) {
  if (v.IsNumber()) return 1;
  if (!v.IsArray() || v.AsArray().empty() || v.AsArray().size() > 4) return 0;
  for (const Value& e : v.AsArray())
    if (!e.IsNumber()) return 0;
  return static_cast<int>(v.AsArray().size());
}

}  // namespace

// A value outside the table gives an empty string, not a null pointer.
const char* HumanBoneName(HumanBone bone) {
  auto i = static_cast<size_t>(bone);
  return i < std::size(kHumanBoneNames) ? kHumanBoneNames[i] : "";
}

void AnimatorBone::Describe(TypeBuilder<AnimatorBone>& t) {
  t.Field("bone", &AnimatorBone::bone);
  t.Field("path", &AnimatorBone::path);
}

void AnimatorStateOverride::Describe(TypeBuilder<AnimatorStateOverride>& t) {
  t.Field("state", &AnimatorStateOverride::state);
  t.Field("clip", &AnimatorStateOverride::clip);
  t.Field("length", &AnimatorStateOverride::length);
}

// ---- Runtime state ------------------------------------------------------------------------------

struct Animator::Runtime {
  // One slot per controller parameter, whose declared type decides which member counts. Triggers
  // use `b` as well: true means set and not yet consumed.
  struct ParamValue {
    float f = 0;
    int i = 0;
    bool b = false;
    float velocity = 0;  // damped SetFloat
  };
  // A state being played: seconds since it started (unbounded) and the window of the last advance.
  struct Playing {
    // Index into the layer's states. It is -1 only until ResetLayers or Play has filled it in, and
    // code that advances or samples a state relies on that having happened.
    int state = -1;
    double time = 0;
    double prev = 0;
    bool fresh = true;      // not advanced yet: its start point counts as passed on the first advance
    bool inclusive = true;  // the last advance's window included its lower end
  };
  // One animated property of one target. The raw pointers are what evaluation uses; they are
  // checked against the Refs in `lives` whenever the engine destroyed something (CheckTargets) and
  // are null once their target is gone.
  // What every pose pass reads comes first (target, property, flags, rest: the first 40 bytes).
  struct Channel {
    SceneObject* target = nullptr;
    TrackProperty property = TrackProperty::Position;
    int width = 3;
    bool owned = false;  // set outright by the animator (some absolute clip animates it)
    bool hasApplied = false;
    bool keptWhenCulled = false;  // the animator's own object, or a field: posed while culled too
    Key rest{};  // owned: the value before animation
    // Both are set for field channels only. `field` describes the type and stays set after the
    // component has died, so `component` has to be tested before `field` is used.
    Component* component = nullptr;
    const FieldInfo* field = nullptr;
    Key base{};  // code-driven: what code had set under the last applied offset
    Key applied{};
  };
  // A state's effective clip and length for this animator (overrides applied) and its tracks' channels.
  struct StateInfo {
    std::shared_ptr<const AnimationClip> clip;
    // Seconds that one pass takes at speed 1. The clip is stretched or squeezed to fit, so this
    // may differ from the clip's own length.
    float length = 1;
    bool hasEvents = false;  // the clip has events to collect
    std::vector<int> channelTrack;  // per channel: track index in the clip, or -1
  };
  struct Layer {
    // `next` has meaning only while `inTransition` is true. When a fade ends it is copied to
    // `current` together with its time, so playback goes on without a jump.
    Playing current, next;
    bool inTransition = false;
    bool currentFrozen = false;  // interrupted cross-fade: the source is `snapshot`, not `current`
    float elapsed = 0, duration = 0;
    float weight = 1;
    // One entry per channel. `lastPose` is what the layer produced at its latest pose, and
    // `snapshot` is a copy of it taken when a cross-fade is interrupted. The matching flag vectors
    // tell which entries were animated at all.
    std::vector<Key> snapshot, lastPose;
    std::vector<char> snapshotHas, lastHas;
    std::vector<char> inMask;
    std::vector<char> inMaskCulled;  // inMask, less the channels left alone while culled
    std::vector<StateInfo> states;
  };
  struct PendingEvent {
    std::string message;
    Value argument;
  };

  // What every evaluation reads comes first (up to `culled`, about three cache lines: the part
  // that PrefetchForEvaluate asks for); the culling, binding and warning state follows.
  std::shared_ptr<const AnimatorController> controller;  // what the runtime was built for
  // Parallel to the controller's parameters; an index returned by Param is valid here.
  std::vector<ParamValue> params;
  std::vector<Layer> layers;
  std::vector<Channel> channels;
  std::vector<Transform*> pendingSubtrees;  // the pose pass's batch of written transforms
  std::vector<PendingEvent> events;
  // Pairs of id and callback. A null callback marks a removed listener that Evaluate has yet to
  // erase.
  std::vector<std::pair<int, std::function<void(Animator&)>>> listeners;
  AnimationSystem* system = nullptr;
  uint64_t checkedDestructions = 0;  // Engine::destructionCount() when `channels` were last checked
  // `bound` covers the channels and `needsReset` the playing states. They are separate so that
  // Rebind can look up the targets again without restarting playback.
  bool bound = false;
  bool needsReset = true;
  bool anyKeptWhenCulled = false;
  bool culled = false;
  // Scratch buffers of one evaluation (a cross-fade or several layers).
  std::vector<Key> value, layerValue;
  std::vector<char> touched, layerHas;
  struct ChannelLife {
    Ref<SceneObject> target;
    Ref<Component> component;
  };
  std::vector<ChannelLife> lives;    // parallel to `channels`
  // Culling: the renderers on and below the object (looked up at the first culled evaluation after
  // binding) join one visibility group, which the render system stamps when it draws any of them;
  // those already in another watched group (a nested animator's) are asked one by one, the last
  // one found visible first.
  std::shared_ptr<VisibilityGroup> seenGroup;
  std::vector<Ref<Renderer>> renderers;
  RenderSystem* renderSystem = nullptr;
  size_t lastSeenRenderer = 0;
  int nextListener = 1;
  mutable std::unordered_set<std::string> warned;

  ~Runtime() { LeaveVisibilityGroup(); }
  // The group is shared by pointer and may outlive this record, so it is marked as unwatched
  // before the reference is dropped.
  void LeaveVisibilityGroup() {
    if (seenGroup) seenGroup->watched = false;
    seenGroup.reset();
  }
};

namespace {
using Runtime = Animator::Runtime;
const std::string kEmpty;

// Clears the targets that died since the last check: one compare per animator while nothing is
// destroyed, which is almost every frame.
void CheckTargets(Runtime& rt, const Engine& engine) {
  if (engine.destructionCount() == rt.checkedDestructions) return;
  rt.checkedDestructions = engine.destructionCount();
  for (size_t i = 0; i < rt.channels.size(); ++i) {
    // `channels` and `lives` must have the same length and order; a dead Ref yields null, which
    // the read and write functions test for.
    rt.channels[i].target = rt.lives[i].target.get();
    rt.channels[i].component = rt.lives[i].component.get();
  }
}

// Reads the target's present value. A dead target reads as the neutral key, and a field whose
// component is gone reads as zeros.
Key ReadChannel(const Runtime::Channel& c) {
  SceneObject* o = c.target;
  if (!o) return Identity(c.property);
  Transform& t = o->transform();
  switch (c.property) {
    case TrackProperty::Position: return K(t.localPosition());
    case TrackProperty::Rotation: return K(t.localRotation());
    case TrackProperty::Scale: return K(t.localScale());
    case TrackProperty::Field: {
      Key k{};
      Component* comp = c.component;
      if (comp && c.field->getFloats) {
        // A vector field, read without building a Value; another width reads as zeros, as below.
        if (c.field->floatCount == c.width) c.field->getFloats(comp, k.data());
      } else if (comp) {
        ToKey(c.field->write(comp), c.width, k);
      }
      return k;
    }
  }
  return {};
}

// With a batch (the pose pass), transform values go through it and a rotation is stored as it
// is: everything the pass writes is unit length already (keys, slerps, the rest pose, normalised
// compositions). A field is written directly, after the batch has marked what it wrote, since a
// field's setter may read any pose.
void WriteChannel(Runtime::Channel& c, const Key& v, Transform::LocalPoseBatch* batch = nullptr) {
  SceneObject* o = c.target;
  if (!o) return;
  if (ReadChannel(c) == v) return;  // no needless pose versions
  Transform& t = o->transform();
  switch (c.property) {
    case TrackProperty::Position:
      if (batch) batch->SetLocalPosition(t, V(v));
      else t.SetLocalPosition(V(v));
      break;
    case TrackProperty::Rotation:
      if (batch) batch->SetLocalUnitRotation(t, Q(v));
      else t.SetLocalRotation(Q(v));
      break;
    case TrackProperty::Scale:
      if (batch) batch->SetLocalScale(t, V(v));
      else t.SetLocalScale(V(v));
      break;
    case TrackProperty::Field: {
      Component* comp = c.component;
      if (!comp) return;
      if (batch) batch->Commit();
      if (c.field->setFloats && c.field->floatCount == c.width) {
        // A vector field of the channel's width, set as its codec would set it, without a Value.
        c.field->setFloats(comp, v.data());
        return;
      }
      Value val;
      // The same shapes that ToKey accepts: a bare number for width 1, an array for anything
      // wider.
      if (c.width == 1) {
        val = v[0];
      } else {
        Value::Array a;
        for (int i = 0; i < c.width; ++i) a.emplace_back(v[static_cast<size_t>(i)]);
        val = std::move(a);
      }
      FieldContext ctx;
      ctx.engine = &comp->engine();
      ctx.self = o;
      c.field->read(comp, val, ctx);
      break;
    }
  }
}

// Maps state time to clip time. With a state length of 2 and a clip length of 1, a state time of 5
// gives 0.5 when looping (5 mod 2 is 1, then halved), and 1, the clip's end, when not. A missing
// or empty clip samples at 0.
float SampleTime(const Runtime::StateInfo& s, bool loop, double stateTime) {
  double t = loop ? std::fmod(stateTime, static_cast<double>(s.length)) : std::min(stateTime, static_cast<double>(s.length));
  if (!s.clip || s.clip->length() <= 0) return 0;
  return static_cast<float>(t * s.clip->length() / s.length);
}

}  // namespace

// ---- Prefetching ---------------------------------------------------------------------------------

namespace {
// Steps through the range in 64-byte strides. The extra request for the last byte covers ranges
// that start in the middle of a cache line: 8 bytes starting at offset 60 touch two lines, and the
// loop alone would ask for the first only.
[[gnu::always_inline]] inline void PrefetchRange(const void* first, size_t bytes) {
  const char* p = static_cast<const char*>(first);
  for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at);
  if (bytes > 0) __builtin_prefetch(p + bytes - 1);
}
}  // namespace

// Each stage reads memory that the one before it asked for: the runtime record, then its arrays,
// then the channels' transforms and state records, then the track tables. The stages should
// therefore be called in rising order with other work in between. They change no state, and
// skipping them costs time only.
void Animator::PrefetchForEvaluate(int stage) const {
  const Runtime& rt = *rt_;
  switch (stage) {
    case 0:
      // The runtime record's hot part and the life token the system's Ref checks.
      PrefetchRange(&rt, static_cast<size_t>(reinterpret_cast<const char*>(&rt.culled + 1) -
                                             reinterpret_cast<const char*>(&rt)));
      __builtin_prefetch(lifeToken().get());
      __builtin_prefetch(&object());
      break;
    case 1:
      // The arrays the state machine and the blend walk.
      PrefetchRange(rt.params.data(), rt.params.size() * sizeof(Runtime::ParamValue));
      PrefetchRange(rt.layers.data(), rt.layers.size() * sizeof(Runtime::Layer));
      PrefetchRange(rt.channels.data(), rt.channels.size() * sizeof(Runtime::Channel));
      break;
    case 2:
      // The bones' local poses, and the records of the states playing in each layer.
      for (const Runtime::Channel& c : rt.channels)
        if (c.target) c.target->transform().PrefetchLocal();
      for (const Runtime::Layer& L : rt.layers) {
        for (const Runtime::Playing* p : {&L.current, &L.next}) {
          if (p->state >= 0 && static_cast<size_t>(p->state) < L.states.size())
            PrefetchRange(&L.states[static_cast<size_t>(p->state)], sizeof(Runtime::StateInfo));
          // Outside a transition `next` is not evaluated, so its record is not worth fetching.
          if (!L.inTransition) break;
        }
      }
      break;
    default:
      // The playing states' track tables.
      for (const Runtime::Layer& L : rt.layers) {
        for (const Runtime::Playing* p : {&L.current, &L.next}) {
          if (p->state < 0 || static_cast<size_t>(p->state) >= L.states.size()) continue;
          const Runtime::StateInfo& info = L.states[static_cast<size_t>(p->state)];
          PrefetchRange(info.channelTrack.data(), info.channelTrack.size() * sizeof(int));
          if (!L.inTransition) break;
        }
      }
      break;
  }
}

// ---- Component ----------------------------------------------------------------------------------

Animator::Animator() : rt_(std::make_unique<Runtime>()) {}
// Defaulted here and not in the class, because destroying the owned Runtime needs its complete
// definition.
Animator::~Animator() = default;

void Animator::Describe(TypeBuilder<Animator>& t) {
  t.Field("controller", &Animator::controller);
  t.Field("speed", &Animator::speed);
  t.Field("updateMode", &Animator::updateMode);
  t.Field("cullingMode", &Animator::cullingMode);
  t.Field("bones", &Animator::bones);
  t.Field("stateOverrides", &Animator::stateOverrides);
}

// Logs a message once per key for the life of the animator; the keys survive a change of
// controller. Callers build the key from the kind of problem and the name involved, so different
// names still get their own warning.
void Animator::Warn(const std::string& key, const std::string& message) const {
  if (!rt_->warned.insert(key).second) return;
  LogWarning("Animator on " + object().Path() + ": " + message);
}

// Catches a `controller` field that was assigned directly, without SetController. The const_cast
// lets const getters call this, so a query right after such an assignment already answers for the
// new controller. Only the pointer is compared; edits to `stateOverrides` alone do not trigger a
// rebuild.
void Animator::Sync() const {
  if (controller.ptr != rt_->controller) const_cast<Animator*>(this)->ApplyController();
}

void Animator::OnCreate() { Sync(); }

// Without an animation system the animator stays enabled and still answers queries, but nothing
// registers it for evaluation.
void Animator::OnEnable() {
  Sync();
  rt_->system = engine().Find<AnimationSystem>();
  if (!rt_->system) {
    Warn("#system", "the animation system is not installed; nothing will animate");
    return;
  }
  rt_->system->Add(*this);
}

// Code-driven values get their own value back, while values owned by the animator keep the last
// pose. Setting `needsReset` makes the next enable start from the default states; parameters keep
// their values.
void Animator::OnDisable() {
  RemoveAdditiveOffsets();
  if (rt_->system) rt_->system->Remove(*this);
  rt_->needsReset = true;
}

// ---- Controller ---------------------------------------------------------------------------------

void Animator::SetController(std::shared_ptr<AnimatorController> c) {
  controller.ptr = std::move(c);
  controller.name = controller.ptr ? controller.ptr->name() : std::string();
  // Called directly and not through Sync, so that setting the same controller again still restarts
  // it and applies changed overrides.
  ApplyController();
}

// Looks the controller up by name among the assets. On failure it warns, returns false and leaves
// the present controller playing. The cast from the erased pointer relies on the lookup having
// been made with the AnimatorController type.
bool Animator::SetController(const std::string& name) {
  std::string error;
  auto p = std::static_pointer_cast<AnimatorController>(engine().assets().FindErased(typeid(AnimatorController), name, error));
  if (!p) {
    Warn("#controller:" + name, "cannot use animator controller \"" + name + "\": " +
                                    (error.empty() ? std::string("no such controller") : error));
    return false;
  }
  controller.name = name;
  controller.ptr = std::move(p);
  ApplyController();
  return true;
}

// Rebuilds parameters, layers and effective states for the current controller.
void Animator::ApplyController() {
  Runtime& rt = *rt_;
  // Leave the old pose cleanly: code-driven values lose their offsets, owned ones go back to rest.
  RemoveAdditiveOffsets();
  // RemoveAdditiveOffsets has just refreshed the target pointers, so destroyed objects are skipped
  // here. This must happen before the channels are cleared, since they hold the only copy of the
  // rest values.
  for (auto& c : rt.channels)
    if (c.owned) WriteChannel(c, c.rest);
  rt.channels.clear();
  rt.lives.clear();
  rt.bound = false;
  rt.needsReset = true;
  rt.controller = controller.ptr;
  rt.params.clear();
  rt.layers.clear();
  const AnimatorController* ctl = rt.controller.get();
  if (!ctl) return;
  for (const AnimParameter& p : ctl->parameters()) {
    Runtime::ParamValue v;
    v.f = p.defaultFloat;
    v.i = p.defaultInt;
    // Only a Bool takes its default from the controller; a trigger starts unset whatever its
    // default says.
    v.b = p.type == AnimParameterType::Bool && p.defaultBool;
    rt.params.push_back(v);
  }
  for (const AnimLayer& l : ctl->layers()) {
    Runtime::Layer layer;
    layer.weight = l.weight;
    for (const AnimState& s : l.states) {
      Runtime::StateInfo info;
      info.clip = s.clip;
      info.length = s.length;
      // Later matching entries win. An override clip brings its own length, and an explicit length
      // beats that: a 2 second clip with length 0 plays in 2 seconds, with length 3 in 3. A clip
      // of length 0 leaves the length as it was.
      for (const AnimatorStateOverride& o : stateOverrides) {
        if (o.state != s.name) continue;
        if (o.clip) {
          info.clip = o.clip.ptr;
          if (o.clip->length() > 0) info.length = o.clip->length();
        }
        if (o.length > 0) info.length = o.length;
      }
      info.hasEvents = info.clip && !info.clip->events().empty();
      layer.states.push_back(std::move(info));
    }
    rt.layers.push_back(std::move(layer));
  }
  // Checked against all layers together, since an override applies to each layer that has a state
  // of that name.
  for (const AnimatorStateOverride& o : stateOverrides) {
    bool found = false;
    for (const AnimLayer& l : ctl->layers()) found = found || l.FindState(o.state) >= 0;
    if (!found) Warn("#override:" + o.state, "state override for \"" + o.state + "\", which controller \"" +
                                                 ctl->name() + "\" does not have");
  }
}

// Looks the targets up again at the next evaluation, for instance after the hierarchy changed. The
// offsets have to come off first, because Bind discards the records needed to undo them. Playing
// states and parameters carry on.
void Animator::Rebind() {
  RemoveAdditiveOffsets();
  rt_->bound = false;
}

bool Animator::isCulled() const { return rt_->culled; }

// Decides culling. The watched renderers are collected lazily and kept until the next Bind, so
// renderers added later are noticed only after a Rebind.
bool Animator::SeenLastFrame() {
  Runtime& rt = *rt_;
  if (!rt.seenGroup) {
    // First culled evaluation since binding: the renderers on and below the object join one group
    // (animators that always animate watch nothing, so the render pass stamps nothing for them).
    rt.seenGroup = std::make_shared<VisibilityGroup>();
    for (Renderer* r : object().GetComponentsInChildren<Renderer>(true))
      if (!r->JoinVisibilityGroup(rt.seenGroup)) rt.renderers.emplace_back(r);
    rt.renderSystem = engine().Find<RenderSystem>();
    rt.lastSeenRenderer = 0;
  }
  // If no camera rendered, the fact that nothing was drawn says nothing about visibility, so the
  // animator counts as seen.
  if (!rt.renderSystem || !rt.renderSystem->lastFrameHadCamera()) return true;
  if (rt.seenGroup && rt.renderSystem->DrewLastFrame(*rt.seenGroup)) return true;
  size_t n = rt.renderers.size();
  for (size_t k = 0; k < n; ++k) {
    // Wraps around from the renderer that was visible last, which is likely to be visible again:
    // with three renderers and the last hit at 2, the order is 2, 0, 1. A destroyed renderer gives
    // null and is passed over.
    size_t i = (rt.lastSeenRenderer + k) % n;
    Renderer* r = rt.renderers[i].get();
    if (r && r->isVisible()) {
      rt.lastSeenRenderer = i;
      return true;
    }
  }
  return false;
}

// ---- Bones ----------------------------------------------------------------------------------------

Transform* Animator::FindBone(std::string_view name) const {
  // An explicit mapping decides alone: if its path leads nowhere, there is no fallback to the
  // search by name.
  for (const AnimatorBone& b : bones)
    if (b.bone == name) return transform().Find(b.path);
  Transform* found = nullptr;
  // Depth-first search in hierarchy order, excluding the animator's own object. Children are
  // pushed in reverse so that the first is popped first: with children A (holding A1) and B, the
  // order is A, A1, B, and the first match wins.
  std::vector<Transform*> stack(transform().children().rbegin(), transform().children().rend());
  while (!stack.empty() && !found) {
    Transform* t = stack.back();
    stack.pop_back();
    if (t->object().name() == name) {
      found = t;
      break;
    }
    for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
  }
  return found;
}

// Ids count up from 1 and are not reused by this animator, so an old id cannot remove a newer
// listener.
int Animator::AddAnimatedListener(std::function<void(Animator&)> listener) {
  int id = rt_->nextListener++;
  rt_->listeners.emplace_back(id, std::move(listener));
  return id;
}

// The entry is emptied and not erased, because a listener may call this while Evaluate walks the
// list; Evaluate erases empty entries after its loop.
void Animator::RemoveAnimatedListener(int id) {
  for (auto& l : rt_->listeners)
    if (l.first == id) l.second = nullptr;
}

// ---- Parameters ---------------------------------------------------------------------------------

int Animator::Param(std::string_view name, AnimParameterType type, bool allowTrigger) const {
  // Syncing first guarantees that the returned index fits both the controller's parameters and the
  // runtime's values. A missing controller, an unknown name or a wrong type warns once and gives
  // -1, which setters ignore and getters turn into 0 or false. `allowTrigger` lets a Bool request
  // also match a trigger.
  Sync();
  const AnimatorController* ctl = rt_->controller.get();
  if (!ctl) {
    Warn("#nocontroller", "it has no controller (parameter \"" + std::string(name) + "\")");
    return -1;
  }
  int i = ctl->FindParameter(name);
  if (i < 0) {
    Warn("#param:" + std::string(name), "parameter \"" + std::string(name) + "\" does not exist in controller \"" +
                                            ctl->name() + "\"");
    return -1;
  }
  AnimParameterType actual = ctl->parameters()[static_cast<size_t>(i)].type;
  if (actual != type && !(allowTrigger && actual == AnimParameterType::Trigger)) {
    Warn("#type:" + std::string(name), "parameter \"" + std::string(name) + "\" has type " + ToString(actual) +
                                           ", not " + ToString(type));
    return -1;
  }
  return i;
}

// Clearing the velocity keeps an earlier damped movement from carrying over into the next damped
// call.
void Animator::SetFloat(std::string_view name, float value) {
  if (int i = Param(name, AnimParameterType::Float); i >= 0) {
    rt_->params[static_cast<size_t>(i)].f = value;
    rt_->params[static_cast<size_t>(i)].velocity = 0;
  }
}

// Moves the value part of the way on each call, so it has to be called repeatedly, usually once a
// frame. SmoothDamp keeps its speed in `velocity` between calls. A damp time of 0 or less sets the
// value at once.
void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
  int i = Param(name, AnimParameterType::Float);
  if (i < 0) return;
  auto& p = rt_->params[static_cast<size_t>(i)];
  if (dampTime <= 0) {
    p.f = value;
    p.velocity = 0;
    return;
  }
  p.f = Mathf::SmoothDamp(p.f, value, p.velocity, dampTime, deltaTime);
}

void Animator::SetInteger(std::string_view name, int value) {
  if (int i = Param(name, AnimParameterType::Int); i >= 0) rt_->params[static_cast<size_t>(i)].i = value;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (int i = Param(name, AnimParameterType::Bool); i >= 0) rt_->params[static_cast<size_t>(i)].b = value;
}

// The flag stays set over any number of frames until a transition that tests it starts, or
// ResetTrigger clears it.
void Animator::SetTrigger(std::string_view name) {
  if (int i = Param(name, AnimParameterType::Trigger); i >= 0) rt_->params[static_cast<size_t>(i)].b = true;
}

void Animator::ResetTrigger(std::string_view name) {
  if (int i = Param(name, AnimParameterType::Trigger); i >= 0) rt_->params[static_cast<size_t>(i)].b = false;
}

float Animator::GetFloat(std::string_view name) const {
  int i = Param(name, AnimParameterType::Float);
  return i < 0 ? 0.0f : rt_->params[static_cast<size_t>(i)].f;
}

int Animator::GetInteger(std::string_view name) const {
  int i = Param(name, AnimParameterType::Int);
  return i < 0 ? 0 : rt_->params[static_cast<size_t>(i)].i;
}

// Also accepts triggers, for which true means still waiting to be consumed; reading does not
// consume it.
bool Animator::GetBool(std::string_view name) const {
  int i = Param(name, AnimParameterType::Bool, true);
  return i >= 0 && rt_->params[static_cast<size_t>(i)].b;
}

bool Animator::HasParameter(std::string_view name) const {
  Sync();
  return rt_->controller && rt_->controller->FindParameter(name) >= 0;
}

// ---- States -------------------------------------------------------------------------------------

namespace {

// Without a controller there are no layers, so no index passes. That is why callers may use
// `rt.controller` without a null test once this returned true.
bool ValidLayer(const Runtime& rt, int layer) { return layer >= 0 && layer < static_cast<int>(rt.layers.size()); }

// Puts each layer at the start of its default state; needs a controller. Layer weights are kept.
// Clearing `lastHas` makes a fade that is interrupted before the first pose start from an empty
// snapshot and not from an old pose.
void ResetLayers(Runtime& rt) {
  const AnimatorController* ctl = rt.controller.get();
  for (size_t li = 0; li < rt.layers.size(); ++li) {
    Runtime::Layer& L = rt.layers[li];
    L.current = {};
    L.current.state = ctl->layers()[li].defaultState;
    L.next = {};
    L.inTransition = false;
    L.currentFrozen = false;
    L.elapsed = L.duration = 0;
    L.lastHas.assign(L.lastHas.size(), 0);
  }
  rt.needsReset = false;
}

}  // namespace

// While a reset is pending the default state is reported, as `current` may be unset or out of
// date. During a transition this is the source state, or, after an interruption, the state that
// was being faded to.
const std::string& Animator::GetCurrentStateName(int layer) const {
  Sync();
  const Runtime& rt = *rt_;
  if (!ValidLayer(rt, layer)) return kEmpty;
  int s = rt.needsReset ? rt.controller->layers()[static_cast<size_t>(layer)].defaultState
                        : rt.layers[static_cast<size_t>(layer)].current.state;
  return rt.controller->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(s)].name;
}

bool Animator::IsInState(std::string_view stateName, int layer) const {
  return ValidLayer(*rt_, layer) && GetCurrentStateName(layer) == stateName;
}

// The whole part counts completed passes: 5 seconds into a looping state of length 2 gives 2.5. It
// is not wrapped to the range 0 to 1.
float Animator::GetCurrentNormalizedTime(int layer) const {
  Sync();
  const Runtime& rt = *rt_;
  if (!ValidLayer(rt, layer) || rt.needsReset) return 0;
  const Runtime::Layer& L = rt.layers[static_cast<size_t>(layer)];
  return static_cast<float>(L.current.time / L.states[static_cast<size_t>(L.current.state)].length);
}

float Animator::GetCurrentStateLength(int layer) const {
  Sync();
  const Runtime& rt = *rt_;
  if (!ValidLayer(rt, layer)) return 0;
  const Runtime::Layer& L = rt.layers[static_cast<size_t>(layer)];
  int s = rt.needsReset ? rt.controller->layers()[static_cast<size_t>(layer)].defaultState : L.current.state;
  return L.states[static_cast<size_t>(s)].length;
}

bool Animator::IsInTransition(int layer) const {
  Sync();
  return ValidLayer(*rt_, layer) && !rt_->needsReset && rt_->layers[static_cast<size_t>(layer)].inTransition;
}

const std::string& Animator::GetNextStateName(int layer) const {
  // This call syncs and checks the layer index as well, so the lines below can use the layer and
  // `next` directly.
  if (!IsInTransition(layer)) return kEmpty;
  const Runtime::Layer& L = rt_->layers[static_cast<size_t>(layer)];
  return rt_->controller->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(L.next.state)].name;
}

float Animator::GetTransitionProgress(int layer) const {
  if (!IsInTransition(layer)) return 0;
  const Runtime::Layer& L = rt_->layers[static_cast<size_t>(layer)];
  return L.duration > 0 ? std::clamp(L.elapsed / L.duration, 0.0f, 1.0f) : 1.0f;
}

void Animator::Play(std::string_view stateName, float normalizedTime, int layer) {
  Sync();
  Runtime& rt = *rt_;
  if (!ValidLayer(rt, layer)) {
    Warn("#layer:" + std::to_string(layer), "Play(\"" + std::string(stateName) + "\") on a layer it does not have");
    return;
  }
  int s = rt.controller->layers()[static_cast<size_t>(layer)].FindState(stateName);
  if (s < 0) {
    Warn("#state:" + std::string(stateName), "no state \"" + std::string(stateName) + "\" to play");
    return;
  }
  // Carried out now, since a reset still pending at the next Evaluate would overwrite the state
  // chosen here.
  if (rt.needsReset) ResetLayers(rt);
  Runtime::Layer& L = rt.layers[static_cast<size_t>(layer)];
  L.current = {};
  L.current.state = s;
  // The start is a fraction of the state's length, and negative values count as 0: 0.5 in a state
  // of length 4 starts at 2 seconds. `prev` is set alike, so events before that point do not fire.
  L.current.time = L.current.prev = std::max(0.0f, normalizedTime) * L.states[static_cast<size_t>(s)].length;
  L.inTransition = false;
  L.currentFrozen = false;
}

void Animator::CrossFade(std::string_view stateName, float duration, float normalizedTime, int layer) {
  Sync();
  Runtime& rt = *rt_;
  if (!ValidLayer(rt, layer)) return;
  int s = rt.controller->layers()[static_cast<size_t>(layer)].FindState(stateName);
  if (s < 0) {
    Warn("#state:" + std::string(stateName), "no state \"" + std::string(stateName) + "\" to cross-fade to");
    return;
  }
  if (duration <= 0) {
    Play(stateName, normalizedTime, layer);
    return;
  }
  if (rt.needsReset) ResetLayers(rt);
  Runtime::Layer& L = rt.layers[static_cast<size_t>(layer)];
  // Already fading: the new fade starts from the last pose shown, frozen in the snapshot, because
  // the mix of two states cannot be continued as one. `current` takes the former destination,
  // which the state queries then report.
  if (L.inTransition) {
    L.snapshot = L.lastPose;
    L.snapshotHas = L.lastHas;
    L.current = L.next;
    L.currentFrozen = true;
  }
  L.next = {};
  L.next.state = s;
  L.next.time = L.next.prev = std::max(0.0f, normalizedTime) * L.states[static_cast<size_t>(s)].length;
  L.inTransition = true;
  L.elapsed = 0;
  L.duration = duration;
}

int Animator::layerCount() const {
  Sync(); return static_cast<int>(rt_->layers.size()); }

int Animator::GetLayerIndex(std::string_view layerName) const {
  Sync();
  return rt_->controller ? rt_->controller->FindLayer(layerName) : -1;
}

float Animator::GetLayerWeight(int layer) const {
  Sync();
  if (!ValidLayer(*rt_, layer)) return 0;
  return layer == 0 ? 1.0f : rt_->layers[static_cast<size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
  Sync();
  // The bottom layer has nothing to blend over and keeps its full weight, so a request for it is
  // ignored.
  if (!ValidLayer(*rt_, layer) || layer == 0) return;
  rt_->layers[static_cast<size_t>(layer)].weight = Mathf::Clamp01(weight);
}

// ---- Evaluation -----------------------------------------------------------------------------------

namespace {

// Does the work of one Evaluate call on the animator's runtime, where all lasting results are
// kept. It dereferences the controller on construction, so there must be one.
class Evaluator {
 public:
  Evaluator(Animator& a, Runtime& rt) : a_(a), rt_(rt), ctl_(*rt.controller) {}

  // Gathers one list of channels from every clip of every state, so that all layers and states use
  // the same channel indices and can be blended entry by entry. The per-state tables, rest values
  // and masks follow only afterwards, since they need the final channel count and the final
  // ownership.
  void Bind() {
    Runtime& rt = rt_;
    rt.channels.clear();
    rt.lives.clear();
    rt.checkedDestructions = a_.engine().destructionCount();
    for (size_t li = 0; li < rt.layers.size(); ++li) {
      for (size_t si = 0; si < rt.layers[li].states.size(); ++si) {
        Runtime::StateInfo& s = rt.layers[li].states[si];
        // Added even for a state without a clip: the second loop pairs these entries with the
        // states purely by order.
        trackChannels_.emplace_back();
        if (!s.clip) continue;
        for (const AnimationTrack& t : s.clip->tracks()) {
          int c = ChannelFor(*s.clip, t);
          trackChannels_.back().push_back(c);
          // A single absolute clip makes the channel owned for all states. Field tracks count as
          // owned even in additive clips, so an offset on a field is composed with the rest value
          // and not with what code wrote last.
          if (c >= 0 && (!s.clip->additive() || t.property == TrackProperty::Field))
            rt.channels[static_cast<size_t>(c)].owned = true;
        }
      }
    }
    size_t n = rt.channels.size();
    size_t k = 0;
    for (auto& layer : rt.layers) {
      for (auto& s : layer.states) {
        s.channelTrack.assign(n, -1);
        const auto& tc = trackChannels_[k++];
        // Turns the track-to-channel list around: tracks bound to channels 1, -1 and 2 give the
        // table -1, 0, 2 for three channels. If two tracks of a clip share a channel, the later
        // one is used.
        for (size_t ti = 0; ti < tc.size(); ++ti)
          if (tc[ti] >= 0) s.channelTrack[static_cast<size_t>(tc[ti])] = static_cast<int>(ti);
      }
    }
    for (auto& c : rt.channels)
      if (c.owned) c.rest = ReadChannel(c);
    for (size_t li = 0; li < rt.layers.size(); ++li) {
      Runtime::Layer& L = rt.layers[li];
      L.inMask.assign(n, 1);
      L.lastPose.assign(n, Key{});
      L.lastHas.assign(n, 0);
      const auto& mask = ctl_.layers()[li].mask;
      if (mask.empty()) continue;
      std::vector<Transform*> roots;
      // An entry is tried as a path first and then as a bone name; an empty entry stands for the
      // animator's own object. If none can be found, the layer has no roots and moves nothing,
      // unlike an empty mask, which allows everything.
      for (const std::string& m : mask) {
        Transform* t = m.empty() ? &a_.transform() : a_.transform().Find(m);
        if (!t) t = a_.FindBone(m);
        if (!t) {
          Warn("#mask:" + m, "layer \"" + ctl_.layers()[li].name + "\" masks \"" + m + "\", which does not exist");
          continue;
        }
        roots.push_back(t);
      }
      for (size_t c = 0; c < n; ++c) {
        SceneObject* o = rt.channels[c].target;
        bool in = false;
        for (Transform* r : roots) in = in || (o && o->transform().IsChildOf(*r));
        L.inMask[c] = in;
      }
    }
    rt.anyKeptWhenCulled = false;
    for (auto& c : rt.channels) {
      c.keptWhenCulled = c.target == &a_.object() || c.property == TrackProperty::Field;
      rt.anyKeptWhenCulled = rt.anyKeptWhenCulled || c.keptWhenCulled;
    }
    for (auto& L : rt.layers) {
      L.inMaskCulled = L.inMask;
      for (size_t c = 0; c < n; ++c) L.inMaskCulled[c] = L.inMask[c] && rt.channels[c].keptWhenCulled;
    }
    rt.LeaveVisibilityGroup();  // the renderers are looked up again by the next culled evaluation
    rt.renderers.clear();
    rt.value.assign(n, Key{});
    rt.layerValue.assign(n, Key{});
    rt.touched.assign(n, 0);
    rt.layerHas.assign(n, 0);
    rt.bound = true;
  }

  // Layers advance in order and share the parameters, so a trigger consumed by a lower layer is no
  // longer set when a higher one looks at it.
  void Step(float dt) {
    for (size_t li = 0; li < rt_.layers.size(); ++li) StepLayer(li, dt);
  }

  // Whether the last Pose added an additive offset somewhere (to be taken away next frame).
  bool appliedOffsets = false;

  // Poses the targets; `culled` poses only the channels kept while culled.
  void Pose(bool culled) {
    Runtime& rt = rt_;
    if (culled && !rt.anyKeptWhenCulled) return;
    if (rt.layers.size() == 1 && !rt.layers[0].inTransition) return PoseOneState(culled);
    size_t n = rt.channels.size();
    for (size_t c = 0; c < n; ++c) {
      // Owned channels start from rest, so one that no current state animates returns to it.
      // Code-driven ones start neutral, and the result is then purely an offset.
      rt.value[c] = rt.channels[c].owned ? rt.channels[c].rest : Identity(rt.channels[c].property);
      rt.touched[c] = 0;
    }
    for (size_t li = 0; li < rt.layers.size(); ++li)
      PoseLayer(li, culled ? rt.layers[li].inMaskCulled : rt.layers[li].inMask);
    Transform::LocalPoseBatch batch(rt.pendingSubtrees);
    for (size_t c = 0; c < n; ++c) {
      Runtime::Channel& ch = rt.channels[c];
      if (!ch.target || (culled && !ch.keptWhenCulled)) continue;
      // Owned channels are written even if no layer touched them, which brings them back to rest.
      // Code-driven ones are left alone in that case, as their value belongs to code.
      if (ch.owned) WriteChannel(ch, rt.value[c], &batch);
      else if (rt.touched[c]) ApplyOffset(ch, rt.value[c], batch);
    }
  }

 private:
  // Pose for the most common case, one layer playing one state (no cross-fade): the same values as
  // the general blend (a single entry of weight 1 on a layer of weight 1 is the sample itself), in
  // one pass over the channels instead of four.
  void PoseOneState(bool culled) {
    Runtime& rt = rt_;
    Runtime::Layer& L = rt.layers[0];
    const std::vector<char>& mask = culled ? L.inMaskCulled : L.inMask;
    const Runtime::StateInfo& info = L.states[static_cast<size_t>(L.current.state)];
    const AnimationClip* clip = info.clip.get();
    float clipTime = SampleTime(info, StateDef(0, L.current.state).loop, L.current.time);
    bool additive = clip && clip->additive();
    Transform::LocalPoseBatch batch(rt.pendingSubtrees);
    size_t n = rt.channels.size();
    for (size_t c = 0; c < n; ++c) {
      Runtime::Channel& ch = rt.channels[c];
      Key v = ch.owned ? ch.rest : Identity(ch.property);
      bool animates = false;
      if (mask[c]) {
        if (clip && info.channelTrack[c] >= 0) {
          Key s = clip->tracks()[static_cast<size_t>(info.channelTrack[c])].Sample(clipTime);
          v = additive ? Compose(ch.property, v, s) : s;
          animates = true;
        }
        // Recorded although nothing is fading here: a fade that starts and is interrupted before
        // the next pose takes its snapshot from this.
        L.lastHas[c] = animates;
        if (animates) L.lastPose[c] = v;
      }
      if (!ch.target || (culled && !ch.keptWhenCulled)) continue;
      if (ch.owned) WriteChannel(ch, v, &batch);
      else if (animates) ApplyOffset(ch, v, batch);
    }
  }

  // A code-driven channel: the offset goes on top of what code left there, and both are kept so
  // that the next frame can take the offset away again.
  void ApplyOffset(Runtime::Channel& ch, const Key& offset, Transform::LocalPoseBatch& batch) {
    Key code = ReadChannel(ch);
    WriteChannel(ch, Compose(ch.property, code, offset), &batch);
    ch.base = code;
    // Read back and not taken from the computed key, because a setter may store something slightly
    // different. RemoveAdditiveOffsets compares exactly, and would otherwise mistake the offset
    // for a change made by code.
    ch.applied = ReadChannel(ch);
    ch.hasApplied = true;
    appliedOffsets = true;
  }

  // Shares the set of used keys with Animator::Warn, so both report a given problem once between
  // them.
  void Warn(const std::string& key, const std::string& message) {
    if (!rt_.warned.insert(key).second) return;
    LogWarning("Animator on " + a_.object().Path() + ": " + message);
  }

  // Resolves a track to a channel index, creating the channel on first use; returns -1 after a
  // warning if the target, component or field is missing or the widths differ. The bone name takes
  // precedence over the path, and with both empty the track animates the animator's own object.
  int ChannelFor(const AnimationClip& clip, const AnimationTrack& t) {
    SceneObject* target = nullptr;
    if (!t.bone.empty()) {
      Transform* tr = a_.FindBone(t.bone);
      target = tr ? &tr->object() : nullptr;
    } else if (t.path.empty()) {
      target = &a_.object();
    } else {
      Transform* tr = a_.transform().Find(t.path);
      target = tr ? &tr->object() : nullptr;
    }
    if (!target) {
      Warn("#target:" + t.bone + "|" + t.path,
           "clip \"" + clip.name() + "\" animates " + t.Describe() + ", which does not exist below the animator");
      return -1;
    }
    Component* comp = nullptr;
    const FieldInfo* field = nullptr;
    int width = t.property == TrackProperty::Rotation ? 4 : 3;
    if (t.property == TrackProperty::Field) {
      comp = target->GetComponentByName(t.component);
      field = comp && comp->type() ? comp->type()->FindField(t.field) : nullptr;
      if (!field) {
        Warn("#field:" + t.path + t.bone + "|" + t.component + "." + t.field,
             "clip \"" + clip.name() + "\" animates " + t.Describe() + ", which " +
                 (comp ? "has no such field" : "has no such component"));
        return -1;
      }
      // A field's width is taken from the value it holds now, since the track's keys have to match
      // it number for number.
      width = ValueWidth(field->write(comp));
      if (width != t.width) {
        Warn("#fieldwidth:" + t.path + t.bone + "|" + t.component + "." + t.field,
             "clip \"" + clip.name() + "\" animates " + t.Describe() + " with " + std::to_string(t.width) +
                 " numbers per key, but the field holds " + (width ? std::to_string(width) : std::string("no numbers")));
        return -1;
      }
    }
    // Tracks that drive the same property of the same target must share a channel; otherwise two
    // states could not be blended and the last write would win.
    for (size_t i = 0; i < rt_.channels.size(); ++i) {
      const Runtime::Channel& c = rt_.channels[i];
      if (c.target == target && c.property == t.property && c.field == field && c.component == comp)
        return static_cast<int>(i);
    }
    Runtime::Channel c;
    c.target = target;
    c.property = t.property;
    c.component = comp;
    c.field = field;
    c.width = width;
    // The two lists must grow together, because CheckTargets pairs them by index.
    rt_.channels.push_back(c);
    rt_.lives.push_back({Ref<SceneObject>(target), Ref<Component>(comp)});
    return static_cast<int>(rt_.channels.size() - 1);
  }

  const AnimState& StateDef(size_t li, int s) const { return ctl_.layers()[li].states[static_cast<size_t>(s)]; }

  // The state's speed times its speed parameter, if it has one. The product may be 0 or negative,
  // which holds the state or plays it backwards.
  double Multiplier(size_t li, int s) const {
    const AnimState& def = StateDef(li, s);
    double m = def.speed;
    if (def.speedParameter >= 0) {
      const AnimParameter& p = ctl_.parameters()[static_cast<size_t>(def.speedParameter)];
      const auto& v = rt_.params[static_cast<size_t>(def.speedParameter)];
      m *= p.type == AnimParameterType::Int ? static_cast<double>(v.i) : static_cast<double>(v.f);
    }
    return m;
  }

  // Moves a state by one step and records the window it passed, which the events and exit times
  // are checked against. Backward play stops at 0. Events are collected only when time moves
  // forward. The window includes its lower end only on the first advance, so that an event at the
  // very start can fire.
  void Advance(size_t li, Runtime::Playing& p, float dt) {
    const Runtime::StateInfo& info = rt_.layers[li].states[static_cast<size_t>(p.state)];
    double d = dt * Multiplier(li, p.state);
    p.inclusive = p.fresh;
    p.fresh = false;
    p.prev = p.time;
    p.time = std::max(0.0, p.time + d);
    if (d > 0 && info.hasEvents) CollectEvents(li, p, info);
  }

  void CollectEvents(size_t li, const Runtime::Playing& p, const Runtime::StateInfo& info) {
    bool loop = StateDef(li, p.state).loop;
    double len = info.length;
    double scale = info.clip->length() > 0 ? len / info.clip->length() : 0;
    long first = loop ? static_cast<long>(std::floor(p.prev / len)) : 0;
    long last = loop ? static_cast<long>(std::floor(p.time / len)) : 0;
    last = std::min(last, first + 8);  // a huge step fires each event at most a few times
    for (long k = first; k <= last; ++k) {
      for (const AnimationEvent& e : info.clip->events()) {
        // Scales the event to state time and repeats it for each pass. With a state length of 2, a
        // clip length of 1 and an event at 0.25, it falls at 0.5, 2.5 and so on; a step from 1.9
        // to 2.6 covers passes 0 and 1 and fires only the one at 2.5. As the lower end is normally
        // excluded, adjoining windows do not fire an event twice.
        double at = static_cast<double>(k) * len + e.time * scale;
        bool after = p.inclusive ? at >= p.prev : at > p.prev;
        if (after && at <= p.time) rt_.events.push_back({e.message, e.argument});
      }
    }
  }

  // No exit time means open. For a state that does not loop, or an exit time of 1 or more, the
  // gate opens once the total normalized time reaches it and stays open. In a looping state an
  // exit time below 1 opens it only in the step that crosses that point of a pass.
  bool ExitOpen(size_t li, const AnimTransition& tr, const Runtime::Playing& p) const {
    if (!tr.exitTime) return true;
    double len = rt_.layers[li].states[static_cast<size_t>(p.state)].length;
    double e = *tr.exitTime, now = p.time / len, before = p.prev / len;
    if (!StateDef(li, p.state).loop || e >= 1) return now >= e;
    // With an exit time of 0.75 and a step from 1.7 to 1.8, this gives 1.75, which lies in the
    // window, so the gate is open. In the next step, 1.8 to 1.9, it is still 1.75 and the gate is
    // shut again. At 0.5 it gives -0.25: the point has not been reached yet.
    double crossing = std::floor(now - e) + e;  // the latest k + e not after now
    if (crossing < 0) return false;
    return (p.inclusive ? crossing >= before : crossing > before) && crossing <= now;
  }

  // All conditions must hold; an empty list holds too, which leaves the decision to the exit time.
  // Triggers are only read here and are cleared by Start, so a transition that is not taken leaves
  // them set.
  bool ConditionsHold(const AnimTransition& tr) const {
    for (const AnimCondition& c : tr.conditions) {
      const auto& v = rt_.params[static_cast<size_t>(c.parameter)];
      bool isInt = ctl_.parameters()[static_cast<size_t>(c.parameter)].type == AnimParameterType::Int;
      bool ok = false;
      switch (c.op) {
        case AnimConditionOp::Equals: ok = v.i == c.value; break;
        case AnimConditionOp::NotEquals: ok = v.i != c.value; break;
        case AnimConditionOp::Greater: ok = isInt ? v.i > c.value : v.f > c.threshold; break;
        case AnimConditionOp::Less: ok = isInt ? v.i < c.value : v.f < c.threshold; break;
        case AnimConditionOp::IsTrue: ok = v.b; break;
        case AnimConditionOp::IsFalse: ok = !v.b; break;
        case AnimConditionOp::Trigger: ok = v.b; break;
      }
      if (!ok) return false;
    }
    return true;
  }

  // The first match in list order wins, and any-state transitions come before the state's own.
  // During a fade only any-state transitions are considered, so an ordinary one waits until the
  // fade has ended.
  const AnimTransition* Choose(size_t li) const {
    const Runtime::Layer& L = rt_.layers[li];
    const AnimLayer& def = ctl_.layers()[li];
    int heading = L.inTransition ? L.next.state : L.current.state;
    for (const AnimTransition& tr : def.anyState) {
      // Without this test, a condition that stays true would restart the same state on every step.
      if (tr.destination == heading && !tr.canTransitionToSelf) continue;
      if (ConditionsHold(tr) && ExitOpen(li, tr, L.current)) return &tr;
    }
    if (L.inTransition) return nullptr;
    for (const AnimTransition& tr : StateDef(li, L.current.state).transitions)
      if (ConditionsHold(tr) && ExitOpen(li, tr, L.current)) return &tr;
    return nullptr;
  }

  // Clears just the triggers that the chosen transition tested. The offset is a fraction of the
  // destination's length, so 0.25 of a 4 second state starts at 1 second. A duration of 0 or less
  // switches at once and drops any running fade.
  void Start(size_t li, const AnimTransition& tr) {
    for (const AnimCondition& c : tr.conditions)
      if (c.op == AnimConditionOp::Trigger) rt_.params[static_cast<size_t>(c.parameter)].b = false;
    Runtime::Layer& L = rt_.layers[li];
    Runtime::Playing dest;
    dest.state = tr.destination;
    dest.time = dest.prev = tr.offset * L.states[static_cast<size_t>(tr.destination)].length;
    if (tr.duration <= 0) {
      L.current = dest;
      L.inTransition = false;
      L.currentFrozen = false;
      return;
    }
    if (L.inTransition) {
      // Interrupted: fade from the pose of this moment.
      L.snapshot = L.lastPose;
      L.snapshotHas = L.lastHas;
      L.current = L.next;
      L.currentFrozen = true;
    }
    L.next = dest;
    L.inTransition = true;
    L.elapsed = 0;
    L.duration = tr.duration;
  }

  void StepLayer(size_t li, float dt) {
    Runtime::Layer& L = rt_.layers[li];
    // A frozen source is shown from the snapshot, so advancing its state would only fire events
    // for something that is not being played.
    if (!L.currentFrozen) Advance(li, L.current, dt);
    if (L.inTransition) {
      Advance(li, L.next, dt);
      // Fades run on the step time itself, unaffected by the speed of either state.
      L.elapsed += dt;
      if (L.elapsed >= L.duration) {
        L.current = L.next;
        L.inTransition = false;
        L.currentFrozen = false;
      }
    }
    // Chosen after the advance, so that exit times see this step's window; at most one transition
    // starts per layer and step.
    if (const AnimTransition* tr = Choose(li)) Start(li, *tr);
  }

  // Adds one playing state (or the frozen snapshot) to the layer's blend with weight w.
  void AddEntry(size_t li, const Runtime::Playing* p, float w, float& total, const std::vector<char>& mask) {
    Runtime& rt = rt_;
    Runtime::Layer& L = rt.layers[li];
    size_t n = rt.channels.size();
    const Runtime::StateInfo* info = p ? &L.states[static_cast<size_t>(p->state)] : nullptr;
    float clipTime = p ? SampleTime(*info, StateDef(li, p->state).loop, p->time) : 0;
    bool additive = info && info->clip && info->clip->additive();
    // Keeps a running weighted average. For a fade at 0.3 the entries weigh 0.7 and 0.3: the first
    // gets t = 0.7 / 0.7 = 1 and the second 0.3 / 1.0 = 0.3. The fallback avoids dividing 0 by 0
    // when the first entry weighs nothing.
    float t = total + w > 0 ? w / (total + w) : 1.0f;
    for (size_t c = 0; c < n; ++c) {
      if (!mask[c]) continue;
      const Runtime::Channel& ch = rt.channels[c];
      Key v = rt.value[c];  // what lies under this layer
      bool animates = false;
      if (!p) {
        if (L.snapshotHas.size() == n && L.snapshotHas[c]) {
          v = L.snapshot[c];
          animates = true;
        }
      } else if (info->clip && info->channelTrack[c] >= 0) {
        Key s = info->clip->tracks()[static_cast<size_t>(info->channelTrack[c])].Sample(clipTime);
        v = additive ? Compose(ch.property, rt.value[c], s) : s;
        animates = true;
      }
      if (!animates && !rt.layerHas[c]) {
        // Nothing so far in this layer moves it: remember the layer's input in case a later entry does.
        rt.layerValue[c] = v;
        continue;
      }
      // For example, if the source of a fade does not animate this channel, the value below the
      // layer is 0 and the destination samples 10 at weight 0.3, the result is 3 and not a jump to
      // 10.
      if (!rt.layerHas[c]) {
        // Earlier entries did not animate it: they contributed the layer's input.
        rt.layerValue[c] = total > 0 ? Blend(ch.property, rt.value[c], v, t) : v;
        rt.layerHas[c] = 1;
      } else {
        rt.layerValue[c] = Blend(ch.property, rt.layerValue[c], v, t);
      }
    }
    total += w;
  }

  // Blends the layer over what lies under it, within `mask`; the layer's last pose keeps its
  // values outside the mask (an interrupted cross-fade fades from them).
  void PoseLayer(size_t li, const std::vector<char>& mask) {
    Runtime& rt = rt_;
    Runtime::Layer& L = rt.layers[li];
    size_t n = rt.channels.size();
    std::fill(rt.layerHas.begin(), rt.layerHas.end(), 0);
    float total = 0;
    if (!L.inTransition) {
      AddEntry(li, &L.current, 1, total, mask);
    } else {
      float t = L.duration > 0 ? std::clamp(L.elapsed / L.duration, 0.0f, 1.0f) : 1.0f;
      AddEntry(li, L.currentFrozen ? nullptr : &L.current, 1 - t, total, mask);
      AddEntry(li, &L.next, t, total, mask);
    }
    // The bottom layer ignores its stored weight, matching what GetLayerWeight reports.
    float weight = li == 0 ? 1.0f : L.weight;
    for (size_t c = 0; c < n; ++c) {
      if (!mask[c]) continue;
      // Stored before the weight is looked at, so that an invisible layer still has a pose to fade
      // from if its weight rises later.
      L.lastHas[c] = rt.layerHas[c];
      if (!rt.layerHas[c]) continue;
      L.lastPose[c] = rt.layerValue[c];
      // A layer without weight does not mark the channel as touched, so it causes no offset on
      // code-driven values.
      if (weight <= 0) continue;
      rt.value[c] = Blend(rt.channels[c].property, rt.value[c], rt.layerValue[c], weight);
      rt.touched[c] = 1;
    }
  }

  Animator& a_;
  Runtime& rt_;
  const AnimatorController& ctl_;
  std::vector<std::vector<int>> trackChannels_;
};

}  // namespace

// Runs one frame. `deltaTime` is used as given; `speed` and `updateMode` are not read here, so the
// caller has to account for them.
void Animator::Evaluate(float deltaTime) {
  Runtime& rt = *rt_;
  Sync();  // the field may have been written directly (scene file, copy)
  if (!rt.controller) return;
  Evaluator ev(*this, rt);
  if (!rt.bound)
    ev.Bind();
  else
    CheckTargets(rt, engine());
  // Must come before Step, which uses each layer's current state as an index; until the reset that
  // index may be -1.
  if (rt.needsReset) ResetLayers(rt);
  rt.events.clear();
  // Runs whether or not the animator is culled, so states, triggers and events keep going off
  // screen and only the posing is reduced.
  ev.Step(deltaTime);
  rt.culled = cullingMode == AnimatorCullingMode::CullUpdateTransforms && !SeenLastFrame();
  ev.Pose(rt.culled);
  if (ev.appliedOffsets && rt.system) rt.system->HoldsOffsets(*this);
  if (rt.events.empty() && rt.listeners.empty()) return;  // most animators, most frames
  // Messages and listeners last: they may change parameters, disable the animator or destroy things.
  auto events = std::move(rt.events);
  rt.events.clear();
  // A message handler may destroy this animator, and `rt` with it. From here on `self` has to be
  // tested before any member is used, as the short-circuit conditions below do.
  Ref<Animator> self(this);
  for (auto& e : events) {
    if (!self || !object().activeInHierarchy()) break;
    object().SendMessage(e.message, e.argument, SendOptions::DontRequireReceiver);
  }
  if (self && rt.culled) return;  // no pose for the listeners to work on
  // Goes by index and asks for the size anew each time, because a listener may add others while it
  // runs.
  for (size_t i = 0; self && i < rt.listeners.size(); ++i)
    if (rt.listeners[i].second) rt.listeners[i].second(*this);
  if (self) std::erase_if(rt.listeners, [](const auto& l) { return !l.second; });
}

// Gives code-driven channels their own value back. Without this, the next frame would lay its
// offset on top of the last one: 1 plus 0.5 would become 1.5, then 2, and so on.
void Animator::RemoveAdditiveOffsets() {
  if (rt_->channels.empty()) return;  // not bound yet
  CheckTargets(*rt_, engine());
  for (auto& c : rt_->channels) {
    if (!c.hasApplied) continue;
    c.hasApplied = false;
    // Restored only if the value is still the one written by the animation. With a base of 1 and
    // 1.5 applied, finding 1.5 puts back 1, whereas finding 3 means that code has set it since,
    // and 3 stays.
    if (c.target && ReadChannel(c) == c.applied) WriteChannel(c, c.base);
  }
}

FL_REGISTER_COMPONENT(Animator)

}  // namespace fl
