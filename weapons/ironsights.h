#pragma once
// `Ironsights`: the aiming state on the player object: zoom, view-model bob and sway offsets, the
// shared reload flag. The camera and the player state read its bob and roll amounts and write the
// lag offsets; the inventory writes the switch offset and hands it the current weapon. Its own
// behaviour (zoom positions, bob, sway, roll) comes with the aiming issue; until then the fields
// keep their start values.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {

class WeaponBehavior;

// How the zoom command works.
enum class zoomType { hold = 0, toggle = 1, both = 2 };

class Ironsights : public Component {
 public:
  zoomType zoomMode = zoomType::both;
  Vector3 camPositionBobAmt;
  Vector3 camAngleBobAmt;
  float rollReturnSpeed = 4;
  float rollReturnSpeedSwim = 2;
  float lookRoll = 1;
  float btLookRoll = 1;
  float swimLookRoll = 1;
  float walkStrafeRoll = 1;
  float sprintStrafeRoll = 2;
  float side = 0;   // lag offsets from the sway
  float raise = 0;
  float jumpAmt = 0;     // landing dip, written by the camera
  float switchMove = 0;  // lowering offset during a switch, written by the inventory
  float climbMove = 0;   // lowering offset while climbing, written by the weapon
  bool reloading = false;  // a reload is in progress (shared by all weapons)
  Ref<SceneObject> gunObj;                        // the current weapon's object
  Ref<WeaponBehavior> WeaponBehaviorComponent;    // the current weapon

  static void Describe(TypeBuilder<Ironsights>& t);
};

}  // namespace fl

FL_ENUM_NAMES(fl::zoomType, {fl::zoomType::hold, "hold"}, {fl::zoomType::toggle, "toggle"},
              {fl::zoomType::both, "both"})
