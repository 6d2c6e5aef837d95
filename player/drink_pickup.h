// DrinkPickup: a canteen. Used ("PickUpItem") while the player is thirsty it lowers the thirst by
// thirstToRemove (never below 0), heals healthToRestore (never past the maximum) and, with
// removeOnUse, goes away; with thirst off or none left it plays fullSound and stays.
#pragma once

#include "player/vitals_pickup.h"

class DrinkPickup : public VitalsPickup {
 public:
  int thirstToRemove = 15;
  int healthToRestore = 5;

  void PickUpItem();

  static void Describe(fl::TypeBuilder<DrinkPickup>& t);
};
