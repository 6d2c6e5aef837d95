// A soldier's voice in a fight, counted on the real audio mixer (null device): the alert shout once
// at the start of an engagement, taunts no closer together than tauntDelay after it; without alert
// clips the taunts start at once, and a taunt chance of 0 leaves only the alert.
#include <string>
#include <string_view>
#include <vector>

#include "tests/npc/npc_fixture.h"

namespace fl::test {
namespace {

struct VoiceLine {
  double time;
  std::string clip;
};

class VoiceTest : public NpcTest {
 protected:
  static bool IsVoice(std::string_view clip) {
    return clip.rfind("alert_npc_", 0) == 0 || clip.rfind("taunt_npc_", 0) == 0;
  }
  // Voice lines started since the last call, on the audio clock.
  std::vector<VoiceLine> TakeVoiceLines() {
    std::vector<VoiceLine> lines;
    for (const AudioEvent& e : audio->mixer().history())
      if (e.kind == AudioEventKind::Start && IsVoice(e.clip)) lines.push_back({e.dspTime, std::string(e.clip)});
    audio->mixer().ClearHistory();
    return lines;
  }
  static int Alerts(const std::vector<VoiceLine>& lines) {
    int n = 0;
    for (const VoiceLine& l : lines) n += l.clip.rfind("alert_", 0) == 0;
    return n;
  }
};

TEST_F(VoiceTest, AnEngagementShoutsOneAlertThenTauntsNoMoreOftenThanTheDelay) {
  SpawnArmedPlayer({0, 0, 10});  // in sight, in shooting range
  AI* ai = SpawnSoldier({0, 0, 0});
  ai->tauntChance = 1;  // a taunt whenever the delay allows one
  ai->tauntDelay = 2;
  TakeVoiceLines();
  Seconds(12);
  std::vector<VoiceLine> fight = TakeVoiceLines();
  ASSERT_GE(fight.size(), 3u);
  EXPECT_EQ(fight.front().clip.rfind("alert_npc_", 0), 0u) << "the fight opens with the alert";
  EXPECT_EQ(Alerts(fight), 1);
  for (size_t i = 1; i < fight.size(); ++i) {
    EXPECT_EQ(fight[i].clip.rfind("taunt_npc_", 0), 0u) << fight[i].clip;
    EXPECT_GE(fight[i].time - fight[i - 1].time, ai->tauntDelay - 1e-6) << "line " << i;
  }
}

TEST_F(VoiceTest, WithoutAlertClipsTauntsStartAtOnceAndAZeroChanceKeepsItQuiet) {
  struct Case {
    const char* what;
    bool alerts;
    float chance;
    bool taunts;
  } cases[] = {{"no alert clips", false, 1.0f, true}, {"chance 0", true, 0.0f, false}};
  SpawnArmedPlayer({0, 0, -40});
  float x = -6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AI* ai = SpawnSoldier({x += 6, 0, 0}, 0, 2, std::string("Soldier ") + c.what);
    if (!c.alerts) ai->alertSnds.clear();
    ai->tauntChance = c.chance;
    PlacePlayer({x, 0, 10});
    TakeVoiceLines();
    Seconds(6);
    std::vector<VoiceLine> lines = TakeVoiceLines();
    int taunts = static_cast<int>(lines.size()) - Alerts(lines);
    EXPECT_EQ(Alerts(lines), c.alerts ? 1 : 0);
    EXPECT_EQ(taunts > 0, c.taunts);
    engine.Destroy(&ai->object());
    PlacePlayer({0, 0, -40});
    Steps(1);
  }
}

}  // namespace
}  // namespace fl::test
