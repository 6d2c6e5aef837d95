// Constant: the player's progress and the current selection, kept in the preference store.
//
// Every persisted key of the game is named here. Values that pass between scenes within one run
// (the selected mission and level) are static names for fields of the engine's run-wide state
// (platform/core/run_state.h): 1 when an engine starts, kept across its scene loads.
//
// Keys (absent reads as the default shown):
//   "TotalCash"               int 0    cash balance, never negative through the game's writes
//   "TotalLevelsUnlock_<m>"   int 1    unlocked levels of mission m (1..10), m in decimal
//   "IsSoundOn", "IsMusicOn"  int 0    0 = on, anything else = off; the game writes 1 for off
//   "Sensitivity"             float    look sensitivity, seeded to 0.9 by the first gameplay scene
//   "ProductPurchased<i>"     int 0    1 = gun i (0..5) of the gun panel is owned
//   <weapon name>             string   "NON" not owned, "Purchase" owned (catalogue)
//   "_Equiped"                string   name of the equipped weapon, "NON" for none
//   "Set_WeaponsRef"          string   "Set" once the catalogue's seeding ran
//   "Game Type"               int 0    0 story, 1 faction war, 2 wave survival
#pragma once

#include <string>

#include "platform/core/run_state.h"

namespace fl {
class Prefs;
}

// The selection of the current run (held by the engine's RunState).
struct ProgressSelection {
  int SelectedMission = 1;
  int SelectedLevel = 1;
};

class Constant {
 public:
  static inline fl::RunWide<&ProgressSelection::SelectedMission> SelectedMission;
  static inline fl::RunWide<&ProgressSelection::SelectedLevel> SelectedLevel;

  static constexpr const char* kTotalCash = "TotalCash";
  static constexpr const char* kTotalLevelsUnlockPrefix = "TotalLevelsUnlock_";
  static constexpr const char* kIsSoundOn = "IsSoundOn";
  static constexpr const char* kIsMusicOn = "IsMusicOn";
  static constexpr const char* kSensitivity = "Sensitivity";
  static constexpr const char* kProductPurchasedPrefix = "ProductPurchased";
  static constexpr const char* kEquiped = "_Equiped";
  static constexpr const char* kSetWeaponsRef = "Set_WeaponsRef";
  static constexpr const char* kGameType = "Game Type";
  static constexpr int kLevelsPerMission = 10;

  // Seeds the unlock counters of missions 1 to 3 when "TotalLevelsUnlock_1" is absent.
  static void Initialize();
  // Unlocked levels of the selected mission, always within 1..10 (a damaged value is clamped).
  static int GetTotalLevelsUnlock();
  // Unlocks the next level when the selected level is the highest unlocked one.
  static void SetTotalLevelsUnlock();
  static int GetTotalCash();
  // Adds newCount to the balance (despite the name), saturating at the 32-bit limits.
  static void SetTotalCash(int newCount);
  // Takes newCount from the balance, floored at 0.
  static void ConsumeCash(int newCount);
  static bool IsSoundOn();
  static bool IsMusicOn();

  static std::string UnlockKey(int mission);
  static std::string ProductPurchasedKey(int gunIndex);
  // The preference store of the running game.
  static fl::Prefs& Store();
};
