// FPSRigidBodyWalker's stances, sprint, lean, water and climbing steps, at the places of the frame
// and physics steps where they run. The capsule and camera heights per stance are in place; the
// stance toggles, sprint switching and stamina, leaning, swimming, drowning and weapon lowering
// keep their fields at the start values for now and do nothing yet.
#include <algorithm>

#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"

void FPSRigidBodyWalker::CrouchAndProne() {}

void FPSRigidBodyWalker::CapsuleHeightByStance(float dt) {
  if (!capsule) return;
  float f = playerHeightMod / 2.24f + 1.0f;
  bool alive = HitPoints() >= 1;
  if (!prone && !crouched && alive) {
    midPos = standingCamHeight;
    bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
    float k = thirdPerson ? 2.0f * f : 0.9f * f;
    capsule->height = std::min(capsule->height + k * dt * 4.0f, standingCapsuleheight);
  } else if (crouched && !prone && alive) {
    midPos = crouchingCamHeight;
    capsule->height = std::max(capsule->height - f * dt * 4.0f, crouchingCapsuleHeight);
  } else {
    midPos = proneCamHeight;
    capsule->height = crouchingCapsuleHeight / 1.15f;
  }
}

void FPSRigidBodyWalker::SprintAndStamina(float) {}
void FPSRigidBodyWalker::Leaning(float) {}
void FPSRigidBodyWalker::ClimbSwimVertical() {}
void FPSRigidBodyWalker::Drowning() {}
void FPSRigidBodyWalker::WeaponLowering() {}
void FPSRigidBodyWalker::SwimBuoyancy(float) {}
