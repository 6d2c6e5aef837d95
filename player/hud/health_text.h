// HealthText: shows the player's hit points as " <value>" (a space, then the number)
// in the Text on its own object. The player state writes healthGui (already rounded) and the colour;
// the text is rewritten only when the value changes.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"

class HealthText : public fl::Component {
 public:
  float healthGui = 0;
  float oldHealthGui = -512;
  fl::Color textColor = fl::Color::White();
  bool showNegativeHP = true;  // when false a negative value shows as " 0"
  fl::Ref<fl::Text> guiTextComponent;

  static void Describe(fl::TypeBuilder<HealthText>& t);
  void OnStart() override;
  void OnFrame() override;
};
