// Whole headless runs of the game from a test: each test gets its own folder (its preference
// file, script and log live there), the game's log stays off the test's output, and the run's
// standard output is kept for the assertions.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/core/log.h"

namespace fl::test {

class GameRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("fl_run_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    SetLogToStderr(false);
  }
  void TearDown() override {
    SetLogToStderr(true);
    std::filesystem::remove_all(dir);
  }
  // Runs the game headless, without ads, on this test's preference file, with these flags (and a
  // script when one is given); keeps its standard output in `out`.
  int RunGame(std::vector<std::string> args, const std::string& script = "") {
    args.insert(args.begin(), {"--headless", "--no-ads", "--prefs", (dir / "prefs.sqlite").string()});
    if (!script.empty()) {
      std::string path = (dir / "run.script").string();
      std::ofstream(path) << script;
      args.insert(args.end(), {"--script", path});
    }
    testing::internal::CaptureStdout();
    int rc = RunFrontline(args);
    out = testing::internal::GetCapturedStdout();
    return rc;
  }
  // The first line of the output that starts with `prefix`, or "".
  std::string Line(const std::string& prefix) const {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(prefix, 0) == 0) return line;
    return "";
  }

  std::filesystem::path dir;
  std::string out;
};

}  // namespace fl::test
