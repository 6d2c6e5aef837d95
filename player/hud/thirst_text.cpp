/*
 * Rewrites the Text from thirstGui when it differs from the number last written.
 */
#include "player/hud/thirst_text.h"

#include "player/hud/vitals_text.h"

void ThirstText::Describe(fl::TypeBuilder<ThirstText>& t) {
  t.Field("thirstGui", &ThirstText::thirstGui);
  t.Field("textColor", &ThirstText::textColor);
}
FL_REGISTER_COMPONENT(ThirstText)

void ThirstText::OnStart() {
  uiTextComponent = GetComponent<fl::Text>();
  if (fl::Text* text = uiTextComponent.get()) text->color = textColor;
  // No text has been written yet; -512 differs from a starting value of 0, so the first frame
  // draws it.
  oldThirstGui = -512;
}

void ThirstText::OnFrame() {
  fl::Text* text = uiTextComponent.get();
  if (!text || thirstGui == oldThirstGui) return;
  text->text = "Thirst : " + FormatVitalsValue(thirstGui);
  oldThirstGui = thirstGui;
}
