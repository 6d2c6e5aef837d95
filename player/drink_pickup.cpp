/*
 * Describes the canteen and handles its use: with thirst to quench it lowers the thirst, heals the
 * player and then consumes itself, otherwise it only plays a sound.
 */
#include "player/drink_pickup.h"

#include "player/fps_player.h"
#include "player/vitals_restore.h"

void DrinkPickup::Describe(fl::TypeBuilder<DrinkPickup>& t) {
  t.Base<VitalsPickup>();
  t.Field("thirstToRemove", &DrinkPickup::thirstToRemove);
  t.Field("healthToRestore", &DrinkPickup::healthToRestore);
  t.Message("PickUpItem", &DrinkPickup::PickUpItem);
}
FL_REGISTER_COMPONENT(DrinkPickup)

void DrinkPickup::PickUpItem() {
  FPSPlayer* player = FPSPlayerComponent.get();
  if (!player) return;
  if (player->thirstPoints <= 0 || !player->usePlayerThirst) {
    PlaySound(fullSound);
    return;
  }
  // UpdateThirst adds what it is given, so the amount goes in negated.
  player->UpdateThirst(-NeedToRemove(player->thirstPoints, static_cast<float>(thirstToRemove)));
  player->HealPlayer(HealthToRestore(*player, static_cast<float>(healthToRestore)), false);
  Consume();
}
