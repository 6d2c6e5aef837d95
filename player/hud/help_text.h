// HelpText: the help overlay. It first shows "Press F1 for controls"; that hint fades out over one
// second once the player has moved and fadeTime has passed since start. Pressing help before then
// skips the fade. From then on each press of help shows or hides the list of controls.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"

class FPSRigidBodyWalker;
class InputControl;

class HelpText : public fl::Component {
 public:
  static const char* const kHint;
  static const char* const kControls;

  fl::Color textColor = fl::Color::White();
  float horizontalOffset = 0.0425f;
  float fadeTime = 5;

  bool helpTextState = true;   // help was not held in the last frame
  bool helpTextEnabled = false;
  float startTime = 0;
  bool initialHide = true;
  bool moveState = true;       // still waiting for the player's first movement
  bool F1pressed = false;
  bool fadeState = false;
  float moveTime = 0;
  fl::Ref<fl::SceneObject> playerObj;
  fl::Ref<fl::Text> uiTextComponent;

  static void Describe(fl::TypeBuilder<HelpText>& t);
  void OnStart() override;
  void OnFrame() override;

 private:
  fl::Ref<FPSRigidBodyWalker> walker_;
  fl::Ref<InputControl> input_;
};
