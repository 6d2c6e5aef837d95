/*
 * Reads and writes rigidbody constraints as scene values, and passes a rigidbody component's
 * fields and commands on to its body in the physics world. Public fields such as mass are plain
 * data that code may change at will; Apply compares them with the applied copies and sends the
 * differences. Commands such as AddForce call Apply first, so they act on a body that already has
 * the latest fields. Getters skip Apply and return a fallback while there is no body. OnEnable
 * must have run before anything here reaches the world.
 */
#include "platform/physics/rigidbody.h"

#include <algorithm>
#include <string>

#include "platform/physics/physics_world.h"

namespace fl {

namespace {

struct ConstraintName {
  RigidbodyConstraints value;
  const char* name;
};
// Serves both directions: reading looks up by name, writing takes the first entry whose value
// matches, so order would matter if two names shared a value.
constexpr ConstraintName kConstraintNames[] = {
    {RigidbodyConstraints::None, "None"},
    {RigidbodyConstraints::FreezePositionX, "FreezePositionX"},
    {RigidbodyConstraints::FreezePositionY, "FreezePositionY"},
    {RigidbodyConstraints::FreezePositionZ, "FreezePositionZ"},
    {RigidbodyConstraints::FreezeRotationX, "FreezeRotationX"},
    {RigidbodyConstraints::FreezeRotationY, "FreezeRotationY"},
    {RigidbodyConstraints::FreezeRotationZ, "FreezeRotationZ"},
    {RigidbodyConstraints::FreezePosition, "FreezePosition"},
    {RigidbodyConstraints::FreezeRotation, "FreezeRotation"},
    {RigidbodyConstraints::FreezeAll, "FreezeAll"},
};

bool ReadConstraintName(const Value& v, RigidbodyConstraints& out, FieldContext& ctx) {
  for (const auto& n : kConstraintNames)
    if (v.AsString() == n.name) {
      out = n.value;
      return true;
    }
  // The list of valid names is built from the table, so a new entry shows up in the error by
  // itself. On failure out keeps its old value.
  std::string options;
  for (const auto& n : kConstraintNames) options += (options.empty() ? "" : ", ") + std::string(n.name);
  return ctx.Fail("expected one of " + options + ", got \"" + v.AsString() + "\"");
}

}  // namespace

bool FieldCodec<RigidbodyConstraints>::Read(const Value& v, RigidbodyConstraints& out, FieldContext& ctx) {
  if (v.IsNumber()) {
    double d = v.AsNumber();
    // The range tests come before the casts, so a number too large for int is rejected without
    // being converted. 6 passes; 7 fails on its low bit, and 2.5 fails because the cast gives 2.
    if (d < 0 || d > 126 || d != static_cast<double>(static_cast<int>(d)) || (static_cast<int>(d) & 1))
      return ctx.Fail("expected a constraint mask (2 to 126, even), got " + DescribeValue(v));
    out = static_cast<RigidbodyConstraints>(static_cast<int>(d));
    return true;
  }
  if (v.IsString()) return ReadConstraintName(v, out, ctx);
  if (v.IsArray()) {
    RigidbodyConstraints all = RigidbodyConstraints::None;
    for (const Value& e : v.AsArray()) {
      RigidbodyConstraints one;
      if (!e.IsString()) return ctx.Fail("expected constraint names, got " + DescribeValue(e));
      // ReadConstraintName has already reported the error through ctx, so a second Fail is not
      // needed here.
      if (!ReadConstraintName(e, one, ctx)) return false;
      all = all | one;
    }
    // Assigned after the whole list has been read, so a bad name leaves out untouched. An empty
    // list gives None.
    out = all;
    return true;
  }
  return ctx.Fail("expected a constraint name, a list of names or a mask, got " + DescribeValue(v));
}

Value FieldCodec<RigidbodyConstraints>::Write(RigidbodyConstraints c) {
  for (const auto& n : kConstraintNames)
    if (n.value == c) return n.name;
  // A combination without a name of its own goes out as its number, which Read handles in its mask
  // branch.
  return static_cast<double>(static_cast<int>(c));
}

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
  t.Field("mass", &Rigidbody::mass);
  t.Field("drag", &Rigidbody::drag);
  t.Field("angularDrag", &Rigidbody::angularDrag);
  t.Field("useGravity", &Rigidbody::useGravity);
  t.Field("isKinematic", &Rigidbody::isKinematic);
  t.Field("freezeRotation", &Rigidbody::freezeRotation);
  t.Field("constraints", &Rigidbody::constraints);
  t.Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity);
}

Rigidbody::~Rigidbody() {
  // The world keeps raw Rigidbody pointers, so a component destroyed while still registered has to
  // be reported to it.
  if (world_ && registry_ != SIZE_MAX) world_->ForgetBody(*this);
}

void Rigidbody::OnEnable() {
  // world_ stays set after OnDisable, so OnDestroy can still reach the world. Before the first
  // enable it is null and both do nothing.
  world_ = &PhysicsWorld::Of(engine());
  world_->EnableBody(*this);
}

void Rigidbody::OnDisable() {
  if (world_) world_->DisableBody(*this);
}

void Rigidbody::OnDestroy() {
  if (world_) world_->RemoveBody(*this);
}

RigidbodyConstraints Rigidbody::EffectiveConstraints() const {
  // The flag is combined on the fly and constraints is left as it is, so clearing freezeRotation
  // brings back exactly what constraints holds.
  return freezeRotation ? constraints | RigidbodyConstraints::FreezeRotation : constraints;
}

// Returns false when there is no body to act on, which makes callers drop their command; it is not
// queued for later.
bool Rigidbody::Apply() {
  if (!world_ || !id_) return false;
  phys::World& w = world_->world();
  if (isKinematic != appliedKinematic_) {
    w.SetKinematic(id_, isKinematic);
    appliedKinematic_ = isKinematic;
  }
  if (mass != appliedMass_) {
    w.SetMass(id_, std::max(mass, 1e-7f));
    // Stores the raw field, not the clamped value. With mass -1 the world gets 1e-7 and
    // appliedMass_ becomes -1, so the next Apply sees no change; storing 1e-7 would resend the
    // mass on each call.
    appliedMass_ = mass;
  }
  if (drag != appliedDrag_ || angularDrag != appliedAngularDrag_) {
    w.SetDrag(id_, std::max(drag, 0.0f), std::max(angularDrag, 0.0f));
    appliedDrag_ = drag;
    appliedAngularDrag_ = angularDrag;
  }
  if (useGravity != appliedGravity_) {
    w.SetUseGravity(id_, useGravity);
    appliedGravity_ = useGravity;
  }
  // Compares the combined mask, so setting freezeRotation when constraints already includes
  // FreezeRotation sends nothing.
  if (RigidbodyConstraints c = EffectiveConstraints(); c != appliedConstraints_) {
    w.SetConstraints(id_, c);
    appliedConstraints_ = c;
  }
  if (maxAngularVelocity != appliedMaxAngular_) {
    w.SetMaxAngularVelocity(id_, maxAngularVelocity);
    appliedMaxAngular_ = maxAngularVelocity;
  }
  return true;
}

Vector3 Rigidbody::velocity() const { return world_ && id_ ? world_->world().Velocity(id_) : Vector3{}; }

void Rigidbody::SetVelocity(Vector3 v) {
  if (Apply()) world_->world().SetVelocity(id_, v);
}

Vector3 Rigidbody::angularVelocity() const {
  return world_ && id_ ? world_->world().AngularVelocity(id_) : Vector3{};
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
  if (Apply()) world_->world().SetAngularVelocity(id_, w);
}

Vector3 Rigidbody::worldCenterOfMass() const {
  return world_ && id_ ? world_->world().WorldCenterOfMass(id_) : transform().position();
}

Vector3 Rigidbody::centerOfMass() const {
  // Turns the world offset into the body's axes; scale is not undone. With position (5,0,0), a
  // world centre of (6,0,0) and a half turn about Y, the result is (-1,0,0). Without a body the
  // offset is zero.
  return Quaternion::Inverse(transform().rotation()) * (worldCenterOfMass() - transform().position());
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (Apply()) world_->world().AddForce(id_, force, mode);
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
  if (Apply()) world_->world().AddForceAtPosition(id_, force, position, mode);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  if (Apply()) world_->world().AddTorque(id_, torque, mode);
}

void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) {
  // Rotates the torque from the body's axes to world axes, using the transform's rotation at the
  // time of the call.
  if (Apply()) world_->world().AddTorque(id_, transform().rotation() * torque, mode);
}

void Rigidbody::AddExplosionForce(float force, Vector3 position, float radius, float upwardsModifier, ForceMode mode) {
  if (Apply()) world_->world().AddExplosionForce(id_, force, position, radius, upwardsModifier, mode);
}

void Rigidbody::Sleep() {
  if (Apply()) world_->world().Sleep(id_);
}

void Rigidbody::WakeUp() {
  if (Apply()) world_->world().WakeUp(id_);
}

bool Rigidbody::IsSleeping() const { return world_ && id_ && world_->world().IsSleeping(id_); }

void Rigidbody::MovePosition(Vector3 position) {
  // The empty optional stands for the part not being given, here the rotation; MoveRotation leaves
  // out the position instead.
  if (Apply()) world_->world().MoveBody(id_, position, std::nullopt);
}

void Rigidbody::MoveRotation(Quaternion rotation) {
  if (Apply()) world_->world().MoveBody(id_, std::nullopt, rotation);
}

void Rigidbody::SetKinematicGroup(const SceneObject* group) {
  group_ = group;
  // The pointer serves as an identity number and is not dereferenced here. Without a body the
  // group is just kept in group_. Apply is not called, so pending field changes stay pending.
  if (world_ && id_) world_->world().SetBodyGroup(id_, reinterpret_cast<uintptr_t>(group));
}

FL_REGISTER_COMPONENT(Rigidbody)

}  // namespace fl
