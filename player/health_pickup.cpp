/*
 * Turns one use of the kit, by direct call or by a message carrying an object path, into healing
 * for one FPSPlayer, or into a sound if hit points are already at the maximum.
 */
#include "player/health_pickup.h"

#include "platform/core/engine.h"
#include "player/fps_player.h"

void HealthPickup::Describe(fl::TypeBuilder<HealthPickup>& t) {
  t.Base<VitalsPickup>();
  t.Field("healthToAdd", &HealthPickup::healthToAdd);
  t.Field("healthPickupReticle", &HealthPickup::healthPickupReticle);
  t.Message("PickUpItem", &HealthPickup::PickUpItemMessage);
}
FL_REGISTER_COMPONENT(HealthPickup)

void HealthPickup::PickUpItemMessage(const fl::Value& user) {
  fl::SceneObject* sender = user.IsString() ? engine().FindByPath(user.AsString()) : nullptr;
  PickUpItem(sender);
}

void HealthPickup::PickUpItem(fl::SceneObject* user) {
  // The stored player stands in only for a null user, such as a message without a string; a user
  // with no FPSPlayer found ends the call.
  FPSPlayer* player = user ? user->GetComponentInParent<FPSPlayer>() : FPSPlayerComponent.get();
  if (!player) return;
  if (player->hitPoints >= player->maximumHitPoints) {
    PlaySound(fullSound);
    return;
  }
  player->HealPlayer(healthToAdd, false);
  Consume();
}
