// CivilianDie: on a dead civilian's object; plays the death animation.
//
// Contract: at start it sets the bool "Death" of the object's own Animator to true; without an
// Animator it does nothing.
#pragma once

#include "platform/core/component.h"

class CivilianDie : public fl::Component {
 public:
  void OnStart() override;
};
