// Transform: the pose of a scene object in the object tree.
//
// Contract:
// - Each SceneObject owns exactly one Transform. Local values are stored; world values are derived
//   from the parent chain and cached until the pose of this transform or of an ancestor changes.
// - version() changes whenever the world pose may have changed (own or ancestor change), so
//   backends (physics bodies, navigation agents, renderers) detect moves without comparing poses.
// - SetParent(p, keepWorldPose) keeps the world pose (true) or the local values (false). Parenting
//   under a descendant of itself is refused with a log line. Reparenting can change whether the
//   object is active in the hierarchy; the engine runs enable/disable hooks accordingly.
// - Children keep their order of attachment; scene files and Find by path rely on it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace fl {

class SceneObject;

class Transform {
 public:
  explicit Transform(SceneObject* owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& object() const { return *owner_; }

  // Local pose, relative to the parent.
  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalPosition(Vector3 p);
  void SetLocalRotation(Quaternion q);
  void SetLocalScale(Vector3 s);
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
  void SetLocalPositionAndRotation(Vector3 p, Quaternion q);

  // World pose.
  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 eulerAngles() const { return rotation().EulerAngles(); }
  Vector3 lossyScale() const;
  void SetPosition(Vector3 p);
  void SetRotation(Quaternion q);
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(Vector3 p, Quaternion q);

  Vector3 forward() const { return rotation() * Vector3::Forward(); }
  Vector3 right() const { return rotation() * Vector3::Right(); }
  Vector3 up() const { return rotation() * Vector3::Up(); }

  const Matrix4x4& localToWorld() const;
  Matrix4x4 worldToLocal() const { return localToWorld().Inverse(); }
  Vector3 TransformPoint(Vector3 p) const { return localToWorld().MultiplyPoint3x4(p); }
  Vector3 InverseTransformPoint(Vector3 p) const;
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
  Vector3 TransformVector(Vector3 v) const { return localToWorld().MultiplyVector(v); }

  // Moves by `delta` in world space (relativeToSelf = false) or in this transform's own axes.
  void Translate(Vector3 delta, bool relativeToSelf = true);
  // Turns by Euler angles about own axes (relativeToSelf) or world axes.
  void Rotate(Vector3 euler, bool relativeToSelf = true);
  void RotateAround(Vector3 point, Vector3 axis, float angle);
  void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::Up());

  // Hierarchy.
  Transform* parent() const { return parent_; }
  Transform& root();
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const;
  // Finds a descendant by a relative path of names ("Arm/Hand"); nullptr when absent.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& other) const;  // true also for other == this
  int GetSiblingIndex() const;
  void SetParent(Transform* newParent, bool keepWorldPose = true);

  // Local writes to many transforms of one tree at once (an animator's pose pass). Each Set*
  // changes the value and the transform's version as the Transform setters do, but leaves the
  // descendants to Commit(), which marks the written transforms' subtrees out of date in one pass,
  // stopping as always at transforms already out of date. Until Commit() (the destructor commits)
  // no world pose or version below a written transform may be read, and no transform of the tree
  // may be reparented. The rotation must already be unit length: it is stored as given.
  // `pending` is the caller's scratch list (kept to save allocations); it is cleared by Commit().
  class LocalPoseBatch {
   public:
    explicit LocalPoseBatch(std::vector<Transform*>& pending) : pending_(pending) { pending_.clear(); }
    LocalPoseBatch(const LocalPoseBatch&) = delete;
    LocalPoseBatch& operator=(const LocalPoseBatch&) = delete;
    ~LocalPoseBatch() { Commit(); }
    void SetLocalPosition(Transform& t, Vector3 p);
    void SetLocalUnitRotation(Transform& t, Quaternion unit);
    void SetLocalScale(Transform& t, Vector3 s);
    void Commit();

   private:
    void Changed(Transform& t);
    std::vector<Transform*>& pending_;
  };

  // Asks the memory for what a world-pose read touches (the parent link, the flags, the cached
  // matrices) without waiting for it. Always inlined: a call to a function that only prefetches
  // counts as free of effects to the optimiser, which drops it.
  [[gnu::always_inline]] void PrefetchWorld() const {
    const char* first = reinterpret_cast<const char*>(&parent_);
    const char* last = reinterpret_cast<const char*>(&world_ + 1) - 1;
    for (const char* p = first; p < last; p += 64) __builtin_prefetch(p);
    __builtin_prefetch(last);
  }

  // The same for what a local-pose write reads and writes (the local values, flags, version and
  // the child list).
  [[gnu::always_inline]] void PrefetchLocal() const {
    __builtin_prefetch(&children_);
    __builtin_prefetch(&localScale_);
  }

  // Reading the version brings the world pose up to date.
  uint64_t version() const {
    if (dirty_) UpdateWorld();
    return version_;
  }

 private:
  friend class SceneObject;
  friend class Engine;
  void MarkDirty();     // an ancestor moved
  void LocalChanged();  // the local pose or the parent changed
  // The local part of LocalChanged: true when the transform was up to date (its children still are).
  bool MarkLocalChanged();
  void UpdateWorld() const;

  SceneObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::One();
  uint64_t version_ = 1;

  mutable bool dirty_ = true;          // world_ is out of date
  mutable bool localDirty_ = true;     // local_ is out of date
  mutable bool rotationDirty_ = true;  // worldRotation_ is out of date
  mutable Matrix4x4 local_;
  mutable Matrix4x4 world_;
  mutable Quaternion worldRotation_;
};

}  // namespace fl
