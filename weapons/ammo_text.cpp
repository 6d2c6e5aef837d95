/*
 * Writes two ammunition counts into a HUD text, keeping the last drawn pair so that OnFrame
 * rebuilds the string only after a change or a new OnEnable.
 */
#include "weapons/ammo_text.h"

#include <charconv>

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
  std::string out;
  FormatInto(out, inWeapon, reserve, showMags);
  return out;
}

void AmmoText::FormatInto(std::string& out, int inWeapon, int reserve, bool showMags) {
  auto appendNumber = [&out](int n) {
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion cannot run out
    // of room and its error code goes unread.
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
  };
  out.assign("Ammo : ");
  if (showMags) {
    appendNumber(inWeapon);
    out.append(" / ");
  }
  appendNumber(reserve);
}

void AmmoText::OnEnable() {
  // Matches no ordinary count, so the first frame after enabling redraws even when the counts
  // stayed the same.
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
  // A change to textColor or showMags alone does not pass this test; it shows with the next
  // redraw.
  if (!text || (ammoGui == oldAmmo && ammoGui2 == oldAmmo2)) return;
  oldAmmo = ammoGui;
  oldAmmo2 = ammoGui2;
  text->color = textColor;
  FormatInto(text->text, ammoGui, ammoGui2, showMags);  // in place: the text keeps its storage
}

}  // namespace fl
