// The pause screen on the desktop and from the keys, driven by synthetic key and mouse events
// through the input service on the real gameplay scene: Esc and "Pause" open the screen as its
// button does and close it again, the freed mouse works the on-screen controls, and only a click
// on the open view takes mouse look back.
#include <gtest/gtest.h>

#include "game/screens/ui_manager.h"
#include "gameplay_fixture.h"
#include "platform/input/device_event.h"
#include "platform/input/input_system.h"
#include "platform/ui/rect_transform.h"

namespace gameplay_test {
namespace {

class DesktopPauseTest : public GameplaySceneTest {
 protected:
  void SetUp() override {
    LoadLevel(1);
    input = &engine.Get<fl::InputSystem>();
    Step(2);
    ASSERT_TRUE(input->mouseCaptured()) << "the gameplay scene takes the mouse for look";
  }

  // One frame after feeding `events` (read at that frame's poll).
  void Frame(std::initializer_list<fl::DeviceEvent> events) {
    for (const fl::DeviceEvent& e : events) input->Inject(e);
    Step();
  }
  void Key(const char* control) {
    Frame({fl::DeviceEvent::Press(control)});
    Frame({fl::DeviceEvent::Release(control)});
  }
  fl::Vector2 Centre(const char* path) {
    fl::SceneObject* o = Object(path);
    EXPECT_NE(o, nullptr) << path;
    const fl::Rect& r = o->GetComponent<fl::RectTransform>()->screenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  void Click(fl::Vector2 at) {
    Frame({fl::DeviceEvent::MouseMove(at, {}), fl::DeviceEvent::Press("Mouse Left")});
    Frame({fl::DeviceEvent::Release("Mouse Left")});
  }
  bool PauseShown() { return Object("/GameCanvas/PauseScreen")->activeSelf(); }
  UIManager* screens() { return engine.FindObjectOfType<UIManager>(); }

  fl::InputSystem* input = nullptr;
};

TEST_F(DesktopPauseTest, EscOpensThePauseScreenFreesTheMouseAndClosesItAgain) {
  Key("Escape");
  EXPECT_TRUE(PauseShown());
  EXPECT_EQ(engine.time().timeScale, 0);
  EXPECT_FALSE(input->mouseCaptured());
  EXPECT_TRUE(Logged("pause click")) << "the same handler as the pause button";
  float left = level().time;
  StepSeconds(1);
  EXPECT_EQ(level().time, left);

  Key("Escape");
  Step(2);
  EXPECT_FALSE(PauseShown());
  EXPECT_EQ(engine.time().timeScale, 1);
  EXPECT_TRUE(input->mouseCaptured()) << "resuming takes mouse look back";
}

TEST_F(DesktopPauseTest, ThePauseKeyAndTheScreenAlwaysAgree) {
  // P opens, P closes: never a running game behind the screen, nor a frozen one without it.
  for (int round = 0; round < 2; ++round) {
    Key("P");
    EXPECT_TRUE(PauseShown());
    EXPECT_EQ(engine.time().timeScale, 0);
    Key("P");
    EXPECT_FALSE(PauseShown());
    EXPECT_EQ(engine.time().timeScale, 1);
  }
  // Opened by the key, the screen closes by its own resume button as well.
  Key("Escape");
  ASSERT_TRUE(PauseShown());
  Click(Centre("/GameCanvas/PauseScreen/Panel/ResumeButton"));
  Step(2);
  EXPECT_FALSE(PauseShown());
  EXPECT_EQ(engine.time().timeScale, 1);
  EXPECT_TRUE(input->mouseCaptured()) << "the screen's own resume takes mouse look back too";
}

TEST_F(DesktopPauseTest, TheFreedMouseWorksTheControlsAndOnlyTheOpenViewRecaptures) {
  Key("Escape");
  Key("Escape");  // paused and resumed: captured again
  // Free the mouse without pausing, as a player alt-tabbing would: the input layer's Esc.
  input->RequestMouseCapture(false);
  Step();
  ASSERT_FALSE(input->mouseCaptured());

  // The joystick follows a drag.
  fl::Vector2 stick = Centre("/GameCanvas/GameplayButtons/Joystick");
  Frame({fl::DeviceEvent::MouseMove(stick, {}), fl::DeviceEvent::Press("Mouse Left")});
  Frame({fl::DeviceEvent::MouseMove(stick + fl::Vector2{0, 100}, {0, 100})});
  Step();
  EXPECT_GT(input->virtualInput().GetAxis("Vertical"), 0.5f);
  EXPECT_FALSE(input->mouseCaptured());
  Frame({fl::DeviceEvent::Release("Mouse Left")});

  // The pause button pauses.
  Click(Centre("/GameCanvas/GameplayButtons/PauseButton"));
  EXPECT_TRUE(PauseShown());
  EXPECT_FALSE(input->mouseCaptured());
  Click(Centre("/GameCanvas/PauseScreen/Panel/CloseButton"));
  Step(2);
  EXPECT_FALSE(PauseShown());
  input->RequestMouseCapture(false);
  Step();

  // A click on the open view (the look pad's free area) takes mouse look back.
  fl::SceneObject* pad = Object("/GameCanvas/GameplayButtons/LookPad");
  const fl::Rect& r = pad->GetComponent<fl::RectTransform>()->screenRect();
  Click({r.x + r.width * 0.3f, r.y + r.height * 0.5f});
  EXPECT_TRUE(input->mouseCaptured());
}

TEST_F(DesktopPauseTest, TheEndScreensFreeTheMouseForTheirButtons) {
  screens()->GameOver();  // the player died
  StepSeconds(2.2f);
  ASSERT_TRUE(Object("/GameCanvas/GameOverScreen")->activeSelf());
  EXPECT_FALSE(input->mouseCaptured());
  Key("Escape");
  EXPECT_FALSE(PauseShown()) << "the key does not pause over the end screen";
}

}  // namespace
}  // namespace gameplay_test
