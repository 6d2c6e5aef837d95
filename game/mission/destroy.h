// Destroy: on scene objects that vanish when the player touches them.
//
// Contract: when a collider of an object tagged "Player" (or of a body whose object is tagged
// "Player") comes into contact with this object, this object is deactivated (not destroyed).
#pragma once

#include "platform/core/component.h"

class Destroy : public fl::Component {
 public:
  void OnContactBegin(const fl::Contact& contact) override;
};
