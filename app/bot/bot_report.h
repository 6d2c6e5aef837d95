// BotReport: the referee of a bot run. It watches the level from outside the player (the level
// watcher's clock and count, the screens controller's outcome, the log's outcome lines) and the
// player's own numbers, and gives the run's line of the level table.
//
// Contract:
// - Watch() runs before every frame, after the bot; Line() may be asked at any time.
// - Results: "won by fighting" (the last hostile death decided the level: the watcher logged
//   "Levelccomplete", the count is 0 and the level-complete screen is up), "won at the beacon"
//   (the finish point logged "Levelcomplete"), "lost by time", "lost by death", "lost at an
//   obstacle", "undecided" (the run ended first).
// - Time taken: the level's time limit less the time left when the outcome was decided.
// - Shots: rounds that left the player's gun (its magazine count falling); hits: the times a
//   hostile soldier lost hit points; damage taken: the hit points the player lost.
// - finished() is true once the outcome's screen is up (2 s after the decision) or the player
//   has no level to play two seconds into the run.
#pragma once

#include <string>

#include "app/bot/bot_world.h"

class Level;
class UIManager;

namespace fl::bot {

class BotReport {
 public:
  BotReport(Engine& engine, int levelNumber, std::string skillName);
  ~BotReport();
  BotReport(const BotReport&) = delete;
  BotReport& operator=(const BotReport&) = delete;

  void Watch();
  bool finished() const { return finished_; }
  std::string result() const;
  std::string Line() const;

 private:
  Engine& engine_;
  BotWorld world_;
  Ref<Level> level_;
  Ref<UIManager> screens_;
  int64_t lookedAt_ = -1000;
  int levelNumber_;
  std::string skillName_;
  int logSink_ = 0;
  bool fightWinLogged_ = false, beaconWinLogged_ = false, timeOutLogged_ = false, obstacleLogged_ = false;

  float timeLimit_ = -1;
  float timeTaken_ = 0;
  bool decided_ = false;
  bool diedFirst_ = false;
  bool fightWinShown_ = false;
  bool finished_ = false;
  float sinceDecided_ = 0;
  int shots_ = 0, hits_ = 0;
  float damageTaken_ = 0;
  float lastHitPoints_ = -1;
  const void* lastWeapon_ = nullptr;
  int lastBullets_ = 0;
  std::vector<std::pair<const void*, float>> soldierHitPoints_;
};

}  // namespace fl::bot
