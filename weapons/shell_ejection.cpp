/*
 * Runs a spent shell case from throw to recycling. InitializeShell resets the state and sets the
 * spin, so it must run before the frame step has a transform to work with. From then on OnFrame
 * asks ReadyToFree whether the ride is over, lets Free detach the case once, and retires it when
 * its time is up. The flags parentState and soundState make the release and the contact sound
 * happen once per throw.
 */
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

  // Copying the weapon's values on each throw also undoes the sign flip that an earlier throw may
  // have left in shellRotateUp.
  if (const WeaponBehavior* weapon = WeaponBehaviorComponent.get()) {
    shellRotateUp = weapon->shellRotateUp;
    shellRotateSide = weapon->shellRotateSide;
    shellDuration = weapon->shellDuration;
    RBPoolIndex = weapon->shellRBPoolIndex;
  }
  startTime = time().time;
  // Both times are on the game clock: thrown at 12 s with a duration of 5, the case is due for
  // removal after 17 s.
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
  CalcShellPos();  // a case thrown while sprinting falls free at once
}

// With the fallback times, a case 0.3 s old still rides normally but is freed in slow motion,
// whose limit is 0.2 s; dead-zone aiming frees it after 0.1 s.
bool ShellEjection::ReadyToFree(float sinceThrow) const {
  const PlayerWeapons* inventory = PlayerWeaponsComponent.get();
  float parentTime = inventory ? inventory->shellParentTime : 0.5f;
  float dzParentTime = inventory ? inventory->shellDzParentTime : 0.1f;
  float btParentTime = inventory ? inventory->shellBtParentTime : 0.2f;
  bool switching = inventory && inventory->switching;
  const ::FPSPlayer* player = FPSPlayerComponent.get();
  const ::FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  bool slowMotion = player && player->bulletTimeActive;
  bool timeUp = slowMotion ? sinceThrow > btParentTime : sinceThrow > parentTime;
  // While the player is parented only the timer counts: switching, sprinting and prone movement
  // don't end the ride early.
  if (walker && walker->playerParented) return timeUp;
  if (timeUp || (dzAiming && sinceThrow > dzParentTime) || switching) return true;
  if (!walker) return false;
  return (walker->sprintActive && !walker->cancelSprint) || (walker->prone && walker->moving);
}

void ShellEjection::Free() {
  const ::FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  Rigidbody* body = RigidbodyComponent.get();
  Rigidbody* playerBody = PlayerRigidbodyComponent.get();
  myTransform->SetParent(nullptr, true);
  // The case is already detached here, so a missing link costs it only the inherited velocity.
  if (!walker || !body || !playerBody) return;
  if (walker->playerParented) {
    body->AddForce(playerBody->velocity(), ForceMode::VelocityChange);
  } else if (walker->moving && !walker->sprintActive && !walker->canRun) {
    // Vertical speed is dropped: a player velocity of (3, -2, 1) adds (3, 0, 1) to the case.
    Vector3 horizontal = playerBody->velocity();
    horizontal.y = 0;
    body->AddForce(horizontal, ForceMode::VelocityChange);
  }
}

// A frame step rather than a routine, so a thrown case costs no routine frame.
void ShellEjection::CalcShellPos() {
  if (!parentState || !myTransform) return;
  if (ReadyToFree(time().time - startTime)) {
    Free();
    // Clearing the flag keeps Free from adding the player's velocity again on the next frame.
    parentState = false;
  }
}

void ShellEjection::OnFrame() {
  CalcShellPos();
  if (time().time <= shellRemovalTime) return;
  if (OrskObjectPool* pool = OrskObjectPool::instance) {
    // RBPoolIndex must name the pool this case came from; without a pool the object is just
    // deactivated.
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
