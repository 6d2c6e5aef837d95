#pragma once
// `AppleFall`: an object that hangs in the air (its rigid body without gravity) until it is shot
// or first bumped; then it drops, with its sound at a pitch of 0.75..1 × the time scale. The amount
// of damage does not matter. Shots reach it by the one-argument "ApplyDamage" message too.
#include "platform/core/component.h"
#include "platform/core/registry.h"

class AppleFall : public fl::Component {
 public:
  fl::Transform* myTransform = nullptr;

  void ApplyDamage(float damage);

  static void Describe(fl::TypeBuilder<AppleFall>& t);
  void OnStart() override;
  void OnContactBegin(const fl::Contact& contact) override;

 private:
  void Fall();
};
