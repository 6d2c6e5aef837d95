/*
 * Compares healthGui each frame with the number last written and rebuilds the Text string only
 * when they differ.
 */
#include "player/hud/health_text.h"

#include "player/hud/vitals_text.h"

void HealthText::Describe(fl::TypeBuilder<HealthText>& t) {
  t.Field("healthGui", &HealthText::healthGui);
  t.Field("textColor", &HealthText::textColor);
  t.Field("showNegativeHP", &HealthText::showNegativeHP);
}
FL_REGISTER_COMPONENT(HealthText)

void HealthText::OnStart() {
  guiTextComponent = GetComponent<fl::Text>();
  if (fl::Text* text = guiTextComponent.get()) text->color = textColor;
  // -512 marks that nothing has been written yet, so a starting value of 0 still differs and is
  // drawn in the first frame.
  oldHealthGui = -512;
}

void HealthText::OnFrame() {
  fl::Text* text = guiTextComponent.get();
  if (!text || healthGui == oldHealthGui) return;
  std::string shown = healthGui >= 0 || showNegativeHP ? FormatVitalsValue(healthGui) : std::string("0");
  text->text = " " + shown;
  oldHealthGui = healthGui;
}
