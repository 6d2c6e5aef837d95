/*
 * Rewrites the Text from hungerGui when it differs from the number last written.
 */
#include "player/hud/hunger_text.h"

#include "player/hud/vitals_text.h"

void HungerText::Describe(fl::TypeBuilder<HungerText>& t) {
  t.Field("hungerGui", &HungerText::hungerGui);
  t.Field("textColor", &HungerText::textColor);
}
FL_REGISTER_COMPONENT(HungerText)

void HungerText::OnStart() {
  uiTextComponent = GetComponent<fl::Text>();
  if (fl::Text* text = uiTextComponent.get()) text->color = textColor;
  // No text has been written yet; -512 differs from a starting value of 0, so the first frame
  // draws it.
  oldHungerGui = -512;
}

void HungerText::OnFrame() {
  fl::Text* text = uiTextComponent.get();
  if (!text || hungerGui == oldHungerGui) return;
  text->text = "Hunger : " + FormatVitalsValue(hungerGui);
  oldHungerGui = hungerGui;
}
