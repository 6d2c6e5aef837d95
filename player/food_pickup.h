// FoodPickup: a ration. Used ("PickUpItem") while the player is hungry it lowers the hunger by
// hungerToRemove (never below 0), heals healthToRestore (never past the maximum) and, with
// removeOnUse, goes away; with hunger off or none left it plays fullSound and stays.
#pragma once

#include "player/vitals_pickup.h"

class FoodPickup : public VitalsPickup {
 public:
  int hungerToRemove = 15;
  int healthToRestore = 5;

  void PickUpItem();

  static void Describe(fl::TypeBuilder<FoodPickup>& t);
};
