#pragma once
// `AmmoText`: the ammunition display on a HUD text (and its shadow copy). The active weapon writes
// `ammoGui` (rounds in the weapon) and `ammoGui2` (reserve) every frame; the text is redrawn only
// when either changed: "Ammo : a / b", or "Ammo : b" when `showMags` is off.
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

namespace fl {

class Text;

class AmmoText : public Component {
 public:
  int ammoGui = 0;
  int ammoGui2 = 0;
  bool showMags = true;
  int oldAmmo = -512;
  int oldAmmo2 = -512;
  Color textColor = Color::White();
  Ref<Text> uiTextComponent;

  static void Describe(TypeBuilder<AmmoText>& t);
  // The text for these counts.
  static std::string Format(int inWeapon, int reserve, bool showMags);
  // The same text written over `out`, reusing its storage.
  static void FormatInto(std::string& out, int inWeapon, int reserve, bool showMags);

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
};

}  // namespace fl
