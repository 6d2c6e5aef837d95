// HealthPickup: a first-aid kit. Used ("PickUpItem") below full health it heals the player by
// healthToAdd and, with removeOnUse, goes away; at full health it plays fullSound and stays.
#pragma once

#include "player/vitals_pickup.h"
#include "platform/core/value.h"
#include "platform/ui/sprite.h"

class HealthPickup : public VitalsPickup {
 public:
  float healthToAdd = 25;
  fl::Asset<fl::Sprite> healthPickupReticle;  // shown by the crosshair while aiming at the kit

  // `user` is the player object that used the kit; without one, the player found at start.
  void PickUpItem(fl::SceneObject* user);

  static void Describe(fl::TypeBuilder<HealthPickup>& t);

 private:
  // The message form: an object path as argument names the user.
  void PickUpItemMessage(const fl::Value& user);
};
