// Scripted headless runs of the real scenes: Start -> MainMenuScene -> GamePlay, with a
// preference file of their own that persists between the runs of one test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/app/app.h"
#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/log.h"
#include "platform/ui/text.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;

// Drives the game headless through its real menu scenes with generated scripts, then checks what
// each run leaves behind: exit status, preference file, log and a few run-wide engine values. A
// test seeds the preference file if it needs progress, builds a script, calls Run and reads the
// results. SetUp starts each test in an empty directory, and the preference file there carries
// over from one Run to the next. The run-wide values die with the engine, so a service added to
// the engine loop copies them into lastRun as it is destroyed.
constexpr const char* kGrid = "/Canvas/LevelSelection/Window/Grid";
constexpr const char* kGuns = "/Canvas/GunSelection/Window";

// The run-wide values of a run's engine as they stood when it shut down (the engine, and its
// values with it, are gone when RunFrontline returns).
struct RunWideValues {
  // These defaults also mean "nothing captured": Run resets lastRun to them, so a run whose
  // watcher never fired shows 0, 0 and -1 instead of the previous run's values.
  int SelectedMission = 0;
  int SelectedLevel = 0;
  int GunNo = -1;
};
// Sits at file level because the watcher that fills it is created inside the run and has no link
// to the test object. The next Run overwrites it, so read it before then.
RunWideValues lastRun;

// Does its work in the destructor, the last moment at which a service can still read the final
// values of the run.
class RunWideWatcher {
 public:
  explicit RunWideWatcher(fl::Engine& engine) : engine_(engine) {}
  // Services go before the engine's run-wide state does.
  ~RunWideWatcher() {
    auto& selection = engine_.runState().Get<ProgressSelection>();
    // The braces fill the struct by position: mission, level, gun. All three are ints, so
    // reordering the fields would swap them without a compile error.
    lastRun = {selection.SelectedMission, selection.SelectedLevel, engine_.runState().Get<MenuRunState>().GunNo};
  }

 private:
  fl::Engine& engine_;
};

class MenuFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes running side by side out of each
    // other's files.
    dir = fs::temp_directory_path() / ("fl_menu_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A repeat of the same test in one process gets the same name, so leftovers are removed before
    // the directory is made anew.
    fs::remove_all(dir);
    fs::create_directories(dir);
    prefsFile = (dir / "prefs.sqlite").string();
    // A value inherited from the calling shell would otherwise be visible to the engine under
    // test.
    unsetenv("FRONTLINE_CONTENT");
    fl::SetLogToStderr(false);
  }
  void TearDown() override {
    // The switch applies to the whole process, so it is turned back on for whatever test runs
    // next.
    fl::SetLogToStderr(true);
    fs::remove_all(dir);
  }

  // Writes into the run's preference file before a run (a player with some progress).
  void Seed(std::function<void(fl::Prefs&)> fill) {
    // The handle lives only for this call, so it is released before Run gives the same file to the
    // engine.
    auto prefs = fl::OpenPrefsFile(prefsFile);
    fill(*prefs);
  }
  // Opens the file anew on each call; call it after Run has returned to see what that run stored.
  std::unique_ptr<fl::Prefs> Stored() { return fl::OpenPrefsFile(prefsFile); }

  // Runs the game headless on `script` from `scene` (the start scene by default); returns the exit
  // status and leaves the standard output in `out`. Every run has its own engine, so its run-wide
  // values start as at a program start.
  int Run(const std::string& script, std::vector<std::string> extra = {}) {
    // The static initializer registers the provider once per process, and it then serves the
    // engine of every later run. Registering on each Run would pile up watchers. The comma
    // expression drops the call's result and yields true for the variable.
    static const bool watching = (fl::RegisterScriptHookProvider([](fl::Engine& engine, fl::ScriptHooks&) {
                                    fl::EngineLoop::Of(engine).AddService(std::make_unique<RunWideWatcher>(engine));
                                  }),
                                  true);
    (void)watching;
    lastRun = {};
    std::string path = (dir / "run.script").string();
    // The temporary stream closes at the end of this statement, so the script is completely
    // written before the game opens it.
    std::ofstream(path) << script;
    std::vector<std::string> args = {"--headless", "--script", path, "--prefs", prefsFile, "--log", logFile()};
    args.insert(args.end(), extra.begin(), extra.end());
    testing::internal::CaptureStdout();
    int rc = fl::RunFrontline(args);
    out = testing::internal::GetCapturedStdout();
    return rc;
  }
  std::string logFile() const { return (dir / "run.log").string(); }
  // Reads the log of the path that Run passes to the game; if the file can't be opened, the first
  // getline fails and the result is empty.
  std::vector<std::string> LogLines() const {
    std::ifstream in(logFile());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  fs::path dir;
  std::string prefsFile;
  std::string out;
};

// The script lines that check every level button of the list: open up to `unlocked`.
std::string ExpectLevels(int unlocked) {
  std::ostringstream s;
  // Writes two checks per level, 20 lines in all. With `unlocked` at 5, Level5 must be
  // interactable with its Lock inactive, while Level6 must be neither interactable nor without an
  // active Lock.
  for (int n = 1; n <= 10; ++n) {
    bool open = n <= unlocked;
    s << "expect " << kGrid << "/Level" << n << ":Button.interactable == " << (open ? "true" : "false") << "\n";
    s << "expect " << kGrid << "/Level" << n << "/Lock " << (open ? "inactive" : "active") << "\n";
  }
  return s.str();
}

TEST_F(MenuFlowTest, AFreshPlayerReachesTheMenuAndSeesOnlyLevelOneOpen) {
  std::string script = "wait-scene MainMenuScene 10\n"
                       "wait-frames 2\n"
                       "expect /Canvas/Cash/Amount:Text.text == \"TotalCash 0 $\"\n"
                       "expect /Canvas/TopBar/Title:Text.text == \"MainMenu\"\n"
                       "click /Canvas/Main/Play\n"
                       "wait 0.2\n"
                       "expect /Canvas/LevelSelection active\n"
                       "expect /Canvas/TopBar/Title:Text.text == \"Missions\"\n" +
                       ExpectLevels(1) + "quit\n";
  EXPECT_EQ(Run(script), 0) << out;
  // The run began without a preference file, so the scenes themselves wrote these values. The NON
  // entries change to M191 and Purchase once a gun is taken into play, as the loading test below
  // shows.
  auto stored = Stored();
  EXPECT_EQ(stored->GetInt("TotalLevelsUnlock_1"), 1);
  EXPECT_EQ(stored->GetInt("ProductPurchased0"), 1);
  EXPECT_EQ(stored->GetString("_Equiped"), "NON");
  EXPECT_EQ(stored->GetString("M191"), "NON");
}

TEST_F(MenuFlowTest, TheSettingsSwitchesPersistAcrossRuns) {
  // Shared by both runs, so that each one reaches the popup in the same way and only the stored
  // switches can differ.
  const std::string open = "wait-scene MainMenuScene 10\n"
                           "click /Canvas/Main/SettingsButton\n"
                           "wait 0.2\n"
                           "expect /Canvas/Settings active\n";
  const std::string sound = "/Canvas/Settings/Window/Sound/Switch";
  const std::string music = "/Canvas/Settings/Window/Music/Switch";
  // Opening the settings also starts a video, which holds the menu's time. The script therefore
  // waits for the video's log line first, and only then gives the popup 0.7 s to become inactive.
  EXPECT_EQ(Run(open + "expect " + sound + ":Image.sprite == \"ui_button_primary_normal\"\n" +
                "click " + sound + "\nclick " + music + "\n" +
                "expect " + sound + ":Image.sprite == \"ui_button_normal\"\n" +
                "expect " + music + ":Image.sprite == \"ui_button_normal\"\n" +
                "click /Canvas/Settings/Window/Close\nwait-log \"Ads: video skipped\" 10\nwait 0.7\n"
                "expect /Canvas/Settings inactive\nquit\n"),
            0)
      << out;
  // The next run opens the popup with both switches off, and switches music back on.
  EXPECT_EQ(Run(open + "expect " + sound + ":Image.sprite == \"ui_button_normal\"\n" +
                "expect " + music + ":Image.sprite == \"ui_button_normal\"\n" + "click " + music + "\n" +
                "expect " + music + ":Image.sprite == \"ui_button_primary_normal\"\nquit\n"),
            0)
      << out;
  auto stored = Stored();
  // The stored numbers run opposite to the key names: sound was left off and is stored as 1, music
  // was switched back on and is stored as 0.
  EXPECT_EQ(stored->GetInt("IsSoundOn"), 1);
  EXPECT_EQ(stored->GetInt("IsMusicOn"), 0);
}

TEST_F(MenuFlowTest, BuyingAGunWithEnoughCashAndOfferingOneWithTooLittle) {
  // 700 covers Gun1, which costs 300 and leaves 400; that remainder is too little for Gun5, so its
  // popup offers Ok in place of Yes and No.
  Seed([](fl::Prefs& p) { p.SetInt("TotalCash", 700); });
  // The first piece must be a std::string, since + can't join a literal to the plain pointer
  // kGuns. The window opens on Gun0: one Right shows Gun1, and two Lefts from there go to Gun0 and
  // wrap round to Gun5.
  std::string script = std::string("wait-scene MainMenuScene 10\n") +
                       "click /Canvas/Main/Garage\n"
                       "wait 0.2\n"
                       "expect /Canvas/GunSelection active\n"
                       "expect /Canvas/TopBar/Title:Text.text == \"Gun Selection\"\n"
                       "click " + kGuns + "/Right\n"
                       "expect " + kGuns + "/Gun1 active\n"
                       "expect " + kGuns + "/Lock active\n"
                       "click " + kGuns + "/Gun1/Select\n"
                       "expect /Canvas/PurchasePopUp active\n"
                       "expect /Canvas/PurchasePopUp/Window/Message:Text.text == \"Do you want to purchase this ?\"\n"
                       "expect /Canvas/PurchasePopUp/Window/Ok inactive\n"
                       "click /Canvas/PurchasePopUp/Window/Yes\n"
                       "expect /Canvas/PurchasePopUp inactive\n"
                       "expect /Canvas/Cash/Amount:Text.text == \"TotalCash 400 $\"\n"
                       "expect " + kGuns + "/Lock inactive\n"
                       "expect " + kGuns + "/Gun1/Price inactive\n"
                       "click " + kGuns + "/Left\n"
                       "click " + kGuns + "/Left\n"
                       "expect " + kGuns + "/Gun5 active\n"
                       "click " + kGuns + "/Gun5/Select\n"
                       "expect /Canvas/PurchasePopUp/Window/Ok active\n"
                       "expect /Canvas/PurchasePopUp/Window/Yes inactive\n"
                       "expect /Canvas/PurchasePopUp/Window/No inactive\n"
                       "click /Canvas/PurchasePopUp/Window/Ok\n"
                       "expect /Canvas/PurchasePopUp inactive\n"
                       "expect /Canvas/Cash/Amount:Text.text == \"TotalCash 400 $\"\n"
                       "quit\n";
  EXPECT_EQ(Run(script), 0) << out;
  EXPECT_EQ(lastRun.GunNo, 1) << "the gun bought, not the one offered after it";
  auto stored = Stored();
  EXPECT_EQ(stored->GetInt("TotalCash"), 400);
  EXPECT_EQ(stored->GetInt("ProductPurchased1"), 1);
  EXPECT_EQ(stored->GetInt("ProductPurchased5"), 0);

  // The next menu start hides the price label of the gun bought.
  EXPECT_EQ(Run(std::string("wait-scene MainMenuScene 10\n") +
                "expect /Canvas/Cash/Amount:Text.text == \"TotalCash 400 $\"\n"
                "click /Canvas/Main/Garage\nwait 0.2\n"
                "click " + kGuns + "/Right\nexpect " + kGuns + "/Gun1 active\nexpect " + kGuns + "/Gun1/Price inactive\n" +
                "click " + kGuns + "/Right\nexpect " + kGuns + "/Gun2 active\nexpect " + kGuns + "/Gun2/Price active\n" +
                "quit\n"),
            0)
      << out;
}

TEST_F(MenuFlowTest, TappingLevelFourAndBackingOutKeepsLevelFourSelected) {
  // Five open levels make the tapped level 4 differ from the highest open one, so a selection that
  // merely followed the progress would fail.
  Seed([](fl::Prefs& p) { p.SetInt("TotalLevelsUnlock_1", 5); });
  // The 2 s wait outlasts the interstitial shown when the missions open, so the tap on the level
  // comes after it.
  std::string script = std::string("wait-scene MainMenuScene 10\n") +
                       "click /Canvas/Main/Play\n"
                       "wait 2\n" +
                       ExpectLevels(5) + "click " + kGrid + "/Level4\n" +
                       "wait 0.3\n"
                       "expect /Canvas/GunSelection active\n"
                       "click " + kGuns + "/Back\n"
                       "expect /Canvas/GunSelection inactive\n"
                       "expect /Canvas/LevelSelection active\n"
                       "quit\n";
  EXPECT_EQ(Run(script), 0) << out;
  EXPECT_EQ(lastRun.SelectedLevel, 4);
  EXPECT_EQ(lastRun.SelectedMission, 1);
}

TEST_F(MenuFlowTest, PlayLoadsGamePlayWithTheLabelAtAHundredWhenActivationIsAllowed) {
  std::vector<std::string> labelsAtActivation;
  // Reads the label from within the log call that announces the activation, before GamePlay
  // replaces the loading screen.
  int sink = fl::AddLogSink([&](fl::LogLevel, std::string_view line) {
    if (line.find("Press a key to start") == std::string_view::npos) return;
    fl::Engine* engine = fl::Engine::Current();
    // Each lookup may come back null; the chain then records "(no label)", so the final comparison
    // fails with a readable text instead of a crash.
    fl::SceneObject* percent = engine ? engine->FindByPath("/Canvas/Loading/Percent") : nullptr;
    fl::Text* text = percent ? percent->GetComponent<fl::Text>() : nullptr;
    labelsAtActivation.push_back(text ? text->text : "(no label)");
  });
  std::string script = std::string("wait-scene MainMenuScene 10\n") +
                       "click /Canvas/Main/Play\n"
                       "wait 2\n"
                       "click " + kGrid + "/Level1\n"
                       "wait 0.3\n"
                       "click " + kGuns + "/Play\n"
                       "expect /Canvas/Loading active\n"
                       "expect /Canvas/Loading/Percent:Text.text == \"0 %\"\n"
                       "wait-log \"Press a key to start\" 10\n"
                       "wait-scene GamePlay 10\n"
                       "quit\n";
  int rc = Run(script);
  // The sink refers to the local vector, so it must go before this function returns; it goes
  // before the checks too.
  fl::RemoveLogSink(sink);
  EXPECT_EQ(rc, 0) << out;
  // Exactly one entry is expected, so a second announcement or none at all fails just as a label
  // below 100 would.
  EXPECT_THAT(labelsAtActivation, ElementsAreArray({"100 %"}));
  auto stored = Stored();
  // The script buys nothing: pressing Play with the starting gun is enough to equip M191 and mark
  // it as owned.
  EXPECT_EQ(stored->GetString("_Equiped"), "M191");
  EXPECT_EQ(stored->GetString("M191"), "Purchase");
}

TEST_F(MenuFlowTest, TheAdMomentsOfTheMenuComeInOrder) {
  std::string script = std::string("wait-scene MainMenuScene 10\n") +
                       "wait-frames 2\n"
                       // A full-screen ad holds the menu's time until it closes by itself (headless):
                       // the waits after the ad moments outlast the interstitials and the videos.
                       "click /Canvas/Main/Play\n"
                       "wait 2\n"
                       "click /Canvas/LevelSelection/Window/Back\n"
                       "wait 0.1\n"
                       "click /Canvas/Main/SettingsButton\n"
                       "wait-log \"Ads: video skipped\" 10\n"
                       "click /Canvas/Settings/Window/Close\n"
                       "wait 0.7\n"
                       "click /Canvas/Main/Exit\n"
                       "wait 2\n"
                       "click /Canvas/ExitPanel/Window/No\n"
                       "wait 0.7\n"
                       "click /Canvas/Main/Garage\n"
                       "wait 2\n"
                       "click " + kGuns + "/Play\n"
                       "wait-scene GamePlay 10\n"
                       "quit\n";
  // Stops here if the script failed, because the call list of a broken-off run would only add a
  // confusing second failure.
  ASSERT_EQ(Run(script), 0) << out;
  std::vector<std::string> calls;
  // rfind with position 0 tests for a prefix only; the 12 characters cut off are "AdsManager: ",
  // which leaves the bare call name.
  for (const std::string& l : LogLines())
    if (l.rfind("AdsManager: ", 0) == 0) calls.push_back(l.substr(12));
  // Hiding the panel shows up in the log as five calls, and the script causes it twice: on leaving
  // the missions and on closing the settings.
  const std::vector<std::string> hidePanel = {"Hide_Banners_Panel", "Hide_BannerLeft", "Hide_BannerRight",
                                              "Hide_Banner_Medium_Rectangle", "Hide_Banner_Smart"};
  std::vector<std::string> expected = {"Show_BannerLeft", "Show_BannerRight",                        // menu start
                                       "Show_Interstitial", "Hide_BannerLeft", "Hide_BannerRight"};  // missions
  expected.insert(expected.end(), hidePanel.begin(), hidePanel.end());                               // back
  for (const char* s : {"Show_Banners_Panel", "Show_BannerLeft", "Show_BannerRight", "Show_Banner_Smart",
                        "Show_Video_Skippable"})  // settings
    expected.push_back(s);
  expected.insert(expected.end(), hidePanel.begin(), hidePanel.end());  // close
  expected.push_back("Show_Interstitial");                              // exit
  for (const char* s : {"Show_Interstitial", "Hide_BannerLeft", "Hide_BannerRight",                     // garage
                        "Show_Video_Skippable", "Hide_BannerLeft", "Hide_BannerRight", "Show_Banner_Smart"})  // play
    expected.push_back(s);
  // Compares order and length: 2 calls at the start, 3 for missions, 5 for back, 5 for settings, 5
  // for close, 1 for exit, 3 for garage and 4 for play make 28. Pressing No on the exit panel must
  // add none.
  EXPECT_THAT(calls, ElementsAreArray(expected));
}

}  // namespace
}  // namespace shell_test
