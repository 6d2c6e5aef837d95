/*
 * Turns the player's entry into a trigger volume into a message sent by name, so the level's data
 * picks the handler.
 */
#include "game/mission/player_trigger.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

void PlayerTrigger::Describe(fl::TypeBuilder<PlayerTrigger>& t) {
  t.Field("message", &PlayerTrigger::message);
  t.Field("target", &PlayerTrigger::target);
  t.Field("once", &PlayerTrigger::once);
}
FL_REGISTER_COMPONENT(PlayerTrigger)

void PlayerTrigger::OnTriggerEnter(fl::Collider& other) {
  if (once && fired_) return;
  fl::Rigidbody* body = other.attachedRigidbody();
  fl::SceneObject& player = body ? body->object() : other.object();
  if (!other.object().CompareTag("Player") && !player.CompareTag("Player")) return;
  // Set before the send and even when `message` is empty; an entry by anything but the player
  // returned earlier and leaves the trigger unused.
  fired_ = true;
  fl::SceneObject* receiver = target ? target.get() : &player;
  if (!message.empty()) receiver->SendMessage(message, {}, fl::SendOptions::DontRequireReceiver);
}
