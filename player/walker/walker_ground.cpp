// FPSRigidBodyWalker on the ground: step-up onto ledges, landing from a fall with falling
// damage, the start of a fall, and ground detection with the slope rule and the landing sound.
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/terrain_collider.h"
#include "player/camera_control.h"
#include "player/footsteps.h"
#include "player/fps_rigid_body_walker.h"
#include "player/walker/water_movement.h"

using fl::Vector3;

// Finds a low ledge with three rays: one ahead near the feet that must hit, one ahead at step
// height that must miss, and one down from the far end of the high ray that measures the ledge.
// The direction is the checkDirection last set by InputStep.
void FPSRigidBodyWalker::StepUp() {
  float now = Now();
  float radius = CapsuleRadius();
  stepDist = radius * 1.6f;
  Vector3 pos = myTransform->position();
  float min = CapsuleMinY();
  Vector3 low{pos.x, min + 0.7f * radius, pos.z};
  Vector3 high{pos.x, min + maxStepHeight, pos.z};

  if (crouched) {
    // Keeps the last step 0.4 s in the past, so while crouched the camera smoothing below stays at
    // its normal rate and the 0.3 s grace in DetectGround is already over.
    lastStepTime = now - 0.4f;
  } else if (fl::Physics* p = physics()) {
    Vector3 d = checkDirection.Normalized();
    stepHit = p->Raycast(Ray(low, d, stepDist));
    // A near-vertical face ahead at knee height, free space above it at step height.
    if (stepHit && now - lastStepTime > stepDelay && !stepHit->rigidbody &&
        !p->Raycast(Ray(high, d, stepDist)) && Vector3::Angle(stepHit->normal, myUpVec) > 85.0f) {
      stepHit2 = p->Raycast(Ray(high + d * stepDist, -myUpVec, maxStepHeight));
      if (stepHit2) {
        // The down ray starts maxStepHeight above the feet, so the part it does not travel is the
        // ledge's height: 0.5 less a hit at 0.2 gives a ledge of 0.3.
        float ledge = maxStepHeight - stepHit2->distance;
        if (ledge > 0.9f * radius) {
          myTransform->SetPosition(pos + upVec * (ledge * 0.5f));
          lastStepTime = now;
        }
      }
    }
  }

  // The camera follows a step-up with less smoothing for a moment.
  if (CameraControl* cam = CameraControlComponent.get())
    cam->camSmoothSpeed = now - lastStepTime < 0.3f ? 0.12f : cameraSmoothSpeedAmt;
}

// Called on each grounded step, but past the first line it works only on the first one after a
// fall. Setting airTimeState makes the next Fall() record a fresh airTime.
void FPSRigidBodyWalker::LandFromFall() {
  airTimeState = true;
  if (!falling) return;
  float height = myTransform->position().y;
  float drop = fallStartLevel - height;
  fallingDistance = 0;
  landStartTime = Now();
  if (drop > 2.0f) {
    PlayLanding();
    FireCameraTrigger("CamLand");
  }
  if (drop > fallDamageThreshold && !inWater) CalculateFallingDamage(drop);
  falling = false;
}

// The two flags make airTime and fallStartLevel be taken once per fall, on its first step.
// InputStep and ApplyMovementForce measure the time since leaving the ground from airTime.
void FPSRigidBodyWalker::Fall() {
  if (airTimeState) {
    airTime = Now();
    airTimeState = false;
  }
  float height = myTransform->position().y;
  fallingDistance = fallStartLevel - height;
  if (!falling) {
    falling = true;
    fallStartLevel = height;
  }
}

// Runs after StepUp, LandFromFall and Fall in the physics step, so those act on the previous
// result, while the movement force and gravity that follow use the new one.
void FPSRigidBodyWalker::DetectGround() {
  fl::Physics* p = physics();
  if (!p) return;
  float r = capsuleCheckRadius;
  float radius = CapsuleRadius();

  // 1. and 2. The ground cast.
  fl::CapsuleCastQuery q;
  q.point1 = p1;
  q.point2 = p1 + myUpVec * (0.8f * radius);
  q.radius = 0.9f * r;
  q.direction = -myUpVec;
  q.maxDistance = 1.2f * capsuleCastHeight;
  q.layerMask = clipMask.value;
  q.triggers = fl::QueryTriggers::Ignore;
  capHit = p->CapsuleCast(q);
  // On a miss, a step-up less than 0.3 s old leaves grounded as it was, so being lifted onto a
  // ledge does not begin a fall.
  if (capHit)
    grounded = true;
  else if (WaterMovement::Held(swimming, climbing))
    grounded = true;
  else if (Now() - lastStepTime > 0.3f)
    grounded = false;

  // 3. The landing sound by the ground's tag.
  auto pick = [this](fl::Asset<fl::AudioClip> Footsteps::*sound) {
    if (!FootstepsComponent) return;
    // An unset clip leaves the previous landfx in place.
    const fl::Asset<fl::AudioClip>& clip = FootstepsComponent.get()->*sound;
    if (clip) landfx = clip;
  };
  if (climbing) {
    pick(&Footsteps::dirtLand);
  } else if (capHit && !inWater && !swimming && capHit->collider) {
    const std::string& tag = capHit->collider->object().tag();
    if (tag == "Water")
      pick(&Footsteps::waterLand);
    else if (tag == "Wood")
      pick(&Footsteps::woodLand);
    else if (tag == "Metal")
      pick(&Footsteps::metalLand);
    else if (tag == "Stone")
      pick(&Footsteps::stoneLand);
    else
      pick(&Footsteps::dirtLand);
  }

  // 4. The ground ray: slope steepness and the ground material for footsteps.
  Vector3 pos = myTransform->position();
  rayHit = p->Raycast(Ray(pos, -myUpVec, rayCastHeight));
  // Without a hit, rayTooSteep and the footstep material keep their last values.
  if (!rayHit) return;
  if (Vector3::Angle(rayHit->normal, Vector3::Up()) > static_cast<float>(slopeLimit) && !inWater) {
    // The second ray looks capsuleCheckRadius ahead along the last movement: only ground that is
    // level or rises there counts as too steep, so walking down a steep slope is not held back.
    auto ahead = p->Raycast(Ray(pos + moveDirection.Normalized() * r, -myUpVec, rayCastHeight));
    rayTooSteep = ahead && ahead->point.y >= rayHit->point.y;
  } else {
    rayTooSteep = false;
  }
  if (FootstepsComponent && rayHit->collider) {
    const fl::SceneObject& ground = rayHit->collider->object();
    bool onTerrain = ground.GetComponent<fl::TerrainCollider>() != nullptr;
    if (!onTerrain) FootstepsComponent->materialType = ground.tag();
    FootstepsComponent->onTerrain = onTerrain;
  }
}
