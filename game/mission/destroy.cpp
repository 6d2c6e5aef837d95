/*
 * Hides its own object on contact with the player. The tag may sit on the touched collider's
 * object or on its rigidbody's, so untagged child colliders count too.
 */
#include "game/mission/destroy.h"

#include "platform/core/registry.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigidbody.h"

FL_REGISTER_COMPONENT(Destroy)

void Destroy::OnContactBegin(const fl::Contact& contact) {
  const fl::Collider* other = contact.otherCollider;
  if (!other) return;
  const fl::Rigidbody* body = other->attachedRigidbody();
  if (other->object().CompareTag("Player") || (body && body->object().CompareTag("Player"))) object().SetActive(false);
}
