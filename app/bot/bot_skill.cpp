#include "app/bot/bot_skill.h"

namespace fl::bot {

std::optional<BotSkill> BotSkillByName(std::string_view name) {
  // name, plays, reaction, aim error, its interval, turn rate, burst, pause, engage range,
  // crouches to shoot, targets the shooter, covers from crowds
  static const BotSkill kPresets[] = {
      {"easy", true, 0.9f, 5.0f, 0.45f, 90, 0.6f, 0.8f, 30},
      {"normal", true, 0.5f, 2.2f, 0.55f, 160, 0.45f, 0.45f, 26},
      {"hard", true, 0.2f, 0.6f, 0.7f, 300, 0.35f, 0.2f, 24, true, true, true},
      {"idle", false, 0, 0, 1, 0, 0, 0, 0},
  };
  for (const BotSkill& s : kPresets)
    if (s.name == name) return s;
  return std::nullopt;
}

}  // namespace fl::bot
