/*
 * Sets the "Death" flag on the Animator beside it once, at start.
 */
#include "game/mission/civilian_die.h"

#include "platform/anim/animator.h"
#include "platform/core/registry.h"

FL_REGISTER_COMPONENT(CivilianDie)

void CivilianDie::OnStart() {
  if (fl::Animator* animator = GetComponent<fl::Animator>()) animator->SetBool("Death", true);
}
