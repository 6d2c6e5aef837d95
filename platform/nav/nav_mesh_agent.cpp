// NavMeshAgent: registration, placement on enable and the per-frame exchange with the crowd.
#include "platform/nav/nav_mesh_agent.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/nav/navigation_system.h"

FL_ENUM_NAMES(fl::ObstacleAvoidanceType, {fl::ObstacleAvoidanceType::None, "None"},
              {fl::ObstacleAvoidanceType::LowQuality, "LowQuality"},
              {fl::ObstacleAvoidanceType::MediumQuality, "MediumQuality"},
              {fl::ObstacleAvoidanceType::GoodQuality, "GoodQuality"},
              {fl::ObstacleAvoidanceType::HighQuality, "HighQuality"})

namespace fl {

namespace {
// Below these the transform counts as unchanged (float noise of derived world poses).
constexpr float kSamePositionSqr = 1e-8f;
constexpr float kSameRotationDot = 1.0f - 1e-7f;

// q and -q are the same rotation, hence the absolute value. The dot product is the cosine of half
// the angle between the two, so the limit tolerates about 0.05 degrees.
bool SameRotation(Quaternion a, Quaternion b) { return std::fabs(Quaternion::Dot(a, b)) >= kSameRotationDot; }
}  // namespace

void NavMeshAgent::Describe(TypeBuilder<NavMeshAgent>& t) {
  t.Field("speed", &NavMeshAgent::speed);
  t.Field("acceleration", &NavMeshAgent::acceleration);
  t.Field("angularSpeed", &NavMeshAgent::angularSpeed);
  t.Field("stoppingDistance", &NavMeshAgent::stoppingDistance);
  t.Field("radius", &NavMeshAgent::radius);
  t.Field("height", &NavMeshAgent::height);
  t.Field("baseOffset", &NavMeshAgent::baseOffset);
  t.Field("isStopped", &NavMeshAgent::isStopped);
  t.Field("obstacleAvoidanceType", &NavMeshAgent::obstacleAvoidanceType);
}

NavAgentParams NavMeshAgent::Params() const {
  return {speed, acceleration, angularSpeed, stoppingDistance, radius, height, obstacleAvoidanceType};
}

void NavMeshAgent::OnEnable() {
  system_ = engine().Find<NavigationSystem>();
  if (!system_) return;
  // The agent is placed by its feet, not by the object's position; WriteTransform below then moves
  // the object to where the agent stands on the mesh.
  agent_ = system_->Attach(*this, FeetOf(transform().position()), Params(), transform().rotation());
  agent_.SetStopped(isStopped);
  WriteTransform();
}

void NavMeshAgent::OnDisable() {
  if (system_) {
    agent_.Destroy();
    system_->Detach(*this);
  }
  system_ = nullptr;
  // With the handle emptied, destination() falls back to the object's own position until the next
  // enable.
  agent_ = {};
}

bool NavMeshAgent::SetDestination(Vector3 target) { return agent_.SetDestination(target); }
Vector3 NavMeshAgent::destination() const { return agent_.valid() ? agent_.destination() : transform().position(); }
void NavMeshAgent::ResetPath() { agent_.ResetPath(); }

bool NavMeshAgent::Warp(Vector3 position) {
  if (!agent_.Warp(FeetOf(position))) return false;
  // Written at once, so callers see the new position straight away, and the recorded version keeps
  // the next PushToAgent from taking the warp for an outside move.
  WriteTransform();
  return true;
}

bool NavMeshAgent::isOnNavMesh() const { return agent_.isOnNavMesh(); }
bool NavMeshAgent::hasPath() const { return agent_.hasPath(); }
bool NavMeshAgent::pathPending() const { return agent_.pathPending(); }
NavMeshPathStatus NavMeshAgent::pathStatus() const { return agent_.pathStatus(); }
float NavMeshAgent::remainingDistance() const { return agent_.remainingDistance(); }
Vector3 NavMeshAgent::velocity() const { return agent_.velocity(); }

// Has to run before PullFromAgent: pulling first would overwrite an outside move with the agent's
// pose and record its version as already handled.
void NavMeshAgent::PushToAgent() {
  Transform& t = transform();
  if (t.version() != writtenVersion_) {
    // Someone else moved or turned the object since the last write.
    Vector3 feet = FeetOf(t.position());
    // A turn alone does not warp the agent. One that is off the mesh tries again on every outside
    // change, so it can get back on.
    bool moved = !agent_.isOnNavMesh() || (feet - agent_.position()).SqrMagnitude() > kSamePositionSqr;
    if (moved && !agent_.Warp(feet)) {
      // Moved away from the mesh: the agent goes off it there, rather than pulling the object back.
      agent_.SetEnabled(false);
      agent_.Warp(feet);
      agent_.SetEnabled(true);
    }
    agent_.SetRotation(t.rotation());
    writtenVersion_ = t.version();
  }
  NavAgentParams p = Params();
  if (!(p == agent_.params())) agent_.SetParams(p);
  // isStopped is not part of Params, so it needs its own comparison.
  if (agent_.isStopped() != isStopped) agent_.SetStopped(isStopped);
}

void NavMeshAgent::PullFromAgent() { WriteTransform(); }

void NavMeshAgent::WriteTransform() {
  Transform& t = transform();
  if (agent_.isOnNavMesh()) {
    // The agent's position is at the feet: with baseOffset 0.5, feet at height 2 put the object at
    // 2.5.
    Vector3 position = agent_.position() + Vector3::Up() * baseOffset;
    Quaternion rotation = agent_.rotation();
    if ((position - t.position()).SqrMagnitude() > kSamePositionSqr || !SameRotation(rotation, t.rotation())) {
      t.SetPositionAndRotation(position, rotation);
    }
  }
  // Read after the write, so that the agent's own move is not mistaken for someone else's. It is
  // recorded off the mesh too, where the transform is left alone.
  writtenVersion_ = t.version();
}

FL_REGISTER_COMPONENT(NavMeshAgent)

}  // namespace fl
