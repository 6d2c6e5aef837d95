#include "weapons/weapon_behavior.h"

namespace fl {

void WeaponBehavior::Describe(TypeBuilder<WeaponBehavior>& t) {
  t.Field("weaponNumber", &WeaponBehavior::weaponNumber);
  t.Field("fireRate", &WeaponBehavior::fireRate);
  t.Field("shootStartTime", &WeaponBehavior::shootStartTime);
  t.Field("shooting", &WeaponBehavior::shooting);
  t.Field("silentShots", &WeaponBehavior::silentShots);
  t.Field("meleeActive", &WeaponBehavior::meleeActive);
  t.Field("readyTimeAmt", &WeaponBehavior::readyTimeAmt);
  t.Field("ammo", &WeaponBehavior::ammo);
  t.Field("bulletsLeft", &WeaponBehavior::bulletsLeft);
  t.Field("zoomIsBlock", &WeaponBehavior::zoomIsBlock);
  t.Field("blockDefenseAmt", &WeaponBehavior::blockDefenseAmt);
  t.Field("onlyBlockMelee", &WeaponBehavior::onlyBlockMelee);
  t.Field("blockCoverage", &WeaponBehavior::blockCoverage);
  t.Field("blockSound", &WeaponBehavior::blockSound);
  t.Field("hitCancelsBlock", &WeaponBehavior::hitCancelsBlock);
  t.Field("canJumpZoom", &WeaponBehavior::canJumpZoom);
  t.Field("fpZoomForTp", &WeaponBehavior::fpZoomForTp);
}
FL_REGISTER_COMPONENT(WeaponBehavior)

}  // namespace fl
