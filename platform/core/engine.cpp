/*
 * Runs scene objects and their components from creation to destruction, and steps them and their
 * coroutine routines from Frame. Objects enter through CreateObject or AdoptObjects, which give
 * them a scene order and index their components; a component then passes OnCreate, OnEnable,
 * pendingStart_ and OnStart before Subscribe puts it in frameList_. Destroy flags and queues, and
 * EndOfFrame runs the closing hooks and frees the memory once the lists pointing to it are
 * cleaned. Hooks may call back into the engine, so loops go by index, flags are set before the
 * hook they guard, and removals leave holes until Compact.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>
#include <unordered_set>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace fl {
namespace {
// Not owned. The first engine constructed takes this place, and its destructor gives it up.
Engine* gCurrent = nullptr;
// Seconds of tolerance when a summed clock is compared with a deadline: a timer due at 2.0 fires
// when the clock reads 1.99999995 instead of waiting one more frame for a rounding error.
constexpr double kTimeSlack = 1e-7;
}  // namespace

// Looks in the cache, then asks the type's loader. A type without a loader gives null and leaves
// `error` untouched.
std::shared_ptr<void> Assets::FindErased(std::type_index type, const std::string& name, std::string& error) {
  // The reference stays valid even if the loader looks up assets of other types: an unordered_map
  // does not move its elements when it grows.
  auto& byName = cache_[type];
  if (auto it = byName.find(name); it != byName.end()) return it->second;
  auto loader = loaders_.find(type);
  if (loader == loaders_.end()) return nullptr;
  std::shared_ptr<void> asset = loader->second(name, error);
  // A failed load is not cached, so the next lookup of that name runs the loader again.
  if (asset) byName[name] = asset;
  return asset;
}

// Scenes receives an engine whose later members (services, object lists) are not constructed yet,
// so its constructor may keep the reference but not use those members.
Engine::Engine() : scenes_(std::make_unique<Scenes>(*this)) {
  if (!gCurrent) gCurrent = this;
}

// The order matters: objects go first, while the services their OnDisable and OnDestroy hooks may
// look up still exist; routines and scenes follow, and the services go last.
Engine::~Engine() {
  DestroyAllObjects();
  SweepRoutines();
  routines_.clear();
  scenes_.reset();
  subsystems_.clear();
  // Clearing the map frees no service that AddServiceErased stored, since serviceOrder_ holds a
  // second reference. Popping that list from the back then destroys them in reverse order of
  // adding, whereas the map alone would destroy them in an unspecified order.
  services_.clear();
  while (!serviceOrder_.empty()) serviceOrder_.pop_back();
  if (gCurrent == this) gCurrent = nullptr;
}

Engine* Engine::Current() { return gCurrent; }

// Without an engine, callers share one static state that lasts until the process ends. Nothing is
// carried over from it when an engine appears later.
RunState& RunState::OfCurrentEngine() {
  if (gCurrent) return gCurrent->runState();
  static RunState withoutEngine;
  return withoutEngine;
}
void Engine::SetCurrent(Engine* e) { gCurrent = e; }

void Engine::AddServiceErased(std::type_index type, std::shared_ptr<void> service, Subsystem* sub) {
  // Adding a type again redirects lookups to the new service, but the old one stays alive in
  // serviceOrder_ until shutdown.
  services_[type] = service;
  serviceOrder_.push_back(std::move(service));
  if (sub) {
    subsystems_.push_back(sub);
    // The sort is stable so that subsystems with equal slots keep the order in which they were
    // added.
    std::stable_sort(subsystems_.begin(), subsystems_.end(),
                     [](Subsystem* a, Subsystem* b) { return a->slot() < b->slot(); });
  }
}

void Engine::MissingService(const char* name) {
  LogError(std::string("Engine service not available: ") + name);
  std::abort();
}

// ---- Objects ------------------------------------------------------------------------------------

void Engine::RegisterObject(SceneObject* o) {
  objects_.push_back(o);
  // The counter never goes back, so objects_ is sorted by scene order and the index can use the
  // same number to sort its buckets.
  o->sceneOrder_ = nextSceneOrder_++;
  // Instantiate puts components straight into detached objects without indexing them; they enter
  // the index here.
  for (auto& c : o->components_) IndexComponent(*c);
}

void Engine::IndexComponent(Component& c) { componentIndex_.Add(c, c.indexBucket_, c.object().sceneOrder_); }

// Must run while the component's object is still reachable, because the entry is removed under the
// same scene order it was added with.
void Engine::UnindexComponent(Component& c) { componentIndex_.Remove(c, c.indexBucket_, c.object().sceneOrder_); }

namespace {
// Filters what the index does not know. A component or object passed to Destroy stays indexed
// until the end of the frame, so the destroyed flags must be tested here.
bool MayBeFound(const Component& c, bool includeInactive) {
  const SceneObject& o = c.object();
  return !c.IsDestroyed() && !o.IsDestroyed() && (includeInactive || o.activeInHierarchy());
}
}  // namespace

// Takes the minimum over the buckets. With bucket A holding orders 3 (inactive) and 7, and bucket
// B holding 5 and 9, A offers 7, then B's 5 beats it and object 5 is returned.
SceneObject* Engine::FirstObjectWith(std::type_index type, ComponentIndex::IsA isA, bool includeInactive) const {
  // Each bucket is in scene order: its first visible member is its candidate; the earliest wins.
  const ComponentIndex::Entry* best = nullptr;
  for (int id : componentIndex_.Matching(type, isA)) {
    for (const ComponentIndex::Entry& e : componentIndex_.bucket(id)) {
      // Entries from here on are no earlier than the best one, so the rest of the bucket can't
      // win. An equal order means the same object.
      if (best && e.order >= best->order) break;
      if (e.component && MayBeFound(*e.component, includeInactive)) {
        best = &e;
        break;
      }
    }
  }
  return best ? &best->component->object() : nullptr;
}

std::vector<SceneObject*> Engine::ObjectsWith(std::type_index type, ComponentIndex::IsA isA,
                                              bool includeInactive) const {
  std::vector<SceneObject*> out;
  // The count includes holes and several components per object, so it is an upper estimate. The
  // result of this branch may hold objects without a matching component; FindObjectsOfType gets no
  // components from those and adds nothing.
  if (componentIndex_.CountMatching(type, isA) >= objects_.size()) {
    // Most of the scene is a candidate (a query for Component itself): the plain walk is cheaper.
    for (SceneObject* o : objects_)
      if (!o->IsDestroyed() && (includeInactive || o->activeInHierarchy())) out.push_back(o);
    return out;
  }
  std::vector<const ComponentIndex::Entry*> found;
  for (int id : componentIndex_.Matching(type, isA))
    for (const ComponentIndex::Entry& e : componentIndex_.bucket(id))
      if (e.component && MayBeFound(*e.component, includeInactive)) found.push_back(&e);
  // An object can have matches in several buckets or several in one; sorting by scene order brings
  // them next to each other.
  std::sort(found.begin(), found.end(),
            [](const ComponentIndex::Entry* a, const ComponentIndex::Entry* b) { return a->order < b->order; });
  for (const ComponentIndex::Entry* e : found) {
    SceneObject* o = &e->component->object();
    // Comparing with the last object is enough to drop duplicates after the sort. A repeated
    // object would make FindObjectsOfType list its components twice.
    if (out.empty() || out.back() != o) out.push_back(o);
  }
  return out;
}

SceneObject* Engine::CreateObject(std::string name) {
  auto obj = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject* raw = obj.get();
  owned_.push_back(std::move(obj));
  RegisterObject(raw);
  raw->inWorld_ = true;
  raw->RefreshActiveInHierarchy();
  return raw;
}

// A detached object is owned but has no scene order, is absent from objects_ and gets no hooks
// until AdoptObjects takes it.
SceneObject* Engine::CreateDetachedObject(std::string name) {
  auto obj = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject* raw = obj.get();
  detached_.push_back(std::move(obj));
  return raw;
}

// Drops a tree that never entered the world, so no OnDisable or OnDestroy is called here. The tree
// is collected before it is unparented and freed; the erase pass then compares addresses without
// reading the objects.
void Engine::DestroyDetached(SceneObject* root) {
  std::unordered_set<const SceneObject*> tree;
  root->VisitTree([&](SceneObject& o) {
    tree.insert(&o);
    return true;
  });
  root->transform().SetParent(nullptr, false);
  std::erase_if(detached_, [&](const std::unique_ptr<SceneObject>& p) { return tree.count(p.get()) > 0; });
  ++destructionCount_;
}

void Engine::AdoptObjects(const std::vector<SceneObject*>& roots) {
  // One pass over the detached objects with a set of the trees: a large scene is adopted in time
  // proportional to its size.
  std::unordered_set<const SceneObject*> trees;
  // Every tree is registered before the first hook runs, so a hook on the first root can already
  // look up objects of the last one.
  for (SceneObject* root : roots) {
    root->VisitTree([&](SceneObject& o) {
      trees.insert(&o);
      RegisterObject(&o);
      o.inWorld_ = true;
      return true;
    });
  }
  // Ownership moves from detached_ to owned_; the raw pointers in objects_ and `roots` stay valid
  // because the objects themselves don't move.
  std::erase_if(detached_, [&](std::unique_ptr<SceneObject>& p) {
    if (!trees.count(p.get())) return false;
    owned_.push_back(std::move(p));
    return true;
  });
  for (SceneObject* root : roots) CreateAndEnable(*root);
}

void Engine::CreateAndEnable(SceneObject& root) {
  root.VisitTree([&](SceneObject& o) {
    o.RefreshActiveInHierarchy();
    // Components of an inactive object get no OnCreate here; OnObjectActivationChanged runs it
    // when the object is first switched on.
    if (!o.activeInHierarchy_) return false;
    // A hook may add components and make the vector reallocate, so the loop goes by index. `c`
    // stays valid because the vector holds pointers to the components.
    for (size_t i = 0; i < o.components_.size(); ++i) {
      Component& c = *o.components_[i];
      if (c.destroyed_ || !o.activeInHierarchy_) continue;
      if (!c.created_) {
        // Set before the hook, so that a nested activation change made by OnCreate does not create
        // the component a second time.
        c.created_ = true;
        c.OnCreate();
      }
      // Everything is tested again because OnCreate may have disabled or destroyed the component
      // or switched off its object. enabled_ is the wanted state; liveEnabled_ says that OnEnable
      // has run without its OnDisable yet.
      if (c.enabled_ && !c.liveEnabled_ && o.activeInHierarchy_ && !c.destroyed_) {
        c.liveEnabled_ = true;
        c.OnEnable();
        // A component that has not started is subscribed by RunPendingStarts after OnStart; one
        // that started earlier goes straight back to the update list.
        if (!c.started_) pendingStart_.push_back(&c);
        else Subscribe(c);
      }
    }
    return true;
  });
}

// Called for a newly added component. On an inactive object it is just indexed, and its OnCreate
// waits for activation. If a hook inside CreateAndEnable adds it, that loop reaches it later and
// skips it, as created_ and liveEnabled_ are already set.
void Engine::OnComponentAttached(Component& c) {
  IndexComponent(c);
  SceneObject& o = c.object();
  if (!o.activeInHierarchy_) return;
  c.created_ = true;
  c.OnCreate();
  if (c.enabled_ && o.activeInHierarchy_ && !c.destroyed_ && !c.liveEnabled_) {
    c.liveEnabled_ = true;
    c.OnEnable();
    pendingStart_.push_back(&c);
  }
}

// Used when the object goes inactive or dies. It stops the component's routines even if the
// component was already disabled, because routines outlive the disabling of a component alone (see
// SetComponentEnabled).
void Engine::RunDisable(Component& c) {
  Unsubscribe(c);
  StopRoutines(c, {}, false, false);
  if (c.liveEnabled_) {
    c.liveEnabled_ = false;
    c.OnDisable();
  }
}

void Engine::OnObjectActivationChanged(SceneObject& root) {
  // Collect the subtree first: hooks may change the tree. The lists are stacks shared with the
  // calls that hooks make from here (an OnEnable that switches another object on): each call
  // works on its own top part by index and cuts it off on the way out, so no call allocates once
  // the stacks have grown to the deepest nesting seen.
  const size_t treeBegin = activationTree_.size();
  root.VisitTree([&](SceneObject& o) {
    activationTree_.push_back(&o);
    return true;
  });
  const size_t treeEnd = activationTree_.size();
  const size_t changesBegin = activationChanges_.size();
  // All flags in the subtree are refreshed before any hook runs, so a hook on the parent already
  // sees its children in their new state. Children whose effective state did not change, such as
  // ones switched off themselves, get no hooks.
  for (size_t t = treeBegin; t < treeEnd; ++t) {
    SceneObject* o = activationTree_[t];
    bool was = o->activeInHierarchy_;
    o->RefreshActiveInHierarchy();
    if (was != o->activeInHierarchy_) activationChanges_.emplace_back(o, o->activeInHierarchy_);
  }
  const size_t changesEnd = activationChanges_.size();
  for (size_t k = changesBegin; k < changesEnd; ++k) {
    // Copied, not referenced: a nested call made by a hook may grow activationChanges_ and move
    // its elements.
    auto [o, nowActive] = activationChanges_[k];
    if (!nowActive) {
      for (size_t i = 0; i < o->components_.size(); ++i) RunDisable(*o->components_[i]);
    } else {
      for (size_t i = 0; i < o->components_.size(); ++i) {
        Component& c = *o->components_[i];
        // Tested for each component, since a hook of an earlier one may have switched the object
        // off again.
        if (c.destroyed_ || !o->activeInHierarchy_) continue;
        if (!c.created_) {
          c.created_ = true;
          c.OnCreate();
        }
        if (c.enabled_ && !c.liveEnabled_ && o->activeInHierarchy_) {
          c.liveEnabled_ = true;
          c.OnEnable();
          if (!c.started_) pendingStart_.push_back(&c);
          else Subscribe(c);
        }
      }
    }
  }
  activationChanges_.resize(changesBegin);
  activationTree_.resize(treeBegin);
}

// On an inactive object nothing runs; activation reads enabled_ later. For switching on, the
// caller must have set enabled_ already, because OnEnable depends on it below.
void Engine::SetComponentEnabled(Component& c, bool on) {
  SceneObject& o = c.object();
  if (!o.inWorld_ || !o.activeInHierarchy_ || c.destroyed_) return;
  if (on) {
    if (!c.created_) {
      c.created_ = true;
      c.OnCreate();
    }
    if (!c.liveEnabled_ && c.enabled_) {
      c.liveEnabled_ = true;
      c.OnEnable();
      if (!c.started_) pendingStart_.push_back(&c);
      else Subscribe(c);
    }
  } else if (c.liveEnabled_) {
    // Unlike RunDisable, this leaves the component's routines running.
    Unsubscribe(c);
    c.liveEnabled_ = false;
    c.OnDisable();
  }
}

// The copy's OnCreate and OnEnable run inside the inner call and see the original's pose. OnStart
// comes later, from RunPendingStarts, and sees the given one.
SceneObject* Engine::Instantiate(SceneObject& original, Vector3 position, Quaternion rotation) {
  SceneObject* copy = Instantiate(original, nullptr);
  if (copy) copy->transform().SetPositionAndRotation(position, rotation);
  return copy;
}

// Works in stages: copy the object tree, copy components field by field, resolve deferred
// references, attach to the parent, and adopt. The hooks run in the last stage.
SceneObject* Engine::Instantiate(SceneObject& original, Transform* parent) {
  // Build the copy detached, so that no hook runs before every field is in place.
  std::vector<std::pair<SceneObject*, SceneObject*>> pairs;  // original -> copy
  // Each copied object is recorded in `pairs`, so the component pass starts when every object of
  // the copy exists and a field can refer to any of them.
  std::function<SceneObject*(SceneObject&, SceneObject*)> copyTree = [&](SceneObject& src, SceneObject* dstParent) {
    SceneObject* dst = CreateDetachedObject(src.name());
    dst->tag_ = src.tag_;
    dst->layer_ = src.layer_;
    dst->activeSelf_ = src.activeSelf_;
    if (dstParent) dst->ChangeParent(&dstParent->transform());
    dst->transform().SetLocalPositionAndRotation(src.transform().localPosition(), src.transform().localRotation());
    dst->transform().SetLocalScale(src.transform().localScale());
    pairs.emplace_back(&src, dst);
    for (Transform* c : src.transform().children())
      if (!c->object().IsDestroyed()) copyTree(c->object(), dst);
    return dst;
  };
  SceneObject* root = copyTree(original, nullptr);
  // The local pose was relative to the original's parent, which the copy lacks. With the original
  // at local (1,0,0) under an unrotated, unscaled parent at (10,0,0), the copy goes to (11,0,0).
  // Scale keeps its local value.
  if (!parent) root->transform().SetPositionAndRotation(original.transform().position(), original.transform().rotation());

  std::string origPrefix = original.Path();
  FieldContext ctx;
  ctx.engine = this;
  ctx.findAbsolute = [&](std::string_view path) -> SceneObject* {
    // References into the original tree point at the copy's own objects.
    if (path == origPrefix) return root;
    // The character after the prefix must be a slash. For an original at "A/B", "A/B/C" is looked
    // up as "C" under the copy, while "A/BC" is another object and goes to FindByPath.
    if (path.size() > origPrefix.size() && path.substr(0, origPrefix.size()) == origPrefix &&
        path[origPrefix.size()] == '/') {
      Transform* t = root->transform().Find(path.substr(origPrefix.size() + 1));
      return t ? &t->object() : nullptr;
    }
    return FindByPath(path);
  };
  std::vector<std::function<bool(std::string&)>> deferred;
  ctx.deferred = &deferred;
  for (auto& [src, dst] : pairs) {
    for (auto& comp : src->components_) {
      if (comp->destroyed_) continue;
      const TypeInfo* type = comp->type_;
      if (!type || !type->create) {
        LogWarning("Instantiate: component of \"" + src->name() + "\" has no registered type and is not copied");
        continue;
      }
      auto fresh = type->create();
      // The fields are set directly instead of attaching the component, which would run its hooks
      // before its values are in place.
      fresh->object_ = dst;
      fresh->type_ = type;
      fresh->enabled_ = comp->enabled_;
      ctx.self = dst;
      for (auto& f : type->fields) {
        // Each field is written to a Value and read back into the copy, with references resolved
        // through ctx. A field that fails is logged and the copying goes on.
        Value v = f.write(comp.get());
        ctx.error.clear();
        if (!f.read(fresh.get(), v, ctx))
          LogWarning("Instantiate: field \"" + f.name + "\" of " + type->name + " not copied: " + ctx.error);
      }
      dst->components_.push_back(std::move(fresh));
    }
  }
  // These readers waited until every component of the copy existed. They run before AdoptObjects,
  // so the hooks find the references filled in.
  for (auto& fn : deferred) {
    std::string err;
    if (!fn(err)) LogWarning("Instantiate \"" + original.name() + "\": " + err);
  }
  // Parented before adoption, so that the active state computed there takes the parent into
  // account.
  if (parent) root->ChangeParent(parent);
  AdoptObjects({root});
  return root;
}

void Engine::Destroy(SceneObject* object, float delay) {
  if (!object || object->destroyed_) return;
  if (delay > 0) {
    // The deadline is in game time: at time 10 with a delay of 2 the object goes at the end of the
    // first frame that reaches 12, and a time scale of 0 holds it back. The Ref covers an object
    // that dies earlier.
    delayedDestroy_.emplace_back(time_.timeExact + delay, Ref<SceneObject>(object));
    return;
  }
  // The whole tree is flagged at once, so lookups skip it and stepping and routines stop for the
  // rest of the frame. OnDisable and OnDestroy wait for EndOfFrame, which is why liveEnabled_ and
  // created_ are left alone.
  object->VisitTree([&](SceneObject& o) {
    o.destroyed_ = true;
    for (auto& c : o.components_) {
      Unsubscribe(*c);
      StopRoutines(*c, {}, false, false);
    }
    return true;
  });
  destroyQueue_.emplace_back(object);
}

// The object keeps the component until EndOfFrame, so pointers to it remain usable for the rest of
// the frame.
void Engine::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  component->destroyed_ = true;
  Unsubscribe(*component);
  StopRoutines(*component, {}, false, false);
  componentDestroyQueue_.push_back(component);
}

void Engine::KeepAcrossScenes(SceneObject* object) {
  if (!object) return;
  if (object->transform().parent()) object->transform().SetParent(nullptr, true);
  object->persistent_ = true;
}

std::vector<SceneObject*> Engine::Roots() const {
  std::vector<SceneObject*> out;
  for (SceneObject* o : objects_)
    if (!o->transform().parent() && !o->destroyed_) out.push_back(o);
  return out;
}

// Splits off the first name: "/Canvas/Main" gives root "Canvas" and rest "Main". Several roots may
// share a name, so the search goes on to the next one when the rest is not found under the first.
SceneObject* Engine::FindByPath(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  size_t slash = path.find('/');
  std::string_view rootName = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (SceneObject* o : objects_) {
    if (o->transform().parent() || o->destroyed_ || o->name() != rootName) continue;
    if (rest.empty()) return o;
    if (Transform* t = o->transform().Find(rest)) return &t->object();
  }
  return nullptr;
}

// Scans in creation order, so among active objects with the same name the oldest wins.
SceneObject* Engine::Find(std::string_view name) const {
  for (SceneObject* o : objects_)
    if (!o->destroyed_ && o->activeInHierarchy_ && o->name() == name) return o;
  return nullptr;
}

SceneObject* Engine::FindWithTag(std::string_view tag) const {
  for (SceneObject* o : objects_)
    if (!o->destroyed_ && o->activeInHierarchy_ && o->tag() == tag) return o;
  return nullptr;
}

std::vector<SceneObject*> Engine::FindAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (SceneObject* o : objects_)
    if (!o->destroyed_ && o->activeInHierarchy_ && o->tag() == tag) out.push_back(o);
  return out;
}

// Goes over the tree in separate passes: disable everything, then run OnDestroy, then mark dead. A
// hook can thus still reach the other objects of the tree. The memory stays until objects_ and
// owned_ are swept.
void Engine::DestroyNow(SceneObject* root) {
  std::vector<SceneObject*> tree;
  root->VisitTree([&](SceneObject& o) {
    tree.push_back(&o);
    return true;
  });
  for (SceneObject* o : tree) {
    o->destroyed_ = true;
    for (size_t i = 0; i < o->components_.size(); ++i) RunDisable(*o->components_[i]);
  }
  for (SceneObject* o : tree)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      // A component whose object was never active had no OnCreate and so gets no OnDestroy.
      if (c.created_) {
        c.created_ = false;
        c.OnDestroy();
      }
    }
  // Detach from a surviving parent.
  if (Transform* p = root->transform().parent(); p && !p->object().destroyed_) std::erase(p->children_, &root->transform());
  root->transform().parent_ = nullptr;
  for (SceneObject* o : tree) {
    for (auto& c : o->components_) {
      c->destroyed_ = true;
      // Must happen before the memory is freed, or the index would keep a dangling pointer.
      UnindexComponent(*c);
      c->MarkDead();
    }
    o->MarkDead();
    o->activeInHierarchy_ = false;
    o->inWorld_ = false;
  }
  ++destructionCount_;
  // Asks the components themselves whether they are alive, so it has to run before they are freed.
  std::erase_if(pendingStart_, [&](Component* c) { return !c->alive(); });
  objectsDirty_ = true;
}

void Engine::DestroyAllObjects() {
  for (SceneObject* root : Roots()) DestroyNow(root);
  // Roots leaves out objects already flagged by Destroy and still waiting in the queue; this pass
  // takes them.
  for (SceneObject* o : objects_)
    if (o->alive()) DestroyNow(o);
  SweepRoutines();
  // objects_ must be filtered before owned_, since the test reads each object through its raw
  // pointer and the next line frees the dead ones.
  std::erase_if(objects_, [](SceneObject* o) { return !o->alive(); });
  std::erase_if(owned_, [](const std::unique_ptr<SceneObject>& o) { return !o->alive(); });
  Compact(frameList_);
  componentIndex_.Compact();
  destroyQueue_.clear();
  componentDestroyQueue_.clear();
  delayedDestroy_.clear();
}

// ---- Update lists -------------------------------------------------------------------------------

void Engine::Subscribe(Component& c) {
  // One list serves all three stepped hooks. The slot test keeps a component from being listed,
  // and stepped, twice.
  if (c.frameSlot_ >= 0 || (!c.wantsFrame_ && !c.wantsLateFrame_ && !c.wantsPhysicsStep_)) return;
  c.frameSlot_ = static_cast<int>(frameList_.items.size());
  frameList_.items.push_back(&c);
}

void Engine::Unsubscribe(Component& c) {
  if (c.frameSlot_ < 0) return;
  // Leaves a hole instead of erasing, because a step loop may be walking the list and the other
  // components' slots must stay correct.
  frameList_.items[static_cast<size_t>(c.frameSlot_)] = nullptr;
  frameList_.holes++;
  c.frameSlot_ = -1;
}

// Closes the holes and renumbers the slots: [A, null, C] becomes [A, C] and C's slot goes from 2
// to 1. It must not run inside a step loop, which would then skip entries.
void Engine::Compact(UpdateList& list) {
  if (list.holes == 0) return;
  size_t w = 0;
  for (Component* c : list.items) {
    if (!c) continue;
    c->frameSlot_ = static_cast<int>(w);
    list.items[w++] = c;
  }
  list.items.resize(w);
  list.holes = 0;
}

void Engine::RunPendingStarts() {
  // Index loop: a start may enable further components.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    // A component enabled, disabled and enabled again before its start is listed twice; started_
    // drops the second entry. One that is disabled now is dropped too, and its next OnEnable
    // queues it again.
    if (c->started_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    c->OnStart();
    // OnStart may have disabled or destroyed the component.
    if (c->isActiveAndEnabled()) Subscribe(*c);
  }
  pendingStart_.clear();
}

void Engine::RunPhysicsStepComponents() {
  // The length is fixed before the loop, so a component subscribed by a hook waits for the next
  // pass. The other step loops do the same.
  size_t n = frameList_.items.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = frameList_.items[i];
    if (c && c->wantsPhysicsStep_) c->OnPhysicsStep();
  }
}

void Engine::RunFrameSteps() {
  size_t n = frameList_.items.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = frameList_.items[i];
    if (c && c->wantsFrame_) c->OnFrame();
  }
}

void Engine::RunLateSteps() {
  size_t n = frameList_.items.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = frameList_.items[i];
    if (!c) continue;
    if (c->wantsLateFrame_) c->OnLateFrame();
    // A component that overrides none of the stepped hooks leaves the list.
    if (c->frameSlot_ >= 0 && !c->wantsFrame_ && !c->wantsLateFrame_ && !c->wantsPhysicsStep_) Unsubscribe(*c);
  }
}

// ---- Routines -----------------------------------------------------------------------------------

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine, std::string name, bool delayedCall) {
  // An empty routine or an inactive object gives an empty handle. A disabled component on an
  // active object can still start routines.
  if (!routine.valid()) return {};
  if (owner.destroyed_ || !owner.object().activeInHierarchy()) {
    LogWarning("Routine \"" + name + "\" could not start: \"" + owner.object().name() + "\" is inactive");
    return {};
  }
  auto s = NewRoutineState();
  s->id = nextRoutineId_++;
  s->owner = &owner;
  s->name = std::move(name);
  s->isDelayedCall = delayedCall;
  Routine::Handle h = routine.Release();
  // Release passes the coroutine frame to the state, and SweepRoutines destroys it later.
  h.promise().state = s.get();
  // `leaf` is the frame Resume continues, `top` the one whose end finishes the routine; at the
  // start they are the same.
  s->top = h;
  s->leaf = h;
  routines_.push_back(s);
  // Finished routines are pruned at each start, which keeps the owner's list from growing with
  // every routine it ever ran.
  std::erase_if(owner.routines_, [](const std::shared_ptr<RoutineState>& r) { return r->done || r->stopped; });
  owner.routines_.push_back(s);
  // Runs the routine up to its first wait before returning, so a short one may already be done
  // when the caller gets the handle.
  Resume(*s);
  return RoutineHandle(s);
}

void Engine::Resume(RoutineState& s) {
  if (s.done || s.stopped) return;
  // The old wait is cleared first, because the coroutine records its next one while it runs.
  s.wait = WaitKind::None;
  s.condition = nullptr;
  StopAwaiting(s);
  // A routine may start another, which resumes inside this call; the previous one is restored
  // afterwards.
  RoutineState* prev = currentRoutine_;
  currentRoutine_ = &s;
  // While this is set, SweepRoutines keeps the frame even if the routine stops itself, and
  // ResumeRoutines does not enter it again.
  s.running = true;
  s.leaf.resume();
  s.running = false;
  currentRoutine_ = prev;
  auto top = Routine::Handle::from_address(s.top.address());
  if (top.done()) {
    EndRoutine(s, false);
    // An exception stored in the promise ends this routine and is logged here, so it does not
    // break the frame loop.
    if (auto err = top.promise().error) {
      try {
        std::rethrow_exception(err);
      } catch (const std::exception& e) {
        LogError("Routine \"" + s.name + "\" on \"" + s.owner->object().name() + "\" failed: " + e.what());
      } catch (...) {
        LogError("Routine \"" + s.name + "\" on \"" + s.owner->object().name() + "\" failed");
      }
    }
  }
}

void Engine::StopRoutine(const RoutineHandle& h) {
  if (h.state() && !h.state()->done && !h.state()->stopped) EndRoutine(*h.state(), true);
}

// With byName false the name is ignored, so passing {} stops all of the owner's routines, or just
// its delayed calls with delayedOnly.
void Engine::StopRoutines(Component& owner, std::string_view name, bool byName, bool delayedOnly) {
  for (auto& s : owner.routines_) {
    if (s->done || s->stopped) continue;
    if (delayedOnly && !s->isDelayedCall) continue;
    if (byName && s->name != name) continue;
    EndRoutine(*s, true);
  }
}

bool Engine::IsRunning(const Component& owner, std::string_view name, bool delayedOnly) const {
  for (auto& s : owner.routines_) {
    if (s->done || s->stopped) continue;
    if (delayedOnly && !s->isDelayedCall) continue;
    if (s->name == name) return true;
  }
  return false;
}

// Runs after each physics step with true, and once a frame with false. Routines started during a
// pass have already run to their first wait, so they are left for the next one.
void Engine::ResumeRoutines(bool physicsPhase) {
  // The states are scattered blocks: each is asked for some routines ahead of its turn.
  constexpr size_t kAhead = 8;
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(routines_[i + kAhead].get());
    RoutineState& s = *routines_[i];
    if (s.done || s.stopped || s.running) continue;
    bool due = false;
    switch (s.wait) {
      case WaitKind::PhysicsStep:
        due = physicsPhase && physicsSteps_ >= s.resumePhysicsStep;
        break;
      case WaitKind::None:
        break;
      default:
        // resumeFrame also holds back timers: a wait whose time has come is still not resumed
        // before that frame.
        if (physicsPhase || time_.frameCount < s.resumeFrame) break;
        switch (s.wait) {
          case WaitKind::Seconds: due = time_.timeExact + kTimeSlack >= s.resumeAt; break;
          case WaitKind::RealSeconds: due = time_.unscaledTimeExact + kTimeSlack >= s.resumeAt; break;
          case WaitKind::NextFrame: due = true; break;
          // A missing condition counts as false: Until then never comes due, and While ends at the
          // first check.
          case WaitKind::Until: due = s.condition && s.condition(); break;
          case WaitKind::While: due = !s.condition || !s.condition(); break;
          case WaitKind::Routine: due = s.awaitedEnded || !s.awaited; break;
          default: break;
        }
    }
    if (due) Resume(s);
  }
}

void Engine::SweepRoutines() {
  // Frames are destroyed here, never while they run. The list is the engine's kept one, taken for
  // the sweep (a frame's destructor that sweeps again gets an empty one).
  std::vector<std::shared_ptr<RoutineState>> finished = std::move(sweptRoutines_);
  finished.clear();
  std::erase_if(routines_, [&](const std::shared_ptr<RoutineState>& s) {
    // Removed from routines_ before any frame is destroyed, since the destructors of a frame's
    // locals may call back and change that list.
    if ((s->done || s->stopped) && !s->running) {
      finished.push_back(s);
      return true;
    }
    return false;
  });
  for (auto& s : finished) {
    if (s->top) {
      s->top.destroy();
      s->top = {};
      s->leaf = {};
    }
    EndRoutine(*s, false);
    // Releases whatever the condition captured, as a RoutineHandle may keep the state itself alive
    // much longer.
    s->condition = nullptr;
    StopAwaiting(*s);
  }
  // Drops the references but keeps the capacity, so later sweeps need not allocate.
  finished.clear();
  sweptRoutines_ = std::move(finished);
}

// ---- Frame --------------------------------------------------------------------------------------

void Engine::Frame(float realDeltaTime) {
  // Written as a negation so that NaN is turned into 0 along with negative values.
  if (!(realDeltaTime >= 0)) realDeltaTime = 0;
  time_.frameCount++;
  time_.unscaledDeltaTime = realDeltaTime;
  // The clocks are summed in double and the float values derived from them; a float sum would lose
  // small steps as the run gets long.
  time_.unscaledTimeExact += realDeltaTime;
  time_.unscaledTime = static_cast<float>(time_.unscaledTimeExact);
  float scale = std::max(0.0f, time_.timeScale);
  // The cap applies before the scale: a real 0.5 s with a maximum of 0.1 and scale 2 gives 0.2 s
  // of game time, while the unscaled clock advances by 0.5.
  float gameDt = std::min(realDeltaTime, time_.maximumDeltaTime) * scale;
  time_.timeExact += gameDt;
  time_.time = static_cast<float>(time_.timeExact);
  time_.timeSinceLevelLoad = static_cast<float>(time_.timeExact - time_.levelLoadTimeExact);
  time_.deltaTime = gameDt;
  // Moves a fifth of the way to the new value each frame: from 0.010 with a frame of 0.020 it goes
  // to 0.012.
  time_.smoothDeltaTime = time_.frameCount == 1 ? gameDt : time_.smoothDeltaTime + (gameDt - time_.smoothDeltaTime) * 0.2f;

  scenes_->OnFrameStart();
  for (Subsystem* s : subsystems_) s->OnFrameBegin(*this);
  RunPendingStarts();

  float fixed = time_.fixedDeltaTime;
  if (fixed > 0) {
    time_.physicsAccumulator += gameDt;
    // Never fall into a spiral of catch-up steps after a long frame.
    int maxSteps = static_cast<int>(std::ceil(time_.maximumDeltaTime * std::max(scale, 1.0f) / fixed)) + 1;
    // With a maximum of 0.25, a step of 0.125 and scale 1 the limit is 2 + 1 = 3 steps; the extra
    // one leaves room for time carried over.
    int steps = 0;
    // The remainder carries over to the next frame: 0.3 s with a step of 0.125 makes two steps and
    // leaves 0.05.
    while (time_.physicsAccumulator + kTimeSlack >= fixed && steps < maxSteps) {
      time_.physicsAccumulator -= fixed;
      ++steps;
      time_.inPhysicsStep = true;
      // Code that reads deltaTime during a physics step gets the step length; the frame's value is
      // put back after it.
      time_.deltaTime = fixed;
      time_.fixedTime += fixed;
      RunPhysicsStepComponents();
      for (Subsystem* s : subsystems_) s->OnPhysicsStep(*this, fixed);
      // Counted before the routines resume, so a routine waiting for this step number comes due
      // now and sees the results of the world step.
      physicsSteps_++;
      ResumeRoutines(true);
      time_.inPhysicsStep = false;
      time_.deltaTime = gameDt;
      // Components enabled during this step get OnStart before the next one.
      RunPendingStarts();
    }
    // When the limit is hit, the backlog is cut to one step, so the next frame does not have to
    // catch up on all of it.
    if (steps == maxSteps) time_.physicsAccumulator = std::min(time_.physicsAccumulator, static_cast<double>(fixed));
  }

  RunPendingStarts();
  inFrameSteps_ = true;
  RunFrameSteps();
  inFrameSteps_ = false;
  // After OnFrame, so conditions see this frame's state, and before the late steps, which then see
  // what the routines did.
  ResumeRoutines(false);
  RunLateSteps();
  for (Subsystem* s : subsystems_) s->OnLateFrame(*this);
  for (Subsystem* s : subsystems_) s->OnRender(*this);
  EndOfFrame();
  for (Subsystem* s : subsystems_) s->OnFrameEnd(*this);
}

void Engine::EndOfFrame() {
  // Delayed destruction that has come due.
  for (auto it = delayedDestroy_.begin(); it != delayedDestroy_.end();) {
    if (time_.timeExact + kTimeSlack >= it->first) {
      // Destroy without a delay puts the object in destroyQueue_, and the loop below handles it in
      // this same frame.
      if (SceneObject* o = it->second.get()) Destroy(o);
      it = delayedDestroy_.erase(it);
    } else {
      ++it;
    }
  }
  // Destruction requested during the frame (a hook may destroy more: loop until settled).
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    // The queue is taken out first because the hooks below may add to it; additions are handled in
    // the next round.
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (Component* c : comps) {
      if (!c->alive()) continue;
      SceneObject& o = c->object();
      if (o.IsDestroyed()) continue;  // goes with its object
      // Unsubscribing and stopping routines already happened in Destroy, so just the hooks remain.
      if (c->liveEnabled_) {
        c->liveEnabled_ = false;
        c->OnDisable();
      }
      if (c->created_) {
        c->created_ = false;
        c->OnDestroy();
      }
      // pendingStart_ and the index hold raw pointers, so both must let go before the last erase
      // frees the component.
      std::erase_if(pendingStart_, [c](Component* p) { return p == c; });
      UnindexComponent(*c);
      c->MarkDead();
      ++destructionCount_;
      std::erase_if(o.components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& ref : objs)
      if (SceneObject* o = ref.get(); o && o->inWorld_) DestroyNow(o);
  }
  scenes_->EndOfFrame();
  SweepRoutines();
  if (objectsDirty_) {
    // As in DestroyAllObjects, objects_ is filtered while the dead objects can still be read, and
    // owned_ then frees them.
    std::erase_if(objects_, [](SceneObject* o) { return !o->alive(); });
    std::erase_if(owned_, [](const std::unique_ptr<SceneObject>& o) { return !o->alive(); });
    objectsDirty_ = false;
  }
  if (frameList_.holes > 0) Compact(frameList_);
  // Done at the end of the frame, when no step loop is walking the lists.
  componentIndex_.Compact();
}

void Engine::ResetLevelTime() {
  // Frame computes timeSinceLevelLoad from this base; the next line resets it for the rest of the
  // current frame too.
  time_.levelLoadTimeExact = time_.timeExact;
  time_.timeSinceLevelLoad = 0;
}

void Engine::NotifySceneUnload() {
  for (Subsystem* s : subsystems_) s->OnSceneUnload(*this);
}

// The name is a view, so a subsystem that needs it after the call must copy it.
void Engine::NotifySceneLoaded(std::string_view sceneName) {
  for (Subsystem* s : subsystems_) s->OnSceneLoaded(*this, sceneName);
}

}  // namespace fl
