// The two loading screens: the background load with its percentage, and the timed bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/loading/loading.h"
#include "game/loading/loading_.h"
#include "game/loading/scene_load_failure.h"
#include "platform/app/application.h"
#include "platform/ui/overlay.h"
#include "platform/ui/ui_system.h"
#include "platform/core/scene.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

namespace fs = std::filesystem;

// Loads from a content folder of its own with a scene "Target" of many objects, so that the
// background build takes several frames.
class LoadingTest : public ShellTest {
 protected:
  // The process id and the test name make the folder unique, so tests running side by side do not
  // delete each other's scenes. The content root is switched last, once the scene file has been
  // closed and is complete on disk.
  LoadingTest() {
    root = fs::temp_directory_path() / ("fl_loading_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "templates");
    std::ofstream out(root / "scenes" / "Target.json");
    out << "{\"objects\": [";
    // Writes Thing0 to Thing39; the comma goes before each entry but the first, which keeps the
    // array valid JSON.
    for (int i = 0; i < 40; ++i) out << (i ? ", " : "") << "{\"name\": \"Thing" << i << "\"}";
    out << "]}";
    out.close();
    engine.scenes().SetContentRoot(root.string());
  }
  ~LoadingTest() override { fs::remove_all(root); }

  fs::path root;
};

TEST(LoadingLabel, ShowsThePercentageRoundedHalvesToEven) {
  struct Case {
    float p;
    const char* text;
  };
  // 0.125 and 0.375 are exact in binary, so they give true ties: 12.5 goes down to the even 12 and
  // 37.5 up to the even 38. 0.999 gives 99.9, so the label can read "100 %" slightly before the
  // load is complete.
  const Case cases[] = {{0, "0 %"}, {0.45f, "45 %"}, {0.125f, "12 %"}, {0.375f, "38 %"}, {0.999f, "100 %"}, {1, "100 %"}};
  for (const Case& c : cases) EXPECT_EQ(Loading::PercentageText(c.p), c.text) << c.p;
}

TEST_F(LoadingTest, TheBackgroundLoadCountsFromZeroToAHundredAndThenActivates) {
  // Created inactive so that the image, label and scene name are in place before activation
  // schedules the load.
  fl::SceneObject* screen = Make("Loading", nullptr, false);
  auto* loading = screen->AddComponent<Loading>();
  fl::Ref<fl::Image> bar = Make("Bar", screen)->AddComponent<fl::Image>();
  fl::Ref<fl::Text> label = Make("Percent", screen)->AddComponent<fl::Text>();
  loading->loadingImg = bar.get();
  loading->precentage_lbl = label.get();
  loading->SceneName = "Target";
  // The scene swap destroys the screen, so the test holds references that turn empty instead of
  // plain pointers. This one also tells the loop below that the swap has happened.
  fl::Ref<Loading> watch = loading;
  screen->SetActive(true);

  // The swap happens at the end of the frame that allows it: read the label when the log says so.
  std::vector<std::string> atActivation;
  // The sink captures locals by reference, so it has to be removed before the test returns.
  int sink = fl::AddLogSink([&](fl::LogLevel, std::string_view line) {
    if (line.find("Press a key to start") != std::string_view::npos) atActivation.push_back(label ? label->text : "");
  });
  StepSeconds(0.15f);
  EXPECT_EQ(label->text, "") << "the load starts 0.2 s after creation";
  std::vector<std::string> shown;
  std::vector<float> fills;
  for (int frame = 0; frame < 200 && watch; ++frame) {
    // Records a sample only when the text differs from the last one. Each entry of fills therefore
    // belongs to a new percentage, which is why the fills can be required to rise strictly.
    if (!label->text.empty() && (shown.empty() || shown.back() != label->text)) {
      shown.push_back(label->text);
      fills.push_back(bar->fillAmount());
    }
    Step();
  }
  fl::RemoveLogSink(sink);
  EXPECT_EQ(atActivation, std::vector<std::string>{"100 %"});
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "0 %");
  EXPECT_GT(shown.size(), 3u) << "the bar advances over several frames";
  for (size_t i = 1; i < fills.size(); ++i) EXPECT_GT(fills[i], fills[i - 1]);
  // The full bar is never sampled here: the frame that reaches it also swaps the scene and ends
  // the loop. The log sink is what catches "100 %".
  EXPECT_LT(fills.back(), 1);
  EXPECT_EQ(engine.scenes().activeScene(), "Target");
  EXPECT_EQ(engine.Find("Loading"), nullptr) << "the new scene replaced the screen";
  // Thing39 is the last object in the file, so finding it shows that the build ran to its end.
  EXPECT_NE(engine.Find("Thing39"), nullptr);
}

TEST_F(LoadingTest, StartingTheLoadCancelsTheScheduledCall) {
  fl::SceneObject* screen = Make("Loading", nullptr, false);
  auto* loading = screen->AddComponent<Loading>();
  loading->SceneName = "Target";
  screen->SetActive(true);
  EXPECT_TRUE(loading->IsInvoking("LoadingEnable"));
  // Called by hand before the 0.2 s are over. If the scheduled call stayed pending, it would start
  // the same load again.
  loading->LoadingEnable();
  EXPECT_FALSE(loading->IsInvoking("LoadingEnable"));
  StepSeconds(1);
  EXPECT_EQ(engine.scenes().activeScene(), "Target");
}

TEST_F(LoadingTest, AMissingSceneEndsTheLoadAndLeavesTheScreen) {
  fl::SceneObject* screen = Make("Loading", nullptr, false);
  auto* loading = screen->AddComponent<Loading>();
  loading->SceneName = "Nowhere";
  screen->SetActive(true);
  // Long enough for the 0.2 s delay and for the failed load after it.
  StepSeconds(0.5f);
  EXPECT_TRUE(Logged("no scene named \"Nowhere\""));
  EXPECT_FALSE(loading->IsRoutineRunning("LoadInBackground"));
  EXPECT_NE(engine.Find("Loading"), nullptr);
}

TEST_F(LoadingTest, TheTimedBarFillsAtTenOverWaitTimePerSecond) {
  struct Case {
    float waitTime;
    float seconds;
  };
  // The bar gains 10 / waitTime per second, so it is full after waitTime / 10 seconds: 10 gives 1
  // s, 5 gives 0.5 s and 20 gives 2 s.
  const Case cases[] = {{10, 1.0f}, {5, 0.5f}, {20, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("waitTime " + std::to_string(c.waitTime));
    engine.scenes().LoadNow("Target");  // a clean slate
    fl::SceneObject* screen = Make("Splash", nullptr, false);
    auto* timed = screen->AddComponent<Loading_>();
    fl::Ref<fl::Image> bar = Make("Bar", screen)->AddComponent<fl::Image>();
    bar->SetFillAmount(0);
    timed->loadingImg = bar.get();
    timed->SceneName = "Target";
    timed->waitTime = c.waitTime;
    screen->SetActive(true);

    const float dt = 1.0f / 60;
    int frames = 0;
    float halfway = -1;
    // The splash object disappears when "Target" replaces it, which ends the count; the limit of
    // 1000 frames keeps a stuck bar from hanging the test.
    while (engine.Find("Splash") && frames < 1000) {
      Step(1, dt);
      ++frames;
      // The bar goes with the old scene, hence the check of the reference. A negative halfway
      // means that half has not been reached, so only the first such frame is kept.
      if (bar && halfway < 0 && bar->fillAmount() >= 0.5f) halfway = frames * dt;
    }
    float took = frames * dt;
    EXPECT_NEAR(took, c.seconds, 2 * dt);
    // Checking the middle as well as the end shows that the bar fills evenly and does not jump at
    // the finish.
    EXPECT_NEAR(halfway, c.seconds / 2, 2 * dt);
    EXPECT_EQ(engine.scenes().activeScene(), "Target");
  }
}

// A windowed run's application service (a headless one is what the fixture has without it).
class WindowedApplication : public fl::Application {
 public:
  void Quit() override { quitStatus = 0; }
  void QuitWithStatus(int status) override { quitStatus = status; }
  int quitStatus = -1;  // -1 until asked to quit
  bool OpenURL(std::string_view) override { return true; }
  const std::string& identifier() const override { return id; }
  const std::string& platformName() const override { return platform; }
  std::string id = "com.frontline.fps";
  std::string platform = "desktop";
};

// Loading screens whose target does not load, with a menu scene of the folder's own to go back to.
class FailedLoadTest : public LoadingTest {
 protected:
  FailedLoadTest() {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test can load it.
    std::ofstream(root / "scenes" / "MainMenuScene.json") << R"({"objects": [{"name": "MenuMarker"}]})";
    // The text stops inside a string, so the file is found but does not parse. "Nowhere" covers
    // the other failure, a file that does not exist.
    std::ofstream(root / "scenes" / "Broken.json") << R"({"objects": [{"name": "Cut)";
  }
  void Windowed() {
    engine.AddService<fl::Application>(std::make_unique<WindowedApplication>());
    fl::InstallUI(engine, false);
  }
  // Starts the loading screen of `kind` (0 background, 1 timed) on `scene`.
  void StartScreen(int kind, const std::string& scene) {
    fl::SceneObject* screen = Make("LoadingScreen", nullptr, false);
    if (kind == 0) {
      screen->AddComponent<Loading>()->SceneName = scene;
    } else {
      auto* timed = screen->AddComponent<Loading_>();
      timed->SceneName = scene;
      // A waitTime of 1 fills the bar in 0.1 s, and the background kind starts after 0.2 s, so a
      // step of 0.6 s is enough for both.
      timed->waitTime = 1;
    }
    screen->SetActive(true);
  }
  // Returns null when no failure notice is drawn. The pointer leads into the overlay's own items,
  // so read it before stepping further frames.
  const fl::OverlayItem* Notice() const {
    for (const fl::OverlayItem& item : engine.Get<fl::Overlay>().drawnItems())
      if (item.text.find("could not load") != std::string::npos) return &item;
    return nullptr;
  }
};

TEST_F(FailedLoadTest, AHeadlessRunStopsWithAFailureInsteadOfWaitingOnTheScreen) {
  auto& app = static_cast<WindowedApplication&>(
      engine.AddService<fl::Application>(std::make_unique<WindowedApplication>()));
  // The fake reports "desktop" by default; this name makes the failure handling take the headless
  // path, which quits with a status.
  app.platform = "headless";
  for (int kind : {0, 1}) {
    for (const char* scene : {"Nowhere", "Broken"}) {
      SCOPED_TRACE(std::string(kind ? "timed" : "background") + " screen loading " + scene);
      logLines.clear();
      StartScreen(kind, scene);
      StepSeconds(0.6f);
      EXPECT_TRUE(Logged(std::string("Scene \"") + scene + "\" failed to load"));
      EXPECT_TRUE(Logged(std::string("cannot go on without scene \"") + scene + "\""));
      EXPECT_EQ(app.quitStatus, 2);
      // Back to the "not asked" value, so that the next case cannot pass on the status left by
      // this one.
      app.quitStatus = -1;
      engine.DestroyAllObjects();
    }
  }
}

TEST_F(FailedLoadTest, AWindowedRunGoesBackToTheMenuAndShowsWhyUntilDismissed) {
  Windowed();
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind ? "timed screen" : "background screen");
    StartScreen(kind, "Broken");
    // The same 0.6 s must hold the failed load and the return to the menu scene.
    StepSeconds(0.6f);
    EXPECT_FALSE(engine.quitRequested());
    EXPECT_EQ(engine.scenes().activeScene(), "MainMenuScene");
    EXPECT_EQ(engine.Find("LoadingScreen"), nullptr) << "the dead loading screen is gone";
    EXPECT_NE(engine.Find("MenuMarker"), nullptr);
    const fl::OverlayItem* notice = Notice();
    ASSERT_NE(notice, nullptr) << "a visible message";
    EXPECT_NE(notice->text.find("\"Broken\""), std::string::npos) << notice->text;
    EXPECT_NE(notice->text.find("Broken.json"), std::string::npos) << "the cause: " << notice->text;
    engine.Get<fl::Overlay>().PressButton(SceneLoadNotice::kButtonLabel);
    Step(2);
    EXPECT_EQ(Notice(), nullptr);
  }
}

TEST_F(FailedLoadTest, AMenuThatFailsKeepsTheScreenThatAskedAndSaysSo) {
  Windowed();
  // Cuts the menu file short as well. The scene asked for is now the one a failure would go back
  // to, so there is nothing to return to and the old screen must stay.
  std::ofstream(root / "scenes" / "MainMenuScene.json", std::ios::trunc) << R"({"objects": [)";
  StartScreen(1, "MainMenuScene");
  StepSeconds(0.6f);
  EXPECT_NE(engine.Find("LoadingScreen"), nullptr);
  const fl::OverlayItem* notice = Notice();
  ASSERT_NE(notice, nullptr);
  EXPECT_NE(notice->text.find("\"MainMenuScene\""), std::string::npos) << notice->text;
}

}  // namespace
}  // namespace shell_test
