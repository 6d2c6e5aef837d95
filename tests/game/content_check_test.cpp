// --check-content on a small content tree: wiring mistakes fail the check with exit status 2 and
// a message naming the file and the place; a well-wired tree passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app/app.h"
#include "platform/core/log.h"

namespace content_check_test {
namespace {

namespace fs = std::filesystem;

// A menu object with the real UIController and a button and a slider whose calls are {CALLS} and
// {SLIDER}; a template "Panel" with a button, instanced with {OVERRIDES}.
constexpr const char* kScene = R"({"objects": [
  {"name": "Menu", "components": [{"type": "UIController"}]},
  {"name": "Other"},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Play", "components": [{"type": "RectTransform"}, {"type": "Button", "onClick": [{CALLS}]}]},
    {"name": "Look", "components": [{"type": "RectTransform"}, {"type": "Slider", "onValueChanged": [{SLIDER}]}]},
    {"template": "Panel", "overrides": {OVERRIDES}}
  ]}
]})";
// The scene instances this by the name "Panel", and its Button is what an override key such as
// ":Button.interactable" addresses.
constexpr const char* kPanel = R"({"name": "Panel", "components": [{"type": "RectTransform"}, {"type": "Button"}]})";

// Builds a throwaway content tree, points the program at it through the environment and runs the
// check inside the test process, capturing what it prints.
class ContentCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Tests within one process
    // share the path, so whatever is left there is removed before the tree is built.
    dir = fs::temp_directory_path() / ("fl_content_check_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "templates");
    std::ofstream(dir / "templates" / "Panel.json") << kPanel;
    // The arguments passed to RunFrontline name no content directory, so this variable has to be
    // set before Check runs. TearDown clears it, or later tests in the process would be pointed at
    // a deleted tree.
    setenv("FRONTLINE_CONTENT", dir.c_str(), 1);
    fl::SetLogToStderr(false);
  }
  void TearDown() override {
    fl::SetLogToStderr(true);
    unsetenv("FRONTLINE_CONTENT");
    fs::remove_all(dir);
  }
  // Replaces the first occurrence only. The key must be present: otherwise find returns npos and
  // std::string::replace throws std::out_of_range. The text is taken by value, so the caller's
  // string is unchanged.
  static std::string Replace(std::string text, const std::string& key, const std::string& value) {
    text.replace(text.find(key), key.size(), value);
    return text;
  }
  // Writes the scene with these calls and overrides, runs the check; returns its exit status and
  // leaves its messages in `messages`.
  int Check(const std::string& calls, const std::string& slider = R"("target": "/Menu", "component": "UIController", "method": "ArrowBtn")",
            const std::string& overrides = "{}") {
    // Calls and slider arrive as bare fields and get their braces here, while overrides bring
    // their own. The placeholder's braces are part of the key, so "[{CALLS}]" becomes a list
    // holding one call object.
    std::string scene = Replace(Replace(Replace(kScene, "{CALLS}", "{" + calls + "}"), "{SLIDER}", "{" + slider + "}"),
                                "{OVERRIDES}", overrides);
    // The temporary stream closes at the end of this statement, so the scene is fully on disk
    // before the check reads it. Opening it also truncates the file, which lets a loop of cases
    // reuse one name.
    std::ofstream(dir / "scenes" / "Wiring.json") << scene;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int rc = fl::RunFrontline({"--headless", "--check-content"});
    // Both streams are joined, so the expectations hold whichever one a message was printed to.
    messages = testing::internal::GetCapturedStderr();
    messages += testing::internal::GetCapturedStdout();
    return rc;
  }
  fs::path dir;
  std::string messages;
};

constexpr const char* kGoodCall = R"("target": "/Menu", "component": "UIController", "method": "BtnClicked", "argument": "missions")";

TEST_F(ContentCheckTest, AWellWiredTreePasses) {
  // The override here is the correctly spelled twin of the failing one in the table below, which
  // shows that overriding an existing field is accepted.
  EXPECT_EQ(Check(kGoodCall, R"("target": "/Menu", "component": "UIController", "method": "ArrowBtn")",
                  R"({":Button.interactable": false})"),
            0)
      << messages;
}

TEST_F(ContentCheckTest, EachWiringMistakeFailsNamingTheFileAndThePlace) {
  struct Case {
    const char* what;
    std::string calls, slider, overrides;
    const char* expected;
  };
  const std::string goodSlider = R"("target": "/Menu", "component": "UIController", "method": "ArrowBtn")";
  // Each case spoils one of the three inputs and keeps the other two good, so the expected message
  // can only come from that mistake. The "[0]" in a place is the index of the call within its
  // event's list.
  const Case cases[] = {
      {"a handler type nobody registered",
       R"("target": "/Menu", "component": "UIControler", "method": "BtnClicked")", goodSlider, "{}",
       "/Canvas/Play > Button.onClick[0]: no component type \"UIControler\" is registered"},
      {"a handler message the type does not answer",
       R"("target": "/Menu", "component": "UIController", "method": "BtnClickd")", goodSlider, "{}",
       "/Canvas/Play > Button.onClick[0]: UIController has no message \"BtnClickd\""},
      {"a handler on an object without that component",
       R"("target": "/Other", "component": "UIController", "method": "BtnClicked")", goodSlider, "{}",
       "/Canvas/Play > Button.onClick[0]: /Other has no component \"UIController\""},
      {"a slider message the type does not answer", kGoodCall,
       R"("target": "/Menu", "component": "UIController", "method": "CHANGESensitivity")", "{}",
       "/Canvas/Look > Slider.onValueChanged[0]: UIController has no message \"CHANGESensitivity\""},
      {"a handler target that points nowhere",
       R"("target": "/Menus", "component": "UIController", "method": "BtnClicked")", goodSlider, "{}",
       "no object at path \"/Menus\""},
      {"a template override of a missing field", kGoodCall, goodSlider, R"({":Button.interactabel": false})",
       "overrides \":Button.interactabel\": unknown field \"interactabel\" of Button"},
  };
  for (const Case& c : cases) {
    // Check refills messages on every pass, and the text is streamed only after the comparison has
    // run, so a failure prints the output of its own case. EXPECT instead of ASSERT lets the
    // remaining cases run too.
    EXPECT_EQ(Check(c.calls, c.slider, c.overrides), 2) << c.what << "\n" << messages;
    EXPECT_NE(messages.find("Wiring.json"), std::string::npos) << c.what << "\n" << messages;
    EXPECT_NE(messages.find(c.expected), std::string::npos) << c.what << "\n expected: " << c.expected << "\n got: " << messages;
  }
}

}  // namespace
}  // namespace content_check_test
