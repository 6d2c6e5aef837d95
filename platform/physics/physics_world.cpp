/*
 * Connects collider, rigidbody and joint components with the simulation in phys::World. A physics
 * step pushes component changes in, advances the simulation, writes moved poses back to the
 * transforms and then delivers contact and trigger events. Components sit in flat lists and know
 * their own index, so removal moves the last entry into the gap. The world's user pointers lead
 * back to components, which therefore have to be removed before they are freed. Handlers may
 * change the world during delivery, so the ends they cause wait until the current event is done.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/core/stable_sort.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain_collider.h"

namespace fl {

namespace {

phys::Pose WorldPose(const Transform& t) { return {t.position(), t.rotation()}; }

// Pose of `t` in the frame of `body` (unscaled: bodies ignore scale).
phys::Pose LocalPose(const Transform& t, const Transform& body) {
  // The inverse rotation turns a world offset into the body's frame: with an unrotated body at (1,
  // 0, 0), an object at (3, 0, 0) gets the local position (2, 0, 0). Normalising keeps the product
  // of two rounded quaternions at unit length.
  Quaternion inv = Quaternion::Inverse(body.rotation());
  return {inv * (t.position() - body.position()), Quaternion::Normalize(inv * t.rotation())};
}

// A local pose recomputed after its body moved differs from the old one by rounding alone; this
// tolerance keeps such noise from being pushed to the world as a move.
bool NearlySame(const phys::Pose& a, const phys::Pose& b) {
  constexpr float kPos = 1e-5f, kRot = 1e-6f;
  Vector3 d = a.position - b.position;
  if (std::fabs(d.x) > kPos || std::fabs(d.y) > kPos || std::fabs(d.z) > kPos) return false;
  // The absolute value is needed because q and -q are the same rotation, with a dot product of -1.
  return std::fabs(Quaternion::Dot(a.rotation, b.rotation)) > 1.0f - kRot;
}

// Packs the first index into the high 32 bits and the second into the low ones: indices 2 and 5
// give 0x200000005. The order counts, so (5, 2) is a different key, and a begin and its end match
// only when they name the pair in the same order.
uint64_t PairKey(phys::ColliderId a, phys::ColliderId b) { return (uint64_t(a.index) << 32) | b.index; }

// Fallback meshes for MeshCollider assets until a service with real mesh assets takes over.
std::shared_ptr<TriangleMesh> BuiltInMesh(const std::string& name, std::string& error) {
  auto m = std::make_shared<TriangleMesh>();
  // A quad a b c d (in order around its edge) as two triangles facing `front`.
  auto quad = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 front) {
    // Swapping b and d reverses the way round the edge and so turns both triangles over. For the
    // plane, b - a is (0, 0, 10) and c - a is (10, 0, 10), whose cross product (0, 100, 0) already
    // points up, so nothing is swapped.
    if (Vector3::Dot(Vector3::Cross(b - a, c - a), front) < 0) std::swap(b, d);
    uint32_t base = uint32_t(m->vertices.size());
    m->vertices.insert(m->vertices.end(), {a, b, c, d});
    // Both triangles share the diagonal from a to c: a second quad, with base 4, adds 4, 5, 6 and
    // 4, 6, 7.
    m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  };
  if (name == "Plane") {
    quad({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0, 1, 0});
  } else if (name == "Quad") {
    quad({-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0, -1});
  } else if (name == "Cube") {
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis)
      for (float side : {-1.0f, 1.0f}) {
        // Corners of the face at `side` along `axis`, in order around it.
        Vector3 corner[4];
        // The two remaining axes follow `axis` cyclically: for axis 1, us goes to z (index 2) and
        // vs to x (index 0). The four pairs walk round the square without crossing it, as quad
        // requires.
        const float us[4] = {-h, -h, h, h}, vs[4] = {-h, h, h, -h};
        for (int k = 0; k < 4; ++k) {
          Vector3 p;
          p[axis] = side * h;
          p[(axis + 1) % 3] = us[k];
          p[(axis + 2) % 3] = vs[k];
          corner[k] = p;
        }
        Vector3 front;
        front[axis] = side;
        quad(corner[0], corner[1], corner[2], corner[3], front);
      }
  } else {
    error = "unknown mesh \"" + name + "\" (built-in meshes: Cube, Plane, Quad)";
    return nullptr;
  }
  return m;
}

// Settings take effect as they are read, so when a later key fails, the values before it are
// already in force. Layer pairs are only switched to ignored here; leaving a pair out does not
// make it collide again.
bool ReadSettings(PhysicsWorld& w, const Value& v, std::string& err) {
  if (!v.IsObject()) {
    err = "expected an object";
    return false;
  }
  for (auto& [key, val] : v.AsObject()) {
    if (key == "gravity") {
      FieldContext ctx;
      Vector3 g;
      if (!FieldCodec<Vector3>::Read(val, g, ctx)) {
        err = "gravity: " + ctx.error;
        return false;
      }
      w.SetGravity(g);
    } else if (key == "ignoreLayerCollisions") {
      if (!val.IsArray()) {
        err = "ignoreLayerCollisions: expected an array of layer pairs [a, b]";
        return false;
      }
      for (const Value& pair : val.AsArray()) {
        const Value::Array* p = pair.IsArray() ? &pair.AsArray() : nullptr;
        auto layerOk = [](const Value& l) {
          // The floor test rejects fractions such as 3.5, which the conversion to int below would
          // otherwise cut to 3 without a word.
          return l.IsNumber() && l.AsNumber() >= 0 && l.AsNumber() <= 31 && l.AsNumber() == std::floor(l.AsNumber());
        };
        if (!p || p->size() != 2 || !layerOk((*p)[0]) || !layerOk((*p)[1])) {
          err = "ignoreLayerCollisions: expected pairs of layers 0..31, got " + pair.ToJson();
          return false;
        }
        w.IgnoreLayerCollision(int((*p)[0].AsNumber()), int((*p)[1].AsNumber()), true);
      }
    } else {
      err = "unknown key \"" + key + "\" (physics settings are gravity and ignoreLayerCollisions)";
      return false;
    }
  }
  return true;
}

// Calls `f` on every live component of an active object.
template <class F>
void ForEachComponent(SceneObject& o, F&& f) {
  // Whether the object is active is asked once, before the first call, so a handler that
  // deactivates it does not stop the remaining components from hearing the event. The loop uses an
  // index and reads the size each round because a handler may add components, which could
  // invalidate an iterator.
  if (!o.activeInHierarchy() || o.IsDestroyed()) return;
  for (size_t i = 0; i < o.components().size(); ++i) {
    Component* c = o.components()[i].get();
    if (!c->IsDestroyed()) f(*c);
  }
}

// The objects that hear about a collider's pairs: its own, and its rigidbody's if different.
struct Side {
  Collider* collider;
  Rigidbody* body;
  SceneObject* object;
  SceneObject* bodyObject;
};

Side SideOf(Collider& c) {
  Rigidbody* rb = c.attachedRigidbody();
  // Stays null when the body is on the collider's own object; otherwise Tell would call the same
  // components twice.
  SceneObject* bo = rb && &rb->object() != &c.object() ? &rb->object() : nullptr;
  return {&c, rb, &c.object(), bo};
}

template <class F>
void Tell(const Side& s, F&& f) {
  ForEachComponent(*s.object, f);
  if (s.bodyObject) ForEachComponent(*s.bodyObject, f);
}

}  // namespace

FL_SERVICE_INSTALLER(Physics, [](Engine& engine, const RunConfig&) { PhysicsWorld::Install(engine); })

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {}

PhysicsWorld::~PhysicsWorld() {
  // Components may outlive the world. With world_ cleared, the later OnDisable, OnDestroy and
  // destructor of a collider or joint do nothing instead of reaching into a destroyed world.
  for (Collider* c : colliders_) {
    c->world_ = nullptr;
    c->id_ = {};
    c->registry_ = SIZE_MAX;
  }
  for (Rigidbody* b : bodies_) {
    b->world_ = nullptr;
    b->id_ = {};
    b->registry_ = SIZE_MAX;
  }
  for (Joint* j : joints_) {
    j->world_ = nullptr;
    j->id_ = {};
    j->registry_ = SIZE_MAX;
  }
}

PhysicsWorld& PhysicsWorld::Install(Engine& engine) {
  // A repeated call returns the installed world, so neither the service nor its settings reader is
  // registered twice.
  if (PhysicsWorld* existing = engine.Find<PhysicsWorld>()) return *existing;
  PhysicsWorld& w = EngineLoop::Of(engine).AddService(std::make_unique<PhysicsWorld>(engine));
  EngineLoop::Of(engine).AddAlias<Physics>(w);
  engine.scenes().RegisterSettings("physics", [&w](const Value& v, std::string& err) { return ReadSettings(w, v, err); });
  // A mesh loader that is already set is kept; the built-in names serve only when there is none.
  if (!engine.assets().HasLoader(typeid(TriangleMesh)))
    engine.assets().SetLoader<TriangleMesh>(std::function<std::shared_ptr<TriangleMesh>(const std::string&, std::string&)>(BuiltInMesh));
  return w;
}

PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
  // Installs the world on first use, so a component can be enabled before anything else has asked
  // for physics.
  if (PhysicsWorld* w = engine.Find<PhysicsWorld>()) return *w;
  return Install(engine);
}

// ---------------------------------------------------------------------------------------------
// Colliders

void PhysicsWorld::EnsureHandle(Collider& c) {
  // Creates the world's collider on first need and records everything it was given as applied, so
  // that the next sync finds no difference. It is separate from enabling because IgnoreCollision
  // needs a handle for colliders that have not been enabled yet. With a handle in place, only the
  // back pointer is set.
  c.world_ = this;
  if (c.id_) return;
  phys::ColliderDesc d;
  d.shape = c.MakeShape();
  d.shape.scale = c.transform().lossyScale();
  d.pose = WorldPose(c.transform());
  d.layer = uint32_t(c.object().layer());
  d.isTrigger = c.isTrigger;
  d.material = c.material;
  d.user = &c;
  c.id_ = world_.CreateCollider(d);
  // The handle starts switched off; EnableCollider turns it on once body and pose are settled.
  world_.SetColliderEnabled(c.id_, false);
  c.appliedShape_ = d.shape;
  c.appliedMaterial_ = d.material;
  c.appliedLayer_ = c.object().layer();
  c.appliedTrigger_ = c.isTrigger;
  c.appliedLocal_ = d.pose;
  c.seenVersion_ = c.transform().version();
  c.seenParent_ = c.transform().parent();
  c.live_ = false;
  c.registry_ = colliders_.size();
  colliders_.push_back(&c);
  // Runs parallel to colliders_: the same index holds the number of the last sync pass in which a
  // body polled that collider, so both lists must grow and shrink together.
  colliderPolled_.push_back(0);
}

void PhysicsWorld::EnableCollider(Collider& c) {
  // Dropping the cached data makes MakeShape read the fields again, which is how disabling and
  // enabling picks up edited triangles. It has to happen before EnsureHandle, which may already
  // build the shape.
  if (auto* m = dynamic_cast<MeshCollider*>(&c)) m->fromFields_.reset();
  if (auto* t = dynamic_cast<TerrainCollider*>(&c)) t->fromFields_.reset();
  EnsureHandle(c);
  if (c.live_) return;
  c.live_ = true;
  // The body comes first because it decides the frame in which SyncCollider computes the pose.
  ResolveBody(c);
  c.seenVersion_ = 0;  // re-read the pose and fields now
  SyncCollider(c);
  // Switched on last, so the collider enters the world with its current shape, body and pose and
  // not with those from when it was disabled.
  world_.SetColliderEnabled(c.id_, true);
  // Takes back the mark left by DisableCollider, so a collider that handlers switch off and on
  // again can receive the rest of this delivery.
  switchedOff_.erase(&c);
}

void PhysicsWorld::DisableCollider(Collider& c) {
  if (!c.id_ || !c.live_) return;
  // Cleared before the ends are told, so a handler that disables the same collider again returns
  // at the check above.
  c.live_ = false;
  if (delivering_) switchedOff_.insert(&c);
  std::vector<phys::PairEvent> ended;
  world_.SetColliderEnabled(c.id_, false, &ended);
  DeliverEnded(ended);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  if (c.registry_ == SIZE_MAX) return;
  // Outside a delivery, the ends are told here while the handle still leads to this collider;
  // DeliverOne drops events whose handle no longer does, so destroying it first would lose them.
  DisableCollider(c);
  world_.DestroyCollider(c.id_);
  if (c.polledBy_) LinkOwnCollider(c.polledBy_, nullptr);
  // Fills the gap with the last entry: removing index 1 of five moves the collider at index 4 to 1
  // and tells it so. The list therefore does not keep its order.
  Collider* last = colliders_.back();
  colliders_[c.registry_] = last;
  colliderPolled_[c.registry_] = colliderPolled_.back();
  last->registry_ = c.registry_;
  colliders_.pop_back();
  colliderPolled_.pop_back();
  switchedOff_.erase(&c);
  // Has to come after the move above: when this collider is itself the last entry, that step
  // writes its old index back.
  c.registry_ = SIZE_MAX;
  c.id_ = {};
  c.body_ = nullptr;
  c.onBodyObject_ = false;
  c.live_ = false;
}

// Attaches the collider to the nearest rigidbody with a body on its object or an ancestor, or
// makes it static.
void PhysicsWorld::ResolveBody(Collider& c) {
  Rigidbody* rb = nullptr;
  // The search goes on past a Rigidbody that has no body at the moment, so a collider below a
  // disabled one can join a body further up.
  for (Transform* t = &c.transform(); t && !rb; t = t->parent())
    if (Rigidbody* r = t->object().GetComponent<Rigidbody>(); r && r->id_) rb = r;
  c.seenParent_ = c.transform().parent();
  // With the same body, the attachment stands; a change of pose relative to it is left to
  // SyncCollider.
  if (rb == c.body_) return;
  if (rb) {
    // On the body's own object the local pose is exactly the identity, free of the rounding that
    // LocalPose would bring in.
    phys::Pose local = &rb->object() == &c.object() ? phys::Pose{} : LocalPose(c.transform(), rb->transform());
    world_.AttachCollider(c.id_, rb->id_, local);
    c.appliedLocal_ = local;
  } else {
    phys::Pose pose = WorldPose(c.transform());
    world_.DetachCollider(c.id_, pose);
    c.appliedLocal_ = pose;
  }
  c.body_ = rb;
  c.onBodyObject_ = rb && &rb->object() == &c.object();
  // A poll link from before belongs to the earlier body, so it is cut before a new one is made.
  if (c.polledBy_) LinkOwnCollider(c.polledBy_, nullptr);
  // A body polls one collider of its own object. Further ones on that object find ownCollider_
  // taken and go through the colliders' loop in SyncTransforms.
  if (c.onBodyObject_ && !rb->ownCollider_) LinkOwnCollider(rb, &c);
}

void PhysicsWorld::LinkOwnCollider(Rigidbody* rb, Collider* c) {
  // The link is a pair of pointers that must agree, so both old partners are released before the
  // new ones are set; otherwise a third component would go on pointing at one of the two. A null
  // `c` just cuts the body's link.
  if (rb && rb->ownCollider_) rb->ownCollider_->polledBy_ = nullptr;
  if (c && c->polledBy_) c->polledBy_->ownCollider_ = nullptr;
  if (rb) rb->ownCollider_ = c;
  if (c) c->polledBy_ = rb;
}

// True when SyncCollider has nothing to push for the collider at its transform's `version` but
// a pose its body carries: shape and scale, layer, trigger and material as applied, and either
// unmoved or on its body's own object. The one test of both SyncCollider and PollWithBody.
bool PhysicsWorld::ColliderInSync(const Collider& c, uint64_t version) const {
  bool moved = version != c.seenVersion_;
  // Scale is read only after a version change, which relies on each change of scale giving the
  // transform a new version. A moved collider passes only if its body carries the pose and the
  // scale stayed the same, since a new scale needs a new shape.
  if (moved && (!c.onBodyObject_ || !(c.transform().lossyScale() == c.appliedShape_.scale))) return false;
  return c.ShapeIs(c.appliedShape_) && c.object().layer() == c.appliedLayer_ && c.isTrigger == c.appliedTrigger_ &&
         c.material == c.appliedMaterial_;
}

// SyncCollider for a collider on its body's own object, while the body's transform is at hand:
// true when nothing but its pose moved (which its body carries); anything else is left to
// SyncCollider, which then still sees it unsynced.
bool PhysicsWorld::PollWithBody(Collider& c, uint64_t version) {
  // A new parent can mean a different body, and only SyncCollider resolves that.
  if (!c.live_ || !c.onBodyObject_ || c.transform().parent() != c.seenParent_) return false;
  if (!ColliderInSync(c, version)) return false;
  c.seenVersion_ = version;
  return true;
}

// Pushes what changed on the collider (fields, layer, pose, scale, parent) to the world.
void PhysicsWorld::SyncCollider(Collider& c) {
  Transform& t = c.transform();
  // Done before anything is compared, because the attachment decides whether the pose is relative
  // to a body or to the world.
  if (t.parent() != c.seenParent_) ResolveBody(c);
  uint64_t version = t.version();
  if (ColliderInSync(c, version)) {
    c.seenVersion_ = version;
    return;
  }
  bool moved = version != c.seenVersion_;
  Vector3 scale = moved ? t.lossyScale() : c.appliedShape_.scale;
  if (!(scale == c.appliedShape_.scale) || !c.ShapeIs(c.appliedShape_)) {
    phys::Shape shape = c.MakeShape();
    shape.scale = scale;
    world_.SetColliderShape(c.id_, shape);
    c.appliedShape_ = shape;
  }
  if (moved) {
    c.seenVersion_ = version;
    // On the body's own object the local pose remains the identity however the object moves, so
    // there is no pose to push.
    if (!c.onBodyObject_) {
      phys::Pose pose = c.body_ ? LocalPose(t, c.body_->transform()) : WorldPose(t);
      // Compares with the pose last pushed, not the one last seen, so a series of tiny moves adds
      // up and is pushed once it passes the tolerance.
      if (!NearlySame(pose, c.appliedLocal_)) {
        world_.SetColliderPose(c.id_, pose);
        c.appliedLocal_ = pose;
      }
    }
  }
  if (c.object().layer() != c.appliedLayer_) {
    world_.SetColliderLayer(c.id_, uint32_t(c.object().layer()));
    c.appliedLayer_ = c.object().layer();
  }
  if (c.isTrigger != c.appliedTrigger_) {
    std::vector<phys::PairEvent> ended;
    world_.SetColliderTrigger(c.id_, c.isTrigger, &ended);
    // Recorded before the ends are told, so a handler that calls SyncTransforms does not find the
    // same switch still to be made.
    c.appliedTrigger_ = c.isTrigger;
    DeliverEnded(ended);
  }
  if (!(c.material == c.appliedMaterial_)) {
    world_.SetColliderMaterial(c.id_, c.material);
    c.appliedMaterial_ = c.material;
  }
}

// ---------------------------------------------------------------------------------------------
// Rigidbodies

void PhysicsWorld::EnableBody(Rigidbody& rb) {
  rb.world_ = this;
  // A body that exists is left alone; changed fields are a matter for the sync.
  if (rb.id_) return;
  phys::BodyDesc d;
  d.pose = WorldPose(rb.transform());
  // A mass of zero or less becomes 1e-7, so the body has a positive mass to divide by, and
  // negative drag becomes zero.
  d.mass = std::max(rb.mass, 1e-7f);
  d.drag = std::max(rb.drag, 0.0f);
  d.angularDrag = std::max(rb.angularDrag, 0.0f);
  d.useGravity = rb.useGravity;
  d.isKinematic = rb.isKinematic;
  d.constraints = rb.EffectiveConstraints();
  d.maxAngularVelocity = rb.maxAngularVelocity;
  d.user = &rb;
  rb.id_ = world_.CreateBody(d);
  if (rb.group_) world_.SetBodyGroup(rb.id_, reinterpret_cast<uintptr_t>(rb.group_));
  // Tells joints that this is a new body: Joint::Refresh compares the count and rebuilds a joint
  // made for the earlier one.
  rb.epoch_++;
  // Records the field as it stands, not the clamped value: a mass of 0 is remembered as 0 although
  // the body was given 1e-7.
  rb.appliedMass_ = rb.mass;
  rb.appliedDrag_ = rb.drag;
  rb.appliedAngularDrag_ = rb.angularDrag;
  rb.appliedGravity_ = rb.useGravity;
  rb.appliedKinematic_ = rb.isKinematic;
  rb.appliedConstraints_ = d.constraints;
  rb.appliedMaxAngular_ = rb.maxAngularVelocity;
  rb.seenVersion_ = rb.transform().version();
  // DisableBody leaves the entry in the list, so a body enabled again must not be added a second
  // time.
  if (rb.registry_ == SIZE_MAX) {
    rb.registry_ = bodies_.size();
    bodies_.push_back(&rb);
  }
  // Live colliders below may now have a nearer body than before. Each one searches upwards for
  // itself, so those under a deeper body stay with that one. This works only after id_ is set,
  // since ResolveBody passes over a Rigidbody without a body.
  for (Collider* c : rb.object().GetComponentsInChildren<Collider>(false))
    if (c->live_) ResolveBody(*c);
}

void PhysicsWorld::DisableBody(Rigidbody& rb) {
  if (!rb.id_) return;
  if (rb.ownCollider_) LinkOwnCollider(&rb, nullptr);
  // The handle is kept for the destruction at the end but cleared on the component now, so that
  // ResolveBody passes over this Rigidbody when its colliders look for another.
  phys::BodyId id = rb.id_;
  rb.id_ = {};
  // Its colliders move to the next body up the hierarchy, or become static.
  for (Collider* c : rb.object().GetComponentsInChildren<Collider>(true)) {
    // Colliders below that belong to another body are not touched.
    if (c->body_ != &rb) continue;
    // The collider first becomes static where it stands, and a live one then looks for the next
    // body. A disabled one stays static until EnableCollider resolves it again.
    world_.DetachCollider(c->id_, WorldPose(c->transform()));
    c->body_ = nullptr;
    c->onBodyObject_ = false;
    c->appliedLocal_ = WorldPose(c->transform());
    if (c->live_) ResolveBody(*c);
  }
  world_.DestroyBody(id);
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
  // The colliders are handed on first, while the tree can still be walked; ForgetBody then only
  // has to take the entry out of the list.
  DisableBody(rb);
  ForgetBody(rb);
}

// Drops the body without looking at the object tree (which may be half torn down).
void PhysicsWorld::ForgetBody(Rigidbody& rb) {
  if (rb.ownCollider_) LinkOwnCollider(&rb, nullptr);
  if (rb.id_) world_.DestroyBody(rb.id_);
  rb.id_ = {};
  if (rb.registry_ == SIZE_MAX) return;
  // The same swap with the last entry as for colliders; the index is cleared after it in case this
  // body is the last one.
  Rigidbody* last = bodies_.back();
  bodies_[rb.registry_] = last;
  last->registry_ = rb.registry_;
  bodies_.pop_back();
  rb.registry_ = SIZE_MAX;
}

// ---------------------------------------------------------------------------------------------
// Joints

void PhysicsWorld::AddJoint(Joint& j) {
  j.world_ = this;
  if (j.registry_ == SIZE_MAX) {
    j.registry_ = joints_.size();
    joints_.push_back(&j);
  }
  // Tries to build the joint at once. If a needed body does not exist yet, Refresh leaves it
  // unbuilt and the next sync tries again.
  j.Refresh();
}

void PhysicsWorld::RemoveJoint(Joint& j) {
  j.Drop();
  if (j.registry_ == SIZE_MAX) return;
  Joint* last = joints_.back();
  joints_[j.registry_] = last;
  last->registry_ = j.registry_;
  joints_.pop_back();
  j.registry_ = SIZE_MAX;
}

// ---------------------------------------------------------------------------------------------
// Stepping

void PhysicsWorld::SyncTransforms() {
  // Thousands of components and their objects lie scattered on the heap; each loop asks for them
  // a few entries before it reads them (the component first, its object once the component has
  // arrived), so that the memory latency overlaps.
  // A component's first line holds its object; the fields the sync reads start at its third.
  auto prefetchComponent = [](const Component* c, int lines) {
    auto* p = reinterpret_cast<const char*>(c);
    // A prefetch is a hint that does not fault, so lines beyond the end of a smaller component do
    // no harm.
    __builtin_prefetch(p);
    for (int line = 2; line < lines; ++line) __builtin_prefetch(p + 64 * line);
  };
  // The object's layer sits just before its transform.
  auto prefetchTransform = [](const Component* c) {
    auto* p = reinterpret_cast<const char*>(&c->transform());
    // Covers the 64 bytes before the transform and the 192 from its start.
    for (int line = -1; line < 3; ++line) __builtin_prefetch(p + 64 * line);
  };
  posed_.clear();
  // A body's collider on its own object is polled here, with the transform at hand; the
  // colliders' loop below skips the colliders polled in this pass.
  uint32_t pass = ++syncPass_;
  for (size_t i = 0; i < bodies_.size(); ++i) {
    if (i + 16 < bodies_.size()) prefetchComponent(bodies_[i + 16], 4);
    if (i + 8 < bodies_.size()) {
      prefetchTransform(bodies_[i + 8]);
      if (const Collider* own = bodies_[i + 8]->ownCollider_) prefetchComponent(own, 6);
    }
    Rigidbody& rb = *bodies_[i];
    // A body skipped here does not mark its collider as polled, so the colliders' loop below still
    // syncs that one.
    if (!rb.Apply()) continue;
    uint64_t v = rb.transform().version();
    // A version not seen before means that code moved the object: WriteBack records the versions
    // its own writes lead to, so poses that came out of the simulation are not pushed back in.
    if (v != rb.seenVersion_) {
      posed_.push_back({rb.id_, WorldPose(rb.transform())});
      rb.seenVersion_ = v;
    }
    // Marked only when the poll settled everything; a changed field or scale leaves the mark old
    // and SyncCollider does the work below.
    if (Collider* own = rb.ownCollider_; own && PollWithBody(*own, v)) colliderPolled_[own->registry_] = pass;
  }
  world_.SetBodyPoses(posed_);
  // Handlers of ends delivered here may add or remove colliders: the size is read every time.
  for (size_t i = 0; i < colliders_.size(); ++i) {
    if (i + 16 < colliders_.size() && colliderPolled_[i + 16] != pass)
      prefetchComponent(colliders_[i + 16], 6);  // to a shape's fields
    if (i + 8 < colliders_.size() && colliderPolled_[i + 8] != pass) prefetchTransform(colliders_[i + 8]);
    // live_ is read when the collider's turn comes, because a handler called earlier in this loop
    // may have disabled it.
    if (colliderPolled_[i] != pass && colliders_[i]->live_) SyncCollider(*colliders_[i]);
  }
  // Joints follow the bodies, so one that is made or rebuilt here starts from the poses just
  // pushed.
  for (size_t i = 0; i < joints_.size(); ++i) joints_[i]->Refresh();
}

void PhysicsWorld::OnPhysicsStep(Engine&, float dt) {
  // The order matters: changes made by code since the last step must be in the world before it
  // advances, and handlers run last so that they see this step's poses on the transforms.
  SyncTransforms();
  world_.Step(dt);
  WriteBack();
  DeliverEvents();
}

void PhysicsWorld::WriteBack() {
  moved_ = world_.MovedBodies();
  // Parents before children, so that a child's world pose is set against its parent's new one.
  auto depth = [](const phys::MovedBody& m) {
    int d = 0;
    for (Transform* t = static_cast<Rigidbody*>(m.user)->transform().parent(); t; t = t->parent()) ++d;
    return d;
  };
  // Depth only matters when a moved body has a parent: a root has depth 0 and its child 1, so the
  // root is written first. If the child were written first, moving the root afterwards would carry
  // it away from its simulated pose. Without any parents the sort is skipped.
  bool nested = false;
  for (const auto& m : moved_)
    if (static_cast<Rigidbody*>(m.user)->transform().parent()) nested = true;
  if (nested)
    StableSort(moved_, movedScratch_, [&](const phys::MovedBody& a, const phys::MovedBody& b) { return depth(a) < depth(b); });
  for (const auto& m : moved_) static_cast<Rigidbody*>(m.user)->transform().SetPositionAndRotation(m.pose.position, m.pose.rotation);
  // A second loop, because writing one body's pose can also change the version of a body below it.
  // Versions read in the first loop could be out of date, and the next sync would take the
  // simulation's own motion for a change made by code.
  for (const auto& m : moved_) {
    auto* rb = static_cast<Rigidbody*>(m.user);
    rb->seenVersion_ = rb->transform().version();
  }
}

void PhysicsWorld::DeliverEvents() {
  const std::vector<phys::PairEvent>& events = world_.Events();
  if (events.empty()) return;
  const std::vector<phys::ContactPointData>& points = world_.EventPoints();
  delivering_ = true;
  switchedOff_.clear();
  pendingBegins_.clear();
  if (pendingBegins_.capacity() < 64) pendingBegins_.reserve(64);  // room for a busy step from the start
  // Collects the begins not yet told. Suppose the begin of pair (2, 5) is waiting and a handler of
  // an earlier event disables collider 5: DeliverEnded finds the key here and drops the end, and
  // DeliverOne drops the begin because the collider is no longer live. Neither side hears of a
  // touch that it was never told had started.
  for (const phys::PairEvent& e : events)
    if (e.type == phys::EventType::TriggerEnter || e.type == phys::EventType::ContactBegin)
      pendingBegins_.push_back(PairKey(e.a, e.b));
  // Sorted and without duplicates, so that lookups can use binary search and a single erase clears
  // a pair.
  std::sort(pendingBegins_.begin(), pendingBegins_.end());
  pendingBegins_.erase(std::unique(pendingBegins_.begin(), pendingBegins_.end()), pendingBegins_.end());
  for (size_t i = 0; i < events.size(); ++i) {
    const phys::PairEvent& e = events[i];
    bool begin = e.type == phys::EventType::TriggerEnter || e.type == phys::EventType::ContactBegin;
    if (begin) {
      auto sent = std::lower_bound(pendingBegins_.begin(), pendingBegins_.end(), PairKey(e.a, e.b));
      // Taken out before the handlers run: if one of them ends this very pair, the end is then
      // queued instead of dropped, since the begin is being told.
      if (sent != pendingBegins_.end() && *sent == PairKey(e.a, e.b)) pendingBegins_.erase(sent);
    }
    DeliverOne(e, e.pointCount ? &points[e.firstPoint] : nullptr, false);
    // Ends caused by the handlers of this event (which may cause more).
    for (size_t k = 0; k < deferredEnds_.size(); ++k) {
      // A copy, because handlers may append to deferredEnds_ and so move its storage.
      phys::PairEvent end = deferredEnds_[k];
      DeliverOne(end, nullptr, true);
    }
    deferredEnds_.clear();
  }
  delivering_ = false;
  switchedOff_.clear();
  pendingBegins_.clear();
}

void PhysicsWorld::DeliverEnded(const std::vector<phys::PairEvent>& ended) {
  for (const phys::PairEvent& e : ended) {
    // The pair's begin is still waiting in this delivery: it will be dropped, so is its end.
    if (delivering_ && std::binary_search(pendingBegins_.begin(), pendingBegins_.end(), PairKey(e.a, e.b))) continue;
    // During a delivery the end waits until the current event has reached both sides; otherwise
    // the second side could hear of the end before the begin. Outside one it is told at once.
    if (delivering_)
      deferredEnds_.push_back(e);
    else
      DeliverOne(e, nullptr, true);
  }
}

void PhysicsWorld::DeliverOne(const phys::PairEvent& e, const phys::ContactPointData* points, bool ending) {
  auto* a = static_cast<Collider*>(e.userA);
  auto* b = static_cast<Collider*>(e.userB);
  // Both colliders must still be the ones the world knows (not destroyed since).
  if (world_.ColliderUser(e.a) != a || world_.ColliderUser(e.b) != b) return;
  bool isEnd = e.type == phys::EventType::TriggerExit || e.type == phys::EventType::ContactEnd;
  // Begins and stays are dropped when a handler has meanwhile switched off or destroyed one of the
  // two. Ends go through, because the other side has to learn that the touch is over even though
  // its partner is no longer live.
  if (!isEnd && !ending) {
    if (!a->live_ || !b->live_ || switchedOff_.count(a) || switchedOff_.count(b)) return;
    if (a->object().IsDestroyed() || b->object().IsDestroyed()) return;
  }
  Side sa = SideOf(*a), sb = SideOf(*b);
  switch (e.type) {
    case phys::EventType::TriggerEnter:
      Tell(sa, [&](Component& c) { c.OnTriggerEnter(*b); });
      Tell(sb, [&](Component& c) { c.OnTriggerEnter(*a); });
      return;
    case phys::EventType::TriggerStay:
      Tell(sa, [&](Component& c) { c.OnTriggerStay(*b); });
      Tell(sb, [&](Component& c) { c.OnTriggerStay(*a); });
      return;
    case phys::EventType::TriggerExit:
      Tell(sa, [&](Component& c) { c.OnTriggerExit(*b); });
      Tell(sb, [&](Component& c) { c.OnTriggerExit(*a); });
      return;
    // Contact events go on below, since they need the point lists that triggers do without.
    default:
      break;
  }
  // Contacts: a's view first (normals towards a), then b's (flipped). A pair rarely has more than
  // a manifold's four points: those fit on the stack, so a delivery allocates nothing.
  constexpr uint32_t kStackPoints = 16;
  ContactPoint stackA[kStackPoints], stackB[kStackPoints];
  std::vector<ContactPoint> heapA, heapB;
  uint32_t count = points ? e.pointCount : 0;
  // Sixteen points still fit the stack arrays; with seventeen both views move to the heap.
  if (count > kStackPoints) {
    heapA.resize(count);
    heapB.resize(count);
  }
  ContactPoint* pointsA = count > kStackPoints ? heapA.data() : stackA;
  ContactPoint* pointsB = count > kStackPoints ? heapB.data() : stackB;
  for (uint32_t k = 0; k < count; ++k) {
    pointsA[k] = {points[k].point, points[k].normal, points[k].separation, a, b};
    pointsB[k] = {points[k].point, -points[k].normal, points[k].separation, b, a};
  }
  // The spans look into arrays local to this call, so a handler that wants to keep points has to
  // copy them.
  Contact ca{a, b, sa.body, sb.body, e.relativeVelocity, std::span<const ContactPoint>(pointsA, count)};
  // Each side gets the velocity from its own view: if a moves at 3 m/s along x against a still b,
  // a is told 3 and b is told -3.
  Contact cb{b, a, sb.body, sa.body, -e.relativeVelocity, std::span<const ContactPoint>(pointsB, count)};
  switch (e.type) {
    case phys::EventType::ContactBegin:
      Tell(sa, [&](Component& c) { c.OnContactBegin(ca); });
      Tell(sb, [&](Component& c) { c.OnContactBegin(cb); });
      break;
    case phys::EventType::ContactStay:
      Tell(sa, [&](Component& c) { c.OnContactStay(ca); });
      Tell(sb, [&](Component& c) { c.OnContactStay(cb); });
      break;
    case phys::EventType::ContactEnd:
      Tell(sa, [&](Component& c) { c.OnContactEnd(ca); });
      Tell(sb, [&](Component& c) { c.OnContactEnd(cb); });
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Queries and switches

RaycastHit PhysicsWorld::ToHit(const phys::Hit& h) const {
  RaycastHit r;
  // The casts are valid because EnsureHandle stores exactly a Collider pointer as the user pointer
  // and EnableBody exactly a Rigidbody pointer; storing another type there could yield a wrong
  // address here.
  r.collider = static_cast<Collider*>(h.colliderUser);
  r.rigidbody = static_cast<Rigidbody*>(h.bodyUser);
  r.transform = r.rigidbody ? &r.rigidbody->transform() : &r.collider->transform();
  r.point = h.point;
  r.normal = h.normal;
  r.distance = h.distance;
  return r;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const RaycastQuery& q) const {
  auto h = world_.Raycast(q);
  if (!h) return std::nullopt;
  return ToHit(*h);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const RaycastQuery& q) const {
  std::vector<RaycastHit> out;
  for (const phys::Hit& h : world_.RaycastAll(q)) out.push_back(ToHit(h));
  return out;
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(const SphereCastQuery& q) const {
  auto h = world_.SphereCast(q);
  if (!h) return std::nullopt;
  return ToHit(*h);
}

std::optional<RaycastHit> PhysicsWorld::CapsuleCast(const CapsuleCastQuery& q) const {
  auto h = world_.CapsuleCast(q);
  if (!h) return std::nullopt;
  return ToHit(*h);
}

bool PhysicsWorld::CheckCapsule(const CapsuleCheck& q) const { return world_.CheckCapsule(q); }
bool PhysicsWorld::CheckSphere(const SphereCheck& q) const { return world_.CheckSphere(q); }

std::vector<Collider*> PhysicsWorld::OverlapSphere(const SphereCheck& q) const {
  std::vector<Collider*> out;
  // Turns the handles into components and keeps the order in which the world returned them.
  for (phys::ColliderId id : world_.OverlapSphere(q)) out.push_back(static_cast<Collider*>(world_.ColliderUser(id)));
  return out;
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  // Layers are bits of a 32-bit mask, so 31 is the highest; a pair outside the range is logged and
  // changes nothing.
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    LogError("IgnoreLayerCollision: layers must be 0..31, got " + std::to_string(a) + " and " + std::to_string(b));
    return;
  }
  world_.IgnoreLayerCollision(a, b, ignore);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const { return world_.GetIgnoreLayerCollision(a, b); }

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  if (&a == &b) return;
  // Gives both colliders a handle, switched off if new, so a pair can be set to ignore before
  // either has been enabled.
  EnsureHandle(a);
  EnsureHandle(b);
  world_.IgnoreCollision(a.id_, b.id_, ignore);
}

bool PhysicsWorld::GetIgnoreCollision(Collider& a, Collider& b) const {
  // A collider without a handle cannot have been named in an ignored pair, so the answer is false
  // and no handle is made just to ask.
  return a.id_ && b.id_ && world_.GetIgnoreCollision(a.id_, b.id_);
}

Vector3 PhysicsWorld::gravity() const { return world_.gravity(); }
void PhysicsWorld::SetGravity(Vector3 g) { world_.SetGravity(g); }

}  // namespace fl
