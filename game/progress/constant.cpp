#include "game/progress/constant.h"

#include <cstdint>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

fl::Prefs& Constant::Store() { return fl::Engine::Current()->Get<fl::Prefs>(); }

std::string Constant::UnlockKey(int mission) { return kTotalLevelsUnlockPrefix + std::to_string(mission); }
std::string Constant::ProductPurchasedKey(int gunIndex) { return kProductPurchasedPrefix + std::to_string(gunIndex); }

void Constant::Initialize() {
  fl::Prefs& prefs = Store();
  if (prefs.HasKey(UnlockKey(1))) return;
  prefs.SetInt(UnlockKey(1), 1);
  prefs.SetInt(UnlockKey(2), 1);
  prefs.SetInt(UnlockKey(3), 1);
}

int Constant::GetTotalLevelsUnlock() {
  Initialize();
  int stored = Store().GetInt(UnlockKey(SelectedMission), 1);
  // Only a damaged or edited file can hold a count outside 1..10; the level list indexes its
  // ten buttons by it, so it is clamped here.
  if (stored < 1 || stored > kLevelsPerMission) {
    fl::LogWarning("Stored " + UnlockKey(SelectedMission) + " = " + std::to_string(stored) +
                   " is outside 1..10; using " + std::to_string(stored < 1 ? 1 : kLevelsPerMission));
    stored = stored < 1 ? 1 : kLevelsPerMission;
  }
  return stored;
}

void Constant::SetTotalLevelsUnlock() {
  int unlocked = GetTotalLevelsUnlock();
  if (SelectedLevel != unlocked) return;  // replaying an earlier level unlocks nothing
  if (unlocked + 1 > kLevelsPerMission) return;
  Store().SetInt(UnlockKey(SelectedMission), unlocked + 1);
}

int Constant::GetTotalCash() {
  int stored = Store().GetInt(kTotalCash, 0);
  // The game never stores a negative balance; only a damaged or edited file holds one, and it
  // must not be shown or spent.
  if (stored < 0) {
    fl::LogWarning("Stored " + std::string(kTotalCash) + " = " + std::to_string(stored) + " is negative; using 0");
    stored = 0;
  }
  return stored;
}

void Constant::SetTotalCash(int newCount) {
  // 64-bit sum, saturated: a large balance must not wrap around to a negative one.
  int64_t sum = static_cast<int64_t>(GetTotalCash()) + newCount;
  if (sum > std::numeric_limits<int32_t>::max()) sum = std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) sum = std::numeric_limits<int32_t>::min();
  Store().SetInt(kTotalCash, static_cast<int32_t>(sum));
}

void Constant::ConsumeCash(int newCount) {
  int64_t left = static_cast<int64_t>(GetTotalCash()) - newCount;
  if (left < 0) left = 0;
  if (left > std::numeric_limits<int32_t>::max()) left = std::numeric_limits<int32_t>::max();
  Store().SetInt(kTotalCash, static_cast<int32_t>(left));
}

bool Constant::IsSoundOn() { return Store().GetInt(kIsSoundOn, 0) == 0; }
bool Constant::IsMusicOn() { return Store().GetInt(kIsMusicOn, 0) == 0; }
