// What gameplay asks of physics: ray, sphere and capsule casts, overlap tests, the layer-pair
// collision switch, per-collider-pair ignores and gravity. Bodies and colliders themselves are
// components (rigidbody.h, box_collider.h, ...); the loop-side service is PhysicsWorld
// (physics_world.h). Gameplay reaches this interface as `engine.Get<fl::Physics>()`.
//
// Contract:
// - Units are metres, seconds and kilograms; directions need not be unit length (they are
//   normalised; a zero direction finds nothing). maxDistance is clamped to kMaxQueryDistance.
// - layerMask selects colliders by their object's layer (bit n = layer n; default all layers).
//   `triggers` says whether trigger colliders are found (default: they are not).
// - Starting inside: a ray whose origin lies inside (or on) a box, sphere or capsule does not hit
//   that collider; mesh and height-field triangles are one-sided and a ray only hits their front
//   face (the side Cross(v1 - v0, v2 - v0) points to), so a ray leaving a closed mesh does not hit
//   it either. A sphere or capsule cast does not report colliders it overlaps or touches at its
//   start position. CheckSphere, CheckCapsule and OverlapSphere are the tests for that case.
// - A hit's `distance` is how far the ray or the cast shape's centre travelled; `point` lies on
//   the surface hit, `normal` is that surface's unit outward normal. `transform` is the transform
//   of the hit collider's rigidbody when it has one, else the collider's own transform.
// - Queries see the world as of the last physics step: poses and collider fields changed by code
//   since then are seen after the next step, or at once after SyncTransforms(). A collider
//   enabled since is found at once, at the pose it had when it was enabled.
// - Overlap tests count shapes that interpenetrate; shapes that only touch do not overlap.
//   OverlapSphere returns each collider once, in creation order.
// - Results hold plain pointers to components; they are valid until an object is destroyed.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/math.h"

namespace fl {

class Collider;
class Rigidbody;
class Transform;

inline constexpr uint32_t kAllLayers = ~0u;
inline constexpr float kMaxQueryDistance = 10000.0f;
constexpr uint32_t LayerBit(int layer) { return 1u << static_cast<uint32_t>(layer); }

enum class QueryTriggers : uint8_t { Ignore, Collide };

struct RaycastQuery {
  Vector3 origin;
  Vector3 direction{0, 0, 1};
  float maxDistance = INFINITY;
  uint32_t layerMask = kAllLayers;
  QueryTriggers triggers = QueryTriggers::Ignore;
};

struct SphereCastQuery {
  Vector3 origin;
  float radius = 0.5f;
  Vector3 direction{0, 0, 1};
  float maxDistance = INFINITY;
  uint32_t layerMask = kAllLayers;
  QueryTriggers triggers = QueryTriggers::Ignore;
};

// A capsule is the set of points within `radius` of the segment point1..point2.
struct CapsuleCastQuery {
  Vector3 point1;
  Vector3 point2;
  float radius = 0.5f;
  Vector3 direction{0, 0, 1};
  float maxDistance = INFINITY;
  uint32_t layerMask = kAllLayers;
  QueryTriggers triggers = QueryTriggers::Ignore;
};

struct CapsuleCheck {
  Vector3 point1;
  Vector3 point2;
  float radius = 0.5f;
  uint32_t layerMask = kAllLayers;
  QueryTriggers triggers = QueryTriggers::Ignore;
};

struct SphereCheck {
  Vector3 center;
  float radius = 0.5f;
  uint32_t layerMask = kAllLayers;
  QueryTriggers triggers = QueryTriggers::Ignore;
};

// The ray from `start` to `end` as a query: Raycast(Linecast(a, b)) finds the first collider on
// the segment.
inline RaycastQuery Linecast(Vector3 start, Vector3 end, uint32_t layerMask = kAllLayers,
                             QueryTriggers triggers = QueryTriggers::Ignore) {
  return {start, end - start, (end - start).Magnitude(), layerMask, triggers};
}

struct RaycastHit {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the body the collider belongs to, or null for static colliders
  Transform* transform = nullptr;  // the rigidbody's transform if any, else the collider's
  Vector3 point;
  Vector3 normal;
  float distance = 0;
};

// How two materials' values meet at a contact. When the two sides ask for different modes the
// one later in this list wins (Average < Minimum < Multiply < Maximum).
enum class PhysicMaterialCombine : uint8_t { Average, Minimum, Multiply, Maximum };

template <class T>
class TypeBuilder;

// Surface values of a collider. Static friction holds a resting contact, dynamic friction acts
// on a sliding one; bounciness 0 is a dead stop, 1 keeps the full normal speed.
struct PhysicMaterial {
  float dynamicFriction = 0.6f;
  float staticFriction = 0.6f;
  float bounciness = 0.0f;
  PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
  PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;
  bool operator==(const PhysicMaterial&) const = default;
  static void Describe(TypeBuilder<PhysicMaterial>& t);  // scene fields by these names
};

// How AddForce's vector is read: a force in newtons (over the step) or an acceleration (mass
// ignored), an impulse in N·s or a velocity change (mass ignored), the last two at once.
enum class ForceMode : uint8_t { Force, Acceleration, Impulse, VelocityChange };

// Axes a rigidbody may not move along or turn about, in world axes.
enum class RigidbodyConstraints : uint8_t {
  None = 0,
  FreezePositionX = 1 << 1,
  FreezePositionY = 1 << 2,
  FreezePositionZ = 1 << 3,
  FreezeRotationX = 1 << 4,
  FreezeRotationY = 1 << 5,
  FreezeRotationZ = 1 << 6,
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<uint8_t>(set) & static_cast<uint8_t>(flag)) != 0;
}

// Triangle list of a mesh collider, in the collider object's local frame. Front faces are the
// sides that Cross(v1 - v0, v2 - v0) points to.
struct TriangleMesh {
  static constexpr const char* kAssetKind = "mesh";
  std::vector<Vector3> vertices;
  std::vector<uint32_t> indices;  // three per triangle
};

// Regular height grid of a terrain collider: samplesX × samplesZ heights, row by row along +Z
// (heights[z * samplesX + x]), spanning `size` (x extent, height scale, z extent) from the
// object's origin: the sample (x, z) sits at (x / (samplesX - 1) · size.x, h · size.y,
// z / (samplesZ - 1) · size.z) in the object's frame.
struct HeightField {
  int samplesX = 0;
  int samplesZ = 0;
  std::vector<float> heights;
  Vector3 size{1, 1, 1};
};

class Physics {
 public:
  virtual ~Physics() = default;

  // The nearest hit along the ray, if any.
  virtual std::optional<RaycastHit> Raycast(const RaycastQuery& query) const = 0;
  // Every collider the ray hits (its nearest hit on each), nearest first.
  virtual std::vector<RaycastHit> RaycastAll(const RaycastQuery& query) const = 0;
  // The first collider a sphere swept along the direction touches.
  virtual std::optional<RaycastHit> SphereCast(const SphereCastQuery& query) const = 0;
  // The first collider a capsule swept along the direction touches.
  virtual std::optional<RaycastHit> CapsuleCast(const CapsuleCastQuery& query) const = 0;
  // Whether any collider overlaps the capsule / the sphere.
  virtual bool CheckCapsule(const CapsuleCheck& query) const = 0;
  virtual bool CheckSphere(const SphereCheck& query) const = 0;
  // All colliders overlapping the sphere.
  virtual std::vector<Collider*> OverlapSphere(const SphereCheck& query) const = 0;

  // Layer-pair switch: colliders on layers a and b stop (or resume) colliding and exchanging
  // contact and trigger events. Queries are not affected; they use their own layer mask.
  virtual void IgnoreLayerCollision(int a, int b, bool ignore = true) = 0;
  virtual bool GetIgnoreLayerCollision(int a, int b) const = 0;
  // Per-pair switch for two colliders; kept while they are disabled, forgotten when either is
  // destroyed.
  virtual void IgnoreCollision(Collider& a, Collider& b, bool ignore = true) = 0;
  virtual bool GetIgnoreCollision(Collider& a, Collider& b) const = 0;

  virtual Vector3 gravity() const = 0;
  virtual void SetGravity(Vector3 gravity) = 0;

  // Pushes pose and field changes made by code to the world now instead of at the next step.
  virtual void SyncTransforms() = 0;
};

}  // namespace fl
