// The bot's part in a run: --level N chooses the level the gameplay scene starts (as the menu's
// level list does), --bot puts an AutoplayBot at the player's inputs and a BotReport beside it.
// The run ends once the level's outcome screen is up; the report's line is printed at the end.
#include <cstdio>
#include <memory>

#include "app/bot/autoplay_bot.h"
#include "app/bot/bot_report.h"
#include "game/progress/constant.h"
#include "platform/app/app.h"
#include "platform/core/engine.h"

namespace fl::bot {
namespace {

class BotRun : public RunTool {
 public:
  BotRun(Engine& engine, const CommandLine& cl, BotSkill skill)
      : engine_(engine), dt_(cl.run.fixedFrameTime), bot_(engine, skill, cl.run.seed),
        report_(engine, cl.level > 0 ? cl.level : Constant::SelectedLevel, skill.name) {}

  bool BeforeFrame() override {
    // Both read the state the last frame left; the bot's inputs are polled by the coming frame.
    report_.Watch();
    if (report_.finished()) {
      bot_.LetGo();
      return false;
    }
    bot_.Think(engine_.time().frameCount == 0 ? dt_ : engine_.time().deltaTime);
    return true;
  }

  void AtEnd(int&) override { std::printf("%s\n", report_.Line().c_str()); }

 private:
  Engine& engine_;
  float dt_;
  AutoplayBot bot_;
  BotReport report_;
};

const bool kBotRun = (RegisterRunTool([](Engine& engine, const CommandLine& cl) -> std::unique_ptr<RunTool> {
                        // The gameplay scene's level manager reads the selection at its start.
                        if (cl.level > 0) Constant::SelectedLevel = cl.level;
                        if (!cl.bot) return nullptr;
                        auto skill = BotSkillByName(cl.botSkill);
                        if (!skill) return nullptr;
                        return std::make_unique<BotRun>(engine, cl, *skill);
                      }),
                      true);

}  // namespace
}  // namespace fl::bot
