#include "weapons/shell_ejection.h"

#include "platform/core/engine.h"
#include "platform/physics/contact.h"
#include "platform/render/camera.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "weapons/orsk_object_pool.h"
#include "weapons/play_audio_at_pos.h"
#include "weapons/player_weapons.h"
#include "weapons/weapon_behavior.h"

namespace fl {

namespace {

// Shell settings of the weapon and the inventory that the firing code brings; until they carry
// them, the defaults below hold.
struct ShellTimings {
  float parentTime = 0.5f;    // ride with the weapon at most this long
  float dzParentTime = 0.1f;  // ... while free-aiming inside the dead zone
  float btParentTime = 0.2f;  // ... in slow motion
  bool switching = false;     // the inventory is switching weapons
};

template <class I>
ShellTimings TimingsOf(const I* inventory) {
  ShellTimings t;
  if (!inventory) return t;
  if constexpr (requires { inventory->shellParentTime; }) t.parentTime = inventory->shellParentTime;
  if constexpr (requires { inventory->shellDzParentTime; }) t.dzParentTime = inventory->shellDzParentTime;
  if constexpr (requires { inventory->shellBtParentTime; }) t.btParentTime = inventory->shellBtParentTime;
  if constexpr (requires { inventory->switching; }) t.switching = inventory->switching;
  return t;
}

template <class W>
void CopyWeaponSpin(const W* weapon, float& rotateUp, float& rotateSide, int& duration) {
  if (!weapon) return;
  if constexpr (requires { weapon->shellRotateUp; }) rotateUp = weapon->shellRotateUp;
  if constexpr (requires { weapon->shellRotateSide; }) rotateSide = weapon->shellRotateSide;
  if constexpr (requires { weapon->shellDuration; }) duration = static_cast<int>(weapon->shellDuration);
}

template <class W>
int PoolIndexOf(const W* weapon, int fallback) {
  if constexpr (requires { weapon->shellRBPoolIndex; }) return weapon ? weapon->shellRBPoolIndex : fallback;
  else return fallback;
}

}  // namespace

void ShellEjection::Describe(TypeBuilder<ShellEjection>& t) {
  t.Field("shellSounds", &ShellEjection::shellSounds);
  t.Field("RBPoolIndex", &ShellEjection::RBPoolIndex);
}
FL_REGISTER_COMPONENT(ShellEjection)

void ShellEjection::InitializeShell() {
  Camera* camera = Camera::Main(engine());
  auto* cameraControl = camera ? camera->GetComponent<::CameraControl>() : nullptr;
  SceneObject* player = cameraControl ? cameraControl->playerObj.get() : nullptr;
  FPSPlayerComponent = player ? player->GetComponent<::FPSPlayer>() : nullptr;
  FPSWalkerComponent = player ? player->GetComponent<::FPSRigidBodyWalker>() : nullptr;
  PlayerWeaponsComponent = engine().FindObjectOfType<PlayerWeapons>();
  myTransform = &transform();
  if (!RigidbodyComponent) RigidbodyComponent = GetComponent<Rigidbody>();
  parentState = true;
  soundState = true;

  CopyWeaponSpin(WeaponBehaviorComponent.get(), shellRotateUp, shellRotateSide, shellDuration);
  RBPoolIndex = PoolIndexOf(WeaponBehaviorComponent.get(), RBPoolIndex);
  startTime = time().time;
  shellRemovalTime = startTime + static_cast<float>(shellDuration);

  Random& random = engine().random();
  if (random.Value() < 0.5f) shellRotateUp = -shellRotateUp;
  if (Rigidbody* body = RigidbodyComponent.get()) {
    body->maxAngularVelocity = 100;
    body->SetVelocity(Vector3::Zero());
    body->SetAngularVelocity(Vector3::Zero());
    rotateAmt = 0.1f;
    body->AddRelativeTorque(Vector3::Up() * random.Range(0.1f, 0.175f) * shellRotateSide, ForceMode::Impulse);
    body->AddRelativeTorque(Vector3::Right() * random.Range(0.4f, 0.6f) * shellRotateUp, ForceMode::Impulse);
  }
  StopRoutine("CalcShellPos");
  StartRoutine(CalcShellPos(), "CalcShellPos");
}

bool ShellEjection::ReadyToFree(float sinceThrow) const {
  ShellTimings timings = TimingsOf(PlayerWeaponsComponent.get());
  const ::FPSPlayer* player = FPSPlayerComponent.get();
  const ::FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  bool slowMotion = player && player->bulletTimeActive;
  bool timeUp = slowMotion ? sinceThrow > timings.btParentTime : sinceThrow > timings.parentTime;
  if (walker && walker->playerParented) return timeUp;
  if (timeUp || (dzAiming && sinceThrow > timings.dzParentTime) || timings.switching) return true;
  if (!walker) return false;
  return (walker->sprintActive && !walker->cancelSprint) || (walker->prone && walker->moving);
}

void ShellEjection::Free() {
  const ::FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  Rigidbody* body = RigidbodyComponent.get();
  Rigidbody* playerBody = PlayerRigidbodyComponent.get();
  myTransform->SetParent(nullptr, true);
  if (!walker || !body || !playerBody) return;
  if (walker->playerParented) {
    body->AddForce(playerBody->velocity(), ForceMode::VelocityChange);
  } else if (walker->moving && !walker->sprintActive && !walker->canRun) {
    Vector3 horizontal = playerBody->velocity();
    horizontal.y = 0;
    body->AddForce(horizontal, ForceMode::VelocityChange);
  }
}

Routine ShellEjection::CalcShellPos() {
  while (parentState) {
    if (ReadyToFree(time().time - startTime)) {
      Free();
      parentState = false;
      break;
    }
    co_await NextFrame{};
  }
}

void ShellEjection::OnFrame() {
  if (time().time <= shellRemovalTime) return;
  if (OrskObjectPool* pool = OrskObjectPool::instance) {
    pool->RecyclePooledObj(RBPoolIndex, &object());
  } else {
    object().SetActive(false);
  }
}

void ShellEjection::OnContactBegin(const Contact&) {
  if (!soundState || shellSounds.empty()) return;
  const Asset<AudioClip>& clip =
      shellSounds[static_cast<size_t>(engine().random().Range(0, static_cast<int>(shellSounds.size())))];
  PlayAudioAtPos::PlayClipAt(clip, transform().position(), 0.75f, 1, 1, 1, 500);
  soundState = false;
}

}  // namespace fl
