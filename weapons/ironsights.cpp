#include "weapons/ironsights.h"

#include "weapons/weapon_behavior.h"

namespace fl {

void Ironsights::Describe(TypeBuilder<Ironsights>& t) {
  t.Field("zoomMode", &Ironsights::zoomMode);
  t.Field("camPositionBobAmt", &Ironsights::camPositionBobAmt);
  t.Field("camAngleBobAmt", &Ironsights::camAngleBobAmt);
  t.Field("rollReturnSpeed", &Ironsights::rollReturnSpeed);
  t.Field("rollReturnSpeedSwim", &Ironsights::rollReturnSpeedSwim);
  t.Field("lookRoll", &Ironsights::lookRoll);
  t.Field("btLookRoll", &Ironsights::btLookRoll);
  t.Field("swimLookRoll", &Ironsights::swimLookRoll);
  t.Field("walkStrafeRoll", &Ironsights::walkStrafeRoll);
  t.Field("sprintStrafeRoll", &Ironsights::sprintStrafeRoll);
  t.Field("side", &Ironsights::side);
  t.Field("raise", &Ironsights::raise);
  t.Field("jumpAmt", &Ironsights::jumpAmt);
  t.Field("switchMove", &Ironsights::switchMove);
  t.Field("climbMove", &Ironsights::climbMove);
  t.Field("reloading", &Ironsights::reloading);
  t.Field("gunObj", &Ironsights::gunObj);
}
FL_REGISTER_COMPONENT(Ironsights)

}  // namespace fl
