// A scripted headless run through the real menu and "GamePlay": buy the pistol in the gun panel,
// start level 1 holding it, empty its magazine into a crate (which moves), reload, and switch to
// the next weapon with the touch layout's button.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>

#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

// Builds a text script, runs the whole game in this process with it, and judges the outcome three
// ways: the exit status, the crate positions the script printed, and the purchase left in the
// prefs file. SetUp must seed the cash and write the script before the run starts. Each test
// process works in its own temporary folder, which TearDown deletes.
std::string FireMagazine(int rounds) {
  std::string s;
  for (int i = 0; i < rounds; ++i) s += "press Fire\nwait 0.2\n";
  return s;
}

// Used both in the script's print commands and in the pattern that finds their output, so the two
// cannot drift apart.
const std::string kCrate = "/Levels/Level1/TargetCrate/Stack:Transform.position";

// Twelve presses empty the 12-round magazine, and the reload takes its rounds from the reserve:
// 999 - 12 = 987.
const std::string kScript = R"(wait-scene MainMenuScene 10
click /Canvas/Main/Play
wait 0.3
click /Canvas/LevelSelection/Window/Grid/Level1
wait 0.4
click /Canvas/GunSelection/Window/Right
wait 0.1
click /Canvas/GunSelection/Window/Gun1/Select
wait 0.2
click /Canvas/PurchasePopUp/Window/Yes
wait 0.2
click /Canvas/GunSelection/Window/Play
wait-scene GamePlay 15
wait 2.5
expect /Look/Weapons:PlayerWeapons.currentWeapon == 4
expect /HUD/Ammo:Text.text == "Ammo : 12 / 999"
set /Look:SmoothMouseLook.rotationX -33.7
wait 0.5
print )" + kCrate + "\n" + FireMagazine(12) + R"(expect /HUD/Ammo:Text.text == "Ammo : 0 / 999"
print )" + kCrate + R"(
press Reload
wait 1.6
expect /HUD/Ammo:Text.text == "Ammo : 12 / 987"
click /GameCanvas/GameplayButtons/NextWeaponButton
wait 1.5
expect /Look/Weapons:PlayerWeapons.currentWeapon == 2
expect /HUD/Ammo:Text.text == "Ammo : 30 / 999"
quit
)";

class BoughtGunRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("fl_bought_gun_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    prefsPath = (dir / "prefs.sqlite").string();
    fl::OpenPrefsFile(prefsPath)->SetInt("TotalCash", 500);  // enough for the pistol (300)
    // The temporary stream closes at the end of the statement, so the script is fully on disk
    // before the game opens it.
    std::ofstream(dir / "run.script") << kScript;
    fl::SetLogToStderr(false);
  }
  void TearDown() override {
    fl::SetLogToStderr(true);
    fs::remove_all(dir);
  }
  fs::path dir;
  std::string prefsPath;
};

TEST_F(BoughtGunRunTest, TheGunBoughtInTheMenuIsTheGunFiredInTheLevel) {
  std::vector<std::string> args = {"--headless", "--no-ads", "--prefs", prefsPath, "--script",
                                   (dir / "run.script").string()};
  testing::internal::CaptureStdout();
  int status = fl::RunFrontline(args);
  // Capture ends before the first assertion, so a failure cannot leave stdout redirected.
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0) << out;

  // The crate's position before and after the magazine.
  std::regex line(std::regex_replace(kCrate, std::regex(R"([/.])"), R"(\$&)") +
                  R"( = \[([-0-9.e]+), ([-0-9.e]+), ([-0-9.e]+)\])");
  std::vector<std::array<float, 3>> positions;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    positions.push_back({std::stof((*it)[1]), std::stof((*it)[2]), std::stof((*it)[3])});
  // One match per print command; any other count would make the indexing below meaningless.
  ASSERT_EQ(positions.size(), 2u) << out;
  float dx = positions[1][0] - positions[0][0], dz = positions[1][2] - positions[0][2];
  // Squared horizontal distance against 0.25 squared, 0.0625. Height is left out, so a crate that
  // merely settles does not count as pushed.
  EXPECT_GT(dx * dx + dz * dz, 0.25f * 0.25f) << "the crate did not move: " << out;
  EXPECT_EQ(fl::OpenPrefsFile(prefsPath)->GetInt("ProductPurchased1", 0), 1);
}

}  // namespace
