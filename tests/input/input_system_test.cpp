// Engine inputs: bindings turned into held / down / up across frames, axes with dead zones, the
// mouse as pointer or as mouse look, scripted input and the virtual layer's fallback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include "input_fixture.h"
#include "platform/core/scene.h"

namespace fl::test {
namespace {

// Feeds device events and scripted commands to an engine without devices, steps it frame by frame
// and reads back buttons, axes and pointer events. Events given to Frame() are read at that
// frame's poll, so most expectations describe the frame just run. Controls stay pressed across
// frames until something releases them, which makes the order of steps within a test matter. Edge
// bundles the three readings of one button, so that a single comparison covers them and a failure
// prints them together.
struct Edge {
  bool held, down, up;
  bool operator==(const Edge&) const = default;
};

// gtest finds this operator by argument lookup and uses it in failure messages, so it has to stay
// in the namespace of Edge.
std::ostream& operator<<(std::ostream& os, const Edge& e) {
  return os << "{held " << e.held << ", down " << e.down << ", up " << e.up << "}";
}

class EngineInputTest : public InputTest {
 protected:
  Edge Jump() const { return {input->GetButton("Jump"), input->GetButtonDown("Jump"), input->GetButtonUp("Jump")}; }
};

TEST_F(EngineInputTest, AKeyIsDownInItsFirstFrameHeldWhileDownAndUpInTheFrameItIsReleased) {
  Frame({DeviceEvent::Press("Space")});
  EXPECT_EQ(Jump(), (Edge{true, true, false}));
  Frame();
  EXPECT_EQ(Jump(), (Edge{true, false, false}));
  Frame({DeviceEvent::Release("Space")});
  EXPECT_EQ(Jump(), (Edge{false, false, true}));
  Frame();
  EXPECT_EQ(Jump(), (Edge{false, false, false}));
}

TEST_F(EngineInputTest, APressAndReleaseBetweenTwoPollsReadsDownAndUpInOneFrame) {
  // Both events fall into one poll. The button ends up not held, yet both edges are reported, so a
  // tap shorter than a frame is not lost.
  Frame({DeviceEvent::Press("Space"), DeviceEvent::Release("Space")});
  EXPECT_EQ(Jump(), (Edge{false, true, true}));
  Frame();
  EXPECT_EQ(Jump(), (Edge{false, false, false}));
}

TEST_F(EngineInputTest, TwoControlsOfOneButtonGiveOneDownAndOneUp) {
  Frame({DeviceEvent::Press("Space")});
  Frame({DeviceEvent::Press("Pad A")});
  // Space already holds the button, so the second control adds no new down. The up comes when the
  // last of the two is let go, not with the first release below.
  EXPECT_EQ(Jump(), (Edge{true, false, false}));
  Frame({DeviceEvent::Release("Space")});
  EXPECT_EQ(Jump(), (Edge{true, false, false}));
  Frame({DeviceEvent::Release("Pad A")});
  EXPECT_EQ(Jump(), (Edge{false, false, true}));
}

TEST_F(EngineInputTest, KeyAxesAndPadAxesWithTheirDeadZones) {
  Frame({DeviceEvent::Press("D")});
  EXPECT_EQ(input->GetAxis("Horizontal"), 1.0f);
  Frame({DeviceEvent::Press("A")});
  EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f) << "opposite keys cancel";
  Frame({DeviceEvent::Release("D"), DeviceEvent::Release("A")});

  struct Case {
    // The expected values fit a dead zone of 0.19 with the rest stretched back to 0..1: (0.595 -
    // 0.19) / (1 - 0.19) = 0.405 / 0.81 = 0.5. Without the stretch the axis would jump from 0 to
    // 0.19 at the edge.
    float stick, expected;
  } cases[] = {{0.1f, 0}, {0.19f, 0}, {0.595f, 0.5f}, {1, 1}, {-1, -1}};
  for (auto c : cases) {
    Frame({DeviceEvent::ControlValue("Pad Left Y", c.stick)});
    EXPECT_NEAR(input->GetAxis("Vertical"), c.expected, 1e-5f) << "stick " << c.stick;
  }
  // The largest source wins: a half-pushed stick against a held key.
  Frame({DeviceEvent::ControlValue("Pad Left Y", -0.595f), DeviceEvent::Press("W")});
  // The stick gives -0.5 and the key +1. The key wins by magnitude; a sum would read 0.5.
  EXPECT_EQ(input->GetAxis("Vertical"), 1.0f);
  Frame({DeviceEvent::ControlValue("Pad Right Trigger", 0.6f)});
  EXPECT_NEAR(input->GetAxisRaw("Xbox R Trigger"), 0.6f, 1e-6f);
}

TEST_F(EngineInputTest, AnUncapturedMouseIsAPointerAndFeedsNoEngineInput) {
  Frame({DeviceEvent::MouseMove({100, 200}, {5, 5}), DeviceEvent::Press("Mouse Left")});
  EXPECT_FALSE(input->GetButton("Fire"));
  EXPECT_EQ(input->GetAxis("Mouse X"), 0.0f);
  // The move and the press arrive in the same frame but make one event: a Began that already
  // carries the new position.
  ASSERT_EQ(input->pointerEvents().size(), 1u);
  EXPECT_EQ(input->pointerEvents()[0].fingerId, kMouseFinger);
  EXPECT_EQ(input->pointerEvents()[0].phase, TouchPhase::Began);
  EXPECT_EQ(input->pointerEvents()[0].position, (Vector2{100, 200}));

  Frame({DeviceEvent::MouseMove({110, 190}, {10, -10})});
  ASSERT_EQ(input->pointerEvents().size(), 1u);
  EXPECT_EQ(input->pointerEvents()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(input->pointerEvents()[0].delta, (Vector2{10, -10}));
  Frame({DeviceEvent::Release("Mouse Left")});
  ASSERT_EQ(input->pointerEvents().size(), 1u);
  EXPECT_EQ(input->pointerEvents()[0].phase, TouchPhase::Ended);
}

TEST_F(EngineInputTest, ACapturedMouseFiresAndLooksUntilEscapeGivesTheCaptureUp) {
  // Pressed while the mouse is still free, so this starts a pointer finger and not "Fire".
  Frame({DeviceEvent::Press("Mouse Left")});
  input->RequestMouseCapture(true);
  Frame({DeviceEvent::Release("Mouse Left")});  // the pointer finger ends first
  Frame();
  ASSERT_TRUE(input->mouseCaptured());

  Frame({DeviceEvent::Press("Mouse Left"), DeviceEvent::MouseMove({0, 0}, {30, -20})});
  EXPECT_TRUE(input->GetButtonDown("Fire"));
  // Motion is scaled by 0.1: 30 gives 3.0 and -20 gives -2.0.
  EXPECT_NEAR(input->GetAxis("Mouse X"), 3.0f, 1e-5f);
  EXPECT_NEAR(input->GetAxis("Mouse Y"), -2.0f, 1e-5f);
  EXPECT_TRUE(input->pointerEvents().empty());
  Frame();
  EXPECT_EQ(input->GetAxis("Mouse X"), 0.0f) << "mouse motion is per frame";
  EXPECT_TRUE(input->GetButton("Fire"));

  Frame({DeviceEvent::Press("Escape")});
  EXPECT_FALSE(input->mouseCaptured());
  // No release was injected. Losing the capture has to produce the up edge itself, or "Fire" would
  // stay held.
  EXPECT_TRUE(input->GetButtonUp("Fire")) << "a held mouse button is let go with the capture";
}

TEST_F(EngineInputTest, CapturingWhileTheMouseFingerIsDownCancelsIt) {
  Frame({DeviceEvent::Press("Mouse Left")});
  input->RequestMouseCapture(true);
  Frame();
  ASSERT_EQ(input->pointerEvents().size(), 1u);
  // The button is still physically down, so the finger ends as Canceled and not as Ended.
  EXPECT_EQ(input->pointerEvents()[0].phase, TouchPhase::Canceled);
}

// A full-screen ad suspends game input: the mouse must become a pointer for the ad's close button
// even when the game had it captured, and the game's own capture comes back when the ad goes.
TEST_F(EngineInputTest, ASuspensionFreesTheMouseForTheCoveringScreenAndGivesTheCaptureBack) {
  struct Case {
    const char* what;
    bool capturedBefore;
    std::optional<bool> askedWhileSuspended;  // a screen closing or a scene starting behind the ad
    bool capturedAfter;
  };
  // The last request wins, even one made during the suspension: "resumed behind the ad" starts
  // free, asks for the capture while suspended, and gets it once the suspension is lifted.
  const Case cases[] = {
      {"captured game", true, std::nullopt, true},
      {"paused game, free mouse", false, std::nullopt, false},
      {"resumed behind the ad", false, true, true},
      {"paused behind the ad", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    input->SuspendGameInput(false);
    // All cases share one engine. The first ends captured and the second needs a free mouse, so
    // each round sets its own starting state.
    input->RequestMouseCapture(c.capturedBefore);
    Frame();
    ASSERT_EQ(input->mouseCaptured(), c.capturedBefore);

    input->SuspendGameInput(true);
    // No frame runs between the suspension and this press, so the mouse has to be freed in time
    // for the same poll; otherwise the first click would be lost to the covering screen.
    Frame({DeviceEvent::MouseMove({1185, 675}, {}), DeviceEvent::Press("Mouse Left")});
    EXPECT_FALSE(input->mouseCaptured());
    ASSERT_EQ(input->pointerEvents().size(), 1u) << "the press reaches the covering screen";
    EXPECT_EQ(input->pointerEvents()[0].fingerId, kMouseFinger);
    EXPECT_EQ(input->pointerEvents()[0].phase, TouchPhase::Began);
    // Ends the finger, so that the next round's press is a Began again.
    Frame({DeviceEvent::Release("Mouse Left")});
    // Tests whether a request exists, not its value: "paused behind the ad" holds false and must
    // still make the call.
    if (c.askedWhileSuspended) input->RequestMouseCapture(*c.askedWhileSuspended);
    // Gives the request a frame in which it could wrongly take effect.
    Frame();
    EXPECT_FALSE(input->mouseCaptured()) << "no capture while the ad covers the screen";

    input->SuspendGameInput(false);
    Frame();
    EXPECT_EQ(input->mouseCaptured(), c.capturedAfter);
  }
}

TEST_F(EngineInputTest, ScriptedPressHoldReleaseAndAxis) {
  // A scripted Press lasts one frame: the next step reports the up without any Release. Hold,
  // further down, lasts until Release.
  input->Press("Jump");
  Step();
  EXPECT_EQ(Jump(), (Edge{true, true, false}));
  Step();
  EXPECT_EQ(Jump(), (Edge{false, false, true}));
  Step();
  EXPECT_EQ(Jump(), (Edge{false, false, false}));

  input->Hold("Fire Mode");
  Step(3);
  EXPECT_TRUE(input->GetButton("Fire Mode"));
  // The down edge belonged to the first of the three frames.
  EXPECT_FALSE(input->GetButtonDown("Fire Mode"));
  input->Release("Fire Mode");
  Step();
  EXPECT_TRUE(input->GetButtonUp("Fire Mode"));

  input->SetAxis("Horizontal", 0.8f);
  // A scripted axis keeps its value over several frames, unlike mouse motion, which is gone after
  // one.
  Step(5);
  EXPECT_NEAR(input->GetAxis("Horizontal"), 0.8f, 1e-6f);

  input->Press("Custom Thing");  // scripted names need no binding
  Step();
  EXPECT_TRUE(input->GetButtonDown("Custom Thing"));
}

TEST_F(EngineInputTest, AnUnknownNameReadsNothingAndIsReportedOnce) {
  Step();
  EXPECT_FALSE(input->GetButton("Jmup"));
  EXPECT_FALSE(input->GetButtonDown("Jmup"));
  EXPECT_EQ(input->GetAxis("Jmup"), 0.0f);
  int reports = 0;
  // The comparison yields 0 or 1, so this counts matching lines. Three reads through three
  // different getters must share one report.
  for (auto& l : logLines) reports += l.find("\"Jmup\"") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

TEST_F(EngineInputTest, FocusLossReleasesEverything) {
  Frame({DeviceEvent::Press("Space"), DeviceEvent::Press("W")});
  // Neither key gets a release event; the loss of focus alone lets both go.
  Frame({DeviceEvent::FocusLost()});
  EXPECT_TRUE(input->GetButtonUp("Jump"));
  EXPECT_EQ(input->GetAxis("Vertical"), 0.0f);
}

TEST_F(EngineInputTest, TheVirtualLayerAnswersForItselfAndFallsBackToEngineInputs) {
  VirtualInput& v = input->virtualInput();
  Step();
  v.SetButtonDown("Fire");
  // Read without a step in between: virtual changes show at once, while injected events wait for
  // the next poll.
  EXPECT_TRUE(v.GetButton("Fire"));
  EXPECT_TRUE(v.GetButtonDown("Fire"));
  Step();
  EXPECT_FALSE(v.GetButtonDown("Fire"));
  // Holders are counted. The first SetButtonDown is still open, so this makes two; one SetButtonUp
  // leaves one and the button held, the second leaves none and gives the up edge.
  v.SetButtonDown("Fire");  // a second on-screen fire button
  v.SetButtonUp("Fire");
  EXPECT_TRUE(v.GetButton("Fire")) << "held while any holder holds";
  v.SetButtonUp("Fire");
  EXPECT_FALSE(v.GetButton("Fire"));
  EXPECT_TRUE(v.GetButtonUp("Fire"));

  // Desktop: the same names answer for the bindings.
  Step();
  input->Press("Reload");
  Step();
  EXPECT_TRUE(v.GetButtonDown("Reload"));
  Frame({DeviceEvent::ControlValue("Pad Left Trigger", 0.7f)});
  EXPECT_NEAR(v.GetAxisRaw("Xbox L Trigger"), 0.7f, 1e-6f);
  v.SetAxis("Xbox L Trigger", 0.2f);
  // The virtual 0.2 beats the pad's 0.7 although it is smaller, so this is precedence and not the
  // largest-source rule of the bindings. Setting it back to 0 lets the pad's value through again.
  EXPECT_NEAR(v.GetAxisRaw("Xbox L Trigger"), 0.2f, 1e-6f) << "a virtual value that is not 0 wins";
  v.SetAxis("Xbox L Trigger", 0);
  EXPECT_NEAR(v.GetAxisRaw("Xbox L Trigger"), 0.7f, 1e-6f);
  EXPECT_FALSE(v.GetButton("Nothing Of That Name"));
  EXPECT_FALSE(Logged("Nothing Of That Name")) << "the virtual layer does not complain";
}

TEST_F(EngineInputTest, AMouseLookSceneCapturesTheMouseWhenItStarts) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("fl_input_scenes_" + std::to_string(::getpid()));
  fs::create_directories(root / "scenes");
  std::ofstream(root / "scenes" / "Look.json") << R"({"settings": {"input": {"mouseLook": true}}, "objects": []})";
  std::ofstream(root / "scenes" / "Menu.json") << R"({"objects": []})";
  // The misspelled member must make the load fail with its name in the error, so that a typo does
  // not silently turn mouse look off.
  std::ofstream(root / "scenes" / "Bad.json") << R"({"settings": {"input": {"mouseLok": true}}, "objects": []})";
  engine.scenes().SetContentRoot(root.string());

  ASSERT_TRUE(engine.scenes().LoadNow("Look"));
  // The capture is checked after a step, once the loaded scene has had a frame.
  Step();
  EXPECT_TRUE(input->mouseLookScene());
  EXPECT_TRUE(input->mouseCaptured());
  ASSERT_TRUE(engine.scenes().LoadNow("Menu"));
  Step();
  // "Menu" has no input settings, so the capture of the previous scene must not carry over.
  EXPECT_FALSE(input->mouseCaptured());
  std::string error;
  EXPECT_FALSE(engine.scenes().LoadNow("Bad", &error));
  EXPECT_NE(error.find("mouseLok"), std::string::npos) << error;
  fs::remove_all(root);
}

}  // namespace
}  // namespace fl::test
