#include "weapons/player_weapons.h"

#include "player/fps_player.h"
#include "weapons/weapon_behavior.h"

namespace fl {

void PlayerWeapons::Describe(TypeBuilder<PlayerWeapons>& t) {
  t.Field("weaponOrder", &PlayerWeapons::weaponOrder);
  t.Field("firstWeapon", &PlayerWeapons::firstWeapon);
  t.Field("currentWeapon", &PlayerWeapons::currentWeapon);
  t.Field("switchTime", &PlayerWeapons::switchTime);
  t.Field("offhandThrowActive", &PlayerWeapons::offhandThrowActive);
}
FL_REGISTER_COMPONENT(PlayerWeapons)

}  // namespace fl
