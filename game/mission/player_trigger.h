// PlayerTrigger: a trigger volume of a level that sends a message when the player walks into it.
// The levels call PlayerController's scripted moments through it ("FinalDestination" on the
// finish beacon, "FirstPoint" at a briefing point).
//
// Contract:
// - Sits on an object with a trigger collider. When a collider of an object tagged "Player" (or
//   of a body whose object is tagged "Player") enters, `message` goes to `target`, or, when no
//   target is set, to the player's body object (the entering collider's rigidbody object, else
//   its own object). No receiver is required.
// - With `once` (the default) it sends only the first time; later entries do nothing.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

class PlayerTrigger : public fl::Component {
 public:
  std::string message;
  fl::Ref<fl::SceneObject> target;
  bool once = true;

  void OnTriggerEnter(fl::Collider& other) override;

  bool fired() const { return fired_; }

  static void Describe(fl::TypeBuilder<PlayerTrigger>& t);

 private:
  bool fired_ = false;
};
