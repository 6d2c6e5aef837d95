#pragma once
// `WeaponBehavior`: one weapon of the player's inventory (firing, hit resolution, ammunition and
// reloading). One per weapon object under the weapon root; the inventory (`PlayerWeapons`) sets
// `weaponNumber` and selects it. Other parts of the shooter core read the public state below
// directly (the player's blocking and camera, NPC hearing): keep these names.
#include <string>

#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace fl {

class WeaponBehavior : public Component {
 public:
  // ---- Identity in the inventory ----
  int weaponNumber = 0;          // index in PlayerWeapons.weaponOrder; 0 is the unarmed slot

  // ---- Firing state read by other components ----
  float fireRate = 0.097f;       // seconds between shots
  float shootStartTime = -16;    // game time of the last shot (-1 once started)
  bool shooting = false;         // a shot happened within the last 0.2 s
  bool silentShots = false;      // shots make no noise for NPC hearing
  bool meleeActive = false;      // an offhand strike is in progress
  float readyTimeAmt = 0.5f;     // time after a switch before the weapon may act

  // ---- Ammunition ----
  int ammo = 150;                // rounds in reserve
  int bulletsLeft = 0;           // rounds in the weapon

  // ---- Blocking and zoom, read by the player ----
  bool zoomIsBlock = false;
  float blockDefenseAmt = 0;
  bool onlyBlockMelee = false;
  float blockCoverage = 0.5f;
  std::string blockSound;
  bool hitCancelsBlock = false;
  bool canJumpZoom = true;
  bool fpZoomForTp = false;

  static void Describe(TypeBuilder<WeaponBehavior>& t);
};

}  // namespace fl
