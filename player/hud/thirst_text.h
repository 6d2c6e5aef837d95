// ThirstText: shows the player's thirst points as "Thirst : <value>"
// in the Text on its own object. The player state writes thirstGui (already rounded) and the colour;
// the text is rewritten only when the value changes.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"

class ThirstText : public fl::Component {
 public:
  float thirstGui = 0;
  float oldThirstGui = -512;
  fl::Color textColor = fl::Color::White();
  fl::Ref<fl::Text> uiTextComponent;

  static void Describe(fl::TypeBuilder<ThirstText>& t);
  void OnStart() override;
  void OnFrame() override;
};
