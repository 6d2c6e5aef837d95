// HungerText: shows the player's hunger points as "Hunger : <value>"
// in the Text on its own object. The player state writes hungerGui (already rounded) and the colour;
// the text is rewritten only when the value changes.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"

class HungerText : public fl::Component {
 public:
  float hungerGui = 0;
  float oldHungerGui = -512;
  fl::Color textColor = fl::Color::White();
  fl::Ref<fl::Text> uiTextComponent;

  static void Describe(fl::TypeBuilder<HungerText>& t);
  void OnStart() override;
  void OnFrame() override;
};
