// Bindings files: the shipped file is the default scheme; a player's file overrides entry by
// entry; a bad entry is reported naming the file and the entry, and the default stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "input_fixture.h"
#include "platform/core/scene.h"
#include "platform/input/bindings.h"

namespace fl::test {
namespace {

// Checks the path from bindings JSON to an InputBindings value, and from there to what a button
// reads. ApplyBindings is tested on parsed text and returns one problem per bad entry.
// LoadBindingsFile is tested on real files, where the result is a bool plus log lines. Both change
// the bindings passed in, so the tests start from DefaultBindings() and compare against a fresh or
// saved copy. This helper turns text into a Value; a parse error fails the test but still yields
// an empty Value, so the caller does not dereference an empty optional.
Value Json(const std::string& text) {
  std::string error;
  auto v = ParseJson(text, error);
  EXPECT_TRUE(v) << error;
  return v ? *v : Value();
}

TEST(BindingsTest, TheShippedFileIsTheDefaultScheme) {
  InputBindings fromFile = DefaultBindings();
  // Emptied so that the final comparison depends on the file: an entry missing from it would
  // otherwise be hidden by the default already in place.
  fromFile.buttons.clear();
  fromFile.axes.clear();
  std::vector<std::string> logged;
  int sink = AddLogSink([&](LogLevel, std::string_view l) { logged.emplace_back(l); });
  ASSERT_TRUE(LoadBindingsFile(std::string(FL_CONTENT_ROOT) + "/input/bindings.json", fromFile));
  RemoveLogSink(sink);
  // The message after << is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(logged.empty()) << logged.front();
  EXPECT_EQ(fromFile, DefaultBindings());
}

TEST(BindingsTest, EveryInputNameTheInputRecordReadsIsBound) {
  InputBindings b = DefaultBindings();
  // The pointer is tested before it is dereferenced, so an unbound name fails with its own name in
  // the message instead of crashing.
  for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse Scroll Wheel", "Joystick Look X",
                           "Joystick Look Y", "Xbox R Trigger", "Xbox L Trigger"})
    EXPECT_TRUE(b.FindAxis(axis) && !b.FindAxis(axis)->empty()) << axis;
  for (const char* button :
       {"Fire", "Zoom", "Reload", "Crouch", "Fire Mode", "Jump", "Prone", "Sprint", "Lean Left", "Lean Right", "Use",
        "Toggle Camera", "Throw Grenade", "Melee Attack", "Toggle Flashlight", "Holster Weapon", "Drop Weapon",
        "Bullet Time", "Toggle Deadzone Aiming", "Help", "Main Menu", "Pause", "Select Next Weapon",
        "Select Previous Weapon", "Select Next Grenade", "Select Weapon 1", "Select Weapon 9", "Select Weapon 0"})
    EXPECT_TRUE(b.FindButton(button) && !b.FindButton(button)->empty()) << button;
}

TEST(BindingsTest, GoodEntriesOverrideAndBadOnesKeepTheDefault) {
  InputBindings b = DefaultBindings();
  // The text is well-formed JSON, so what goes wrong goes wrong per entry. "Jump" and "Horizontal"
  // are good; the other entries each break a different rule.
  auto problems = ApplyBindings(Json(R"({
    "buttons": {
      "Jump": ["J"],
      "Fire": ["Mouse Lft"],
      "Reload": "R",
      "Crouch": [3]
    },
    "axes": {
      "Horizontal": [{"positive": "L", "negative": "J"}],
      "Vertical": [{"axis": "Space"}],
      "Mouse X": [{"axis": "Mouse X", "scale": "fast"}],
      "Mouse Y": [{"axis": "Mouse Y", "sensitivity": 2}],
      "Joystick Look X": [{"axis": "Pad Right X", "deadZone": 1.5}],
      "Joystick Look Y": [{"axis": "Pad Right Y", "positive": "W"}],
      "Xbox R Trigger": [{}]
    },
    "keys": {}
  })"), "my.json", b);

  EXPECT_EQ(*b.FindButton("Jump"), std::vector<std::string>{"J"});
  // The defaults bind at least one source here, so a size of 1 shows that an override replaces the
  // list and does not append to it.
  EXPECT_EQ(b.FindAxis("Horizontal")->size(), 1u);
  InputBindings d = DefaultBindings();
  for (const char* kept : {"Fire", "Reload", "Crouch"}) EXPECT_EQ(*b.FindButton(kept), *d.FindButton(kept)) << kept;
  for (const char* kept : {"Vertical", "Mouse X", "Mouse Y", "Joystick Look X", "Joystick Look Y", "Xbox R Trigger"})
    EXPECT_EQ(*b.FindAxis(kept), *d.FindAxis(kept)) << kept;

  // Listed in the order of the entries in the text above, because problems are matched by index.
  struct Expected {
    const char* entry;
    const char* why;
  } expected[] = {
      {"button \"Fire\"", "unknown control \"Mouse Lft\""},
      {"button \"Reload\"", "expected a list of control names"},
      {"button \"Crouch\"", "expected a control name"},
      {"axis \"Vertical\"", "\"Space\" is a button, not an axis"},
      {"axis \"Mouse X\"", "\"scale\" must be a number"},
      {"axis \"Mouse Y\"", "unknown member \"sensitivity\""},
      {"axis \"Joystick Look X\"", "\"deadZone\" must lie in 0..1"},
      {"axis \"Joystick Look Y\"", "either \"axis\" or \"positive\"/\"negative\""},
      {"axis \"Xbox R Trigger\"", "needs \"axis\" or \"positive\"/\"negative\""},
      {"unknown section \"keys\"", ""},
  };
  // Must stop the test on a mismatch: the loop below indexes expected with the positions of
  // problems.
  ASSERT_EQ(problems.size(), std::size(expected));
  for (size_t i = 0; i < problems.size(); ++i) {
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(problems[i].rfind("Input bindings my.json: ", 0), 0u) << problems[i];
    EXPECT_NE(problems[i].find(expected[i].entry), std::string::npos) << problems[i];
    EXPECT_NE(problems[i].find(expected[i].why), std::string::npos) << problems[i];
  }
}

// The directory name holds the process id, so test processes running side by side do not overwrite
// or delete each other's files.
class BindingsFileTest : public InputTest {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    auto dir = std::filesystem::temp_directory_path() / ("fl_bindings_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / name).string();
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path is returned.
    std::ofstream(path) << text;
    return path;
  }
  ~BindingsFileTest() override {
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("fl_bindings_" + std::to_string(::getpid())));
  }
};

TEST_F(BindingsFileTest, APlayerFileRebindsAKeyAndABadFileChangesNothing) {
  InputBindings b = DefaultBindings();
  ASSERT_TRUE(LoadBindingsFile(Write("good.json", R"({"buttons": {"Jump": ["K"], "Use": ["Mouse 4"]}})"), b));
  input->SetBindings(b);
  Frame({DeviceEvent::Press("K")});
  EXPECT_TRUE(input->GetButtonDown("Jump"));
  // K has to be let go first; while held it would keep Jump pressed and the check on Space would
  // prove nothing.
  Frame({DeviceEvent::Release("K")});
  Frame({DeviceEvent::Press("Space")});
  EXPECT_FALSE(input->GetButton("Jump")) << "Space no longer jumps";

  // Holds the player's overrides, not the defaults, so the comparison shows that a failed load
  // leaves earlier changes alone too.
  InputBindings before = b;
  EXPECT_FALSE(LoadBindingsFile(Write("broken.json", R"({"buttons": {"Jump": ["K"],)"), b));
  EXPECT_EQ(b, before);
  EXPECT_TRUE(Logged("broken.json")) << "the broken file is named";
  EXPECT_TRUE(Logged("keeping the defaults"));
  EXPECT_FALSE(LoadBindingsFile("/nonexistent/bindings.json", b)) << "a missing player file is not an error";
}

}  // namespace
}  // namespace fl::test
