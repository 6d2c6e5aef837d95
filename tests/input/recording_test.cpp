// Record -> replay: a run's input, written frame by frame and replayed into a fresh engine, makes
// gameplay read the same input in every frame (engine inputs, virtual inputs rebuilt by the
// touch controls, scripted clicks).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/input/input_system.h"
#include "platform/input/touch_button.h"
#include "platform/input/touch_joystick.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace fl::test {
namespace {

// Reads input the way gameplay does, in its frame step, and keeps one line per frame.
class Probe : public Component {
 public:
  // Both pointers refer to members of the Rig that creates the probe. OnFrame uses them without a
  // null check, so they must be set before the first frame runs.
  std::vector<std::string>* lines = nullptr;
  int* clicks = nullptr;
  void OnFrame() override {
    Input& in = engine().Get<Input>();
    const VirtualInput& v = in.virtualInput();
    std::ostringstream s;
    // Button readings print as digits in the order held, down, up: "jump 110" is a button pressed
    // in this frame and still held. Floats print with the stream's default six significant digits,
    // so that is the precision to which two runs are compared.
    s << "jump " << in.GetButton("Jump") << in.GetButtonDown("Jump") << in.GetButtonUp("Jump")
      << " reload " << in.GetButtonDown("Reload") << " fire " << v.GetButton("Fire") << v.GetButtonDown("Fire")
      << v.GetButtonUp("Fire") << " h " << v.GetAxis("Horizontal") << " v " << v.GetAxis("Vertical") << " wheel "
      << in.GetAxis("Mouse Scroll Wheel") << " pointer " << in.pointerEvents().size() << " clicks " << *clicks;
    lines->push_back(s.str());
  }
};

// One engine with input, UI, a stick, a fire button and an OK button.
struct Rig {
  // Declared first and therefore destroyed last, after the members below that its objects point
  // into.
  EngineLoop engine;
  InputSystem* input = nullptr;
  std::vector<std::string> lines;
  int clicks = 0;

  Rig() {
    // Process-wide state that the destructor sets back to null. Two Rigs must not overlap, or the
    // end of one would clear the current engine of the other; the tests give the recording Rig a
    // block of its own for this.
    Engine::SetCurrent(&engine);
    input = &InstallInput(engine, false, 1280, 720, FL_CONTENT_ROOT);
    InstallUI(engine, false, {});
    SceneObject* canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    // Both anchors sit at the bottom-left corner, so pos counts from there, and PlayScript can aim
    // its fingers at the same numbers.
    auto ui = [&](const char* name, Vector2 pos) {
      SceneObject* o = engine.CreateObject(name);
      o->transform().SetParent(&canvas->transform(), false);
      auto* rt = o->AddComponent<RectTransform>();
      rt->anchorMin = rt->anchorMax = {0, 0};
      rt->anchoredPosition = pos;
      rt->sizeDelta = {200, 200};
      o->AddComponent<Image>();
      return o;
    };
    ui("Stick", {200, 200})->AddComponent<TouchJoystick>();
    ui("Fire", {1000, 200})->AddComponent<TouchButton>();
    // The listener captures this and the probe keeps addresses of members, so a Rig must stay
    // where it was built.
    ui("Ok", {640, 600})->AddComponent<Button>()->AddListener([this] { ++clicks; });
    auto* probe = engine.CreateObject("Probe")->AddComponent<Probe>();
    probe->lines = &lines;
    probe->clicks = &clicks;
  }
  ~Rig() {
    // Objects go first, while lines, clicks and the current engine still exist for any code that
    // runs during their removal.
    engine.DestroyAllObjects();
    Engine::SetCurrent(nullptr);
  }
  // A fixed step keeps separate runs comparable, and it is the frame time the file test expects
  // back from the recording.
  void Frame() { engine.Frame(1.0f / 60.0f); }
};

class RecordingTest : public ::testing::Test {
 protected:
  RecordingTest() { SetLogToStderr(false); }
  ~RecordingTest() override { SetLogToStderr(true); }

  // A run of six frames that uses every kind of input.
  static void PlayScript(Rig& r) {
    r.input->Inject(DeviceEvent::Press("Space"));
    r.input->Inject(DeviceEvent::Finger(0, TouchPhase::Began, {200, 200}));
    r.Frame();
    // 30 units right of the stick's centre. With a range of 100, half its width, the stick reads
    // 0.3 horizontally; the later move of 60 up reads 0.6 vertically.
    r.input->Inject(DeviceEvent::Finger(0, TouchPhase::Moved, {230, 200}));
    r.input->Press("Reload");
    r.input->SetAxis("Mouse Scroll Wheel", 0.3f);
    r.Frame();
    r.input->Inject(DeviceEvent::Release("Space"));
    r.input->Inject(DeviceEvent::Finger(1, TouchPhase::Began, {1000, 200}));
    // A click made from code, with no pointer event behind it. The recording has to carry it as a
    // command, or the replay would miss it.
    ClickButton(r.engine, *r.engine.FindByPath("/Canvas/Ok"));
    r.Frame();
    r.input->Inject(DeviceEvent::Finger(1, TouchPhase::Ended, {1000, 200}));
    r.input->Inject(DeviceEvent::Finger(0, TouchPhase::Moved, {200, 260}));
    r.Frame();
    r.input->Inject(DeviceEvent::Finger(0, TouchPhase::Ended, {200, 260}));
    // The stick has just been let go and its virtual value is 0, so the vertical axis now falls
    // back to the key binding.
    r.input->Inject(DeviceEvent::Press("W"));
    r.Frame();
    // A frame without new events, in which W is still held: state that merely continues has to be
    // replayed too.
    r.Frame();
  }
};

TEST_F(RecordingTest, AReplayReadsTheSameInputInEveryFrame) {
  InputRecording recorded;
  std::vector<std::string> live;
  {
    Rig a;
    a.input->StartRecording();
    PlayScript(a);
    a.input->StopRecording();
    // Copied out here because the Rig, and its input system with it, is gone at the end of the
    // block.
    recorded = a.input->recording();
    live = a.lines;
    ASSERT_EQ(a.clicks, 1);
  }
  ASSERT_EQ(recorded.frames.size(), 6u);
  // Index 2 is the third frame, the one in which PlayScript calls ClickButton.
  EXPECT_EQ(recorded.frames[2].commands, std::vector<std::string>{"click /Canvas/Ok"});

  Rig b;
  b.input->StartReplay(recorded);
  // Nothing is injected into this Rig, so what its probe reads comes from the recording.
  for (int i = 0; i < 6; ++i) b.Frame();
  EXPECT_EQ(b.lines, live);
  EXPECT_EQ(b.clicks, 1);
  // Live values were really exercised (the comparison is not between two empty runs).
  EXPECT_NE(live[0].find("jump 110"), std::string::npos) << live[0];
  // In the second frame just the stick is touched: no fire digits are set and h is 30 / 100.
  EXPECT_NE(live[1].find("fire 000 h 0.3"), std::string::npos) << live[1];
  EXPECT_NE(live[3].find("v 0.6"), std::string::npos) << live[3];
  EXPECT_NE(live[2].find("fire 110"), std::string::npos) << live[2];
}

TEST_F(RecordingTest, AFileReadsBackToTheSameFrames) {
  auto path = (std::filesystem::temp_directory_path() / ("fl_rec_" + std::to_string(::getpid()) + ".txt")).string();
  InputRecording recorded;
  {
    Rig a;
    ASSERT_TRUE(a.input->StartRecording(path));
    PlayScript(a);
    a.input->StopRecording();
  }
  std::string error;
  ASSERT_TRUE(recorded.Read(path, error)) << error;
  ASSERT_EQ(recorded.frames.size(), 6u);
  InputRecording again;
  // The frames read from the file go to text and back, so writer and reader are checked against
  // each other as well as against the file.
  ASSERT_TRUE(again.FromText(recorded.ToText(), error)) << error;
  EXPECT_EQ(again.frames, recorded.frames);
  EXPECT_EQ(recorded.screenWidth, 1280);

  std::vector<std::string> live;
  {
    Rig a;
    // This run is not recorded. It serves as the reference and works because PlayScript and the
    // fixed step give the same lines each time.
    PlayScript(a);
    live = a.lines;
  }
  Rig b;
  ASSERT_TRUE(b.input->StartReplayFile(path, &error)) << error;
  // The recorded frame time can be asked for before the frame is run, so a caller can use it as
  // the step.
  EXPECT_NEAR(*b.input->NextReplayFrameTime(), 1.0f / 60.0f, 1e-7f);
  for (int i = 0; i < 6; ++i) b.Frame();
  EXPECT_EQ(b.lines, live);

  // After the last recorded frame the system says so and goes back to live input.
  std::vector<std::string> logged;
  // Added after the six replayed frames, so the message has to come from the seventh, which finds
  // no recorded frame left.
  int sink = AddLogSink([&](LogLevel, std::string_view l) { logged.emplace_back(l); });
  b.Frame();
  RemoveLogSink(sink);
  EXPECT_FALSE(b.input->replaying());
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Input replay finished after 6 frames"), logged.end());
  std::filesystem::remove(path);
}

TEST_F(RecordingTest, BadFilesAreRefusedWithTheLine) {
  InputRecording r;
  std::string error;
  EXPECT_FALSE(r.FromText("{\"format\": \"something else\"}\n", error));
  EXPECT_NE(error.find("not an input recording"), std::string::npos) << error;
  EXPECT_FALSE(r.FromText("{\"format\": \"frontline input\", \"version\": 1}\n{\"dt\": 0.1}\n{\"held\": 3}\n", error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  EXPECT_FALSE(r.FromText("", error));

  // Values that would be undefined to convert, or that no device reports, name their line.
  const char* header = "{\"format\": \"frontline input\", \"version\": 1}\n";
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"{\"format\": \"frontline input\", \"version\": 1, \"screen\": [1e12, 720]}", "\"screen\" must be"},
      {"{\"format\": \"frontline input\", \"version\": 1, \"screen\": [0, 720]}", "\"screen\" must be"},
      {"{\"format\": \"frontline input\", \"version\": 1, \"screen\": \"big\"}", "\"screen\" must be"},
      {"+{\"dt\": -1}", "line 2: \"dt\" must be"},
      {"+{\"dt\": 1e300}", "line 2: \"dt\" must be"},
      {"+{\"dt\": 0.1, \"pointer\": [[1e10, \"Began\", 1, 2, 0, 0]]}", "line 2: a pointer event is"},
      {"+{\"dt\": 0.1, \"pointer\": [[1.5, \"Began\", 1, 2, 0, 0]]}", "line 2: a pointer event is"},
      {"+{\"dt\": 0.1, \"mouse\": [1e300, 0]}", "line 2: \"mouse\" must be"},
  };
  for (const Case& c : cases) {
    // Skips the '+' itself, which is not part of the text under test.
    std::string text = c.text[0] == '+' ? std::string(header) + (c.text + 1) : std::string(c.text) + "\n";
    EXPECT_FALSE(r.FromText(text, error)) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << "\n" << error;
  }
  // The 50000 brackets are not closed either. The reader must stop at its depth limit, as the
  // expected message shows, before it reaches the missing ends; unlimited recursion could exhaust
  // the stack.
  std::string deep = std::string(header) + "{\"dt\": 0.1, \"held\": " + std::string(50000, '[') + "}\n";
  EXPECT_FALSE(r.FromText(deep, error));
  EXPECT_NE(error.find("line 2: bad JSON: nested deeper"), std::string::npos) << error;
}

}  // namespace
}  // namespace fl::test
