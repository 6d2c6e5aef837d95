/*
 * Connects saved preferences to the player's look speed and weapon cycling. On creation it reads
 * the stored sensitivity, repairs an unusable value and applies it, then builds the list of
 * weapons the player may cycle through, equipped one first. Afterwards two messages drive it: one
 * saves and applies a new sensitivity, the other steps to the next listed weapon. UnlockedWeapons
 * and UnlockedWeaponsIndex are parallel, so an entry added to one needs its slot number added to
 * the other.
 */
#include "game/gameplay/game_controller.h"

#include <algorithm>
#include <cmath>

#include "game/menu/ui_controller.h"
#include "game/progress/constant.h"
#include "game/store/gun_store_controller.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/slider.h"
#include "player/smooth_mouse_look.h"
#include "weapons/player_weapons.h"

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
    // NaN must be caught before the range test: both comparisons there are false for NaN, so it
    // would pass as in range.
    fl::LogWarning("Stored Sensitivity is not a number; using " + std::to_string(kDefaultSensitivity));
    stored = kDefaultSensitivity;
  } else if (stored < 0 || stored > kMaxStoredSensitivity) {
    float clamped = stored < 0 ? 0.0f : kMaxStoredSensitivity;
    fl::LogWarning("Stored Sensitivity = " + std::to_string(stored) + " is outside 0.." +
                   std::to_string(kMaxStoredSensitivity) + "; using " + std::to_string(clamped));
    // Only the local value is corrected; the preference keeps the bad one, so the warning returns
    // at each creation until a new sensitivity is saved.
    stored = clamped;
  }
  ApplySensitivity(stored);
  if (fl::Slider* slider = sensitivitySlider.get()) slider->SetValueWithoutNotify(stored);
  if (!playerWeaponComponent) playerWeaponComponent = engine().FindObjectOfType<fl::PlayerWeapons>(true);
  // Must run before AddOwnedWeapons, because it clears both lists and puts the equipped weapon at
  // the front.
  LoadEquippedWeapon();
  AddOwnedWeapons();
}

// The equipped weapon: its slot becomes the starting slot and opens the cycle list.
void GameController::LoadEquippedWeapon() {
  UnlockedWeapons.clear();
  UnlockedWeaponsIndex.clear();
  fl::PlayerWeapons* inventory = playerWeaponComponent.get();
  GunStoreController* catalogue = GunStoreController::Instacne();
  // The lists are already empty here, so without a catalogue the cycle holds just what
  // AddOwnedWeapons finds.
  if (!inventory || !catalogue) return;
  std::string equipped = catalogue->GetEquipedWeapon();
  for (int i = 0; i < inventory->SlotCount(); ++i) {
    fl::SceneObject* slot = inventory->weaponOrder[i].get();
    if (!slot || slot->name() != equipped) continue;
    inventory->firstWeapon = i;
    UnlockedWeapons.push_back(slot);
    UnlockedWeaponsIndex.push_back(i);
  }
}

// The other owned weapons follow in slot order, each once.
void GameController::AddOwnedWeapons() {
  fl::PlayerWeapons* inventory = playerWeaponComponent.get();
  if (!inventory) return;
  fl::Prefs& prefs = Constant::Store();
  for (int i = 0; i < inventory->SlotCount(); ++i) {
    fl::SceneObject* slot = inventory->weaponOrder[i].get();
    // The slot object's name is also its preference key, so renaming a slot object detaches it
    // from its saved ownership.
    if (!slot || prefs.GetString(slot->name(), "") != GunStoreController::kOwned) continue;
    // Matching is by name, which skips the equipped weapon and also a second slot with the same
    // name.
    bool listed = std::any_of(UnlockedWeapons.begin(), UnlockedWeapons.end(), [&](const fl::Ref<fl::SceneObject>& o) {
      return o && o->name() == slot->name();
    });
    if (listed) continue;
    UnlockedWeapons.push_back(slot);
    UnlockedWeaponsIndex.push_back(i);
  }
}

int GameController::ChosenGunNo() const { return UIController::GunNo; }

void GameController::CHANGESensitivity(float value) {
  // Saved first, so the choice is kept even when no look component exists to receive it.
  Constant::Store().SetFloat(Constant::kSensitivity, value);
  ApplySensitivity(value);
}

void GameController::ApplySensitivity(float value) {
  // Looked up again on each call until one is found, then kept.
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
  // Wraps at the end: with three entries, index 2 becomes (2 + 1) % 3 = 0. A single entry selects
  // itself again.
  currentWeaponIndex = (currentWeaponIndex + 1) % static_cast<int>(UnlockedWeaponsIndex.size());
  if (fl::PlayerWeapons* inventory = playerWeaponComponent.get())
    StartRoutine(inventory->SelectWeapon(UnlockedWeaponsIndex[currentWeaponIndex], false, false), "SelectWeapon");
}
