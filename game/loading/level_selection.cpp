/*
 * Shows which levels of the selected mission can be tapped and hands a chosen level on to the gun
 * panel. Each enable repaints the list from the current unlock count, so no lock state is cached
 * here. A tap writes the shared Constant::SelectedLevel and leaves the panel change to a routine.
 */
#include "game/loading/level_selection.h"

#include <string>

#include "game/menu/ui_controller.h"
#include "game/progress/constant.h"
#include "game/sound/sound_controller.h"
#include "platform/core/log.h"

void LevelSelection::Describe(fl::TypeBuilder<LevelSelection>& t) {
  t.Base<BaseUI>();
  t.Field("levelList", &LevelSelection::levelList);
  t.Field("levelsLockImg", &LevelSelection::levelsLockImg);
  t.Field("ui_controller", &LevelSelection::ui_controller);
  t.Message("InitLevelsUI", &LevelSelection::InitLevelsUI);
  t.Message("LevelClicked", &LevelSelection::LevelClicked);
}
FL_REGISTER_COMPONENT(LevelSelection)

void LevelSelection::OnCreate() { Constant::Initialize(); }

void LevelSelection::OnEnable() { InitLevelsUI(); }

// The two lists are checked separately, so a button without a lock mark is still updated.
void LevelSelection::SetLevelOpen(size_t position, bool open) {
  if (position < levelList.size() && levelList[position]) levelList[position]->interactable = open;
  if (position < levelsLockImg.size() && levelsLockImg[position]) levelsLockImg[position]->SetActive(!open);
}

void LevelSelection::InitLevelsUI() {
  int unlocked = Constant::GetTotalLevelsUnlock();
  // Locking the whole list first closes buttons left open by a mission with more unlocks. With 3
  // unlocked, positions 0 to 2 reopen and 3 to 9 stay locked.
  for (size_t k = 0; k < static_cast<size_t>(Constant::kLevelsPerMission); ++k) SetLevelOpen(k, false);
  for (size_t k = 0; k < static_cast<size_t>(unlocked); ++k) SetLevelOpen(k, true);
}

void LevelSelection::LevelClicked(int val) {
  StartRoutine(OpenGunPanel(), "LevelClicked");
  Constant::SelectedLevel = val;
  fl::Log("selected level " + std::to_string(val));
}

fl::Routine LevelSelection::OpenGunPanel() {
  SoundController::Click();
  co_await fl::WaitSeconds{0.2f};
  if (ui_controller) ui_controller->Gun_Selection();
}
