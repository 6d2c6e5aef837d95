// Clip and controller files: loading by name, from scene files, and the messages for broken files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "anim_fixture.h"

namespace fl::test {
namespace {

namespace fs = std::filesystem;

// A throw-away content root whose files each test writes.
class AssetFileTest : public AnimTest {
 protected:
  // The process id and the test name keep runs apart, and the first remove_all clears what an
  // earlier process with the same id may have left. A parameterised test's name holds a slash, as
  // in ErrorNamesTheFileAndThePlace/ClipBadJson, so the root can be two levels deep and
  // create_directories has to build the parents too. The three subdirectories must exist before
  // Write is called, and the content root must be set before a test loads a file by its bare name.
  AssetFileTest() {
    root = fs::temp_directory_path() /
           ("fl_anim_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "animations");
    fs::create_directories(root / "animators");
    fs::create_directories(root / "scenes");
    engine.scenes().SetContentRoot(root.string());
  }
  // Runs before the AnimTest base is torn down, so the files go while the fixture's engine still
  // exists.
  ~AssetFileTest() override { fs::remove_all(root); }

  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
  // file, so a load on the next line reads the whole text. An existing file is replaced. Opening a
  // stream does not create directories, so the path has to lead into one the constructor made;
  // otherwise nothing is written and no error is raised here.
  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(root / relative) << text;
  }

  fs::path root;
};

// One broken file and what its message has to say. The name becomes part of the gtest name, so it
// must be unique and hold only letters, digits and underscores. The struct keeps bare pointers, so
// the texts must outlive it, as string literals do.
struct BadFileCase {
  const char* name;
  bool controller;      // else a clip
  const char* file;     // relative to the content root
  const char* text;
  // Each is searched for on its own, so their order and the wording between them are not checked.
  std::vector<const char*> expected;  // substrings of the message
};

class BadFileTest : public AssetFileTest, public ::testing::WithParamInterface<BadFileCase> {};

// Loads the file through the loader the case selects and expects a null result plus a message with
// all the expected pieces. EXPECT rather than ASSERT lets one run report each missing piece.
TEST_P(BadFileTest, ErrorNamesTheFileAndThePlace) {
  const BadFileCase& c = GetParam();
  // Files the controllers of the cases may use.
  Write("animations/ok.json", R"({"tracks": [{"path": "Arm", "position": [[0, [0, 0, 0]], [1, [1, 0, 0]]]}]})");
  Write(c.file, c.text);
  // The loaders take an asset name, not a path: animations/wave.json becomes wave, yet the message
  // must still give the relative path with its directory and extension.
  std::string stem = fs::path(c.file).stem().string();
  std::string error;
  bool loaded = c.controller ? system.LoadController(stem, error) != nullptr : system.LoadClip(stem, error) != nullptr;
  EXPECT_FALSE(loaded);
  for (const char* e : c.expected) EXPECT_NE(error.find(e), std::string::npos) << "missing \"" << e << "\" in: " << error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        BadFileCase{"ClipKeysOutOfOrder", false, "animations/wave.json",
                    R"({"tracks": [{"path": "Arm", "position": [[0.5, [0, 0, 0]], [0.2, [1, 0, 0]]]}]})",
                    {"animations/wave.json", "tracks[0] \"Arm\" > position[1]", "before the previous key"}},
        BadFileCase{"ClipRotationWithTwoAngles", false, "animations/turn.json",
                    R"({"tracks": [{"bone": "Head", "rotation": [[0, [10, 20]]]}]})",
                    {"animations/turn.json", "tracks[0] bone \"Head\" > rotation[0]", "Euler degrees"}},
        BadFileCase{"ClipMisspeltKey", false, "animations/typo.json", R"({"lenght": 1, "tracks": []})",
                    {"animations/typo.json", "unknown key \"lenght\""}},
        BadFileCase{"ClipKeysBeyondItsLength", false, "animations/short.json",
                    R"({"length": 0.5, "tracks": [{"path": "", "scale": [[0, 1], [0.8, 2]]}]})",
                    {"animations/short.json", "length", "up to 0.8"}},
        BadFileCase{"ClipBadJson", false, "animations/broken.json", "{\"tracks\": [\n  {\"path\": \"Arm\",,}\n]}",
                    {"animations/broken.json", "line 2"}},
        BadFileCase{"ControllerUnknownDestination", true, "animators/lost.json",
                    R"({"states": [{"name": "Idle", "length": 1, "transitions": [{"to": "Nowhere", "exitTime": 1}]}]})",
                    {"animators/lost.json", "states[0] \"Idle\" > transitions[0] > to", "no state named \"Nowhere\""}},
        BadFileCase{"ControllerUnknownParameter", true, "animators/param.json",
                    R"({"states": [{"name": "Idle", "length": 1, "transitions": [
                          {"to": "Idle", "conditions": [{"parameter": "Speed", "greater": 1}]}]}]})",
                    {"animators/param.json", "transitions[0] > conditions[0]", "no parameter named \"Speed\""}},
        BadFileCase{"ControllerEqualsOnAFloat", true, "animators/float.json",
                    R"({"parameters": {"Speed": "float"}, "states": [{"name": "Idle", "length": 1, "transitions": [
                          {"to": "Idle", "conditions": [{"parameter": "Speed", "equals": 1}]}]}]})",
                    {"animators/float.json", "conditions[0]", "\"equals\" tests an int"}},
        BadFileCase{"ControllerTransitionThatNeverWaits", true, "animators/spin.json",
                    R"({"states": [{"name": "A", "length": 1, "transitions": [{"to": "A"}]}]})",
                    {"animators/spin.json", "states[0] \"A\" > transitions[0]", "conditions or an exit time"}},
        BadFileCase{"ControllerStateWithoutLength", true, "animators/nolength.json",
                    R"({"states": [{"name": "Empty"}]})",
                    {"animators/nolength.json", "states[0] \"Empty\"", "needs a \"length\""}},
        BadFileCase{"ControllerSecondLayerMaskNotAList", true, "animators/mask.json",
                    R"({"states": [{"name": "A", "length": 1}],
                        "layers": [{"name": "Arms", "mask": "Arm", "states": [{"name": "B", "length": 1}]}]})",
                    {"animators/mask.json", "layers[0] > mask", "expected an array"}},
        BadFileCase{"ControllerMissingClip", true, "animators/clipless.json",
                    R"({"states": [{"name": "Walk", "clip": "walk_missing"}]})",
                    {"animators/clipless.json", "states[0] \"Walk\" > clip", "animations/walk_missing.json",
                     "cannot read"}}),
    [](const auto& param) { return std::string(param.param.name); });

// The clip's key has two numbers where three are needed. Loading the controller pulls in the clip,
// so the clip's failure fails the controller too, and the one message must carry both places: the
// state that asked for the clip and the key inside the clip file.
TEST_F(AssetFileTest, BrokenClipMessageCarriesTheClipsOwnPlace) {
  Write("animations/badclip.json", R"({"tracks": [{"path": "Arm", "position": [[0, [0, 0]]]}]})");
  Write("animators/usesbad.json", R"({"states": [{"name": "Walk", "clip": "badclip"}]})");
  std::string error;
  EXPECT_EQ(system.LoadController("usesbad", error), nullptr);
  EXPECT_NE(error.find("animators/usesbad.json: states[0] \"Walk\" > clip"), std::string::npos) << error;
  EXPECT_NE(error.find("animations/badclip.json: tracks[0] \"Arm\" > position[0]: a position key holds [x, y, z]"),
            std::string::npos)
      << error;
}

// Both rigs share one controller. Rig plays it at half speed on unscaled time, while Other swaps
// in a slower clip for the Slide state and follows scaled time.
TEST_F(AssetFileTest, SceneFilesNameControllersAndOverridesByAssetName) {
  Write("animations/slide.json", R"({"loop": true, "tracks": [{"path": "Arm", "position": [[0, [0, 0, 0]], [1, [1, 0, 0]]]}]})");
  Write("animations/slow_slide.json", R"({"tracks": [{"path": "Arm", "position": [[0, [0, 0, 0]], [4, [4, 0, 0]]]}]})");
  Write("animators/slider.json", R"({"states": [{"name": "Slide", "clip": "slide"}]})");
  Write("scenes/Animated.json", R"({"objects": [
    {"name": "Rig", "components": [{"type": "Animator", "controller": "slider", "speed": 0.5,
                                    "updateMode": "UnscaledTime", "bones": [{"bone": "Hand", "path": "Arm"}]}],
     "children": [{"name": "Arm"}]},
    {"name": "Other", "components": [{"type": "Animator", "controller": "slider",
                                      "stateOverrides": [{"state": "Slide", "clip": "slow_slide"}]}],
     "children": [{"name": "Arm"}]}]})");
  std::string error;
  // ASSERT stops the test here on failure, because the lookups below dereference what FindByPath
  // returns.
  ASSERT_TRUE(engine.scenes().LoadNow("Animated", &error)) << error;
  auto* a = engine.FindByPath("/Rig")->GetComponent<Animator>();
  auto* other = engine.FindByPath("/Other")->GetComponent<Animator>();
  ASSERT_TRUE(a && other);
  // Compares addresses: the bone name Hand must lead to the Arm transform itself, through the path
  // given in the scene file.
  EXPECT_EQ(a->FindBone("Hand"), &engine.FindByPath("/Rig/Arm")->transform());
  engine.time().timeScale = 0;  // an UnscaledTime animator plays on
  Step(60);
  // Sixty steps make one second; at speed 0.5 that is 0.5 s into a clip moving one unit a second,
  // so x is 0.5. Other has stood still at time scale 0.
  EXPECT_NEAR(engine.FindByPath("/Rig/Arm")->transform().localPosition().x, 0.5f, 1e-3f);
  EXPECT_NEAR(engine.FindByPath("/Other/Arm")->transform().localPosition().x, 0.0f, 1e-6f);
  engine.time().timeScale = 1;
  Step(60);
  // slow_slide.json gives no length, so it comes from the last key, at 4 s. One second of scaled
  // time then puts the arm at x = 1, a quarter of the way to 4.
  EXPECT_NEAR(other->GetCurrentStateLength(), 4.0f, 1e-6f) << "the override brings its clip's length";
  EXPECT_NEAR(engine.FindByPath("/Other/Arm")->transform().localPosition().x, 1.0f, 1e-3f);
}

// The failure has to pass up through the scene loader, so the message must name the scene file,
// the component's index and the controller file that was looked for.
TEST_F(AssetFileTest, SceneNamingAMissingControllerFailsWithTheScenePlace) {
  Write("scenes/Broken.json", R"({"objects": [{"name": "Rig", "components": [{"type": "Animator", "controller": "ghost"}]}]})");
  std::string error;
  EXPECT_FALSE(engine.scenes().LoadNow("Broken", &error));
  EXPECT_NE(error.find("scenes/Broken.json"), std::string::npos) << error;
  EXPECT_NE(error.find("components[0]"), std::string::npos) << error;
  EXPECT_NE(error.find("animators/ghost.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace fl::test
