#pragma once
// `WeaponPivot`: the pivot between the weapon root and the weapons; the movement component asks it
// for the jump and landing animations. Its animations come with the aiming issue; the two calls
// fire "WeaponJump" and "WeaponLand" on the pivot's animator when it has one.
#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace fl {

class WeaponPivot : public Component {
 public:
  void PlayJumpAnim();
  void PlayLandAnim();

  static void Describe(TypeBuilder<WeaponPivot>& t) {
    t.Message("PlayJumpAnim", &WeaponPivot::PlayJumpAnim);
    t.Message("PlayLandAnim", &WeaponPivot::PlayLandAnim);
  }
};

}  // namespace fl
