/*
 * Gathers the evidence of a run from two sides: a log sink raises flags as outcome lines pass, and
 * Watch compares each frame's hit points and magazine with the last frame's to add up losses,
 * shots and hits. The first frame whose outcome is no longer open is latched with its time and
 * cause. result() weighs flags and latch together, and Line() prints them with the sums.
 */
#include "app/bot/bot_report.h"

#include <algorithm>
#include <cstdio>

#include "game/mission/level.h"
#include "game/screens/ui_manager.h"
#include "npc/character_damage.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "weapons/weapon_behavior.h"

namespace fl::bot {

BotReport::BotReport(Engine& engine, int levelNumber, std::string skillName)
    : engine_(engine), world_(engine), levelNumber_(levelNumber), skillName_(std::move(skillName)) {
  logSink_ = AddLogSink([this](LogLevel, std::string_view line) {
    // The outcome lines of the level watcher, the finish point and the obstacles.
    if (line.find("Levelccomplete") != std::string_view::npos) fightWinLogged_ = true;
    if (line.find("Levelcomplete") != std::string_view::npos) beaconWinLogged_ = true;
    if (line == "GameOver") timeOutLogged_ = true;
    if (line.find("i am enter") != std::string_view::npos) obstacleLogged_ = true;
  });
}

// The sink captures `this`, so it must not outlive the report.
BotReport::~BotReport() { RemoveLogSink(logSink_); }

void BotReport::Watch() {
  if (finished_) return;
  if ((!level_ || !screens_) && (engine_.time().frameCount < 120 || engine_.time().frameCount - lookedAt_ >= 30)) {
    lookedAt_ = engine_.time().frameCount;
    level_ = engine_.FindObjectOfType<Level>();
    screens_ = engine_.FindObjectOfType<UIManager>();
  }
  Level* level = level_.get();
  UIManager* screens = screens_.get();
  if (!world_.Refresh() || !level || !screens) {
    // No level to play after two seconds of frames (a scene without a player or a level).
    if (engine_.time().frameCount > 120) finished_ = true;
    return;
  }
  // The clock at the first watched frame serves as the limit: 300 then and 180 at the outcome give
  // 120 s taken.
  if (timeLimit_ < 0) timeLimit_ = level->time;

  // Hit points lost down to zero: the soldiers' rounds into a fallen player take nothing more.
  float hitPoints = std::max(world_.hitPoints(), 0.0f);
  // Only falls are added, so healing just moves the baseline: 100, 70, 90, 80 counts 40.
  if (lastHitPoints_ >= 0 && hitPoints < lastHitPoints_) damageTaken_ += lastHitPoints_ - hitPoints;
  lastHitPoints_ = hitPoints;

  if (const WeaponBehavior* weapon = world_.weapon()) {
    // Requiring the same weapon keeps a switch from a gun with 30 rounds to one with 8 from
    // counting as 22 shots; a reload raises the count and adds nothing.
    if (weapon == lastWeapon_ && weapon->bulletsLeft < lastBullets_) shots_ += lastBullets_ - weapon->bulletsLeft;
    lastWeapon_ = weapon;
    lastBullets_ = weapon->bulletsLeft;
  }
  for (const Soldier& s : world_.hostiles()) {
    auto it = std::find_if(soldierHitPoints_.begin(), soldierHitPoints_.end(),
                           [&](const auto& entry) { return entry.first == s.ai; });
    // The first sighting only sets the baseline. Later, a frame with any loss counts as one hit,
    // however many rounds caused it.
    if (it == soldierHitPoints_.end()) {
      soldierHitPoints_.emplace_back(s.ai, s.hitPoints);
      continue;
    }
    if (s.hitPoints < it->second) ++hits_;
    it->second = s.hitPoints;
  }

  if (!decided_ && screens->outcome() != UIManager::Outcome::Open) {
    decided_ = true;
    diedFirst_ = hitPoints < 1;
    timeTaken_ = timeLimit_ - std::max(level->time, 0.0f);
  }
  if (decided_) {
    sinceDecided_ += engine_.time().deltaTime;
    if (screens->outcome() == UIManager::Outcome::Won && level->enemyleft <= 0 && screens->levelComplete &&
        screens->levelComplete->activeInHierarchy())
      fightWinShown_ = true;
    bool screenUp = (screens->levelComplete && screens->levelComplete->activeInHierarchy()) ||
                    (screens->gameOver && screens->gameOver->activeInHierarchy());
    // The time bound ends the run even when neither screen comes up.
    if (screenUp || sinceDecided_ > UIManager::kGameOverDelay + 1.0f) finished_ = true;
  }
}

std::string BotReport::result() const {
  if (!decided_) return "undecided";
  // The flags can be up before the decision, hence the check above; of several flags, the first
  // tested here names the result.
  if (beaconWinLogged_) return "won at the beacon";
  if (fightWinLogged_) return fightWinShown_ ? "won by fighting" : "won without the screen";
  if (obstacleLogged_) return "lost at an obstacle";
  if (diedFirst_) return "lost by death";
  if (timeOutLogged_) return "lost by time";
  return "lost";
}

std::string BotReport::Line() const {
  char text[256];
  std::snprintf(text, sizeof text, "Bot: level %d, %s: %s in %.1f s, shots %d, hits %d, damage taken %.0f",
                levelNumber_, skillName_.c_str(), result().c_str(), timeTaken_, shots_, hits_, damageTaken_);
  return text;
}

}  // namespace fl::bot
