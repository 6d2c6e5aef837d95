// Scripted headless runs of the gameplay scene's look-sensitivity slider: a new value reaches the
// look at once and is stored, and the next run's pause screen slider starts at the stored value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

// Runs the whole application twice in this process, each time headless and driven by a script of
// commands and expectations. Run writes the script to a file, starts the application with it and
// returns the exit code, keeping the captured output to explain a failure. Both runs use the same
// preference file, which is what carries the new sensitivity from the first to the second.
constexpr const char* kSlider = "/GameCanvas/PauseScreen/Panel/Sensitivity/Slider:Slider";

class SensitivitySliderRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("fl_sensitivity_" + std::to_string(::getpid()));
    // Removes leftovers of an earlier process with the same id; a stored value would break the
    // first run's expectation of 0.9.
    fs::remove_all(dir);
    fs::create_directories(dir);
    prefsPath = (dir / "prefs.sqlite").string();
    fl::SetLogToStderr(false);
  }
  void TearDown() override {
    fl::SetLogToStderr(true);
    fs::remove_all(dir);
  }

  int Run(const std::string& script) {
    std::string path = (dir / "run.script").string();
    // The unnamed stream is closed here, so the script is fully written before the application
    // opens it.
    std::ofstream(path) << script;
    std::vector<std::string> args = {"--headless", "--no-ads", "--scene", "GamePlay", "--prefs", prefsPath,
                                     "--script", path};
    testing::internal::CaptureStdout();
    int rc = fl::RunFrontline(args);
    out = testing::internal::GetCapturedStdout();
    return rc;
  }

  fs::path dir;
  std::string prefsPath;
  std::string out;
};

TEST_F(SensitivitySliderRunTest, ANewSensitivityReachesTheLookAndTheNextRunsSliderStartsThere) {
  std::string first = std::string("wait-frames 1\n") +
                      "expect " + kSlider + ".value == 0.9\n"
                      "expect /Look:SmoothMouseLook.sensitivity == 0.9\n"
                      "send /UIManager PauseBtnClicked\n"
                      "wait 0.2\n"
                      "expect /GameCanvas/PauseScreen active\n"
                      "send /GameController CHANGESensitivity 1.7\n"
                      "expect /Look:SmoothMouseLook.sensitivity == 1.7\n"
                      "quit\n";
  ASSERT_EQ(Run(first), 0) << out;
  // The fallback of -1 tells a value that was never stored from a wrong one.
  EXPECT_FLOAT_EQ(fl::OpenPrefsFile(prefsPath)->GetFloat("Sensitivity", -1), 1.7f);

  // The slider is checked before and after pausing, so opening the pause screen must not put it
  // back to 0.9.
  std::string second = std::string("wait-frames 1\n") +
                       "expect " + kSlider + ".value == 1.7\n"
                       "expect /Look:SmoothMouseLook.sensitivity == 1.7\n"
                       "send /UIManager PauseBtnClicked\n"
                       "wait 0.2\n"
                       "expect " + kSlider + ".value == 1.7\n"
                       "quit\n";
  EXPECT_EQ(Run(second), 0) << out;
}

}  // namespace
