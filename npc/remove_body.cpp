/*
 * Destroys the object on the first physics step after bodyStayTime has passed, detaching GunPickup
 * first so that it does not go with the body.
 */
#include "npc/remove_body.h"

#include "platform/core/engine.h"

FL_REGISTER_COMPONENT(RemoveBody)

void RemoveBody::Describe(fl::TypeBuilder<RemoveBody>& t) {
  t.Field("bodyStayTime", &RemoveBody::bodyStayTime);
  t.Field("GunPickup", &RemoveBody::GunPickup);
}

// Enabling again restarts the wait.
void RemoveBody::OnEnable() { startTime = engine().time().time; }

void RemoveBody::OnPhysicsStep() {
  if (engine().time().time <= startTime + bodyStayTime) return;
  if (GunPickup) GunPickup->transform().SetParent(nullptr);
  engine().Destroy(&object());
  SetEnabled(false);
}
