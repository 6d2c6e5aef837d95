/*
 * Describes the ration and handles its use: a hungry player loses hunger and gains health before
 * the item is consumed, and one without hunger only hears a sound.
 */
#include "player/food_pickup.h"

#include "player/fps_player.h"
#include "player/vitals_restore.h"

void FoodPickup::Describe(fl::TypeBuilder<FoodPickup>& t) {
  t.Base<VitalsPickup>();
  t.Field("hungerToRemove", &FoodPickup::hungerToRemove);
  t.Field("healthToRestore", &FoodPickup::healthToRestore);
  t.Message("PickUpItem", &FoodPickup::PickUpItem);
}
FL_REGISTER_COMPONENT(FoodPickup)

void FoodPickup::PickUpItem() {
  FPSPlayer* player = FPSPlayerComponent.get();
  if (!player) return;
  // Hunger switched off counts as nothing to relieve, whatever hungerPoints holds.
  if (player->hungerPoints <= 0 || !player->usePlayerHunger) {
    PlaySound(fullSound);
    return;
  }
  player->UpdateHunger(-NeedToRemove(player->hungerPoints, static_cast<float>(hungerToRemove)));
  player->HealPlayer(HealthToRestore(*player, static_cast<float>(healthToRestore)), false);
  Consume();
}
