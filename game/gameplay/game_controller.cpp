#include "game/gameplay/game_controller.h"

#include <cmath>

#include "game/progress/constant.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/slider.h"
#include "player/smooth_mouse_look.h"

void GameController::Describe(fl::TypeBuilder<GameController>& t) {
  t.Field("playerWeaponComponent", &GameController::playerWeaponComponent);
  t.Field("smoothMouseLookComponent", &GameController::smoothMouseLookComponent);
  t.Field("sensitivitySlider", &GameController::sensitivitySlider);
  t.Field("UnlockedWeapons", &GameController::UnlockedWeapons);
  t.Field("UnlockedWeaponsIndex", &GameController::UnlockedWeaponsIndex);
  t.Field("currentWeaponIndex", &GameController::currentWeaponIndex);
  t.Message("CHANGESensitivity", &GameController::CHANGESensitivity);
  t.Message("NextWeapon", &GameController::NextWeapon);
}
FL_REGISTER_COMPONENT(GameController)

void GameController::OnCreate() {
  fl::Prefs& prefs = Constant::Store();
  if (!prefs.HasKey(Constant::kSensitivity)) prefs.SetFloat(Constant::kSensitivity, kDefaultSensitivity);
  float stored = prefs.GetFloat(Constant::kSensitivity, kDefaultSensitivity);
  // Only a damaged or edited file holds a value no slider gives: NaN or infinite would stop the
  // look, a huge one would spin the view.
  if (!std::isfinite(stored)) {
    fl::LogWarning("Stored Sensitivity is not a number; using " + std::to_string(kDefaultSensitivity));
    stored = kDefaultSensitivity;
  } else if (stored < 0 || stored > kMaxStoredSensitivity) {
    float clamped = stored < 0 ? 0.0f : kMaxStoredSensitivity;
    fl::LogWarning("Stored Sensitivity = " + std::to_string(stored) + " is outside 0.." +
                   std::to_string(kMaxStoredSensitivity) + "; using " + std::to_string(clamped));
    stored = clamped;
  }
  ApplySensitivity(stored);
  if (fl::Slider* slider = sensitivitySlider.get()) slider->SetValueWithoutNotify(stored);
  // The weapon duties (equipped weapon first, then the owned ones) wait for the weapon inventory.
  UnlockedWeapons.clear();
  UnlockedWeaponsIndex.clear();
}

void GameController::CHANGESensitivity(float value) {
  Constant::Store().SetFloat(Constant::kSensitivity, value);
  ApplySensitivity(value);
}

void GameController::ApplySensitivity(float value) {
  if (!smoothMouseLookComponent) smoothMouseLookComponent = engine().FindObjectOfType<SmoothMouseLook>(true);
  if (!smoothMouseLookComponent) return;
  smoothMouseLookComponent->sensitivity = value;
  // The aiming component rewrites the effective value every frame once it exists; until then the
  // look reads this one.
  smoothMouseLookComponent->sensitivityAmt = value;
}

void GameController::NextWeapon() {
  if (UnlockedWeaponsIndex.empty()) {
    fl::Log("GameController: no weapons to cycle through");
    return;
  }
  currentWeaponIndex = (currentWeaponIndex + 1) % static_cast<int>(UnlockedWeaponsIndex.size());
}
