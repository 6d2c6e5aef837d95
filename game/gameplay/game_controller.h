// GameController: the gameplay scene's controller for the player's settings — the stored look
// sensitivity and the weapons the player starts with and cycles through.
//
// Contract:
// - At creation: when "Sensitivity" is absent from the preference store it is seeded with 0.9;
//   then the stored value (0 included) becomes the look component's sensitivity. A value no
//   slider gives (NaN or infinite: the default 0.9; below 0 or above kMaxStoredSensitivity:
//   clamped) is corrected with a log line.
// - CHANGESensitivity(value) stores the value and applies it at once; no range check. A control
//   of the scene (the pause screen's look-sensitivity slider) calls it.
// - sensitivitySlider (optional): after the stored value is applied at creation, the slider is set
//   to it without notifying, so it starts where the player left it.
// - The look component is `smoothMouseLookComponent`, or the first SmoothMouseLook in the scene
//   when the scene leaves it empty; without one the value is only stored.
// - Weapons: the cycle list (`UnlockedWeapons`, `UnlockedWeaponsIndex`) is built from the weapon
//   inventory's slots at creation: the equipped weapon first, then the other owned ones in slot
//   order; NextWeapon steps through it. The player's weapon inventory is not part of the game
//   yet, so for now the lists stay empty, `playerWeaponComponent` names the weapon root object
//   only, and NextWeapon has nothing to select (it logs that once per call).
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

class SmoothMouseLook;
namespace fl {
class Slider;
}

class GameController : public fl::Component {
 public:
  static constexpr float kDefaultSensitivity = 0.9f;
  // A stored sensitivity is read within 0..kMaxStoredSensitivity (NaN reads as the default).
  static constexpr float kMaxStoredSensitivity = 10.0f;

  fl::Ref<fl::SceneObject> playerWeaponComponent;
  fl::Ref<SmoothMouseLook> smoothMouseLookComponent;
  fl::Ref<fl::Slider> sensitivitySlider;
  std::vector<fl::Ref<fl::SceneObject>> UnlockedWeapons;
  std::vector<int> UnlockedWeaponsIndex;
  int currentWeaponIndex = 0;

  void OnCreate() override;

  void CHANGESensitivity(float value);
  void NextWeapon();

  static void Describe(fl::TypeBuilder<GameController>& t);

 private:
  void ApplySensitivity(float value);
};
