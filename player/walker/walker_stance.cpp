// FPSRigidBodyWalker's stances, sprint, lean, water and climbing steps, at the places of the frame
// and physics steps where they run. The capsule and camera heights per stance come from
// StanceHeights (stance_heights.h); the stance toggles, sprint switching and stamina, leaning,
// swimming, drowning and weapon lowering keep their fields at the start values for now and do
// nothing yet.
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_rigid_body_walker.h"
#include "player/walker/stance_heights.h"

void FPSRigidBodyWalker::CrouchAndProne() {}

void FPSRigidBodyWalker::CapsuleHeightByStance(float dt) {
  if (!capsule) return;
  StanceHeights::Settings heights{.standingCapsule = standingCapsuleheight,
                                  .crouchingCapsule = crouchingCapsuleHeight,
                                  .standingCam = standingCamHeight,
                                  .crouchingCam = crouchingCamHeight,
                                  .proneCam = proneCamHeight,
                                  .heightMod = playerHeightMod};
  bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
  StanceHeights::Heights h =
      StanceHeights::Step(StanceHeights::Of(crouched, prone, HitPoints()), heights, capsule->height, thirdPerson, dt);
  midPos = h.camera;
  capsule->height = h.capsule;
}

void FPSRigidBodyWalker::SprintAndStamina(float) {}
void FPSRigidBodyWalker::Leaning(float) {}
void FPSRigidBodyWalker::ClimbSwimVertical() {}
void FPSRigidBodyWalker::Drowning() {}
void FPSRigidBodyWalker::WeaponLowering() {}
void FPSRigidBodyWalker::SwimBuoyancy(float) {}
