#include "weapons/ammo_text.h"

#include "platform/ui/text.h"

namespace fl {

void AmmoText::Describe(TypeBuilder<AmmoText>& t) {
  t.Field("ammoGui", &AmmoText::ammoGui);
  t.Field("ammoGui2", &AmmoText::ammoGui2);
  t.Field("showMags", &AmmoText::showMags);
  t.Field("textColor", &AmmoText::textColor);
}
FL_REGISTER_COMPONENT(AmmoText)

std::string AmmoText::Format(int inWeapon, int reserve, bool showMags) {
  if (showMags) return "Ammo : " + std::to_string(inWeapon) + " / " + std::to_string(reserve);
  return "Ammo : " + std::to_string(reserve);
}

void AmmoText::OnEnable() {
  oldAmmo = oldAmmo2 = -512;
  if (!uiTextComponent) uiTextComponent = GetComponent<Text>();
  if (uiTextComponent) uiTextComponent->SetEnabled(true);
}

// The text shows only while its display is on (a weapon without ammunition hides it).
void AmmoText::OnDisable() {
  if (uiTextComponent) uiTextComponent->SetEnabled(false);
}

void AmmoText::OnFrame() {
  Text* text = uiTextComponent.get();
  if (!text || (ammoGui == oldAmmo && ammoGui2 == oldAmmo2)) return;
  oldAmmo = ammoGui;
  oldAmmo2 = ammoGui2;
  text->color = textColor;
  text->text = Format(ammoGui, ammoGui2, showMags);
}

}  // namespace fl
