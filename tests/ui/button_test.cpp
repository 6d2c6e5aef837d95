// Buttons wired in a scene file: clicks by script and by touch call the named component's message
// with a string, a number or no argument; hidden and non-interactable buttons do nothing; touches
// go to what is drawn on top.
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace fl::test {

// The receiver the test scene's buttons call, like the menu controller of the game.
class MenuProbe : public Component {
 public:
  std::vector<std::string> calls;
  void BtnClicked(std::string val) { calls.push_back("BtnClicked(" + val + ")"); }
  void LevelClicked(int level) { calls.push_back("LevelClicked(" + std::to_string(level) + ")"); }
  static void Describe(TypeBuilder<MenuProbe>& t) {
    t.Message("BtnClicked", &MenuProbe::BtnClicked);
    t.Message("LevelClicked", &MenuProbe::LevelClicked);
  }
};
FL_REGISTER_COMPONENT(MenuProbe)

namespace {

class ButtonTest : public UITest {
 protected:
  ButtonTest() {
    std::string error;
    EXPECT_TRUE(engine.scenes().LoadNow("Menu", &error)) << error;
    probe = engine.FindByPath("/Menu")->GetComponent<MenuProbe>();
    Step();
  }
  SceneObject* At(const char* path) { return engine.FindByPath(path); }
  std::vector<std::string> Calls() { return std::exchange(probe->calls, {}); }

  MenuProbe* probe = nullptr;
};

using CallList = std::vector<std::string>;

TEST_F(ButtonTest, AScriptedClickCallsTheMessageWithItsArgument) {
  EXPECT_TRUE(ClickButton(engine, *At("/Canvas/Main/Missions")));
  EXPECT_EQ(Calls(), (CallList{"BtnClicked(missions)"}));
  EXPECT_TRUE(ClickButton(engine, *At("/Canvas/Main/Level4")));
  EXPECT_EQ(Calls(), (CallList{"LevelClicked(4)", "BtnClicked()"})) << "a number, then no argument, in list order";
}

TEST_F(ButtonTest, AScriptedClickFailsClearlyOnWhatCannotBeClicked) {
  struct Case {
    const char* path;
    const char* reason;
  } cases[] = {
      {"/Canvas/Main/Locked", "not interactable"},
      {"/Canvas/Popup/Close", "hidden"},
      {"/Canvas/Main/Missions/Label", "has no Button"},
  };
  for (auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ClickButton(engine, *At(c.path), &error)) << c.path;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  At("/Canvas/Main/Missions")->GetComponent<Button>()->SetEnabled(false);
  std::string error;
  EXPECT_FALSE(ClickButton(engine, *At("/Canvas/Main/Missions"), &error));
  EXPECT_NE(error.find("disabled"), std::string::npos) << error;
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(ClickButton(engine, *At("/Canvas/Main/Locked")));
  EXPECT_TRUE(Logged("not interactable")) << "without an error string the failure is logged";
}

TEST_F(ButtonTest, ABrokenCallIsLoggedAndTheOthersStillRun) {
  EXPECT_TRUE(ClickButton(engine, *At("/Canvas/Main/Broken")));
  EXPECT_EQ(Calls(), (CallList{"BtnClicked(after)"}));
  EXPECT_TRUE(Logged("Button /Canvas/Main/Broken: /Menu has no component \"NoSuchType\""));
  EXPECT_TRUE(Logged("does not answer \"NoSuchMethod\""));
}

TEST_F(ButtonTest, ATapClicksWhenItLiftsOverTheButton) {
  Vector2 missions = Centre(At("/Canvas/Main/Missions"));
  Touch(0, TouchPhase::Began, missions);
  Step();
  EXPECT_TRUE(Calls().empty()) << "nothing until the finger lifts";
  EXPECT_TRUE(At("/Canvas/Main/Missions")->GetComponent<Button>()->pressed());
  Step();
  EXPECT_EQ(At("/Canvas/Main/Missions")->GetComponent<Image>()->stateTint(), (Color{0.5f, 0.5f, 0.5f, 1}));
  Touch(0, TouchPhase::Ended, missions);
  Step();
  EXPECT_EQ(Calls(), (CallList{"BtnClicked(missions)"}));

  // On the label (a child text): the button above it takes the touch.
  Tap(Centre(At("/Canvas/Main/Missions/Label")));
  EXPECT_EQ(Calls(), (CallList{"BtnClicked(missions)"}));
  // The mouse clicks like a finger.
  input->Inject(DeviceEvent::MouseMove(missions, {}));
  input->Inject(DeviceEvent::Press("Mouse Left"));
  Step();
  input->Inject(DeviceEvent::Release("Mouse Left"));
  Step();
  EXPECT_EQ(Calls(), (CallList{"BtnClicked(missions)"}));
}

TEST_F(ButtonTest, DraggingOffBeforeLiftingCancelsTheClick) {
  Vector2 missions = Centre(At("/Canvas/Main/Missions"));
  Touch(0, TouchPhase::Began, missions);
  Step();
  Touch(0, TouchPhase::Moved, missions + Vector2{0, 200});
  Step();
  EXPECT_FALSE(At("/Canvas/Main/Missions")->GetComponent<Button>()->pressed());
  Touch(0, TouchPhase::Ended, missions + Vector2{0, 200});
  Step();
  EXPECT_TRUE(Calls().empty());
  // Going down elsewhere and lifting over the button is no click either.
  Touch(1, TouchPhase::Began, missions + Vector2{0, 200});
  Step();
  Touch(1, TouchPhase::Ended, missions);
  Step();
  EXPECT_TRUE(Calls().empty());
  // Coming back over it before lifting clicks.
  Touch(2, TouchPhase::Began, missions);
  Touch(2, TouchPhase::Moved, missions + Vector2{0, 200});
  Step();
  Touch(2, TouchPhase::Moved, missions);
  Touch(2, TouchPhase::Ended, missions);
  Step();
  EXPECT_EQ(Calls(), (CallList{"BtnClicked(missions)"}));
}

TEST_F(ButtonTest, TapsOnNonInteractableOrHiddenButtonsDoNothing) {
  Tap(Centre(At("/Canvas/Main/Locked")));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(At("/Canvas/Main/Locked")->GetComponent<Image>()->stateTint(),
            At("/Canvas/Main/Locked")->GetComponent<Button>()->disabledColor);
  // The hidden popup's close button was laid out nowhere and takes no touch.
  At("/Canvas/Popup")->SetActive(true);
  Step();
  Vector2 close = Centre(At("/Canvas/Popup/Close"));
  At("/Canvas/Popup")->SetActive(false);
  Step();
  Tap(close);
  EXPECT_TRUE(Calls().empty());
  // Once shown it works, and it covers the menu below it.
  At("/Canvas/Popup")->SetActive(true);
  Step();
  Tap(close);
  Tap(Centre(At("/Canvas/Main/Missions")));
  EXPECT_EQ(Calls(), (CallList{"BtnClicked(close)"}));
}

TEST_F(ButtonTest, AButtonThatTurnsNonInteractableWhileHeldDoesNotClick) {
  Vector2 level = Centre(At("/Canvas/Main/Level4"));
  Touch(0, TouchPhase::Began, level);
  Step();
  At("/Canvas/Main/Level4")->GetComponent<Button>()->interactable = false;
  Touch(0, TouchPhase::Ended, level);
  Step();
  EXPECT_TRUE(Calls().empty());
}

class HitOrderTest : public UITest {};

TEST_F(HitOrderTest, TheTopmostRaycastGraphicDecides) {
  SceneObject* canvas = NewCanvas();
  auto box = [&](SceneObject* parent, const char* name, Vector2 pos) {
    SceneObject* o = UiObject(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, {200, 200});
    o->AddComponent<Image>();
    return o;
  };
  SceneObject* a = box(canvas, "A", {0, 0});
  SceneObject* b = box(canvas, "B", {50, 0});
  SceneObject* child = box(a, "AChild", {0, 0});  // a child of A draws over A but under B
  Step();
  Vector2 both{640 + 40, 360};   // inside A, AChild and B
  Vector2 onlyA{640 - 80, 360};  // inside A and AChild
  EXPECT_EQ(ui->Raycast(both), b);
  EXPECT_EQ(ui->Raycast(onlyA), child);
  EXPECT_EQ(ui->Raycast({5, 5}), nullptr);

  b->GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(ui->Raycast(both), child) << "a graphic that is no raycast target lets the touch through";
  b->GetComponent<Image>()->raycastTarget = true;
  b->SetActive(false);
  Step();
  EXPECT_EQ(ui->Raycast(both), child) << "a hidden panel covers nothing";
  b->SetActive(true);

  // A canvas with a higher sort order covers one earlier in the hierarchy; equal orders keep the
  // hierarchy's order.
  SceneObject* top = NewCanvas("Top");
  SceneObject* cover = box(top, "Cover", {0, 0});
  SceneObject* under = NewCanvas("Under");
  under->GetComponent<Canvas>()->sortOrder = -1;
  box(under, "Low", {0, 0});
  Step();
  EXPECT_EQ(ui->Raycast(both), cover);
  canvas->GetComponent<Canvas>()->sortOrder = 5;
  Step();
  EXPECT_EQ(ui->Raycast(both), b);

  // The draw list has the same order: the Under canvas first, then Top, then the first canvas.
  std::vector<std::string> sources;
  for (auto& c : ui->drawList().commands) sources.push_back(c.source);
  EXPECT_EQ(sources, (std::vector<std::string>{"/Under/Low", "/Top/Cover", "/Canvas/A", "/Canvas/A/AChild", "/Canvas/B"}));
}

TEST_F(HitOrderTest, APanelWithoutAHandlerSwallowsTouchesForTheButtonsBehindIt) {
  SceneObject* canvas = NewCanvas();
  SceneObject* btnObj = UiObject(canvas, "Btn", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 100});
  btnObj->AddComponent<Image>();
  int clicks = 0;
  btnObj->AddComponent<Button>()->AddListener([&] { ++clicks; });
  SceneObject* panel = UiObject(canvas, "Panel", {0, 0}, {1, 1}, {}, {});
  panel->AddComponent<Image>()->color = Color::Clear();
  Step();
  Tap({640, 360});
  EXPECT_EQ(clicks, 0);
  panel->SetActive(false);
  Step();
  Tap({640, 360});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace fl::test
