// The help overlay on the real player rig: the hint, its fade after the first movement, and the
// controls list that the help key toggles.
#include "platform/ui/text.h"
#include "player/hud/help_text.h"
#include "tests/effects/effects_fixture.h"

namespace fl::test {
namespace {

class HelpTextTest : public EffectsTest {
 protected:
  void SetUp() override {
    Floor();
    SpawnRig();
    SceneObject* o = engine.CreateObject("Help");
    text = o->AddComponent<Text>();
    help = o->AddComponent<HelpText>();
    help->fadeTime = 2;
    Steps(1);
  }
  Text* text = nullptr;
  HelpText* help = nullptr;
};

TEST_F(HelpTextTest, TheHintFadesOnlyAfterTheFirstMovementAndItsTime) {
  EXPECT_EQ(text->text, HelpText::kHint);
  Seconds(3);
  EXPECT_FLOAT_EQ(text->color.a, 1);  // no movement yet: it stays
  input->SetAxis("Vertical", 1);
  Seconds(0.5f);
  EXPECT_GT(text->color.a, 0.2f);
  EXPECT_LT(text->color.a, 1);
  Seconds(0.45f);
  EXPECT_LT(text->color.a, 0.1f);
  Seconds(0.2f);
  // Faded out: the element now holds the controls list, hidden until help is pressed.
  EXPECT_TRUE(help->fadeState);
  EXPECT_EQ(text->text, HelpText::kControls);
  EXPECT_FALSE(text->enabled());
}

TEST_F(HelpTextTest, PressingHelpEarlySkipsTheFadeAndThenTogglesTheControls) {
  input->Press("Help");
  Steps(2);
  EXPECT_TRUE(help->F1pressed);
  EXPECT_EQ(text->text, HelpText::kControls);
  EXPECT_FALSE(text->enabled());
  EXPECT_FLOAT_EQ(text->color.a, 1);
  for (bool shown : {true, false, true}) {
    input->Press("Help");
    Steps(2);
    EXPECT_EQ(text->enabled(), shown);
  }
  EXPECT_EQ(std::string(HelpText::kControls).substr(0, 22), "Mouse 1 : fire weapon\n");
  int lines = 0;
  for (char ch : std::string(HelpText::kControls)) lines += ch == '\n';
  EXPECT_EQ(lines, 26);
}

}  // namespace
}  // namespace fl::test
