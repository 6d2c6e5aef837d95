#include "platform/core/transform.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"
#include "platform/core/object.h"

namespace fl {
namespace {
uint64_t NextVersion() {
  static uint64_t counter = 1;
  return ++counter;
}
}  // namespace

// Invariants: a dirty transform has only dirty descendants (a world pose is brought up to date
// from the root down), and a dirty transform's version has changed since it was last read
// (version() brings the pose up to date first). So a walk stops at the first dirty transform:
// everything below it already has a version nobody has seen.
void Transform::MarkDirty() {
  if (dirty_) return;
  dirty_ = true;
  version_ = NextVersion();
  for (Transform* c : children_) c->MarkDirty();
}

bool Transform::MarkLocalChanged() {
  localDirty_ = true;
  version_ = NextVersion();
  if (dirty_) return false;
  dirty_ = true;
  return true;
}

void Transform::LocalChanged() {
  if (MarkLocalChanged())
    for (Transform* c : children_) c->MarkDirty();
}

// A batched write marks only the written transform; its children wait for Commit(), which walks
// them as LocalChanged would have (a transform already out of date has only out-of-date
// descendants, so it needs no walk now either).
void Transform::LocalPoseBatch::Changed(Transform& t) {
  if (t.MarkLocalChanged() && !t.children_.empty()) pending_.push_back(&t);
}

void Transform::LocalPoseBatch::SetLocalPosition(Transform& t, Vector3 p) {
  t.localPosition_ = p;
  Changed(t);
}

void Transform::LocalPoseBatch::SetLocalUnitRotation(Transform& t, Quaternion unit) {
  t.localRotation_ = unit;
  Changed(t);
}

void Transform::LocalPoseBatch::SetLocalScale(Transform& t, Vector3 s) {
  t.localScale_ = s;
  Changed(t);
}

void Transform::LocalPoseBatch::Commit() {
  for (Transform* t : pending_)
    for (Transform* c : t->children_) c->MarkDirty();
  pending_.clear();
}

namespace {
// parent * local for two affine matrices (bottom row 0 0 0 1): the same sums, term by term, as the
// general product, without the terms that are exactly zero, so the result is bit for bit the same.
void MultiplyAffine(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out) {
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r)
      out.m[c][r] = 0.0f + a.m[0][r] * b.m[c][0] + a.m[1][r] * b.m[c][1] + a.m[2][r] * b.m[c][2];
    out.m[c][3] = 0;
  }
  for (int r = 0; r < 3; ++r)
    out.m[3][r] = 0.0f + a.m[0][r] * b.m[3][0] + a.m[1][r] * b.m[3][1] + a.m[2][r] * b.m[3][2] + a.m[3][r];
  out.m[3][3] = 1;
}
}  // namespace

void Transform::UpdateWorld() const {
  if (localDirty_) {
    local_ = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    localDirty_ = false;
  }
  if (parent_) MultiplyAffine(parent_->localToWorld(), local_, world_);
  else world_ = local_;
  rotationDirty_ = true;  // the world rotation follows on demand: renderers need only the matrix
  dirty_ = false;
}

void Transform::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  LocalChanged();
}

void Transform::SetLocalRotation(Quaternion q) {
  localRotation_ = Quaternion::Normalize(q);
  LocalChanged();
}

void Transform::SetLocalScale(Vector3 s) {
  localScale_ = s;
  LocalChanged();
}

void Transform::SetLocalPositionAndRotation(Vector3 p, Quaternion q) {
  localPosition_ = p;
  localRotation_ = Quaternion::Normalize(q);
  LocalChanged();
}

const Matrix4x4& Transform::localToWorld() const {
  if (dirty_) UpdateWorld();
  return world_;
}

Vector3 Transform::position() const {
  const Matrix4x4& m = localToWorld();
  return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

Quaternion Transform::rotation() const {
  if (dirty_) UpdateWorld();
  if (rotationDirty_) {
    worldRotation_ = parent_ ? parent_->rotation() * localRotation_ : localRotation_;
    rotationDirty_ = false;
  }
  return worldRotation_;
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
  return s;
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  if (!parent_ && localScale_ == Vector3::One()) {
    return Quaternion::Inverse(localRotation_) * (p - localPosition_);
  }
  return worldToLocal().MultiplyPoint3x4(p);
}

void Transform::SetPosition(Vector3 p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quaternion q) {
  SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  if (parent_) {
    SetLocalPositionAndRotation(parent_->InverseTransformPoint(p), Quaternion::Inverse(parent_->rotation()) * q);
  } else {
    SetLocalPositionAndRotation(p, q);
  }
}

void Transform::Translate(Vector3 delta, bool relativeToSelf) {
  SetPosition(position() + (relativeToSelf ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vector3 euler, bool relativeToSelf) {
  Quaternion q = Quaternion::Euler(euler);
  if (relativeToSelf) {
    SetLocalRotation(localRotation_ * q);
  } else {
    SetRotation(q * rotation());
  }
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle) {
  Quaternion q = Quaternion::AngleAxis(angle, axis);
  Vector3 pos = point + q * (position() - point);
  SetPositionAndRotation(pos, q * rotation());
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
  Vector3 dir = worldPoint - position();
  if (dir.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::GetChild(int i) const {
  if (i < 0 || i >= childCount()) return nullptr;
  return children_[static_cast<size_t>(i)];
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      cur = cur->parent_;
      if (!cur) return nullptr;
      continue;
    }
    const Transform* next = nullptr;
    for (Transform* c : cur->children_) {
      if (c->owner_->name() == part && !c->owner_->IsDestroyed()) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
  if (newParent == parent_) return;
  if (newParent && newParent->IsChildOf(*this)) {
    LogError("Cannot parent \"" + owner_->name() + "\" under its own descendant \"" +
             newParent->owner_->name() + "\"");
    return;
  }
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  owner_->ChangeParent(newParent);
  if (keepWorldPose) {
    if (newParent) {
      Vector3 ps = newParent->lossyScale();
      localScale_ = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                     ps.z != 0 ? worldScale.z / ps.z : 0};
      localPosition_ = newParent->InverseTransformPoint(worldPos);
      localRotation_ = Quaternion::Normalize(Quaternion::Inverse(newParent->rotation()) * worldRot);
    } else {
      localScale_ = worldScale;
      localPosition_ = worldPos;
      localRotation_ = worldRot;
    }
  }
  LocalChanged();
}

}  // namespace fl
