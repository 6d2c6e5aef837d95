#include "weapons/weapon_pivot.h"

#include "platform/anim/animator.h"

namespace fl {
FL_REGISTER_COMPONENT(WeaponPivot)

void WeaponPivot::PlayJumpAnim() {
  if (Animator* a = GetComponent<Animator>()) a->SetTrigger("WeaponJump");
}

void WeaponPivot::PlayLandAnim() {
  if (Animator* a = GetComponent<Animator>()) a->SetTrigger("WeaponLand");
}

}  // namespace fl
