// Which store a run gets at start-up, and that the installer hands it to the engine.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/loop/engine_loop.h"
#include "platform/core/services.h"
#include "platform/prefs/prefs_service.h"
#include "tests/prefs/prefs_test_util.h"

namespace fl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Points the user's data folder into a temporary folder for the test's lifetime.
class DataHomeInTemp {
 public:
  // saved_ stays empty when the variable was not set, which keeps that state apart from a variable
  // set to an empty string.
  DataHomeInTemp() {
    if (const char* v = std::getenv("XDG_DATA_HOME")) saved_ = v;
    setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
  }
  // The destructor body runs before the members are destroyed, so the environment is restored
  // before dir_ deletes the folder it pointed to.
  ~DataHomeInTemp() {
    if (saved_) setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }
  fs::path defaultFile() const { return dir_ / "frontline" / "prefs.sqlite"; }
  const fs::path& root() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::optional<std::string> saved_;
};

TEST(PrefsForRun, HeadlessRunsKeepNothingUnlessTheyNameAFile) {
  DataHomeInTemp home;
  RunConfig config;
  config.headless = true;
  auto prefs = OpenPrefsForRun(config);
  prefs->SetInt("TotalCash", 450);
  EXPECT_FALSE(prefs->persistent());
  EXPECT_FALSE(fs::exists(home.defaultFile()));

  config.prefsPath = (home.root() / "scripted.sqlite").string();
  // The config is still headless, so it is the named path alone that makes this store persistent.
  EXPECT_TRUE(OpenPrefsForRun(config)->persistent());
  EXPECT_TRUE(fs::exists(config.prefsPath));
}

TEST(PrefsForRun, WindowedRunsUseTheNamedFileElseTheDataFolder) {
  DataHomeInTemp home;
  RunConfig config;
  config.headless = false;
  OpenPrefsForRun(config)->SetInt("TotalCash", 450);
  // The store from the line above was a temporary and is already closed. Reading 450 through the
  // expected path proves where the windowed run put its file.
  EXPECT_EQ(OpenPrefsFile(home.defaultFile())->GetInt("TotalCash"), 450);

  config.prefsPath = (home.root() / "other.sqlite").string();
  auto prefs = OpenPrefsForRun(config);
  EXPECT_TRUE(prefs->persistent());
  // The data folder's file holds TotalCash by now, so its absence here shows that the named file
  // was opened instead.
  EXPECT_FALSE(prefs->HasKey("TotalCash"));
}

TEST(PrefsForRun, TheInstallerAddsThePrefsService) {
  DataHomeInTemp home;
  EngineLoop engine;
  RunConfig config;
  config.headless = true;
  InstallServices(engine, config);
  Prefs* prefs = engine.Find<Prefs>();
  ASSERT_NE(prefs, nullptr);
  EXPECT_FALSE(prefs->persistent());
}

}  // namespace
}  // namespace fl
